# One static library per folder of src/, one test program per folder of tests/.

# orv_library(NAME SOURCES ... [LIBS ...]): a library whose headers are
# included as "folder/file.h" from src/.
function(orv_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(ORVANTO_SANITIZE)
    # sanitizer builds make only what their fuzz or thread tests link
    add_library(${name} STATIC EXCLUDE_FROM_ALL ${A_SOURCES})
  else()
    add_library(${name} STATIC ${A_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_LIBS})
endfunction()

# orv_test_program(FOLDER [NAME target] SOURCES ... LIBS ... [LABELS label])
# makes <folder>_tests (or NAME, e.g. <folder>_fuzz_tests for the mutation
# tests, <folder>_thread_tests for the ThreadSanitizer ones); CTest names carry "<folder>." as prefix so that
# `ctest -R '^folder\.'` runs one folder. Label "x11" runs under xvfb-run,
# "fuzz" marks the bounded mutation tests the sanitizer build runs, "asan"
# other tests that build and run under AddressSanitizer as well, "threads"
# the tests the ThreadSanitizer build runs.
function(orv_test_program folder)
  # SERIAL: the program's tests run alone (they keep time with a sound
  # server or a device and miss it on a busy machine).
  cmake_parse_arguments(A "SERIAL" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  # The AddressSanitizer build makes only "fuzz" and "asan" programs, the
  # ThreadSanitizer build only "threads" programs.
  if(ORVANTO_SANITIZE MATCHES "thread" AND NOT "threads" IN_LIST A_LABELS)
    return()
  elseif(ORVANTO_SANITIZE MATCHES "address" AND NOT "fuzz" IN_LIST A_LABELS AND NOT "asan" IN_LIST A_LABELS)
    return()
  endif()
  if(A_NAME)
    set(target ${A_NAME})
  else()
    set(target ${folder}_tests)
  endif()
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_LIBS} orv_testsupport GTest::gtest GTest::gtest_main)
  # One label per program: list values inside gtest_discover_tests'
  # PROPERTIES do not survive its quoting.
  set(props "")
  if(A_LABELS)
    list(GET A_LABELS 0 label)
    set(props LABELS ${label})
  endif()
  if(A_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  # The tests are listed when CTest runs, not right after linking: running a
  # program another process still holds open fails now and then with "Text
  # file busy".
  if(props)
    gtest_discover_tests(${target} TEST_PREFIX "${folder}." DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST
                         PROPERTIES ${props})
  else()
    gtest_discover_tests(${target} TEST_PREFIX "${folder}." DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()
