#pragma once

#include "engine/ui/core/game_core_entity.h"

#include <vector>

namespace Plinth
{
namespace GameCore
{
namespace Entities
{
// Stands in for an entity whose type has no builder, keeping its type name and data blob so that
// the tree saves back unchanged.
class EntityUnknown : public GameCoreEntity
{
public:
    static UIComponentTypeInfo TypeInfo;

    EntityUnknown();

    void SetUnknownType(const char* typeName) { m_loadedTypeName = typeName; }
    const char* GetUnknownType() const { return m_loadedTypeName._GetPtr(); }
    const std::vector<unsigned char>& GetBlob() const { return m_blob; }

    GameCoreEntity* Clone() const override;
    void SaveCustomBlob(DataStreamWriter& writer) const override;
    void LoadCustomBlob(DataStreamReader& reader) override;

private:
    AsciiString m_loadedTypeName;
    std::vector<unsigned char> m_blob;
};
} // namespace Entities
} // namespace GameCore
} // namespace Plinth
