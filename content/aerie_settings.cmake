# Writes the online client's "Settings" source from the game's online settings: the client reads a
# static-data document's "data" member, so the settings go there as they stand.
# -DSETTINGS=<online_settings.json> -DOUT=<Settings.json>
file(READ ${SETTINGS} settings)
file(WRITE ${OUT} "{\"data\": ${settings}}\n")
