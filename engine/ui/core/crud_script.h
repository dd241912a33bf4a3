#pragma once

#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/ui/core/ui_event_command.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
class Component;

namespace Lattice
{
// The user-interface manager answers script lines; it lives above this library and installs how it
// does. Without it every callback line aborts its script.
using UICallbackTrigger = unsigned int (*)(Component* caller, const UIEventCommand::Name& name,
                                           const UIEventCommand::Params& params);
void SetUICallbackTrigger(UICallbackTrigger trigger);
UICallbackTrigger GetUICallbackTrigger();

// The event script of one UI event. Blocks do not nest: one skip state serves the whole script, set
// by a callback's verdict (0 run on, 1 skip to "else" or "endif", 2 abort) and flipped by "else".
class CRUDScript
{
public:
    static constexpr uint32_t c_liveMarker = 0x63726473u;
    static constexpr uint32_t c_deadMarker = 0xDDDDDDDDu;
    static int s_isCalling;

    CRUDScript();
    ~CRUDScript();
    CRUDScript(const CRUDScript&) = delete;
    CRUDScript& operator=(const CRUDScript&) = delete;

    void AddCommand(const UIEventCommand& command) { m_commands.push_back(command); }
    void ClearCommands() { m_commands.clear(); }
    unsigned int NumCommands() const { return static_cast<unsigned int>(m_commands.size()); }
    const UIEventCommand& operator[](unsigned int index) const { return m_commands[index]; }

    // False when the script ended through "exit" or an abort, or when a callback destroyed the
    // script or the component it ran for.
    bool Call(Component* component);
    static unsigned int TriggerUICallback(Component* component, const UIEventCommand& command);
    unsigned int GetMemoryAllocationsSize() const;

private:
    // Outlives the script while a run holds it, so a run learns of the script's destruction without
    // reading the freed script.
    struct Liveness : public virtual ReferenceCounter
    {
        bool alive = true;
    };

    bool CallInternal(Component* component, const Liveness& liveness);

    uint32_t m_marker = c_liveMarker;
    std::vector<UIEventCommand> m_commands;
    SmartPtr<Liveness> m_liveness;
};
} // namespace Lattice
} // namespace Plinth
