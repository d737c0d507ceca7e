# Fails when a library of the stand-in has no walls declared (cmake/walls.cmake).
#   cmake -DUNWALLED="name name..." -P every_library.cmake
if(UNWALLED)
  message(FATAL_ERROR "These libraries of platform/ declare no walls (standin_walls): ${UNWALLED}")
endif()
message(STATUS "Every library of platform/ declares its walls")
