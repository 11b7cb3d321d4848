# Run by the CTest test jni.build: configures the source tree again without
# sanitizers in its own build directory (KELVO_JNI_PLAIN) and builds there
# what the JNI tests need (the target kelvo_jni).
# Arguments: SOURCE (the source root), BINARY (the plain build directory),
# C_COMPILER and CXX_COMPILER (those of the main build).
if(DEFINED ENV{KELVO_JOBS})
  set(jobs $ENV{KELVO_JOBS})
else()
  cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY}
                        -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
                        -DCMAKE_BUILD_TYPE=Debug -DKELVO_SANITIZE=OFF -DKELVO_BUILD_TESTS=OFF -DKELVO_JNI_PLAIN=ON
                RESULT_VARIABLE result)
if(result)
  message(FATAL_ERROR "Configuring the plain build of the JNI tests failed (${result}).")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target kelvo_jni -j ${jobs} RESULT_VARIABLE result)
if(result)
  message(FATAL_ERROR "Building the JNI tests failed (${result}).")
endif()
