# Runs the screenshots tool under an empty home directory and fails when it
# fails or when it has left a settings store there: rendering the windows must
# not touch the user's profiles or driver parameters.
#   cmake -DTOOL=<screenshots> -DOUT=<png dir> -DHOME_DIR=<scratch home> -P check_screenshots.cmake
file(REMOVE_RECURSE "${HOME_DIR}")
file(MAKE_DIRECTORY "${HOME_DIR}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env --unset=XDG_CONFIG_HOME --unset=XDG_DATA_HOME
          --unset=WCPANEL_HKCU --unset=WCPANEL_HKLM "HOME=${HOME_DIR}" QT_QPA_PLATFORM=offscreen
          "${TOOL}" "${OUT}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "screenshots failed (${rc})")
endif()
foreach(store "${HOME_DIR}/.config/wcpanel" "${HOME_DIR}/.local/share/wcpanel")
  if(EXISTS "${store}")
    message(FATAL_ERROR "screenshots wrote into the user's settings: ${store}")
  endif()
endforeach()
