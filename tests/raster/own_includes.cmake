# Fails when a raster source includes anything but the raster's own headers, the standard
# library and the compiler's vector intrinsics: the raster makes no OS calls, and the system's
# headers (<windows.h>, <unistd.h>, <sys/...>) are on every compiler's path, so its include
# directories alone cannot keep them out.
#   cmake -DRASTER_DIR=platform/raster -P own_includes.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT IS_DIRECTORY "${RASTER_DIR}")
  message(FATAL_ERROR "RASTER_DIR '${RASTER_DIR}' is not a folder")
endif()
set(intrinsics immintrin.h emmintrin.h wasm_simd128.h)

file(GLOB_RECURSE sources RELATIVE "${RASTER_DIR}" "${RASTER_DIR}/*.h" "${RASTER_DIR}/*.cpp")
if(NOT sources)
  message(FATAL_ERROR "no sources found in ${RASTER_DIR}")
endif()
set(faults)
foreach(source IN LISTS sources)
  file(STRINGS "${RASTER_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      # Its own header: public ones by their raster/ name, private ones beside the sources.
      set(header "${CMAKE_MATCH_1}")
      if(NOT EXISTS "${RASTER_DIR}/include/${header}" AND NOT EXISTS "${RASTER_DIR}/${header}")
        list(APPEND faults "${source}: \"${header}\" is not one of the raster's own headers")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      # The C++ standard library's headers have neither a suffix nor a folder.
      set(header "${CMAKE_MATCH_1}")
      if(NOT header MATCHES "^[a-z_0-9]+$" AND NOT header IN_LIST intrinsics)
        list(APPEND faults "${source}: <${header}> is neither the standard library nor intrinsics")
      endif()
    else()
      list(APPEND faults "${source}: cannot read the include in '${line}'")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "The raster reaches outside itself:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} raster sources include only their own headers and the standard library")
