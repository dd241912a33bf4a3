/*
 * Routes the news reader's four buttons through one handler that tells them apart by trigger id.
 * Paging and the link are passed on to the main menu, while exit unloads this screen with its
 * transition.
 */
#include "game/screens/news_screen.h"

#include "engine/core/ascii_string.h"
#include "engine/ui/widgets/component_trigger.h"
#include "game/screens/main_menu.h"

#include <cstring>

using namespace Plinth;

NewsScreen::NewsScreen(MainMenu& menu) : UIScreen(AsciiString(c_screenName)), m_mainMenu(&menu) {}

NewsScreen::~NewsScreen() = default;

void NewsScreen::OnScreenPtrBound()
{
    for (const char* name : {"BackPressed", "NextPressed", "ExitPressed", "UrlPressed"})
    {
        // A name without a trigger on the bound screen is skipped, leaving the other buttons
        // working.
        if (ComponentTrigger* trigger = GetCodeTrigger(AsciiString(name)))
            trigger->GetOnFiredEvent().Add(ComponentTrigger::FiredByEvent::DelegateType(this, &NewsScreen::OnTrigger));
    }
    // Opening the reader is reading the item it shows.
    m_mainMenu->ReadNewsItem();
}

void NewsScreen::OnTrigger(ComponentTrigger* trigger, Component*)
{
    if (trigger == nullptr)
        return;
    // These ids must match the names bound in OnScreenPtrBound; an id that matches none does
    // nothing.
    const char* id = trigger->GetId()._GetPtr();
    if (std::strcmp(id, "BackPressed") == 0)
        m_mainMenu->PrevNews();
    else if (std::strcmp(id, "NextPressed") == 0)
        m_mainMenu->NextNews();
    else if (std::strcmp(id, "ExitPressed") == 0)
        UnloadTransitionOut();
    else if (std::strcmp(id, "UrlPressed") == 0)
        m_mainMenu->NewsUrlClicked();
}
