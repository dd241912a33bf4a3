# Lays out the built Provider_Kontagent.xml with the build's analytics base URI and key, run by the
# content build with -DSOURCE=<source file> -DPROVIDER=<built file> -DURI=<URL or empty>
# -DKEY=<key or empty>. The file is rewritten only when its text changes.
include(${CMAKE_CURRENT_LIST_DIR}/write_if_changed.cmake)
file(READ ${SOURCE} text)
string(REGEX REPLACE "<api uri=\"[^\"]*\" key=\"[^\"]*\"/>" "<api uri=\"${URI}\" key=\"${KEY}\"/>" text "${text}")
write_if_changed(${PROVIDER} "${text}")
