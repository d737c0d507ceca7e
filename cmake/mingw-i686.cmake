# Cross build for 32-bit Windows with Debian's MinGW-w64 toolchain (g++-mingw-w64-i686).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(triple i686-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${triple}-gcc-win32 ${triple}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${triple}-g++-win32 ${triple}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${triple}-windres REQUIRED)

# The target's headers and libraries live beside the compiler's bin folder, as with every GNU
# cross toolchain: <prefix>/bin/<triple>-gcc and <prefix>/<triple>/{include,lib}.
get_filename_component(toolchain_prefix "${CMAKE_C_COMPILER}" DIRECTORY)
get_filename_component(toolchain_prefix "${toolchain_prefix}" DIRECTORY)
set(CMAKE_FIND_ROOT_PATH "${toolchain_prefix}/${triple}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
