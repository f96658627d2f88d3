# Run at build time by mg_test_suites (CMakeLists.txt): lists the test program's GoogleTest suites
# and writes one ctest test for each, running that suite's tests in one process.
# In: PROGRAM, OUT, WORKING_DIRECTORY, ENVIRONMENT (one NAME=VALUE, or empty), TIMEOUT.
execute_process(COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ${PROGRAM} --gtest_list_tests
                WORKING_DIRECTORY ${WORKING_DIRECTORY} TIMEOUT ${TIMEOUT}
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${listing}${errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(suite)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite ${CMAKE_MATCH_1})
    # A suite whose name says disabled runs nothing; its tests are still listed.
    if(NOT suite MATCHES "(^|/)DISABLED_")
      list(APPEND suites ${suite})
      set(runs_${suite} FALSE)
    endif()
  elseif(line MATCHES "^  ([^ ]+)" AND DEFINED runs_${suite} AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
    set(runs_${suite} TRUE)
  endif()
endforeach()

set(script "")
foreach(suite IN LISTS suites)
  if(NOT runs_${suite})
    continue()
  endif()
  string(APPEND script "add_test([==[${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n")
  string(APPEND script "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]")
  if(ENVIRONMENT)
    string(APPEND script " ENVIRONMENT [==[${ENVIRONMENT}]==]")
  endif()
  string(APPEND script ")\n")
endforeach()
file(WRITE ${OUT} "${script}")
