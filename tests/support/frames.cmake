# The demo's frames rendered in the caller's process (frame_sequence.h), for the terminal and
# Wayland tests and the benchmarks alike.
if(NOT TARGET frame_sequence)
  add_library(frame_sequence STATIC ${CMAKE_CURRENT_LIST_DIR}/frame_sequence.cpp)
  target_include_directories(frame_sequence PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
  target_link_libraries(frame_sequence PUBLIC demo_program demo_resources standin_screen_headless)
endif()
