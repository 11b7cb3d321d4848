# Run by the CTest test fuzz.build: configures the fuzz directory as a project
# of its own with clang, builds it, and makes the work corpus directories.
# Arguments: SOURCE (the fuzz directory), BINARY (its build directory),
# COMPILER (clang++), TARGETS (the target names).
cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -DCMAKE_CXX_COMPILER=${COMPILER}
                        -DCMAKE_BUILD_TYPE=RelWithDebInfo
                RESULT_VARIABLE result)
if(result)
  message(FATAL_ERROR "Configuring the fuzz targets failed (${result}).")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} -j ${jobs} RESULT_VARIABLE result)
if(result)
  message(FATAL_ERROR "Building the fuzz targets failed (${result}).")
endif()
foreach(name IN LISTS TARGETS)
  file(MAKE_DIRECTORY ${BINARY}/work/${name})
endforeach()
