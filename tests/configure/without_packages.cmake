# Configures the sources in a fresh folder as if some packages were missing, and checks that the
# configure succeeds and says, for each part left out, what to install.
#
#   cmake -DSOURCE=dir -DBINARY=dir -DGENERATOR=name "-DMISSING=GTest;benchmark"
#         "-DEXPECTED=line;line" -P without_packages.cmake
foreach(variable SOURCE BINARY GENERATOR MISSING EXPECTED)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "without_packages.cmake: ${variable} is not set")
  endif()
endforeach()

set(options)
foreach(package IN LISTS MISSING)
  list(APPEND options -DCMAKE_DISABLE_FIND_PACKAGE_${package}=ON)
endforeach()
file(REMOVE_RECURSE ${BINARY})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR} ${options}
    # Neither the packages nor the cross build are looked for: only what the machine lacks.
    -DDEMO_PACKAGE_TESTS=OFF -DDEMO_WINDOWS_TESTS=OFF
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Without ${MISSING} the configure failed (${result}):\n${output}${errors}")
endif()
foreach(line IN LISTS EXPECTED)
  string(FIND "${output}" "-- ${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "Without ${MISSING} the configure does not say '${line}':\n${output}")
  endif()
endforeach()
file(REMOVE_RECURSE ${BINARY})
