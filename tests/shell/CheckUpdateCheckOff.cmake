# Builds the tree as Debian does, in a folder of its own: without the update check, with the
# distribution's compiler and linker flags (dpkg-buildflags, hardening on) and every warning an
# error. Everything the package compiles must build, and the tests the switch touches pass. The
# real home is this suite's to watch, not the inner run's.
# Passed: SOURCE, BUILD, GENERATOR, JOBS (CMAKE_BUILD_PARALLEL_LEVEL, when set, has the say), CTEST.
if(DEFINED ENV{CMAKE_BUILD_PARALLEL_LEVEL})
  set(JOBS $ENV{CMAKE_BUILD_PARALLEL_LEVEL})
endif()
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(STATUS "SKIPPED: no dpkg-buildflags (dpkg-dev) to give the distribution's flags")
  return()
endif()
set(ENV{DEB_BUILD_MAINT_OPTIONS} "hardening=+all reproducible=+fixfilepath")
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(COMMAND ${DPKG_BUILDFLAGS} --get ${kind} OUTPUT_VARIABLE ${kind} OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${result}")
  endif()
endfunction()

run(${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} -G "${GENERATOR}" -DCMAKE_BUILD_TYPE=None
  "-DCMAKE_CXX_FLAGS=${CPPFLAGS} ${CXXFLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LDFLAGS}"
  -DTIDELUMINE_UPDATE_CHECK=OFF -DTIDELUMINE_WERROR=ON -DBUILD_TESTING=ON)
run(${CMAKE_COMMAND} --build ${BUILD} -j ${JOBS})
run(${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
  ${CTEST} --test-dir ${BUILD} -R "^(shell_tests|settings_tests|project_io_tests)\\." -FA tidelumine_suite
    --output-on-failure -j ${JOBS})
