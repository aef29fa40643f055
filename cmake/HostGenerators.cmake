# The cross builds (tools/windows, tools/web) run the media generators of a native build of this
# tree (QV_HOST_BUILD_DIR): each gen_* there becomes an imported program of the same name, so that
# assets/ makes the media the same way as natively. Sets QV_MEDIA_DIR.
set(QV_MEDIA_DIR ${CMAKE_BINARY_DIR}/media)
file(MAKE_DIRECTORY ${QV_MEDIA_DIR})
file(GLOB QV_HOST_GENERATORS LIST_DIRECTORIES false ${QV_HOST_BUILD_DIR}/tools/*/gen_*)
if(NOT QV_HOST_GENERATORS)
  message(FATAL_ERROR "QV_HOST_BUILD_DIR=${QV_HOST_BUILD_DIR} holds no built media generators")
endif()
foreach(path ${QV_HOST_GENERATORS})
  get_filename_component(gen ${path} NAME)
  add_executable(${gen} IMPORTED)
  set_target_properties(${gen} PROPERTIES IMPORTED_LOCATION ${path})
endforeach()
