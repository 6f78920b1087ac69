# Runs the game with its crash switch and checks that the crash report was
# left in the program's folder; removes it afterwards.
# -DPROGRAM=<path of corv> -DLOCK=<single-instance lock name>
get_filename_component(folder "${PROGRAM}" DIRECTORY)
file(REMOVE "${folder}/crash.txt" "${folder}/crash.dmp")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env CORV_INSTANCE_LOCK=${LOCK} CORV_FORCE_CRASH=1 CORV_NO_DIALOGS=1 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
          "${PROGRAM}"
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(result EQUAL 0)
  message(FATAL_ERROR "the program did not crash")
endif()
foreach(name crash.txt crash.dmp)
  if(NOT EXISTS "${folder}/${name}")
    message(FATAL_ERROR "${name} was not written")
  endif()
endforeach()
file(READ "${folder}/crash.txt" log)
file(READ "${folder}/crash.dmp" magic LIMIT 4 HEX)
file(REMOVE "${folder}/crash.txt" "${folder}/crash.dmp")
if(NOT log MATCHES "\\*\\*\\* Crash Log \\*\\*\\*.*Application critical error.*\\[Level\\]")
  message(FATAL_ERROR "unexpected crash log:\n${log}")
endif()
if(NOT magic STREQUAL "4d444d50")
  message(FATAL_ERROR "crash.dmp does not start with MDMP: ${magic}")
endif()
