#pragma once

#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/entity_weak_ptr.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
class ComponentText;

// Counts the frames of the last second: the count goes into a text child every frame, and the
// count at the end of each one-second interval into a second, optional one.
class ComponentFPS : public ComponentVisual
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    struct FrameRecord
    {
        uint64_t frame = 0;
        uint64_t microseconds = 0;
        float seconds = 0.0f;
    };

    ComponentFPS() = default;
    ~ComponentFPS() override = default;

    void OnFinishedLoading() override;
    void Update(float dt) override;
    void PushNewFrameRecord(const FrameRecord& record);

    uint32_t GetWindowFrameCount() const { return m_windowFrameCount; }
    uint32_t GetIntervalFrameCount() const { return m_intervalFrameCount; }
    size_t GetHistorySize() const { return m_historyCount; }
    ComponentText* GetFpsText() const { return m_fpsText.Get(); }

private:
    const FrameRecord& Oldest() const { return m_history[m_historyStart]; }
    const FrameRecord& Newest() const { return m_history[(m_historyStart + m_historyCount - 1) % m_history.size()]; }
    void DropOldest();
    void Append(const FrameRecord& record);

    // A ring over storage that only grows: once it holds a second's frames, counting them makes
    // nothing on the heap.
    std::vector<FrameRecord> m_history;
    size_t m_historyStart = 0;
    size_t m_historyCount = 0;
    uint32_t m_windowFrameCount = 0;
    uint64_t m_intervalStart = 0;
    uint32_t m_intervalFrameCount = 0;
    GameCore::GameCoreEntityWeakPtr<ComponentText> m_fpsText;
    GameCore::GameCoreEntityWeakPtr<ComponentText> m_fpsIntervalText;
};
} // namespace Plinth
