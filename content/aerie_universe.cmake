# Lays out the built Provider_Aerie.xml with the build's universe, run by the content build with
# -DSOURCE=<source file> -DPROVIDER=<built file> -DUNIVERSE=<URL or empty>. Empty leaves the source
# as it stands; the file is rewritten only when its text changes, so a change of the setting either
# way reaches the built file.
file(READ ${SOURCE} text)
if(NOT UNIVERSE STREQUAL "")
  string(REGEX REPLACE "universe=\"[^\"]*\"" "universe=\"${UNIVERSE}\"" text "${text}")
endif()
set(current "")
if(EXISTS ${PROVIDER})
  file(READ ${PROVIDER} current)
endif()
if(NOT current STREQUAL text)
  file(WRITE ${PROVIDER} "${text}")
endif()
