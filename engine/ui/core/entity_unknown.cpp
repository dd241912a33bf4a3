/*
 * Keeps the type name and raw bytes of an entity that has no builder, carrying them through
 * loading, cloning and saving.
 */
#include "engine/ui/core/entity_unknown.h"

#include "engine/ui/core/entity_system.h"

#include <algorithm>

namespace Plinth
{
namespace GameCore
{
namespace Entities
{
UIComponentTypeInfo EntityUnknown::TypeInfo("EntityUnknown", GenerateCustomTypeId(), 1, &GameCoreEntity::GetContracts,
                                            &GameCoreEntity::TypeInfo, new EntityBuilder<EntityUnknown>("EntityUnknown"));

EntityUnknown::EntityUnknown()
{
    SetTypeInfo(&TypeInfo);
    EntityHeader* header = GetEditorHeader();
    header->m_headerColour = Colour::Red.PlatformColour();
    const uint32_t red = Colour::Red.PlatformColour();
    // Scales the low byte to 125/255 and keeps the other three: 255 becomes 125. Multiplying first
    // matters, as 125u / 255u alone is 0.
    const uint32_t blue = (red & 0xFFu) * 125u / 255u;
    header->m_secondHeaderColour = (red & 0xFFFFFF00u) | blue;
}

GameCoreEntity* EntityUnknown::Clone() const
{
    GameCoreEntity* clone = CloneBase();
    if (EntityUnknown* unknown = TryCastTo<EntityUnknown>(clone))
    {
        unknown->m_loadedTypeName = m_loadedTypeName;
        unknown->m_blob = m_blob;
    }
    return clone;
}

void EntityUnknown::SaveCustomBlob(DataStreamWriter& writer) const
{
    if (!m_blob.empty())
        writer.WriteBytes(m_blob.data(), static_cast<unsigned int>(m_blob.size()));
}

void EntityUnknown::LoadCustomBlob(DataStreamReader& reader)
{
    // Cleared first, so loading an empty section leaves no bytes from an earlier load.
    m_blob.clear();
    const unsigned int length = reader.GetSize();
    if (length == 0)
        return;
    m_blob.resize(length);
    // A failed read keeps the length but zeroes the bytes, so no partly read data is saved later.
    if (!reader.ReadBytes(m_blob.data(), length))
        std::fill(m_blob.begin(), m_blob.end(), 0);
}
} // namespace Entities
} // namespace GameCore
} // namespace Plinth
