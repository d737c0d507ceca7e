# Cross build for WebAssembly with Debian's Emscripten (the emscripten package): its own CMake
# platform file, found beside the emcc it installs.
find_program(DEMO_EMCC emcc REQUIRED)
get_filename_component(emscripten_root "${DEMO_EMCC}" REALPATH)
get_filename_component(emscripten_root "${emscripten_root}" DIRECTORY)
include("${emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")

# emcc's link step runs Node.js scripts that need the acorn parser, which Debian installs as a
# system-wide Node.js module outside Node's own search path.
find_path(DEMO_NODE_MODULES acorn/package.json HINTS /usr/share/nodejs /usr/lib/nodejs
  NO_CMAKE_FIND_ROOT_PATH)
if(DEMO_NODE_MODULES)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${DEMO_NODE_MODULES})
endif()
