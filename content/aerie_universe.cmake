# Lays out the built Provider_Aerie.xml with the build's universe and support address, and the
# built Provider_AerieWebview.xml with the dashboard's page, run by the content build with
# -DSOURCE=<source file> -DPROVIDER=<built file> and any of -DUNIVERSE=<URL or empty>,
# -DSUPPORT_EMAIL=<address or empty>, -DPAGE_URL=<URL or empty>. Empty leaves the source as it
# stands; the file is rewritten only when its text changes, so a change of a setting either way
# reaches the built file.
include(${CMAKE_CURRENT_LIST_DIR}/write_if_changed.cmake)
file(READ ${SOURCE} text)
if(NOT "${UNIVERSE}" STREQUAL "")
  string(REGEX REPLACE "universe=\"[^\"]*\"" "universe=\"${UNIVERSE}\"" text "${text}")
endif()
if(NOT "${SUPPORT_EMAIL}" STREQUAL "")
  string(REGEX REPLACE "supportEmail=\"[^\"]*\"" "supportEmail=\"${SUPPORT_EMAIL}\"" text "${text}")
endif()
if(NOT "${PAGE_URL}" STREQUAL "")
  string(REGEX REPLACE "pageUrl=\"[^\"]*\"" "pageUrl=\"${PAGE_URL}\"" text "${text}")
endif()
write_if_changed(${PROVIDER} "${text}")
