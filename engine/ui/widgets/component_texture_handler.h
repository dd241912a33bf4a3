#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/matrix.h"
#include "engine/core/plinth_rectangle.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "engine/render/camera.h"
#include "engine/render/game_texture_container.h"
#include "engine/render/texture.h"
#include "engine/render/texture_atlas.h"
#include "engine/render/vertex_batch_layer.h"
#include "engine/resources/vector_image.h"
#include "engine/resources/vector_rasteriser.h"

#include <cstdint>
#include <memory>

namespace Plinth
{
class ComponentDrawLayer;
class UserInterfaceManager;
class VectorImageQuad;

namespace Lattice
{
// A camera whose view and projection are given, not derived: the interface's own, at the moment a
// vector image is laid out.
class UIViewCamera : public PlinthCamera
{
public:
    void SetMatrices(const _Matrix44<float>& view, const _Matrix44<float>& projection)
    {
        m_view = view;
        m_projection = projection;
    }
    _Matrix44<float> GetViewMatrix() const override { return m_view; }
    _Matrix44<float> GetProjectionMatrix() const override { return m_projection; }

private:
    _Matrix44<float> m_view = _Matrix44<float>::Identity;
    _Matrix44<float> m_projection = _Matrix44<float>::Identity;
};

// What the picture readers refuse before parsing: names come from bindings and scripts, so a file
// is read only through the mounts and only when it is small and shallow enough to parse safely.
namespace ImageFileLimits
{
constexpr uint32_t c_maxSvgBytes = 1024u * 1024u;
constexpr uint32_t c_maxSegmentationBytes = 64u * 1024u;
constexpr uint32_t c_maxNesting = 64u;

// Whether the element nesting of the XML text stays within the limit. Comments, declarations,
// processing instructions and CDATA sections do not nest; the scan is bounded by the length.
bool NestingWithin(const char* text, uint32_t length, uint32_t limit);
// The whole file, terminated, when it opens through the mounts, its name stays inside them and it
// is no longer than the limit; empty otherwise.
bool ReadSmallFile(const AsciiString& name, uint32_t maxBytes, std::unique_ptr<char[]>& text, uint32_t& length);
// A new vector image document owned by the caller from SVG text within the caps; null otherwise.
VectorImageDOM::Document* ParseSvgText(const char* text, uint32_t length);
} // namespace ImageFileLimits
} // namespace Lattice

// The image source of a textured widget. The name decides the kind: "placeholder" (exactly), a
// vector image (ending in ".svg", case counts), an atlas entry ("atlas#entry"), a render-target
// layer ("@layer") or a texture file. Names compare without regard to case.
class ComponentTextureHandler
{
public:
    ComponentTextureHandler();
    ~ComponentTextureHandler();
    ComponentTextureHandler(const ComponentTextureHandler&) = delete;
    ComponentTextureHandler& operator=(const ComponentTextureHandler&) = delete;

    void SetTextureName(const AsciiString& name);
    void SetTextureAtlasName(const AsciiString& name);
    void SetTexturePtr(const SmartPtr<Texture2D>& texture);
    void SetForceNoMipMaps(bool value);
    void SetPow2RescaleMethod(Texture::Pow2RescaleMethod method);
    void SetWrappingEnabled(bool value);
    void SetSupportsSvg(bool value) { m_supportsSvg = value ? 1 : 0; }
    void SetPlaceholderTextureType(int type) { m_placeholderTextureType = type; }
    void SetSvgTranslation(const _Vector2<float>& translation);
    void SetSvgSize(const _Vector2<float>& size);
    void SetSvgRotation(float radians);
    void SetBlendMode(VertBatchBlendMode mode) { m_blendMode = mode; }

    // Copies the names, settings and loaded references of another handler. A vector image's quad
    // is never shared: the copy is left dirty so it rasterises a quad of its own, from the
    // source's parsed picture rather than from the file again.
    void CopyFrom(const ComponentTextureHandler& other);

