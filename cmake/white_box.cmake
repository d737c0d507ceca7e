# A white-box target, a test suite or a benchmark that times one library of the stand-in from the
# inside (the window system's clock, the terminal screen's encoder and decoder, ...), sees that
# library's own folder: the libraries export only their interfaces.
#   demo_white_box(target library-folder)
function(demo_white_box target folder)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/platform/${folder})
endfunction()
