# The projects of the other targets (tools/windows, tools/web) carry the native build's version:
# the number in the top-level project() line, as QV_TOP_VERSION, for their own project() call.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../CMakeLists.txt qv_project REGEX "^project\\(QVVororEve1 VERSION ")
if(NOT qv_project MATCHES "VERSION ([0-9]+\\.[0-9]+\\.[0-9]+)")
  message(FATAL_ERROR "The top-level CMakeLists.txt has no project(QVVororEve1 VERSION x.y.z)")
endif()
set(QV_TOP_VERSION ${CMAKE_MATCH_1})
