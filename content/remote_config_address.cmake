# Writes the remote configuration's address into the built ServiceManager.xml: run by the content
# build with -DMANAGER=<built file> -DADDRESS=<dotted host name>.
file(READ ${MANAGER} text)
string(REGEX REPLACE "[ \t]*<remoteConfig[^>]*/>[ \t]*\n?" "" text "${text}")
string(REPLACE "<serviceManager>" "<serviceManager>\n  <remoteConfig value=\"${ADDRESS}\"/>" text "${text}")
file(WRITE ${MANAGER} "${text}")
