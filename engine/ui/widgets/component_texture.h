#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/plinth_rectangle.h"
#include "engine/core/vector.h"
#include "engine/render/vertex_batch_layer.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/ui_vertex_buffer_handler.h"
#include "engine/ui/widgets/component_texture_handler.h"
#include "engine/ui/widgets/sprite_frame_source.h"

#include <memory>

namespace Plinth
{
class DrawEffectContainer;

// The textured rectangle: an image file, an atlas entry, a sprite frame, a draw layer's picture or
// a vector image over the client rectangle, optionally a part of it, mirrored, tinted by the
// colour, in one of eight blend modes and brightened by a colour boost.
class ComponentTexture : public ComponentVisual
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    ComponentTexture();
    ~ComponentTexture() override;

    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    GameCore::GameCoreEntity* Clone() const override;
    virtual PlinthRectangleT<float> GetUVBounds() const;
    void Update(float dt) override;
    void PrepareToDraw() override;
    void Draw(VertBatchLayer* layer) override;
    AsciiString ToString() const override;
    bool IsPropertyIncludedInStyle(const AsciiString& name) const override;
    void FinalLoad(int flags, std::vector<Component*>& texts) override;
    void InitAsync() override;
    void OnAbsoluteColourChanged() override;
    void UpdateClipping() override;
    void GetLocalSpaceClippingBounds(Lattice::Clipping::UIConvexHull& hull) const override;
    void ReserveDrawStorage() override;

    virtual _Vector2<float> GetUVCoordPos() const;
    virtual _Vector2<float> GetUVCoordSize() const;
    virtual void UpdateVertexBuffers();

    void SetTexturePtr(const SmartPtr<Texture2D>& texture) { m_textureHandler.SetTexturePtr(texture); }
    SmartPtr<Texture2D> GetTexturePtr() const;
    void SetNonPow2RescaleMode(Texture::Pow2RescaleMethod method);
    bool LoadTexture();
    void ParseBlendMode();
    void SetColourBoostToEffect();
    void updateSpriteFrame();
    // Null unloads the image.
    void setSpriteFrame(const Lattice::SpriteFrameInfo* frame);

    ComponentTextureHandler& GetTextureHandler() { return m_textureHandler; }
    const ComponentTextureHandler& GetTextureHandler() const { return m_textureHandler; }
    const UIVertexBufferHandler& GetVertexBuffer() const { return m_vertexBuffer; }
    const DrawEffectContainer* GetDrawEffect() const { return m_drawEffect.get(); }
    VertBatchBlendMode GetBlendMode() const { return m_textureHandler.GetBlendMode(); }

    const AsciiString& GetTextureName() const { return m_texture.GetValue(); }
    void SetTextureName(const AsciiString& name) { m_texture.SetValue(name); }

protected:
    // The plain quad's buffer, which a nine-patch empties while it draws its sections.
    UIVertexBufferHandler& GetVertexBufferForUpdate() { return m_vertexBuffer; }
    void ClearVerticesDirty() { m_verticesDirty = 0; }
    void ClearVertices();
    void ApplyHandlerSettings();

private:
    // Map-only properties.
    UIPropertyMapEntry<AsciiString>* m_spriteSheet = nullptr;
    UIPropertyMapEntry<AsciiString>* m_spriteFrameName = nullptr;
    UIPropertyMapEntry<bool>* m_flipHorizontal = nullptr;
    UIPropertyMapEntry<bool>* m_flipVertical = nullptr;
    UIPropertyMapEntry<float>* m_spritePctWidth = nullptr;
    // Declared properties.
    UIProperty<AsciiString> m_texture;
    UIProperty<AsciiString> m_textureAtlas;
    UIProperty<AsciiString> m_nonPow2RescaleMode;
    UIProperty<AsciiString> m_blendModeName;
    UIProperty<_Vector2<float>> m_texCoordRange;
    UIProperty<_Vector2<float>> m_texCoordPos;
    UIProperty<_Vector2<float>> m_texCoordSize;
    UIProperty<int> m_depthFunc;
    UIProperty<bool> m_clearTextureOnDisable;
    UIProperty<bool> m_loadTextureOnLoad;
    UIProperty<bool> m_autoTilingEnabled;
    UIProperty<bool> m_autoTilingKeepAspect;
    UIProperty<bool> m_forceNoMipMaps;
    UIProperty<bool> m_uvWrapping;
    UIProperty<_Vector4<float>> m_colourBoost;

    ComponentTextureHandler m_textureHandler;
    UIVertexBufferHandler m_vertexBuffer;
    int32_t m_verticesDirty = 1;
    std::unique_ptr<DrawEffectContainer> m_drawEffect;
    // Which mode the held effect was made for: 6 grayscale, 4 multiply, 0 boost.
    int32_t m_effectKind = -1;
};
} // namespace Plinth
