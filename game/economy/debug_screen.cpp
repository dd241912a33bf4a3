/*
 * Publishes the daily events' clock, current event and time left in the data source "Debug". One
 * overload gathers the values from the manager, and the other formats and stores plain values, so
 * it also works without a manager.
 */
#include "game/economy/debug_screen.h"

#include "engine/platform/device_properties.h"
#include "engine/ui/core/data_source.h"
#include "game/economy/daily_event_manager.h"

#include <json/value.h>

#include <cstdio>

DebugScreen::DebugScreen(MainMenu* menu) : Plinth::Lattice::UIScreen(Plinth::AsciiString()), m_menu(menu) {}

void DebugScreen::WriteDebugData(DailyEventManager& events)
{
    const DailyEvent* current = events.GetCurrentEvent();
    std::string name;
    // An event with an empty displayName goes by its name.
    if (current != nullptr)
        name = current->displayName.empty() ? current->name : current->displayName;
    WriteDebugData(events.GetShiftedTime(), name, events.GetTimeRemaining());
}

void DebugScreen::WriteDebugData(int64_t now, const std::string& eventName, int64_t remaining)
{
    // A clock before 1970 (no service time yet, shifted back) reads as the epoch.
    const PlinthDate date(now > 0 ? static_cast<unsigned long long>(now) : 0ull, false);
    char text[64];
    // The date counts months from 0 and years from 1900, so month 11 of year 126 prints as
    // 2026-12.
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", date.m_yearsSince1900 + 1900, date.m_month + 1,
                  date.m_dayOfMonth, date.m_hours, date.m_minutes, date.m_seconds);
    // The modifier stays open until the function returns, after the last value is written.
    Plinth::Lattice::DataSourceModifier root =
        Plinth::Lattice::DataSourceManager::GetInstance().GetSource("Debug")->GetModifier();
    root["CurrentDateTime"] = Json::Value(text);
    root["CurrentEventName"] = Json::Value(eventName);
    root["TimeRemaining"] = Json::Value(DailyEventManager::FormatTimeRemaining(remaining));
}
