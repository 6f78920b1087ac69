# Runs the game to its main menu and back with the scripts' developer output
# on, and checks that the start file ran from the compiled script folder.
# -DPROGRAM=<path of corv> -DLOCK=<single-instance lock name> -DHOME_DIR=<user folder for the run>
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env CORV_INSTANCE_LOCK=${LOCK} CORV_SCRIPT_STDERR=1 CORV_AUTO_QUIT_FRAMES=5 CORV_NO_DIALOGS=1
          SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME=${HOME_DIR} XDG_CONFIG_HOME=${HOME_DIR}/.config
          "${PROGRAM}"
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the program ended with ${result}:\n${errors}")
endif()
if(NOT errors MATCHES "init\\.nut ran from data/scriptsbin64/")
  message(FATAL_ERROR "the start file did not run:\n${errors}")
endif()
