# Cross-compiling for 64-bit Windows with Debian's mingw-w64 in its posix thread model (the win32
# model has no std::thread). Libraries and headers are searched only in the mingw root and in the
# prefixes listed in QV_WINDOWS_PREFIX (the cross-built dependencies); programs on the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QV_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QV_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${QV_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${QV_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# try_compile projects read this file again; they need the prefixes too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QV_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${QV_MINGW_TRIPLE} ${QV_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the dependencies' .pc files, never the build machine's.
if(QV_WINDOWS_PREFIX)
  list(TRANSFORM QV_WINDOWS_PREFIX APPEND /lib/pkgconfig OUTPUT_VARIABLE _qv_pc_dirs)
  list(JOIN _qv_pc_dirs ":" _qv_pc_path)
  set(ENV{PKG_CONFIG_LIBDIR} "${_qv_pc_path}")
  set(ENV{PKG_CONFIG_PATH} "")
endif()
