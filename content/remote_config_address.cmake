# Lays out the built ServiceManager.xml with the remote configuration's address of the build, run by
# the content build with -DSOURCE=<source file> -DMANAGER=<built file> -DADDRESS=<dotted host name or
# empty>. Empty leaves the source as it stands; the file is rewritten only when its text changes, so
# a change of the setting either way reaches the built file.
include(${CMAKE_CURRENT_LIST_DIR}/write_if_changed.cmake)
file(READ ${SOURCE} text)
if(NOT ADDRESS STREQUAL "")
  string(REGEX REPLACE "[ \t]*<remoteConfig[^>]*/>[ \t]*\n?" "" text "${text}")
  string(REPLACE "<serviceManager>" "<serviceManager>\n  <remoteConfig value=\"${ADDRESS}\"/>" text "${text}")
endif()
write_if_changed(${MANAGER} "${text}")
