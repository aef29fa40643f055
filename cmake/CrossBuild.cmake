# What the cross builds (tools/windows, tools/web) set alike: C++20 without extensions, the build
# type given when none was chosen, and the native build's warnings.
macro(qv_cross_defaults default_build_type)
  set(CMAKE_CXX_STANDARD 20)
  set(CMAKE_CXX_STANDARD_REQUIRED ON)
  set(CMAKE_CXX_EXTENSIONS OFF)
  if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE ${default_build_type} CACHE STRING "" FORCE)
  endif()
  add_compile_options(-Wall -Wextra)
endmacro()
