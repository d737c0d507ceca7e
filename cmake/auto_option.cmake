# A switch for a part that can only be built where something is present:
#
#   demo_auto_option(NAME "what it does" <present> <result>)
#
# NAME ON or OFF is the user's choice; AUTO, its default, follows <present> anew at every
# configure, so that a build folder made before the thing was there picks it up once it is.
# <result> is set to ON or OFF.
function(demo_auto_option name description present result)
  get_property(type CACHE ${name} PROPERTY TYPE)
  if(type STREQUAL "BOOL" AND NOT ${name})
    # A folder configured when the switch was a plain option: OFF was decided once, from what
    # was present then.
    set_property(CACHE ${name} PROPERTY VALUE AUTO)
  endif()
  set(${name} AUTO CACHE STRING "${description}: ON, OFF or AUTO (when present at a configure)")
  set_property(CACHE ${name} PROPERTY TYPE STRING)
  set_property(CACHE ${name} PROPERTY STRINGS AUTO ON OFF)
  if(NOT ${name} STREQUAL "AUTO")
    set(decided ${${name}})
  elseif(present)
    set(decided ON)
  else()
    set(decided OFF)
  endif()
  if(decided)
    set(${result} ON PARENT_SCOPE)
  else()
    set(${result} OFF PARENT_SCOPE)
  endif()
endfunction()
