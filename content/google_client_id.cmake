# Lays out the built Provider_Google.xml with the build's Google OAuth client id, run by the content
# build with -DSOURCE=<source file> -DPROVIDER=<built file> -DCLIENT_ID=<id or empty>. An empty id
# leaves the element without a value. The file is rewritten only when its text changes.
include(${CMAKE_CURRENT_LIST_DIR}/write_if_changed.cmake)
file(READ ${SOURCE} text)
if(CLIENT_ID STREQUAL "")
  string(REGEX REPLACE "<googleClientId value=\"[^\"]*\"/>" "<googleClientId/>" text "${text}")
else()
  string(REGEX REPLACE "<googleClientId value=\"[^\"]*\"/>" "<googleClientId value=\"${CLIENT_ID}\"/>" text "${text}")
endif()
write_if_changed(${PROVIDER} "${text}")
