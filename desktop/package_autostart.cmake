# CPack runs this on the staged package tree (CPACK_PRE_BUILD_SCRIPTS): the install
# rules put the autostart entry below the prefix (usr/etc/xdg/autostart), and the
# package carries it in the system's XDG autostart folder, /etc/xdg/autostart.
set(entry org.wcpanel.wcpanel-autostart.desktop)
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
if(CPACK_PACKAGING_INSTALL_PREFIX)
  set(from "${staged}${CPACK_PACKAGING_INSTALL_PREFIX}/etc/xdg/autostart/${entry}")
else()
  set(from "${staged}/etc/xdg/autostart/${entry}")
endif()
set(to "${staged}/etc/xdg/autostart/${entry}")
if(NOT EXISTS "${from}")
  message(FATAL_ERROR "package_autostart.cmake: the staged tree has no ${from}")
endif()
if(NOT from STREQUAL to)
  file(MAKE_DIRECTORY "${staged}/etc/xdg/autostart")
  file(RENAME "${from}" "${to}")
  # The prefix's etc folder held only the entry.
  file(REMOVE_RECURSE "${staged}${CPACK_PACKAGING_INSTALL_PREFIX}/etc")
endif()
