# One static library per folder of src/, one test program per folder of tests/.
#
# Adding a library: orv_library(orv_<folder> SOURCES ... LIBS ...) in
# src/<folder>/CMakeLists.txt. Adding a test: put the file into the SOURCES of
# the folder's orv_test_program (tests/<folder>/CMakeLists.txt); a mutation
# test into <folder>_fuzz_tests (LABELS fuzz), a threaded one into
# <folder>_thread_tests (LABELS threads). Helpers that several folders' tests
# share go into tests/support (library orv_testsupport_more), not into the
# SOURCES of each program. Nothing else is needed: the precompiled headers
# below come with these functions.

# Precompiled headers (ORVANTO_PCH, on in CI): each kind of target reuses one
# header made once per build folder, so that the standard library,
# GoogleTest and Qt Widgets are parsed once, not once a file. A header is only
# valid for files compiled with the same flags and macros, hence one per
# kind: libraries, user interface libraries (with Qt) and test programs (with
# GoogleTest). Qt comes in only where every file has it anyway: its keyword
# macros (slots, signals, emit) would otherwise turn ordinary names into
# nothing, in CI only.
set(ORV_PCH_STD <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
    <filesystem> <functional> <map> <memory> <mutex> <optional> <set> <string> <string_view> <thread>
    <unordered_map> <vector>)
set(ORV_PCH_UI <QByteArray> <QColor> <QImage> <QPainter> <QString>
    <QAction> <QApplication> <QDialog> <QLabel> <QMenu> <QPushButton> <QVBoxLayout> <QWidget>)
set(ORV_PCH_TEST <gtest/gtest.h> <random>)

function(orv_pch_headers out)
  set(list "")
  foreach(h ${ARGN})
    list(APPEND list "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
  endforeach()
  set(${out} ${list} PARENT_SCOPE)
endfunction()

# Makes the donor targets whose headers the others reuse.
function(orv_setup_pch)
  if(NOT ORVANTO_PCH)
    return()
  endif()
  set(stub ${PROJECT_BINARY_DIR}/orv_pch_stub.cpp)
  file(WRITE ${stub} "// The precompiled headers' own target.\n")
  orv_pch_headers(core ${ORV_PCH_STD})
  add_library(orv_pch_core STATIC EXCLUDE_FROM_ALL ${stub})
  target_precompile_headers(orv_pch_core PRIVATE ${core})
  if(NOT ORVANTO_CORE_ONLY)
    orv_pch_headers(ui ${ORV_PCH_STD} ${ORV_PCH_UI})
    add_library(orv_pch_ui STATIC EXCLUDE_FROM_ALL ${stub})
    target_link_libraries(orv_pch_ui PRIVATE Qt6::Widgets)
    target_precompile_headers(orv_pch_ui PRIVATE ${ui})
  endif()
  # An executable, as the test programs are, with Qt Core as they all have
  # (its macros and position-independent code must be the same).
  set(main ${PROJECT_BINARY_DIR}/orv_pch_main.cpp)
  file(WRITE ${main} "int main() { return 0; }\n")
  orv_pch_headers(test ${ORV_PCH_STD} ${ORV_PCH_TEST})
  add_executable(orv_pch_test EXCLUDE_FROM_ALL ${main})
  target_link_libraries(orv_pch_test PRIVATE Qt6::Core GTest::gtest)
  target_precompile_headers(orv_pch_test PRIVATE ${test})
endfunction()

# orv_use_pch(target kind): kind core, ui or test.
function(orv_use_pch target kind)
  if(ORVANTO_PCH AND TARGET orv_pch_${kind})
    target_precompile_headers(${target} REUSE_FROM orv_pch_${kind})
  endif()
endfunction()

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
  # User interface libraries (they link Qt Widgets) have a header of their own.
  set(kind core)
  if("Qt6::Widgets" IN_LIST A_LIBS)
    set(kind ui)
  endif()
  orv_use_pch(${name} ${kind})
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
  elseif(NOT ORVANTO_SANITIZE AND NOT ORVANTO_SANITIZER_TESTS
         AND ("fuzz" IN_LIST A_LABELS OR "asan" IN_LIST A_LABELS OR "threads" IN_LIST A_LABELS))
    # CI runs these in the sanitizer builds only; those make no user
    # interface libraries, so programs on one stay here, run as plain tests.
    set(ui OFF)
    foreach(lib ${A_LIBS})
      if(TARGET ${lib})
        get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
        if(deps AND "Qt6::Widgets" IN_LIST deps)
          set(ui ON)
        endif()
      endif()
    endforeach()
    if(NOT ui)
      return()
    endif()
    set(A_LABELS "")
  endif()
  if(A_NAME)
    set(target ${A_NAME})
  else()
    set(target ${folder}_tests)
  endif()
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_LIBS} orv_testsupport GTest::gtest GTest::gtest_main)
  orv_use_pch(${target} test)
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
