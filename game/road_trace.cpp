#include "game/road_trace.h"

#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/crud_script.h"
#include "engine/ui/core/ui_callback.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/component_trigger.h"
#include "game/core/screen_trace.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

using namespace Plinth;

namespace
{
ScreenTrace& Trace()
{
    static ScreenTrace s_trace;
    return s_trace;
}

bool g_installed = false;
UserInterfaceManager::BuiltInCallbackRegistration g_builtInRegistration = nullptr;
Lattice::UICallbackTrigger g_trigger = nullptr;
// The engine's own script callbacks, by name: the trace shows the game's. Looked up by the
// command's own text (the comparison is transparent), so a script line makes no string to ask.
std::set<std::string, std::less<>>& BuiltInNames()
{
    static std::set<std::string, std::less<>> s_names;
    return s_names;
}

void ScreenShown(ComponentScreen* screen)
{
    if (screen != nullptr)
        TraceScreenEvent(ScreenEvent::Shown, screen->GetId()._GetPtr());
}

void ScreenRemoved(ComponentScreen* screen)
{
    if (screen != nullptr)
        TraceScreenEvent(ScreenEvent::Removed, screen->GetId()._GetPtr());
}

void TriggerFired(ComponentTrigger* trigger)
{
    if (trigger != nullptr)
        TraceScreenEvent(ScreenEvent::Trigger, trigger->GetId()._GetPtr());
}

unsigned int TracedCallback(Component* caller, const UIEventCommand::Name& name, const UIEventCommand::Params& params)
{
    const unsigned int verdict = g_trigger != nullptr ? g_trigger(caller, name, params) : 2u;
    // A name that finds no callback answers 2 and is not the game's either.
    if (BuiltInNames().count(std::string_view(name.c_str())) == 0 &&
        (Lattice::UICallbackRegistry::GetInstance().Find(name) != nullptr ||
         (caller != nullptr && caller->GetParentScreen() != nullptr &&
          static_cast<const ComponentScreen*>(caller->GetParentScreen())->FindUICallback(name) != nullptr)))
        TraceScreenEvent(ScreenEvent::Callback, name.c_str());
    return verdict;
}

// Runs inside the interface's start-up, right after it has set its own way of running script lines:
// what the engine registers here is its own, and the trace runs the lines from then on.
void RegisterBuiltInsAndListen()
{
    if (g_builtInRegistration != nullptr)
        g_builtInRegistration();
    Lattice::UICallbackRegistry::GetInstance().GetGlobal().ForEach(
        [](UICallback* callback) { BuiltInNames().insert(callback->GetName()._GetPtr()); });
    g_trigger = Lattice::GetUICallbackTrigger();
    Lattice::SetUICallbackTrigger(&TracedCallback);
}
} // namespace

namespace RoadTrace
{
bool Open(const std::string& path, std::string& error)
{
    if (Trace().Open(path.c_str()))
    {
        SetScreenTraceSink(&Trace());
        return true;
    }
    error = std::strerror(errno);
    return false;
}

bool IsOpen()
{
    return Trace().IsOpen();
}

void Install()
{
    if (!Trace().IsOpen() || g_installed)
        return;
    g_installed = true;
    UserInterfaceManager& ui = UserInterfaceManager::GetInstance();
    ui.m_onScreenEnabled.Add(DelegateEvent<void(ComponentScreen*)>::DelegateType(&ScreenShown));
    ui.m_onScreenRemoved.Add(DelegateEvent<void(ComponentScreen*)>::DelegateType(&ScreenRemoved));
    ui.m_onTriggerFired.Add(DelegateEvent<void(ComponentTrigger*)>::DelegateType(&TriggerFired));
    g_builtInRegistration = UserInterfaceManager::GetBuiltInCallbackRegistration();
    UserInterfaceManager::SetBuiltInCallbackRegistration(&RegisterBuiltInsAndListen);
}

void Close()
{
    if (g_installed)
    {
        if (UserInterfaceManager* ui = UserInterfaceManager::GetCurrent())
        {
            ui->m_onScreenEnabled.Remove(DelegateEvent<void(ComponentScreen*)>::DelegateType(&ScreenShown));
            ui->m_onScreenRemoved.Remove(DelegateEvent<void(ComponentScreen*)>::DelegateType(&ScreenRemoved));
            ui->m_onTriggerFired.Remove(DelegateEvent<void(ComponentTrigger*)>::DelegateType(&TriggerFired));
        }
        if (Lattice::GetUICallbackTrigger() == &TracedCallback)
            Lattice::SetUICallbackTrigger(g_trigger);
        UserInterfaceManager::SetBuiltInCallbackRegistration(g_builtInRegistration);
        g_installed = false;
    }
    SetScreenTraceSink(nullptr);
    Trace().Close();
}
} // namespace RoadTrace
