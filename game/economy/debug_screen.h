#pragma once

#include "engine/ui/widgets/ui_screen.h"

class MainMenu;

// The developer's menu screen, made and owned by the main menu. This build ships no developer
// menu, so the handle names no screen and its screen operations do nothing; it only keeps the
// menu it was made for.
class DebugScreen : public Plinth::Lattice::UIScreen
{
public:
    explicit DebugScreen(MainMenu* menu);
    ~DebugScreen() override = default;

    MainMenu* GetMainMenu() const { return m_menu; }

private:
    MainMenu* m_menu;
};
