/*
 * Translates a notice's texts and hands them to the platform's dialog manager; with no manager the
 * notice is dropped without a word.
 */
#include "game/economy/notice_dialog.h"

#include "engine/core/delegate.h"
#include "engine/platform/dialog.h"
#include "game/economy/game_economy.h"

namespace
{
std::string Text(const char* key)
{
    std::string text;
    if (key != nullptr && !GameTranslate(key, text))
        text = key;
    return text;
}
} // namespace

void ShowNoticeDialog(const char* titleKey, const char* messageKey, const std::string& detail)
{
    Plinth::DialogManager* dialogs = Plinth::DialogManager::GetInstance();
    if (dialogs == nullptr)
        return;
    std::string message = Text(messageKey);
    // The newline goes in only between two texts, so a detail without a message gets no blank line
    // above it.
    if (!detail.empty())
        message += (message.empty() ? "" : "\n") + detail;
    // OK only closes the notice.
    dialogs->NewDialogWithText(Text(titleKey).c_str(), message.c_str(), Text("OK").c_str(),
                               Plinth::Delegate1<void, int>(), true);
}
