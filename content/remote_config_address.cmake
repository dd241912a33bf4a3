# Lays out the built ServiceManager.xml with the remote configuration's address of the build, run by
# the content build with -DSOURCE=<source file> -DMANAGER=<built file> -DADDRESS=<dotted host name or
# empty>. Empty leaves the source as it stands; the file is rewritten only when its text changes, so
# a change of the setting either way reaches the built file.
file(READ ${SOURCE} text)
if(NOT ADDRESS STREQUAL "")
  string(REGEX REPLACE "[ \t]*<remoteConfig[^>]*/>[ \t]*\n?" "" text "${text}")
  string(REPLACE "<serviceManager>" "<serviceManager>\n  <remoteConfig value=\"${ADDRESS}\"/>" text "${text}")
endif()
set(current "")
if(EXISTS ${MANAGER})
  file(READ ${MANAGER} current)
endif()
if(NOT current STREQUAL text)
  file(WRITE ${MANAGER} "${text}")
endif()
