/*
 * Measures the frame rate by keeping a time-stamped record per frame in a ring and counting those
 * that lie within a second. Update builds the record, closes the running interval if it is over,
 * pushes the record and then refreshes the text. PushNewFrameRecord drops old records before it
 * appends, and Append grows the ring when it is full. OnFinishedLoading must have found or made
 * the text children for the counts to show; the counting itself works without them.
 */
#include "engine/ui/widgets/component_fps.h"

#include "engine/core/timing.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/loaded_property.h"
#include "engine/ui/core/sku_definition.h"
#include "engine/ui/definitions/component_instantiation_definition.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/component_text.h"

#include <cstdio>

namespace Plinth
{
namespace
{
constexpr uint64_t c_second = 1000000u;

AsciiString Unsigned(uint32_t value)
{
    // A 32-bit value has at most ten digits, so sixteen characters hold it with its terminator.
    char text[16];
    std::snprintf(text, sizeof(text), "%u", value);
    return AsciiString(text);
}

template <typename T>
void WriteLoaded(ComponentInstantiationDefinition& loaded, const char* name, const T& value)
{
    // The type id is compared before the cast, since the generic property does not show its value
    // type to the compiler. A missing or differently typed property is left alone.
    Lattice::LoadedPropertyGeneric* property = loaded.TryGetProperty(AsciiString(name));
    if (property != nullptr && property->GetType() == UIPropertyType::GetPropertyTypeId<T>())
        static_cast<Lattice::LoadedProperty<T>*>(property)->SetValueAtSku(Lattice::GetCurrentSku(), value);
}

ComponentText* FindText(Component& from, const char* path)
{
    return Component::TryCast<ComponentText>(from.GetComponent(AsciiString(path)));
}
} // namespace

UIComponentTypeInfo ComponentFPS::TypeInfo("ComponentFPS", GenerateCustomTypeId(), 1, &ComponentFPS::GetContracts,
                                           &ComponentVisual::TypeInfo,
                                           new GameCore::Entities::EntityBuilder<ComponentFPS>("ComponentFPS"));

void ComponentFPS::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

void ComponentFPS::OnFinishedLoading()
{
    ComponentVisual::OnFinishedLoading();
    ComponentText* text = FindText(*this, "@fpsText");
    if (text == nullptr)
    {
        // A child of that name which the first lookup did not yield as a text is converted; only
        // when there is none is a new one made.
        Component* child = FindChildComponent(AsciiString("fpsText"));
        if (child != nullptr)
            text = Component::ConvertComponentToType<ComponentText>(child);
        else if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
            text = manager->CreateComponent<ComponentText>(this, AsciiString("fpsText"));
        if (text != nullptr)
        {
            text->SetDock(Lattice::UIDock::Left);
            text->GetPropertyMap().GetProperty<AsciiString>(AsciiString("alignment"))->SetValue(AsciiString("CenterRight"));
            text->SetWidth(100.0f);
            text->SetHeight(30.0f);
            text->SetLocaliseText(false);
            // What an editor saves for the child: the loaded values it already has follow.
            if (ComponentInstantiationDefinition* loaded = text->GetLoadedData())
            {
                WriteLoaded<AsciiString>(*loaded, "dock", AsciiString("Left"));
                WriteLoaded<AsciiString>(*loaded, "alignment", AsciiString("CenterRight"));
                WriteLoaded<float>(*loaded, "width", 100.0f);
                WriteLoaded<float>(*loaded, "height", 30.0f);
                WriteLoaded<bool>(*loaded, "localiseText", false);
            }
        }
    }
    m_fpsText.Set(text);
    if (text != nullptr)
    {
        text->SetCanRename(false);
        text->SetCanDelete(false);
    }
    // This text is only looked up, never made, so the interval count is displayed just in layouts
    // that provide it.
    m_fpsIntervalText.Set(FindText(*this, "@fpsIntervalText"));
}

void ComponentFPS::Update(float dt)
{
    ComponentVisual::Update(dt);
    FrameRecord record;
    record.frame = Timing::GetCurrentFrameCount();
    record.microseconds = Timing::GetCurrentMicroseconds();
    record.seconds = dt;
    // Zero means that no interval has begun, so the first update only sets the start.
    if (m_intervalStart == 0)
        m_intervalStart = record.microseconds;
    else if (record.microseconds - m_intervalStart > c_second)
    {
        // Taken before this frame is pushed, so the frame that closes the interval is not in its
        // count.
        m_intervalFrameCount = uint32_t(m_historyCount);
        if (ComponentText* interval = m_fpsIntervalText.Get())
            interval->SetText(Unsigned(m_intervalFrameCount));
        // The next interval starts at the present time, not one second after the old start, so a
        // long stall closes one interval instead of several in a row.
        m_intervalStart = record.microseconds;
    }
    PushNewFrameRecord(record);
    // Set only when it reads otherwise: each setting lays the text out again.
    ComponentText* text = m_fpsText.Get();
    if (text != nullptr)
    {
        const AsciiString count = Unsigned(m_windowFrameCount);
        if (!text->GetText().Equals(count))
            text->SetText(count);
    }
}

void ComponentFPS::DropOldest()
{
    // The ring must not be empty. In storage of 64, a start of 63 wraps round to 0.
    m_historyStart = (m_historyStart + 1) % m_history.size();
    --m_historyCount;
}

void ComponentFPS::Append(const FrameRecord& record)
{
    if (m_historyCount == m_history.size())
    {
        // Full: unroll the ring into storage twice the size, oldest first.
        std::vector<FrameRecord> grown;
        // Storage goes from nothing to 64 records and then at least doubles.
        grown.reserve(m_history.empty() ? 64 : m_history.size() * 2);
        for (size_t i = 0; i < m_historyCount; ++i)
            grown.push_back(m_history[(m_historyStart + i) % m_history.size()]);
        // The size, not the capacity, is the ring's length in the modulo sums, so the spare room
        // is turned into real elements.
        grown.resize(grown.capacity());
        m_history.swap(grown);
        m_historyStart = 0;
    }
    // With a start of 60, a count of 10 and 64 slots, the record goes to slot 70 % 64 = 6. The
    // growth above ensures a free slot and a size other than zero.
    m_history[(m_historyStart + m_historyCount) % m_history.size()] = record;
    ++m_historyCount;
}

void ComponentFPS::PushNewFrameRecord(const FrameRecord& record)
{
    // Newest() and Oldest() need at least one record, so the first one is stored without looking
    // at them.
    if (m_historyCount == 0)
    {
        Append(record);
        return;
    }
    // The same frame again, or a counter that went back: the history starts over.
    if (Newest().frame >= record.frame)
    {
        m_historyStart = 0;
        m_historyCount = 0;
        Append(record);
        return;
    }
    // Ages are measured from the last stored record, not the incoming one. With that at 2,000,000,
    // a record at 1,000,000 stays and one at 999,999 goes; the last stored record has age zero and
    // always stays.
    const uint64_t newest = Newest().microseconds;
    while (m_historyCount > 0 && newest - Oldest().microseconds > c_second)
        DropOldest();
    Append(record);
    m_windowFrameCount = uint32_t(m_historyCount);
}
} // namespace Plinth
