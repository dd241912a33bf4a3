#pragma once

#include "engine/ui/widgets/ui_screen.h"

#include <cstdint>
#include <string>

class DailyEventManager;
class MainMenu;

// The developer's menu screen, made and owned by the main menu. This build ships no developer
// menu, so the handle names no screen and its screen operations do nothing; it only keeps the
// menu it was made for, and writes the data source "Debug" that such a menu shows.
class DebugScreen : public Plinth::Lattice::UIScreen
{
public:
    explicit DebugScreen(MainMenu* menu);
    ~DebugScreen() override = default;

    MainMenu* GetMainMenu() const { return m_menu; }

    // "Debug": "CurrentDateTime" the events' clock as a UTC date and time ("2026-12-31 23:59:07"),
    // "CurrentEventName" the current event's shown name (empty with none), "TimeRemaining" the
    // time it has left, as the event panel shows it. Only the developer's tools write the source.
    static void WriteDebugData(DailyEventManager& events);
    static void WriteDebugData(int64_t now, const std::string& eventName, int64_t remaining);

private:
    MainMenu* m_menu;
};
