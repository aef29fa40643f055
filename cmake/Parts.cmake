# The folders a build is made of, its parts. Every part a CMakeLists.txt names is required: a part
# that has lost its CMakeLists.txt stops the configure with its name, instead of its targets and
# tests silently going missing.

# The top of the source tree, whichever project includes this file.
get_filename_component(QV_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# qv_add_part(<folder> [<binary folder>]): add_subdirectory() of a part that must be there. A macro,
# so that a part's PARENT_SCOPE variables reach the folder that added it, as with add_subdirectory().
macro(qv_add_part qv_part_dir)
  get_filename_component(qv_part_source "${qv_part_dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT EXISTS "${qv_part_source}/CMakeLists.txt")
    file(RELATIVE_PATH qv_part_name "${QV_ROOT}" "${qv_part_source}")
    message(FATAL_ERROR "part ${qv_part_name} is missing its CMakeLists.txt")
  endif()
  add_subdirectory("${qv_part_source}" ${ARGN})
endmacro()

# qv_source_root(<target>...): sources name headers by their path from the top of the tree
# ("platform/toolkit/Forms.h", "show/Strips.h"); each library carries that folder to whatever links it.
function(qv_source_root)
  foreach(target ${ARGN})
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${QV_ROOT}>)
  endforeach()
endfunction()
