# Makes the demo's icon from one frame of the demo itself: render-frame draws the frame, and
# ImageMagick cuts a square around the torus out of it and scales it to each icon size.
#
#   cmake -DRENDER_FRAME=... -DIMAGEMAGICK=... -DCLOCK=N -DSIZES="16;32;..." -DNAME=name
#         -DOUTPUT_DIR=dir -P make-icons.cmake
#
# writes OUTPUT_DIR/<size>x<size>/apps/NAME.png for every size, as the hicolor icon theme lays
# them out. IMAGEMAGICK is ImageMagick's command: `magick` (version 7) or `convert` (version 6).
foreach(variable RENDER_FRAME IMAGEMAGICK CLOCK SIZES NAME OUTPUT_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "make-icons.cmake: ${variable} is not set")
  endif()
endforeach()

set(frame ${OUTPUT_DIR}/frame.png)
file(MAKE_DIRECTORY ${OUTPUT_DIR})
execute_process(COMMAND ${RENDER_FRAME} --clock ${CLOCK} --out ${frame} COMMAND_ERROR_IS_FATAL ANY)

# The torus is yellow and magenta, both with a full red channel; the backdrop has almost none. The
# box around the pixels with more than half of it is the torus's.
execute_process(
  COMMAND ${IMAGEMAGICK} ${frame} -channel R -separate +channel -threshold 50% -format %@ info:
  OUTPUT_VARIABLE box COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${IMAGEMAGICK} ${frame} -format "%w %h" info:
  OUTPUT_VARIABLE frame_size COMMAND_ERROR_IS_FATAL ANY)
if(NOT box MATCHES "^([0-9]+)x([0-9]+)\\+([0-9]+)\\+([0-9]+)$")
  message(FATAL_ERROR "make-icons.cmake: no torus in ${frame} (box '${box}')")
endif()
set(width ${CMAKE_MATCH_1})
set(height ${CMAKE_MATCH_2})
set(left ${CMAKE_MATCH_3})
set(top ${CMAKE_MATCH_4})
string(REPLACE " " ";" frame_size "${frame_size}")
list(GET frame_size 0 frame_width)
list(GET frame_size 1 frame_height)
if(width LESS 8 OR height LESS 8)
  message(FATAL_ERROR "make-icons.cmake: the torus in ${frame} is only ${box}")
endif()

# A square a tenth larger than the torus's box, around its centre, kept inside the frame.
if(width GREATER height)
  set(side ${width})
else()
  set(side ${height})
endif()
math(EXPR side "${side} * 11 / 10")
foreach(limit ${frame_width} ${frame_height})
  if(side GREATER limit)
    set(side ${limit})
  endif()
endforeach()
math(EXPR x "${left} + ${width} / 2 - ${side} / 2")
math(EXPR y "${top} + ${height} / 2 - ${side} / 2")
math(EXPR x_most "${frame_width} - ${side}")
math(EXPR y_most "${frame_height} - ${side}")
foreach(axis x y)
  if(${axis} LESS 0)
    set(${axis} 0)
  elseif(${axis} GREATER ${axis}_most)
    set(${axis} ${${axis}_most})
  endif()
endforeach()

foreach(size IN LISTS SIZES)
  set(directory ${OUTPUT_DIR}/${size}x${size}/apps)
  file(MAKE_DIRECTORY ${directory})
  # No time stamps, so that the same frame gives the same files.
  execute_process(
    COMMAND ${IMAGEMAGICK} ${frame} -crop ${side}x${side}+${x}+${y} +repage -resize ${size}x${size}
      -strip -define png:exclude-chunks=date,time ${directory}/${NAME}.png
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
