# Runs the game headless under SDL's "offscreen" driver with the report on,
# and checks that it drew through OpenGL on Mesa's software rasteriser (a
# run that fell back to the null device fails) and presented frames.
# -DPROGRAM=<path of corv> -DLOCK=<single-instance lock name> -DHOME_DIR=<user folder for the run>
# The limit only catches a hang (GL programs compile at their first draw,
# so start-up does not compile the default set's ~1,000).
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env CORV_INSTANCE_LOCK=${LOCK} CORV_REPORT=1 CORV_AUTO_QUIT_FRAMES=5 CORV_NO_DIALOGS=1
          SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy HOME=${HOME_DIR} XDG_CONFIG_HOME=${HOME_DIR}/.config
          "${PROGRAM}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 90)
set(text "${output}${errors}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the program ended with ${result}:\n${text}")
endif()
if(NOT text MATCHES "report: render: back-end opengl, renderer \"llvmpipe")
  message(FATAL_ERROR "the program did not draw through OpenGL on llvmpipe:\n${text}")
endif()
if(NOT text MATCHES "report: render: frames presented [1-9]")
  message(FATAL_ERROR "the program presented no frame:\n${text}")
endif()
if(text MATCHES "gpu: ")
  message(FATAL_ERROR "the GPU layer reported a problem:\n${text}")
endif()
