#pragma once

#include <atomic>
#include <cstdint>

namespace Plinth
{
namespace GameCore
{
// An entity's editor state. Every entity shares one record, so its marks are process-wide; loader
// threads mark it while the main thread reads it, hence the atomics.
class EntityHeader
{
public:
    EntityHeader();

    static EntityHeader* Create();
    static uint64_t GetNewEntityEditorUID();

    void CloneFrom(const EntityHeader& other);

    std::atomic<uint64_t> m_editorId;
    std::atomic<int> m_dirty;
    std::atomic<int> m_flag1;
    std::atomic<int> m_value1;
    std::atomic<uint32_t> m_headerColour;
    std::atomic<uint32_t> m_secondHeaderColour;
    std::atomic<int> m_unsaved;
    std::atomic<int> m_flagAfterUnsaved;
    std::atomic<int> m_value2;
    std::atomic<uint64_t> m_clonedEditorId;
    std::atomic<int> m_selected;
    std::atomic<int> m_childSelected;
};

class EntityHeaderWrapper
{
public:
    EntityHeaderWrapper() = default;
    virtual ~EntityHeaderWrapper() = default;

    EntityHeader* Get()
    {
        if (m_header == nullptr)
            m_header = EntityHeader::Create();
        return m_header;
    }
    bool HasHeader() const { return m_header != nullptr; }
    void CloneFrom(EntityHeaderWrapper& other);

private:
    EntityHeader* m_header = nullptr;
};
} // namespace GameCore
} // namespace Plinth
