# Lays out the built Provider_Facebook.xml with the build's Facebook application id, run by the
# content build with -DSOURCE=<source file> -DPROVIDER=<built file> -DAPP_ID=<id or empty>. An empty
# id leaves the element without a value. The file is rewritten only when its text changes.
include(${CMAKE_CURRENT_LIST_DIR}/write_if_changed.cmake)
file(READ ${SOURCE} text)
if(APP_ID STREQUAL "")
  string(REGEX REPLACE "<facebookAppId value=\"[^\"]*\"/>" "<facebookAppId/>" text "${text}")
else()
  string(REGEX REPLACE "<facebookAppId value=\"[^\"]*\"/>" "<facebookAppId value=\"${APP_ID}\"/>" text "${text}")
endif()
write_if_changed(${PROVIDER} "${text}")
