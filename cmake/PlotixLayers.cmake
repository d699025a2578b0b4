# Layers held by the build. Sources include by the path from the top of the
# tree ("platform/vcl/graphics.h", "comm/commx.h"), but no target sees the
# whole tree: each one gets an include root of its own in the build tree that
# holds links to just the folders (or single headers) it owns, and sees
# further only the roots of the targets it links. A file that includes a
# header of a layer its target does not link therefore fails to build.
#
#   plotix_layer(<target> <path>... [PRIVATE <path>...])
#
# <path> is a folder or a header, relative to the top of the tree. The paths
# before PRIVATE are the target's interface: their root is PUBLIC (INTERFACE
# for an interface library, PRIVATE for an executable). The paths after
# PRIVATE are seen by the target's own sources only.
function(plotix_layer target)
  cmake_parse_arguments(ARG "" "" "PRIVATE" ${ARGN})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  elseif(type STREQUAL "EXECUTABLE")
    set(scope PRIVATE)
  else()
    set(scope PUBLIC)
  endif()
  set(roots ${CMAKE_BINARY_DIR}/layers)
  if(ARG_UNPARSED_ARGUMENTS)
    _plotix_layer_root(${roots}/${target} ${ARG_UNPARSED_ARGUMENTS})
    target_include_directories(${target} ${scope} ${roots}/${target})
  endif()
  if(ARG_PRIVATE)
    _plotix_layer_root(${roots}/${target}.private ${ARG_PRIVATE})
    target_include_directories(${target} PRIVATE ${roots}/${target}.private)
  endif()
endfunction()

# Makes <root>/<path> a link to the source's <path> for each path.
function(_plotix_layer_root root)
  foreach(path ${ARGN})
    set(source ${CMAKE_SOURCE_DIR}/${path})
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "plotix_layer: ${path} is not in the tree")
    endif()
    set(link ${root}/${path})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} current)
      if(current STREQUAL source)
        continue()
      endif()
      file(REMOVE ${link})
    endif()
    file(CREATE_LINK ${source} ${link} SYMBOLIC)
  endforeach()
endfunction()

#   plotix_layer_folder(<path>...)
#
# The same for every target of the calling folder and below (the tests, which
# see their own tree besides the layers they link).
function(plotix_layer_folder)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(MAKE_C_IDENTIFIER "folder_${folder}" name)
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  _plotix_layer_root(${root} ${ARGN})
  set_property(DIRECTORY APPEND PROPERTY INCLUDE_DIRECTORIES ${root})
endfunction()
