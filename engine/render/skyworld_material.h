#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/smart_ptr.h"
#include "engine/render/device_resource.h"
#include "engine/render/renderer_material.h"
#include "engine/render/scene_graph.h"
#include "engine/render/shader_manager.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Plinth
{
class DisplayManager;
class GameBinModel_DrawSurf;
class GameSkinModel_DrawSurf;

// A material drawn with the one sky-world shader pair: each pass compiles it with the define list
// the material's properties select, and the inputs the draw writes are resolved once per program
// into direct slots.
class SkyworldMaterial : public RendererMaterial
{
public:
    enum InputSlot : unsigned
    {
        IN_texture_diffuse,
        IN_texture_secondDiffuse,
        IN_texture_skymap_specular,
        IN_texture_glossMap,
        IN_texture_normalMap,
        IN_texture_toon,
        IN_scene_sunlight_dir,
        IN_scene_sunlight_colour,
        IN_scene_sunlight_brightness,
        IN_scene_sunlight_specularcolour,
        IN_material_specpow,
        IN_material_speclevel,
        IN_material_speccolour,
        IN_material_specdir,
        IN_material_ambientscale,
        IN_material_ambientcolour,
        IN_material_colour,
        IN_material_uvoffset,
        IN_material_model_origin,
        IN_material_rimcolour,
        IN_material_rimpower,
        IN_material_rimscale,
        IN_omnilight_colour,
        IN_omnilight_radius,
        IN_omnilight_pos,
        IN_scene_eye_pos,
        IN_scene_eye_dir,
        IN_scene_ambientscale,
        IN_scene_lerp,
        IN_toon_dir,
        IN_bone_mats,
        IN_bone_pos0,
        IN_bone_norm0,
        IN_bone_pos1,
        IN_bone_norm1,
        IN_diffuse_L00,
        IN_diffuse_L1m1,
        IN_diffuse_L10,
        IN_diffuse_L11,
        IN_diffuse_L2m2,
        IN_diffuse_L2m1,
        IN_diffuse_L20,
        IN_diffuse_L21,
        IN_diffuse_L22,
        InputSlotCount
    };
    static const char* GetInputName(unsigned slot);
    static constexpr const char* c_programName = "skyworld/gles2_skyworld_corematerial";
    static constexpr int c_maxCompiledOmniLights = 3;

    struct PassBlock
    {
        DefineList m_defines;
        GLES2Program* m_program = nullptr;
        GLES2Uniform* m_inputs[InputSlotCount] = {};
        std::map<AsciiString, GLES2Uniform**, AsciiString::HashCompare> m_names;
    };

    SkyworldMaterial();
    // Copies every property and texture of the source; programs and slots start empty.
    explicit SkyworldMaterial(const RendererMaterial& source);
    SkyworldMaterial(const SkyworldMaterial&) = delete;
    SkyworldMaterial& operator=(const SkyworldMaterial&) = delete;
    ~SkyworldMaterial() override = default;

    void Load(Renderer::Scenegraph* scene, bool deferred) override;
    bool NeedsAlphaThisFrame() override;
    bool CanUseDepthWritesThisFrame() override;
    bool RefreshShaders(bool force, bool deferred) override;
    int GetNumOmniLights() override { return m_omniLightCount; }
    void SetNumOmniLights(int count) override;
    int GetNumCompiledOmniLights() override { return m_compiledOmniLightCount; }
    void SetNumCompiledOmniLights(int count) override { m_compiledOmniLightCount = count; }
    virtual void SetDepthAndBlending(RenderPass pass);

    void ClearTextureBinds();
    void AddTextureBind(const SmartPtr<Texture2D>& texture, GLES2Uniform* slot, Renderer::Scenegraph* scene);

    const PassBlock& GetPass(int pass) const { return m_passes[pass & 1]; }
    GLES2Uniform* GetInput(int pass, unsigned slot) const
    {
        return slot < InputSlotCount ? m_passes[pass & 1].m_inputs[slot] : nullptr;
    }

    std::vector<SmartPtr<Texture2D>> m_boundTextures;
    PassBlock m_passes[2];
    int32_t m_compiledOmniLightCount = 0;
    int32_t m_omniLightCount = 0;

protected:
    // The colour-pass tail shared by both core materials.
    void AddCommonDefines(DefineList& list);
    static AsciiString BoneMaximumDefine();
    // The uploads every core material makes once its program is bound (textures, scene, material,
    // lights, coefficients).
    void UploadMaterialInputs(RenderPass pass, Renderer::Scenegraph* scene, const _Matrix44<float>& world,
                              const std::vector<SmartPtr<OmniLightRef>>& lights);
    // Binds the pass's program, counting a change on the scene graph. False without a program.
    bool BindPassProgram(RenderPass pass, Renderer::Scenegraph* scene);

private:
    void InitialiseNameMaps();
};

// Draws one mesh of a run-time skinned model, batch by batch, with the bone palette of the model's
// current pose (the bind pose while it has none).
class GameScene_Skyworld_CoreMaterial_Skinmodel : public SkyworldMaterial,
                                                 public DeviceResource<DisplayManager>
{
public:
    // 96 bytes: position, normal, three weights and their bone numbers, colour, texture u and v.
    struct VertexFormat
    {
        float m_position[4];
        float m_normal[4];
        float m_weights[4];
        float m_bones[4];
        float m_colour[4];
        float m_uv[4];
    };
    static_assert(sizeof(VertexFormat) == 96);

    explicit GameScene_Skyworld_CoreMaterial_Skinmodel(const RendererMaterial& source);
    ~GameScene_Skyworld_CoreMaterial_Skinmodel() override;

    bool UsedInRenderPass(RenderPass pass) override { return pass == RenderPass_Colour || pass == RenderPass_Depth; }
    void PreRender(RenderPass) override {}
    void Render(RenderPass pass, Renderer::Scenegraph* scene, Renderer::DrawSurface_Ref* surface) override;
    bool RefreshShaders(bool force, bool deferred) override;
    void DeleteVBO() override;
    void CalculateShaderDefines() override;
    void SetBonesUsed(unsigned count) { m_bonesUsed = count; }
    unsigned GetBonesUsed() const { return m_bonesUsed; }
    void RenderPlinthMaterial(RenderPass pass, Renderer::Scenegraph* scene, Renderer::DrawSurface_Ref* surface);
    void DeviceLost(DisplayManager* device) override;
    void DeviceReset(DisplayManager* device) override;

    void CreateBuffers(Renderer::Scenegraph* scene);
    bool BuffersCreated() const { return m_buffersCreated; }

    GameSkinModel_DrawSurf* m_mesh = nullptr;
    std::vector<VertexFormat> m_vertices;
    uint32_t m_bonesUsed = 0;
    unsigned m_vertexBuffer = 0;
    unsigned m_indexBuffer = 0;
    bool m_buffersCreated = false;
};

// Draws one mesh of a run-time static model with the pre-sorted face order its draw surface picks.
class Skyworld_CoreMaterial_Static : public SkyworldMaterial, public DeviceResource<DisplayManager>
{
public:
    // 48 bytes: position, normal, colour, texture u and v.
    struct VertexFormat
    {
        float m_position[3];
        float m_normal[3];
        float m_colour[4];
        float m_uv[2];
    };
    static_assert(sizeof(VertexFormat) == 48);

    explicit Skyworld_CoreMaterial_Static(const RendererMaterial& source);
    ~Skyworld_CoreMaterial_Static() override;

    bool UsedInRenderPass(RenderPass pass) override { return pass == RenderPass_Colour || pass == RenderPass_Depth; }
    void PreRender(RenderPass) override {}
    void Render(RenderPass pass, Renderer::Scenegraph* scene, Renderer::DrawSurface_Ref* surface) override;
    bool RefreshShaders(bool force, bool deferred) override;
    void DeleteVBO() override;
    void CalculateShaderDefines() override;
    void RenderPlinthMaterial(RenderPass pass, Renderer::Scenegraph* scene, Renderer::DrawSurface_Ref* surface);
    void DeviceLost(DisplayManager* device) override;
    void DeviceReset(DisplayManager* device) override;

    void CreateBuffers(Renderer::Scenegraph* scene);
    bool BuffersCreated() const { return m_buffersCreated; }
    // The index count of one face order.
    uint32_t FaceOrderLength() const;

    GameBinModel_DrawSurf* m_mesh = nullptr;
    std::vector<VertexFormat> m_vertices;
    unsigned m_vertexBuffer = 0;
    unsigned m_indexBuffer = 0;
    bool m_buffersCreated = false;
};
} // namespace Plinth
