# Unpacks the Windows zip into DESTINATION, emptied first, for the tests that look into it and run
# its programs; fails when the zip is older than one of PROGRAMS, the cross build's programs it is
# made from.
#
#   cmake -DZIP=file.zip -DDESTINATION=dir -DPROGRAMS="a.exe;b.exe" -P unpack-zip.cmake
file(TIMESTAMP ${ZIP} zip_time "%s" UTC)
if(NOT zip_time)
  message(FATAL_ERROR "No ${ZIP}: scripts/package zip makes it")
endif()
foreach(program IN LISTS PROGRAMS)
  file(TIMESTAMP ${program} program_time "%s" UTC)
  if(program_time AND zip_time LESS program_time)
    message(FATAL_ERROR "${ZIP} is older than ${program}: scripts/package zip makes it anew")
  endif()
endforeach()

file(REMOVE_RECURSE ${DESTINATION})
file(MAKE_DIRECTORY ${DESTINATION})
file(ARCHIVE_EXTRACT INPUT ${ZIP} DESTINATION ${DESTINATION})
