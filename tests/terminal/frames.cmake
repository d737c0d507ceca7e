# The demo's frames rendered in the caller's process (frame_sequence.h), for the terminal tests
# and the benchmarks alike.
if(NOT TARGET terminal_frames)
  add_library(terminal_frames STATIC ${CMAKE_CURRENT_LIST_DIR}/frame_sequence.cpp)
  target_include_directories(terminal_frames PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
  target_link_libraries(terminal_frames PUBLIC demo_program demo_resources standin_testing)
endif()