    bool IsTextureDirty() const { return m_dirty == 1; }
    void SetTextureDirty() { m_dirty = 1; }
    bool IsSvg() const { return m_isSvg == 1; }
    bool IsRenderTarget() const { return m_isRenderTarget == 1; }
    Texture::Pow2RescaleMethod GetPow2RescaleMethod() const { return m_pow2RescaleMethod; }
    const TextureAtlasRec* GetAtlasRec() const { return m_atlasRecord; }
    const SmartPtr<Texture2D>& GetTexturePtr() const { return m_texture; }
    VectorImageQuad* GetSvgQuadPtr() const { return m_svgQuad.get(); }
    const AsciiString& GetTextureName() const { return m_textureName; }
    const AsciiString& GetTextureAtlasName() const { return m_textureAtlasName; }
    const AsciiString& GetLoadedTextureName() const { return m_loadedTextureName; }
    VertBatchBlendMode GetBlendMode() const { return m_blendMode; }
    bool GetWrappingEnabled() const { return m_wrappingEnabled == 1; }
    bool GetForceNoMipMaps() const { return m_forceNoMipMaps == 1; }
    const ComponentDrawLayer* GetDrawLayer() const { return m_drawLayer; }

    bool IsLoaded() const;
    uint32_t GetTextureWidth() const;
    uint32_t GetTextureHeight() const;
    // Null when nothing is there to draw with; a render target's once its layer has a texture.
    const GameTextureContainer* GetGameTextureContainer();
    bool GetUVBoundsAreUnit(PlinthRectangleT<float>& out) const;
    PlinthRectangleT<float> GetCalculatedUVBounds(_Vector2<float> position, _Vector2<float> size) const;
    AsciiString ToString() const;

    bool LoadTexture();
    void UnloadTexture();
    void OnTextureAssetChanged(const AsciiString& name);
    void OnTextureAtlasAssetChanged(const AsciiString& name);

private:
    bool TryLoadSvg();
    bool LoadFromTextureAtlasName(const AsciiString& atlasName, const AsciiString& entryName);
    bool TryLoadTex();
    bool TryLoadRT();
    void UpdateRenderTargetPtr();
    void RegisterTextureHandler();
    void RegisterAtlasHandler();
    void UnregisterHandlers();

    AsciiString m_textureName;
    AsciiString m_textureAtlasName;
    Texture::Pow2RescaleMethod m_pow2RescaleMethod = Texture::Scale;
    int32_t m_supportsSvg = 1;
    int32_t m_dirty = 1;
    int m_placeholderTextureType = 0;
    AsciiString m_loadedTextureName;
    SmartPtr<Texture2D> m_texture;
    int32_t m_forceNoMipMaps = 0;
    int32_t m_isSvg = 0;
    std::unique_ptr<VectorImageQuad> m_svgQuad;
    // The picture parsed from m_svgSourceName, shared with clones. Nobody sets a view override on
    // it or changes its document once parsed, so any number of quads rasterise from it at once.
    SmartPtr<VectorImageSource> m_svgSource;
    AsciiString m_svgSourceName;
    Lattice::UIViewCamera m_camera;
    _Vector2<float> m_svgTranslation{0.0f, 0.0f};
    _Vector2<float> m_svgSize{0.0f, 0.0f};
    float m_svgRotation = 0.0f;
    SmartPtr<TextureAtlas> m_atlas;
    uint32_t m_atlasEntryWidth = 0;
    uint32_t m_atlasEntryHeight = 0;
    TextureAtlasRec* m_atlasRecord = nullptr;
    int32_t m_isRenderTarget = 0;
    const ComponentDrawLayer* m_drawLayer = nullptr;
    GameTextureContainer m_textureContainer;
    VertBatchBlendMode m_blendMode = VERTBATCH_BLEND_ALPHA;
    int32_t m_wrappingEnabled = 1;
    // 1 texture, 2 atlas: which asset-change event holds this handler.
    int32_t m_registered = 0;
    UserInterfaceManager* m_registeredWith = nullptr;
};
} // namespace Plinth
