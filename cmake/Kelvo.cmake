# Helpers shared by the component directories.
#
# Every component directory is one object library; libkelvoaccess.so and the
# static archive that the tests link are made from all of them, so that the
# components may call each other in both directions without link-order cycles.

set_property(GLOBAL PROPERTY KELVO_COMPONENTS "")
set_property(GLOBAL PROPERTY KELVO_COMPONENT_LIBRARIES "")

# kelvo_component(<name> <sources...>)
function(kelvo_component name)
  if("${ARGN}" STREQUAL "")
    return()  # a directory with no sources of its own builds no library
  endif()
  add_library(${name} OBJECT ${ARGN})
  target_link_libraries(${name} PUBLIC Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY KELVO_COMPONENTS ${name})
endfunction()

# kelvo_vectorised_sources(<component> <sources...>)
# Sources of a component (in its directory) whose loops are written for the
# vectoriser and must be vectorised in every build type, above all those that
# carry copies of their loops for wider vector extensions (AVX2, AVX-512),
# chosen at run time: such a copy holds the instructions of its extension
# only when the vectoriser has run over it. Debug does not optimise at all,
# and GCC's cost model at -O2 (RelWithDebInfo) vectorises only loops of a
# known length. So these files get -O2 in the build types that do not
# optimise, and GCC's full cost model in all (as at -O3; -O3 itself is left
# to Release, since it turns some small fixed loops, such as the packing
# scaler's lanes, back into scalar code). The test <component>.vector_copies
# checks the copies' instructions in the object files
# (cmake/kelvo-check-vector-copies).
function(kelvo_vectorised_sources component)
  set(options $<$<NOT:$<CONFIG:Release,RelWithDebInfo>>:-O2>)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND options -fvect-cost-model=dynamic)
  endif()
  set_property(SOURCE ${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} APPEND PROPERTY COMPILE_OPTIONS ${options})
  if(KELVO_BUILD_TESTS AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64" AND CMAKE_OBJDUMP)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_test(NAME ${component}.vector_copies
             COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/kelvo-check-vector-copies ${CMAKE_OBJDUMP}
                     ${ARGN} -- $<TARGET_OBJECTS:${component}>)
    set_tests_properties(${component}.vector_copies PROPERTIES TIMEOUT 120)
  endif()
endfunction()

# kelvo_component_libraries(<name> <libraries...>)
# Outside libraries a component calls (GDAL::GDAL, say): the component's
# objects compile against them and both kelvoaccess libraries link them.
function(kelvo_component_libraries name)
  if(NOT TARGET ${name})
    return()
  endif()
  target_link_libraries(${name} PUBLIC ${ARGN})
  set_property(GLOBAL APPEND PROPERTY KELVO_COMPONENT_LIBRARIES ${ARGN})
endfunction()

