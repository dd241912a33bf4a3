#include "engine/ui/widgets/component_sprite.h"

#include "engine/ui/core/entity_system.h"

#include <cstdint>
#include <limits>
#include <string>

namespace Plinth
{
UIComponentTypeInfo ComponentSprite::TypeInfo("ComponentSprite", GenerateCustomTypeId(), 1,
                                              &ComponentSprite::GetContracts, &ComponentTexture::TypeInfo,
                                              new GameCore::Entities::EntityBuilder<ComponentSprite>("ComponentSprite"));

void ComponentSprite::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

ComponentSprite::ComponentSprite()
{
    m_columns.Init(this, UIPropertyMap::Name("spriteSheetColumns"), 1);
    m_rows.Init(this, UIPropertyMap::Name("spriteSheetRows"), 1);
    m_frameCount.Init(this, UIPropertyMap::Name("spriteSheetFrameCount"), 1);
    m_currentFrame.Init(this, UIPropertyMap::Name("spriteSheetCurrentFrame"), 0);
}

bool ComponentSprite::IsSpriteValid() const
{
    const int count = m_frameCount.GetValue();
    const int columns = m_columns.GetValue();
    const int rows = m_rows.GetValue();
    // The grid comes from a screen file: one whose cells cannot be counted is refused.
    return (count == -1 || count > 0) && columns > 0 && rows > 0 &&
           int64_t{columns} * int64_t{rows} <= int64_t{std::numeric_limits<int>::max()};
}

int ComponentSprite::GetFrameCount() const
{
    if (!IsSpriteValid())
        return 0;
    const int cells = m_columns.GetValue() * m_rows.GetValue();
    const int count = m_frameCount.GetValue();
    return count == -1 || cells < count ? cells : count;
}

_Vector2<float> ComponentSprite::GetUVCoordSize() const
{
    const _Vector2<float> size = ComponentTexture::GetUVCoordSize();
    if (!IsSpriteValid())
        return size;
    return _Vector2<float>(size.x / float(m_columns.GetValue()), size.y / float(m_rows.GetValue()));
}

_Vector2<float> ComponentSprite::GetUVCoordPos() const
{
    const _Vector2<float> position = ComponentTexture::GetUVCoordPos();
    if (!IsSpriteValid())
        return position;
    const _Vector2<float> cell = GetUVCoordSize();
    const int columns = m_columns.GetValue();
    // The remainder keeps the sign, so frame -1 lies one cell left of the image.
    const int frame = m_currentFrame.GetValue() % GetFrameCount();
    return _Vector2<float>(position.x + cell.x * float(frame % columns), position.y + cell.y * float(frame / columns));
}

void ComponentSprite::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentTexture::OnPropertyChanged(entry);
    if (entry == nullptr || !IsLoaded())
        return;
    if (entry == m_columns.GetEntry() || entry == m_rows.GetEntry() || entry == m_frameCount.GetEntry() ||
        entry == m_currentFrame.GetEntry())
        MarkClippingChanged();
}

AsciiString ComponentSprite::ToString() const
{
    std::string text = GetTypeInfo() ? GetTypeInfo()->GetName().GetValue()._GetPtr() : "";
    text += "\n{\n  id: \"";
    text += GetId()._GetPtr();
    text += "\",\n}";
    return AsciiString(text.c_str(), static_cast<unsigned int>(text.size()));
}
} // namespace Plinth
