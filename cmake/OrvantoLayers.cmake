# The floors of src/: a library may link, and a file may include, what lies
# on its own floor or below, never what lies above.
#
#   core: platform, app, imaging, swf, items, movie, then export,
#         objectui (core) and sound side by side, editor (core), recorder
#   ui:   platform/ui, app/ui, objectui/ui and export/ui, editor/ui,
#         recorder/ui, mainframe, then program (main() and the application
#         object, which make the main frame)
#
# app (translation, log, search path, ZIP) is the low floor right above
# platform that the core may use. Every user interface floor lies above the
# whole core. The hook library is apart: it links and includes nothing of
# ours, while anyone may include its C headers. res/ holds tables that anyone
# may include. Used at configure time (orv_check_library_floors) and by
# cmake/check_layer_includes.cmake.
set(ORV_FLOORS
  platform=0 app=1 imaging=2 swf=3 items=4 movie=5 export=6 objectui=6 sound=6 editor=7 recorder=8
  platform/ui=20 app/ui=21 objectui/ui=22 export/ui=22 editor/ui=23 recorder/ui=24 mainframe=25 program=30)
set(ORV_FIRST_UI_FLOOR 20)

# orv_floor_key(path out): the floor's name of a folder or header path
# relative to src/ ("platform/audio" -> platform, "export/ui/x.h" ->
# export/ui), or the top folder's name when it is not on a floor (hook, res).
function(orv_floor_key path out)
  string(REPLACE "/" ";" parts "${path}")
  list(GET parts 0 top)
  list(LENGTH parts n)
  set(key ${top})
  if(n GREATER 1)
    list(GET parts 1 second)
    if(second STREQUAL "ui")
      set(key "${top}/ui")
    endif()
  endif()
  set(${out} ${key} PARENT_SCOPE)
endfunction()

# orv_floor(key out): the floor's number, or -1 for a name not on a floor.
# A ui/ folder missing from the list still lies above the whole core.
function(orv_floor key out)
  set(floor -1)
  if(key MATCHES "/ui$")
    set(floor 99)
  endif()
  foreach(entry ${ORV_FLOORS})
    if(entry MATCHES "^([^=]+)=([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL key)
      set(floor ${CMAKE_MATCH_2})
    endif()
  endforeach()
  set(${out} ${floor} PARENT_SCOPE)
endfunction()

function(orv_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    orv_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# orv_target_key(target src_dir out): the floor key of a library defined
# under src_dir, else empty.
function(orv_target_key target src_dir out)
  set(${out} "" PARENT_SCOPE)
  get_target_property(imported ${target} IMPORTED)
  if(imported)
    return()
  endif()
  get_target_property(dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH rel ${src_dir} ${dir})
  if(rel STREQUAL "" OR rel MATCHES "^\\.\\.")
    return()
  endif()
  orv_floor_key(${rel} key)
  set(${out} ${key} PARENT_SCOPE)
endfunction()

# Fails the configuration when a library of src_dir links a library above
# its floor, a core library links a user-interface library or Qt Widgets, or
# the hook library links a library of ours.
function(orv_check_library_floors src_dir)
  orv_collect_targets(${CMAKE_SOURCE_DIR} targets)
  set(faults "")
  set(count 0)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "LIBRARY$")
      continue()
    endif()
    orv_target_key(${target} ${src_dir} key)
    if(key STREQUAL "")
      continue()  # not a library of src/
    endif()
    orv_floor(${key} floor)
    set(links "")
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(more ${target} ${property})
      if(more)
        list(APPEND links ${more})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES links)
    foreach(link ${links})
      if(link MATCHES "^\\$<LINK_ONLY:(.+)>$")
        set(link ${CMAKE_MATCH_1})
      endif()
      if(NOT TARGET ${link})
        continue()
      endif()
      if(link STREQUAL "Qt6::Widgets" AND floor GREATER_EQUAL 0 AND floor LESS ORV_FIRST_UI_FLOOR)
        string(APPEND faults "  ${target} (${key}) links Qt6::Widgets: the core has no widgets\n")
        math(EXPR count "${count} + 1")
        continue()
      endif()
      orv_target_key(${link} ${src_dir} link_key)
      if(link_key STREQUAL "")
        continue()  # not ours
      endif()
      orv_floor(${link_key} link_floor)
      if(key STREQUAL "hook")
        if(NOT link_key STREQUAL "hook")
          string(APPEND faults "  ${target} (hook) links ${link} (${link_key}): the hook library links nothing of ours\n")
          math(EXPR count "${count} + 1")
        endif()
      elseif(floor LESS 0 OR link_floor LESS 0)
        continue()
      elseif(floor LESS ORV_FIRST_UI_FLOOR AND link_floor GREATER_EQUAL ORV_FIRST_UI_FLOOR)
        string(APPEND faults "  ${target} (${key}) links ${link} (${link_key}): the core links no user interface\n")
        math(EXPR count "${count} + 1")
      elseif(link_floor GREATER floor AND NOT link_floor EQUAL 99 AND NOT floor EQUAL 99)
        string(APPEND faults "  ${target} (${key}) links ${link} (${link_key}), a floor above it\n")
        math(EXPR count "${count} + 1")
      endif()
    endforeach()
  endforeach()
  if(count GREATER 0)
    message(FATAL_ERROR "A library reaches up (cmake/OrvantoLayers.cmake has the floors):\n${faults}"
                        "layering: ${count} faults")
  endif()
endfunction()
