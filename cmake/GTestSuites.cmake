# Script mode, run after a test program is linked (corv_test): lists the
# program's test suites and writes OUTPUT, a CTest file with one test per
# suite, named after it, that runs the suite's tests in one process.
#
#   TEST_EXECUTABLE    the program
#   WORKING_DIRECTORY  the tests' scratch folder
#   OUTPUT             the CTest file to write
#   NAME               the program's target name: the file also sets
#                      NAME_TESTS to the list of its tests
#
# The tests run with SDL's "dummy" video and audio drivers, as corv_test's
# other tests that do not draw. A program that cannot list its tests gets one
# test that fails with the reason, so the run says so instead of losing them.

foreach(required TEST_EXECUTABLE WORKING_DIRECTORY OUTPUT NAME)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "GTestSuites.cmake: ${required} is not set")
  endif()
endforeach()

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors
  RESULT_VARIABLE listed
  TIMEOUT 60)

set(properties "WORKING_DIRECTORY \"${WORKING_DIRECTORY}\" ENVIRONMENT SDL_VIDEODRIVER=dummy")
string(APPEND properties " ENVIRONMENT_MODIFICATION SDL_AUDIODRIVER=set:dummy")

if(NOT listed EQUAL 0)
  # The reason goes into a quoted argument of the file CTest reads: none of
  # its characters may end the argument, start a variable or escape.
  string(REGEX REPLACE "[\"\\$;\n]" " " why "${listed} ${listing_errors}")
  file(WRITE "${OUTPUT}"
    "add_test(${NAME}_NOT_LISTED \"${CMAKE_COMMAND}\" -E echo \"${TEST_EXECUTABLE} could not list its tests: ${why}\")\n"
    "set_tests_properties(${NAME}_NOT_LISTED PROPERTIES WILL_FAIL ON)\n"
    "set(${NAME}_TESTS ${NAME}_NOT_LISTED)\n")
  return()
endif()

# A suite's line is its name and a dot at the start of the line (a typed
# suite's is followed by a comment); its tests' lines are indented. Suite
# names are identifiers, with a "Prefix/" for instantiated parameterised
# suites.
string(REGEX MATCHALL "(^|\n)[A-Za-z_][A-Za-z_0-9/]*\\." lines "${listing}")
set(content "")
set(names "")
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  string(REGEX REPLACE "\\.$" "" suite "${line}")
  if(suite MATCHES "^DISABLED_")
    continue()
  endif()
  string(APPEND content
    "add_test(${suite} \"${TEST_EXECUTABLE}\" \"--gtest_filter=${suite}.*\")\n"
    "set_tests_properties(${suite} PROPERTIES ${properties})\n")
  list(APPEND names ${suite})
endforeach()
string(APPEND content "set(${NAME}_TESTS ${names})\n")
# Written whole only when it changed, so CTest's cost data and the build's
# time stamps follow real changes.
set(previous "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
endif()
if(NOT previous STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
