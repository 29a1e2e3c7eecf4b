# Runs the program where there is no display to show it on: it must say so
# on stderr and end with 1 at once, not run unseen.
#   cmake -DPROGRAM=<orvane> -DWORK=<folder> -P RunWithoutDisplay.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/config" "${WORK}/cache" "${WORK}/tmp" "${WORK}/run")

foreach(display "" ":99999")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER --unset=ORVANE_PRESENTER
      DISPLAY=${display}
      XDG_CONFIG_HOME=${WORK}/config XDG_CACHE_HOME=${WORK}/cache TMPDIR=${WORK}/tmp XDG_RUNTIME_DIR=${WORK}/run
      SDL_AUDIODRIVER=dummy ORVANE_DIALOGS=none
      "${PROGRAM}"
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    TIMEOUT 30)
  message(STATUS "DISPLAY=${display}: ${rc}\n${out}${err}")
  if(NOT rc EQUAL 1)
    message(FATAL_ERROR "the program ended with ${rc}, not 1")
  endif()
  string(FIND "${err}" "orvane: no display to show the program on" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no message on stderr")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
