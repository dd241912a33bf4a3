#pragma once

#include <string>

// A notice the player answers with OK, in the platform's dialog: how a button whose service is
// missing says why it does nothing. The title and the message are keys of the game's texts (a key
// the game has no text for stands as it is); `detail`, when given, follows the message on a line of
// its own (the address that could not be opened). Main thread only.
void ShowNoticeDialog(const char* titleKey, const char* messageKey, const std::string& detail = std::string());
