#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "engine/render/texture.h"

#include <vector>

namespace Plinth
{
namespace Renderer
{
class Scenegraph;
class DrawSurface_Ref;
} // namespace Renderer

// The surface description of one 3D mesh. The model readers fill it from their fixed chunks and from
// the key and value material block; the sky-world materials derive from it to draw. Every setter
// that changes something marks the material dirty so the shader choice is made again.
class RendererMaterial : public virtual ReferenceCounter
{
public:
    // 0 the colour pass, 1 the depth pass.
    enum RenderPass : int
    {
        RenderPass_Colour = 0,
        RenderPass_Depth = 1,
    };

    RendererMaterial() = default;
    RendererMaterial(const RendererMaterial&) = default;
    RendererMaterial& operator=(const RendererMaterial&) = default;
    ~RendererMaterial() override = default;

    virtual void Load(Renderer::Scenegraph* scene, bool deferred);
    virtual bool UsedInRenderPass(RenderPass pass);
    virtual void PreRender(RenderPass pass);
    virtual void Render(RenderPass pass, Renderer::Scenegraph* scene, Renderer::DrawSurface_Ref* surface);
    virtual void OnTexturesAttached();
    virtual bool NeedsAlphaThisFrame();
    virtual bool CanUseDepthWritesThisFrame();
    virtual bool NeedsUVOffsetsThisFrame();
    virtual bool NeedsRimShadingThisFrame();
    virtual bool RefreshShaders(bool force, bool deferred);
    virtual void DeleteVBO();
    virtual void CalculateShaderDefines();
    virtual int GetNumOmniLights();
    virtual void SetNumOmniLights(int count);
    virtual int GetNumCompiledOmniLights();
    virtual void SetNumCompiledOmniLights(int count);

    void SetName(const AsciiString& name);
    void SetSpecularScale(float value);
    void SetSpecularPower(float value);
    void SetSelfIllumination(float value);
    void SetAmbientScale(float value);
    void SetReflectLevel(float value);
    void SetAlpha(float value);
    void SetSpecularColour(const _Vector3<float>& value);
    void SetAmbientColour(const _Vector3<float>& value);
    void SetDiffuseColour(const _Vector3<float>& value);
    void SetTwoSided(bool value);
    void SetUseTextureAlpha(bool value);
    void SetUseVertexAlpha(bool value);
    void SetDiffuseTextureName(const AsciiString& name);
    // "none" empties the name, and marks dirty even when it was empty already.
    void SetToonTextureName(const AsciiString& name);
    void SetSecondDiffuseTextureName(const AsciiString& name);
    void SetGlossMapTextureName(const AsciiString& name);
    void SetNormalMapTextureName(const AsciiString& name);
    void SetDiffuseTexture(const SmartPtr<Texture2D>& texture);
    void SetToonTexture(const SmartPtr<Texture2D>& texture);
    void SetSecondDiffuseTexture(const SmartPtr<Texture2D>& texture);
    void SetGlossMapTexture(const SmartPtr<Texture2D>& texture);
    void SetNormalMapTexture(const SmartPtr<Texture2D>& texture);
    void SetDirty(bool dirty) { m_dirty = dirty; }
    bool IsDirty() const { return m_dirty; }

    // Copies everything but the dirty flag; the diffuse texture, texture alpha, gloss and normal
    // maps only with textures.
    void MemberCopyTo(RendererMaterial& target, bool withTextures) const;
    // Ignores the name, the diffuse texture object and the dirty flag.
    bool operator==(const RendererMaterial& other) const;
    bool operator!=(const RendererMaterial& other) const { return !(*this == other); }

    // Reads one material block onto `material`. False when the block runs past `end` inside a key or
    // a value; the cursor then stands where the damage was found.
    static bool ParseMaterialData(RendererMaterial* material, const unsigned char** cursor, const unsigned char* end);

    // The readers' own fields, set without the setters' comparison.
    void _SetAlphaBlend(bool value) { m_alphaBlend = value; }
    void _SetAlphaTest(bool value) { m_alphaTest = value; }

    AsciiString m_name;
    float m_specularScale = 0.0f;
    float m_specularPower = 22.0f;
    float m_selfIllumination = 0.0f;
    _Vector3<float> m_rimColour{0, 0, 0};
    float m_rimScale = 0.0f;
    float m_rimPower = 0.0f;
    _Vector3<float> m_specularColour{1, 1, 1};
    float m_ambientScale = 1.0f;
    _Vector3<float> m_ambientColour{1, 1, 1};
    _Vector3<float> m_diffuseColour{1, 1, 1};
    AsciiString m_diffuseTextureName;
    AsciiString m_secondDiffuseTextureName;
    AsciiString m_toonTextureName;
    AsciiString m_glossMapTextureName;
    AsciiString m_normalMapTextureName;
    float m_textureOffsetU = 0.0f;
    float m_textureOffsetV = 0.0f;
    float m_alpha = 1.0f;
    float m_reflectLevel = 0.0f;
    bool m_twoSided = false;
    // True from construction, so the first draw always chooses its shaders.
    bool m_dirty = true;
    bool m_alphaTest = false;
    bool m_useTextureAlpha = false;
    bool m_alphaBlend = false;
    bool m_useVertexAlpha = false;
    bool m_canUseDepthWrites = true;
    SmartPtr<Texture2D> m_diffuseTexture;
    SmartPtr<Texture2D> m_secondDiffuseTexture;
    SmartPtr<Texture2D> m_toonTexture;
    SmartPtr<Texture2D> m_normalMapTexture;
    SmartPtr<Texture2D> m_glossMapTexture;
    AsciiString m_diffuseMethodName;
    AsciiString m_specularMethodName;
    AsciiString m_thirdMethodName;
};

// A material animation: one material per frame, read from an animation data file.
class AnimatedRendererMaterial
{
public:
    virtual ~AnimatedRendererMaterial() = default;

    // A new material copied, with textures, from the frame clamped to the list.
    SmartPtr<RendererMaterial> GetMaterial(int frame) const;
    // Frames are not interpolated: the blend picks frame a or b.
    SmartPtr<RendererMaterial> GetBlendedMaterial(int a, int b, float blend) const;

    std::vector<RendererMaterial> m_frames;
    AsciiString m_name;
    bool m_changes = false;
};
} // namespace Plinth