# kelvo_add_tests(<name> <test sources...>)
# One test program per directory. CTest runs each program whole, every suite in
# one process, as one test named after the program (cmake/kelvo-run-suite): the
# library lives in one Java process for hours, so the cases of a program pass
# together there, and starting a sanitized program costs far more than most
# cases. A case declared with kelvo_alone_tests runs in a process of its own.
# With -DKELVO_TEST_EACH_CASE=ON every case is a CTest test of its own
# (Suite.Case), run in its own process.
option(KELVO_TEST_EACH_CASE "One CTest test and process per GoogleTest case" OFF)
set(KELVO_TEST_ENVIRONMENT_COMMON
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0" "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
# Seconds a whole test program may take (a loaded 2-core machine runs the
# sanitized programs several times slower than a quiet one).
set(KELVO_TEST_PROGRAM_TIMEOUT 1500)
function(kelvo_add_tests name)
  if(NOT KELVO_BUILD_TESTS OR "${ARGN}" STREQUAL "")
    return()
  endif()
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE kelvoaccess_static GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads ${CMAKE_DL_LIBS})
  set(environment "KELVO_TEST_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}" "KELVO_TEST_BINARY_DIR=${CMAKE_CURRENT_BINARY_DIR}"
      ${KELVO_TEST_ENVIRONMENT_COMMON})
  if(KELVO_TEST_EACH_CASE)
    list(JOIN environment ";" environment)
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_MODE PRE_TEST
      # Listing the tests of a sanitized program can take several seconds on a
      # loaded machine; the default of 5 s made whole programs drop out of a run.
      DISCOVERY_TIMEOUT 120
      PROPERTIES TIMEOUT 120 ENVIRONMENT "${environment}")
    return()
  endif()
  # The resource locks and the cases that run alone (kelvo_lock_tests,
  # kelvo_alone_tests) are known at the end of the directory's CMakeLists.txt.
  cmake_language(EVAL CODE "
    cmake_language(DEFER CALL _kelvo_add_program_tests [[${name}]] [[${environment}]])")
endfunction()

function(_kelvo_add_program_tests name environment)
  get_property(locks DIRECTORY PROPERTY KELVO_TEST_LOCKS)
  get_property(alone DIRECTORY PROPERTY KELVO_TEST_ALONE)
  get_property(alone_here DIRECTORY PROPERTY KELVO_TEST_ALONE_${name})
  list(APPEND alone ${alone_here})
  set(runner "${CMAKE_SOURCE_DIR}/cmake/kelvo-run-suite")

  # The whole program, but for the cases that run alone; it holds every lock
  # that one of its cases needs.
  set(filter "*")
  if(alone)
    list(JOIN alone ":" excluded)
    set(filter "*-${excluded}")
  endif()
  set(resources "")
  foreach(lock IN LISTS locks)
    string(REGEX MATCH "^([^=]+)=(.*)$" _ "${lock}")
    if(NOT CMAKE_MATCH_2 IN_LIST alone)
      list(APPEND resources "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES resources)
  add_test(NAME ${name} COMMAND ${runner} $<TARGET_FILE:${name}> "${filter}")
  set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    TIMEOUT ${KELVO_TEST_PROGRAM_TIMEOUT} SKIP_RETURN_CODE 77 ENVIRONMENT "${environment}")
  if(resources)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${resources}")
  endif()

  foreach(case IN LISTS alone)
    add_test(NAME ${case} COMMAND ${runner} $<TARGET_FILE:${name}> "${case}")
    set_tests_properties(${case} PROPERTIES WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      TIMEOUT 300 SKIP_RETURN_CODE 77 ENVIRONMENT "${environment}")
    set(resources "")
    foreach(lock IN LISTS locks)
      string(REGEX MATCH "^([^=]+)=(.*)$" _ "${lock}")
      if(CMAKE_MATCH_2 STREQUAL case)
        list(APPEND resources "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    if(resources)
      set_tests_properties(${case} PROPERTIES RESOURCE_LOCK "${resources}")
    endif()
  endforeach()
endfunction()

# kelvo_lock_tests(<resource> <test names...>)
# The named test cases (Suite.Case) hold a CTest RESOURCE_LOCK on resource,
# through the CTest test that runs them (their program, or the case itself
# when it runs alone), so that a parallel run never has two of them at once
# (tests that take a fixed port, say).
function(kelvo_lock_tests resource)
  if(NOT KELVO_BUILD_TESTS OR "${ARGN}" STREQUAL "")
    return()
  endif()
  if(NOT KELVO_TEST_EACH_CASE)
    foreach(test IN LISTS ARGN)
      set_property(DIRECTORY APPEND PROPERTY KELVO_TEST_LOCKS "${resource}=${test}")
    endforeach()
    return()
  endif()
  # One test per case: the tests are discovered when CTest runs, and the lock
  # is set on them after that.
  set(names "")
  foreach(test IN LISTS ARGN)
    string(APPEND names " [==[${test}]==]")
  endforeach()
  set(file "${CMAKE_CURRENT_BINARY_DIR}/lock_${resource}.cmake")
  file(WRITE "${file}" "set_tests_properties(${names} PROPERTIES RESOURCE_LOCK ${resource})\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()

# kelvo_alone_tests(<reason> [PROGRAM <program>] <test names...>)
# The named test cases (Suite.Case) run in a process of their own, as CTest
# tests named after them, and are left out of their program's shared process.
# Only for a case that must meet what the design sets once per process (a
# switch read at the first call, say) in the state a fresh process has; the
# reason is said where the case is declared. PROGRAM names the test program
# of the cases where the directory has more than one.
function(kelvo_alone_tests reason)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PROGRAM" "")
  if(NOT KELVO_BUILD_TESTS OR "${arg_UNPARSED_ARGUMENTS}" STREQUAL "" OR KELVO_TEST_EACH_CASE)
    return()
  endif()
  if("${reason}" STREQUAL "")
    message(FATAL_ERROR "kelvo_alone_tests: say why the cases need a process of their own")
  endif()
  if(arg_PROGRAM)
    set_property(DIRECTORY APPEND PROPERTY KELVO_TEST_ALONE_${arg_PROGRAM} ${arg_UNPARSED_ARGUMENTS})
  else()
    set_property(DIRECTORY APPEND PROPERTY KELVO_TEST_ALONE ${arg_UNPARSED_ARGUMENTS})
  endif()
endfunction()

# Called once after every component has been added.
function(kelvo_finish_libraries)
  get_property(components GLOBAL PROPERTY KELVO_COMPONENTS)
  set(objects "")
  foreach(c IN LISTS components)
    list(APPEND objects $<TARGET_OBJECTS:${c}>)
  endforeach()

  get_property(libraries GLOBAL PROPERTY KELVO_COMPONENT_LIBRARIES)
  list(REMOVE_DUPLICATES libraries)

  add_library(kelvoaccess SHARED ${objects})
  target_link_libraries(kelvoaccess PRIVATE Threads::Threads ${CMAKE_DL_LIBS} ${libraries})
  target_link_options(kelvoaccess PRIVATE
    -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/kelvoaccess.map -Wl,--no-undefined)
  set_target_properties(kelvoaccess PROPERTIES LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/kelvoaccess.map)

  add_library(kelvoaccess_static STATIC ${objects})
  target_link_libraries(kelvoaccess_static PUBLIC Threads::Threads ${CMAKE_DL_LIBS} ${libraries})
endfunction()

# kelvo_without_sanitizers(<target>)
# Drops the sanitizer options that the target took from its directory: code
# that runs inside the Java virtual machine is never sanitized (the JVM does
# not run under AddressSanitizer).
function(kelvo_without_sanitizers target)
  foreach(property COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(options ${target} ${property})
    if(options)
      list(FILTER options EXCLUDE REGEX "^-f(no-)?sanitize")
      set_property(TARGET ${target} PROPERTY ${property} ${options})
    endif()
  endforeach()
endfunction()

# kelvo_find_jni([QUIET])
# The JDK of the javac on the path (OpenJDK 17 from scripts/setup): sets
# Java_JAVAC_EXECUTABLE, JNI_INCLUDE_DIRS and JAVA_JVM_LIBRARY. Taking the JDK
# from javac keeps the headers, libjvm and the compiler of one installation
# when several are present. Without QUIET a missing JDK is an error; with it,
# JNI_FOUND tells.
macro(kelvo_find_jni)
  if(NOT JNI_FOUND)
    if("${ARGN}" STREQUAL "QUIET")
      find_package(Java 17 QUIET COMPONENTS Development)
    else()
      find_package(Java 17 REQUIRED COMPONENTS Development)
    endif()
    if(Java_JAVAC_EXECUTABLE)
      get_filename_component(_kelvo_jdk ${Java_JAVAC_EXECUTABLE} REALPATH)
      get_filename_component(_kelvo_jdk ${_kelvo_jdk} DIRECTORY)
      get_filename_component(JAVA_HOME ${_kelvo_jdk} DIRECTORY)
      if("${ARGN}" STREQUAL "QUIET")
        find_package(JNI QUIET COMPONENTS JVM)
      else()
        find_package(JNI REQUIRED COMPONENTS JVM)
      endif()
    endif()
  endif()
endmacro()
