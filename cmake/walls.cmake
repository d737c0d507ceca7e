# Each library of the stand-in keeps to its walls: its sources include its own headers, the
# public headers (include/) of the libraries it links, the standard library, and the system
# headers it names here. A test per library holds it to that (tests/walls/).
#   standin_walls(target [SYSTEM_HEADERS regex...] [OPTIONAL_INTERFACES folder...])
# A regex matches a whole header name as written between < and >, for example "sys/.*" or
# "SDL.*\\.h". <windows.h> and <d3d8.h> are allowed wherever standin_api is linked.
# OPTIONAL_INTERFACES are the public include folders of libraries it links only in some builds,
# whose headers it includes under #ifdef.
function(standin_walls target)
  cmake_parse_arguments(PARSE_ARGV 1 walls "" "" "SYSTEM_HEADERS;OPTIONAL_INTERFACES")
  set_property(GLOBAL APPEND PROPERTY STANDIN_WALLED_LIBRARIES ${target})
  set_target_properties(${target} PROPERTIES
    STANDIN_WALLS_FOLDER ${CMAKE_CURRENT_SOURCE_DIR}
    STANDIN_WALLS_SYSTEM_HEADERS "${walls_SYSTEM_HEADERS}"
    STANDIN_WALLS_OPTIONAL_INTERFACES "${walls_OPTIONAL_INTERFACES}")
endfunction()
