# The package and Windows test switches, left at AUTO, follow what is there at every configure:
# a folder configured before the packages and the cross build existed registers their tests once
# they do.
#
#   cmake -DSOURCE=dir -DBINARY=dir -DGENERATOR=name -DDEB=name.deb -DZIP=name.zip
#         -P auto_switches.cmake
foreach(variable SOURCE BINARY GENERATOR DEB ZIP)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "auto_switches.cmake: ${variable} is not set")
  endif()
endforeach()

set(dist ${BINARY}/dist)
set(windows_build ${BINARY}/build-windows)
file(REMOVE_RECURSE ${BINARY})
file(MAKE_DIRECTORY ${dist} ${windows_build})

# Configures the build folder (the options only the first time) and returns its output.
function(configure output)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY}/build -G ${GENERATOR} ${ARGN}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE text
    ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "The configure failed (${result}):\n${text}${errors}")
  endif()
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

function(expect_tests folder test registered)
  file(READ ${BINARY}/build/tests/${folder}/CTestTestfile.cmake tests)
  string(FIND "${tests}" "${test}" at)
  if(registered AND at EQUAL -1)
    message(FATAL_ERROR "${test} is not registered: ${tests}")
  elseif(NOT registered AND NOT at EQUAL -1)
    message(FATAL_ERROR "${test} is registered although there is nothing to test")
  endif()
endfunction()

configure(first -DDEMO_DIST_DIR=${dist} -DDEMO_WINDOWS_BUILD_DIR=${windows_build}
  -DDEMO_BENCH=OFF)
foreach(line "no packages in ${dist}" "no cross build in ${windows_build}")
  string(FIND "${first}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The first configure does not say '${line}':\n${first}")
  endif()
endforeach()
expect_tests(packages packages.lintian OFF)
expect_tests(windows windows.prepare-prefix OFF)

# What scripts/package and a cross build leave; the tests are only registered, not run.
file(TOUCH ${dist}/${DEB} ${dist}/${ZIP} ${windows_build}/CMakeCache.txt)
configure(second)
expect_tests(packages packages.lintian ON)
expect_tests(windows windows.prepare-prefix ON)
file(REMOVE_RECURSE ${BINARY})
