#pragma once

#include "engine/ui/widgets/ui_screen.h"

class MainMenu;
namespace Plinth
{
class Component;
class ComponentTrigger;
} // namespace Plinth

// The news reader ("News"): its buttons page through the menu's news items, its link opens the
// item's address, and whatever the screen binds counts as having read the item on show. The menu
// owns it and keeps the items. Main thread only.
class NewsScreen : public Plinth::Lattice::UIScreen
{
public:
    static constexpr const char* c_screenName = "News";

    explicit NewsScreen(MainMenu& menu);
    ~NewsScreen() override;

protected:
    void OnScreenPtrBound() override;

private:
    void OnTrigger(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);

    MainMenu* m_mainMenu;
};
