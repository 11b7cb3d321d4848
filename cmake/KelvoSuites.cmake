# Lists the GoogleTest suites of a test program and writes the CTest tests
# that run them: one test per suite (the instances of a typed suite together),
# named after the suite, that runs its cases through cmake/kelvo-run-suite.
# Run by CTest (cmake -P) before the tests, whenever the program is newer than
# the list it wrote.
#
# Variables: PROGRAM, WORKING_DIRECTORY, RUNNER, OUTPUT, ENVIRONMENT (a list),
# LOCKS (a list of resource=Suite.Case: the test that runs the case holds a
# RESOURCE_LOCK on the resource), TIMEOUT (seconds per suite).

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
                WORKING_DIRECTORY "${WORKING_DIRECTORY}"
                TIMEOUT 120
                RESULT_VARIABLE result
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${PROGRAM} failed (${result}):\n${listing}\n${errors}")
endif()

# groups: the test names in order; for each, the suites (filter patterns) and
# whether any of its cases is enabled.
set(groups "")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(group "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    # Typed suites are listed as Name/0, Name/1, ...: one test for them all.
    string(REGEX REPLACE "/[0-9]+$" "" group "${suite}")
    string(MAKE_C_IDENTIFIER "${group}" key)
    if(NOT DEFINED suites_${key})
      list(APPEND groups "${group}")
      set(suites_${key} "")
      set(enabled_${key} FALSE)
      set(cases_${key} "")
    endif()
    list(APPEND suites_${key} "${suite}.*")
  elseif(line MATCHES "^  ([^ ]+)" AND NOT group STREQUAL "")
    set(case "${CMAKE_MATCH_1}")
    list(APPEND cases_${key} "${suite}.${case}")
    if(NOT suite MATCHES "^DISABLED_" AND NOT suite MATCHES "/DISABLED_" AND NOT case MATCHES "^DISABLED_")
      set(enabled_${key} TRUE)
    endif()
  endif()
endforeach()

set(script "")
foreach(group IN LISTS groups)
  string(MAKE_C_IDENTIFIER "${group}" key)
  list(JOIN suites_${key} ":" filter)
  set(locks "")
  foreach(lock IN LISTS LOCKS)
    string(REGEX MATCH "^([^=]+)=(.*)$" _ "${lock}")
    if(CMAKE_MATCH_2 IN_LIST cases_${key})
      list(APPEND locks "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  string(APPEND script
    "add_test([==[${group}]==] [==[${RUNNER}]==] [==[${PROGRAM}]==] [==[${filter}]==])\n"
    "set_tests_properties([==[${group}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
    " TIMEOUT ${TIMEOUT} SKIP_RETURN_CODE 77 ENVIRONMENT [==[${ENVIRONMENT}]==]")
  if(locks)
    string(APPEND script " RESOURCE_LOCK [==[${locks}]==]")
  endif()
  if(NOT enabled_${key})
    string(APPEND script " DISABLED TRUE")
  endif()
  string(APPEND script ")\n")
endforeach()
file(WRITE "${OUTPUT}" "${script}")
