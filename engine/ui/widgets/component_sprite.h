#pragma once

#include "engine/ui/widgets/component_texture.h"

namespace Plinth
{
// A texture whose image is a grid of frames; it shows the cell of one frame number, counted row by
// row from the top left. Something else (an animation, a binding, code) advances the frame.
class ComponentSprite : public ComponentTexture
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    ComponentSprite();
    ~ComponentSprite() override = default;

    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    AsciiString ToString() const override;
    _Vector2<float> GetUVCoordPos() const override;
    _Vector2<float> GetUVCoordSize() const override;

    bool IsSpriteValid() const;
    int GetFrameCount() const;

private:
    UIProperty<int> m_columns;
    UIProperty<int> m_rows;
    UIProperty<int> m_frameCount;
    UIProperty<int> m_currentFrame;
};
} // namespace Plinth
