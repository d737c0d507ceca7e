# Makes a C++ source that holds the demo's icon as pixels, for the window's icon on the desktop
# (the window manager's _NET_WM_ICON): the packaged icon of one size, read with ImageMagick.
#
#   cmake -DICON=icon.png -DIMAGEMAGICK=... -DOUTPUT=icon.cpp -P embed-icon.cmake
#
# writes OUTPUT with `demoIconPixels`, the icon's pixels in A8R8G8B8 (0xAARRGGBB) row by row, and
# `demoIconWidth`, `demoIconHeight`.
foreach(variable ICON IMAGEMAGICK OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "embed-icon.cmake: ${variable} is not set")
  endif()
endforeach()

execute_process(COMMAND ${IMAGEMAGICK} ${ICON} -format "%w %h" info:
  OUTPUT_VARIABLE size COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE " " ";" size "${size}")
list(GET size 0 width)
list(GET size 1 height)
set(raw ${OUTPUT}.argb)
# Blue, green, red, alpha: the bytes of one little-endian 0xAARRGGBB.
execute_process(COMMAND ${IMAGEMAGICK} ${ICON} -depth 8 bgra:${raw} COMMAND_ERROR_IS_FATAL ANY)
file(READ ${raw} bytes HEX)
file(REMOVE ${raw})

string(LENGTH "${bytes}" digits)
math(EXPR expected "${width} * ${height} * 8")
if(NOT digits EQUAL expected)
  message(FATAL_ERROR "embed-icon.cmake: ${ICON} gave ${digits} hex digits, not ${expected}")
endif()
set(words "")
math(EXPR last "${digits} - 8")
foreach(at RANGE 0 ${last} 8)
  string(SUBSTRING "${bytes}" ${at} 8 pixel)
  string(SUBSTRING "${pixel}" 0 2 blue)
  string(SUBSTRING "${pixel}" 2 2 green)
  string(SUBSTRING "${pixel}" 4 2 red)
  string(SUBSTRING "${pixel}" 6 2 alpha)
  string(APPEND words "0x${alpha}${red}${green}${blue},")
  math(EXPR column "(${at} / 8 + 1) % 8")
  if(column EQUAL 0)
    string(APPEND words "\n")
  endif()
endforeach()

file(WRITE ${OUTPUT} "// The demo's icon, made from the packaged icon by packaging/embed-icon.cmake.
#include <cstdint>

extern const int demoIconWidth = ${width};
extern const int demoIconHeight = ${height};
extern const std::uint32_t demoIconPixels[] = {
${words}};
")
