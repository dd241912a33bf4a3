# Lays out a built provider file with the value of one of its elements from the build's settings
# (the Facebook application id, the Google OAuth client id), run by the content build with
# -DSOURCE=<source file> -DPROVIDER=<built file> -DELEMENT=<element name> -DVALUE=<value or empty>.
# An empty value leaves the element without one. The file is rewritten only when its text changes.
include(${CMAKE_CURRENT_LIST_DIR}/write_if_changed.cmake)
file(READ ${SOURCE} text)
if(VALUE STREQUAL "")
  string(REGEX REPLACE "<${ELEMENT} value=\"[^\"]*\"/>" "<${ELEMENT}/>" text "${text}")
else()
  string(REGEX REPLACE "<${ELEMENT} value=\"[^\"]*\"/>" "<${ELEMENT} value=\"${VALUE}\"/>" text "${text}")
endif()
write_if_changed(${PROVIDER} "${text}")
