/*
 * Draws skinned and static model meshes with OpenGL ES 2. A material turns its properties into a
 * define list per pass, loads a program from each list, and resolves that program's variables by
 * name into the slots the upload step reads. A draw refreshes programs if the material is dirty,
 * creates buffers on first use, sets depth and blend state, binds the pass's program, uploads
 * inputs, points the vertex streams at the buffers and draws, then unbinds. The skinned and static
 * classes share the base's pass blocks, dirty flag and texture unit list; they differ in vertex
 * layout, defines and how index ranges are chosen.
 */
#include "engine/render/skyworld_material.h"

#include "engine/render/bin_model_file.h"
#include "engine/render/display_manager.h"
#include "engine/render/game_model.h"
#include "engine/render/gl_calls.h"
#include "engine/render/scene_graph.h"
#include "engine/render/skin_model_file.h"
#include "engine/render/animation.h"
#include "engine/render/skyworld_scene.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <string>

namespace Plinth
{
namespace
{
// Indexed by input slot, so the order must follow the slot enum exactly: a swapped pair would send
// one input's value to another's variable. If the enum grew without a new string here, the tail
// would be null pointers, which InitialiseNameMaps would hand to AsciiString.
const char* const c_inputNames[SkyworldMaterial::InputSlotCount] = {
    "IN_texture_diffuse",
    "IN_texture_secondDiffuse",
    "IN_texture_skymap_specular",
    "IN_texture_glossMap",
    "IN_texture_normalMap",
    "IN_texture_toon",
    "IN_scene_sunlight_dir",
    "IN_scene_sunlight_colour",
    "IN_scene_sunlight_brightness",
    "IN_scene_sunlight_specularcolour",
    "IN_material_specpow",
    "IN_material_speclevel",
    "IN_material_speccolour",
    "IN_material_specdir",
    "IN_material_ambientscale",
    "IN_material_ambientcolour",
    "IN_material_colour",
    "IN_material_uvoffset",
    "IN_material_model_origin",
    "IN_material_rimcolour",
    "IN_material_rimpower",
    "IN_material_rimscale",
    "IN_omnilight_colour",
    "IN_omnilight_radius",
    "IN_omnilight_pos",
    "IN_scene_eye_pos",
    "IN_scene_eye_dir",
    "IN_scene_ambientscale",
    "IN_scene_lerp",
    "IN_toon_dir",
    "IN_bone_mats",
    "IN_bone_pos0",
    "IN_bone_norm0",
    "IN_bone_pos1",
    "IN_bone_norm1",
    "IN_diffuse_L00",
    "IN_diffuse_L1m1",
    "IN_diffuse_L10",
    "IN_diffuse_L11",
    "IN_diffuse_L2m2",
    "IN_diffuse_L2m1",
    "IN_diffuse_L20",
    "IN_diffuse_L21",
    "IN_diffuse_L22",
};

// A slot is null when the program declares no variable of that name, while -1 is GL's location for
// a variable that is not active. Both cases mean there is nothing to set.
bool HasLocation(const GLES2Uniform* slot)
{
    return slot && slot->m_location != -1;
}

// The fractional part in [0, 1); what is not a number uploads as 0.
float FractionalOffset(float value)
{
    // Infinity has no fractional part to take, so it is caught here together with NaN.
    if (!std::isfinite(value))
        return 0.0f;
    // Truncation goes towards zero, so a negative input leaves a negative remainder that needs
    // lifting by one: 2.75 gives 0.75, while -0.25 gives -0.25 and then 0.75.
    float fraction = value - std::trunc(value);
    if (fraction < 0.0f)
        fraction += 1.0f;
    // A tiny negative remainder such as -1e-9 rounds to exactly 1.0 when one is added in float,
    // which would break the half-open range, so it wraps to 0.
    return fraction < 1.0f ? fraction : 0.0f;
}

// The caller must supply room for three floats; the light upload passes pointers into the middle
// of larger arrays.
void AsFloats(const _Vector3<float>& v, float out[3])
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

bool IsNoTextureName(const AsciiString& name)
{
    return name.GetLength() == 0 || name.EqualsI(AsciiString("none"));
}
} // namespace

// An out-of-range slot gives an empty string, not null. Since the parameter is unsigned, a
// negative argument becomes a huge value and takes the same path.
const char* SkyworldMaterial::GetInputName(unsigned slot)
{
    return slot < InputSlotCount ? c_inputNames[slot] : "";
}

SkyworldMaterial::SkyworldMaterial()
{
    InitialiseNameMaps();
}

SkyworldMaterial::SkyworldMaterial(const RendererMaterial& source)
{
    // The dirty flag is set after the copy, so the new material starts out needing a shader
    // refresh whatever the copy wrote. The name maps are filled last, with this object's own slot
    // addresses.
    source.MemberCopyTo(*this, true);
    m_dirty = true;
    InitialiseNameMaps();
}

// The map values are addresses inside this object's own m_inputs arrays. A map copied from another
// material would steer lookups into that material's slots, so each constructor has to run this.
void SkyworldMaterial::InitialiseNameMaps()
{
    for (PassBlock& pass : m_passes)
    {
        for (unsigned slot = 0; slot < InputSlotCount; ++slot)
            pass.m_names[AsciiString(c_inputNames[slot])] = &pass.m_inputs[slot];
    }
}

// Textures are resolved before the shader refresh because the define lists depend on which texture
// pointers are set: a toon texture that arrived later would not switch on USE_TOON_SHADING until
// the next refresh.
void SkyworldMaterial::Load(Renderer::Scenegraph* scene, bool deferred)
{
    GameScene_Skyworld* owner = GameScene_Skyworld::FromScenegraph(scene);
    struct Slot
    {
        SmartPtr<Texture2D>* texture;
        const AsciiString* name;
    };
    const Slot slots[] = {{&m_diffuseTexture, &m_diffuseTextureName},
                          {&m_toonTexture, &m_toonTextureName},
                          {&m_secondDiffuseTexture, &m_secondDiffuseTextureName},
                          {&m_glossMapTexture, &m_glossMapTextureName}};
    for (const Slot& slot : slots)
    {
        // A texture that is already set is kept, so calling Load again fills just the empty slots.
        if (*slot.texture)
            continue;
        // With no owning scene there is nothing to load through, so a named texture also stays
        // empty and its define is left out.
        if (IsNoTextureName(*slot.name) || !owner)
            *slot.texture = SmartPtr<Texture2D>();
        else
            *slot.texture = owner->LoadTexture(*slot.name);
    }
    RefreshShaders(true, deferred);
}

// Loads a program for each pass from the define list already in its block, so the lists must be
// rebuilt before this runs. The first parameter is unused here; the derived versions act on it.
bool SkyworldMaterial::RefreshShaders(bool, bool deferred)
{
    // Deferred callers get the define lists but no programs, as this returns before the shader
    // manager is touched. The programs then arrive with the forced refresh that CreateBuffers
    // makes when it first builds the buffers.
    if (deferred)
        return true;
    GLES2ShaderManager* shaders = GLES2ShaderManager::GetInstance();
    for (PassBlock& pass : m_passes)
    {
        GLES2Program* program = shaders->LoadProgram(c_programName, 6, &pass.m_defines);
        // The same program as before means the slots still point at its variables, so the lookup
        // is skipped. A null result never matches here and goes on to clear the block.
        if (program && program == pass.m_program)
            continue;
        pass.m_program = program;
        // The slots point into the previous program's variable table. They are emptied before the
        // new program is matched, so an input the new one does not declare reads as null and not
        // as a leftover pointer.
        for (GLES2Uniform*& slot : pass.m_inputs)
            slot = nullptr;
        if (!program)
            continue;
        // The loop binds by reference because the address of each variable is stored. Variables
        // whose names are not in the map are ignored.
        for (auto& [name, variable] : program->GetDeclaredVariables())
        {
            auto found = pass.m_names.find(name);
            if (found != pass.m_names.end())
                *found->second = &variable;
        }
    }
    return true;
}

void SkyworldMaterial::SetNumOmniLights(int count)
{
    // An unchanged count leaves the dirty flag alone, so setting the same number each frame does
    // not cause a shader refresh.
    if (count == m_omniLightCount)
        return;
    m_omniLightCount = count;
    m_dirty = true;
}

// Texture alpha asks for blending only when alpha testing is off, since the test then already
// decides which texels are kept. Material alpha counts below 0.99, so 0.995 is drawn opaque.
// Vertex alpha asks for blending regardless of the other settings.
bool SkyworldMaterial::NeedsAlphaThisFrame()
{
    if (!m_alphaTest && m_useTextureAlpha && m_diffuseTexture && m_diffuseTexture->m_hasAlpha != 0)
        return true;
    if (m_alphaBlend && m_alpha < 0.99f)
        return true;
    return m_useVertexAlpha;
}

// Alpha-tested surfaces may write depth even with texture or vertex alpha, because rejected
// fragments leave no depth behind. Without the test, either kind of alpha turns writes off so that
// a see-through surface does not hide what is drawn after it.
bool SkyworldMaterial::CanUseDepthWritesThisFrame()
{
    if (m_alphaTest && m_canUseDepthWrites)
        return true;
    if (m_useTextureAlpha || m_useVertexAlpha)
        return false;
    return m_canUseDepthWrites;
}

void SkyworldMaterial::SetDepthAndBlending(RenderPass pass)
{
    DisplayManager* display = DisplayManager::GetInstance();
    display->SetCullMode(m_twoSided ? DisplayManager::CULL_NONE : DisplayManager::CULL_COUNTER_CLOCKWISE);
    display->SetDepthBuffer(true);
    // For other passes the blend state and depth write flag stay as the caller left them; just
    // culling and the depth buffer are set.
    if (pass != RenderPass_Colour && pass != RenderPass_Depth)
        return;
    if (NeedsAlphaThisFrame())
    {
        display->SetAlphaBlend(true);
        display->SetSrcDestBlend(DisplayManager::BLEND_SRC_ALPHA, DisplayManager::BLEND_INV_SRC_ALPHA);
    }
    else
    {
        display->SetAlphaBlend(false);
    }
    display->SetDepthBufferWrite(CanUseDepthWritesThisFrame());
}

// Gives the texture the next free unit and points the sampler at it. Units follow the order of
// calls and are used up only by samplers the program really has: if the gloss map is not declared,
// diffuse, second diffuse and sky specular get units 0, 1 and 2. The program must already be
// bound, because glUniform1i acts on the current one.
void SkyworldMaterial::AddTextureBind(const SmartPtr<Texture2D>& texture, GLES2Uniform* slot,
                                      Renderer::Scenegraph* scene)
{
    if (!HasLocation(slot))
        return;
    // An empty texture falls back to the scene's fallback texture. If there is none either,
    // texture name 0 is bound, and the unit is still taken so the sampler has a value of its own.
    SmartPtr<Texture2D> bound = texture;
    if (!bound)
    {
        GameScene_Skyworld* owner = GameScene_Skyworld::FromScenegraph(scene);
        if (owner)
            bound = owner->m_fallbackTexture;
    }
    const unsigned unit = static_cast<unsigned>(m_boundTextures.size());
    // The list does two jobs: its size is the next unit number, and its smart pointers keep the
    // textures referenced until ClearTextureBinds.
    m_boundTextures.push_back(bound);
    const GLuint name = bound ? bound->GetHandle() : 0u;
    // Unit 0 is taken to be the active one on entry, which spares two GL calls in the
    // single-texture case. That holds because this method and ClearTextureBinds both leave unit 0
    // active.
    if (unit != 0)
        glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, name);
    if (unit != 0)
        glActiveTexture(GL_TEXTURE0);
    glUniform1i(slot->m_location, static_cast<GLint>(unit));
}

// Must follow each draw that uploaded inputs. If the list were not emptied, the next draw would
// start numbering its units after the old ones and keep the old textures alive.
void SkyworldMaterial::ClearTextureBinds()
{
    // Counts down with the decrement inside the test, so an unsigned index stops after unit 0 and
    // an empty list runs no pass.
    for (size_t unit = m_boundTextures.size(); unit-- > 0;)
    {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    m_boundTextures.clear();
}

AsciiString SkyworldMaterial::BoneMaximumDefine()
{
    // The limit the shader manager published on the render thread, so define lists can be built on
    // a worker without asking GL.
    const std::string text = "MAX_BONES_TOTAL " + std::to_string(SkinModelFile::GetMaximumBoneCount());
    return AsciiString(text.c_str());
}

// Adds the defines that both mesh types use in the colour pass and records the light count the
// shader is built for. That recorded number later limits how many lights UploadMaterialInputs
// sends, so the define and the record have to change together.
void SkyworldMaterial::AddCommonDefines(DefineList& list)
{
    if (m_selfIllumination < 0.01f)
        list.AddDefine(AsciiString("USE_IMAGE_BASED_LIGHTING"));
    if (m_specularScale > 0.01f)
    {
        // The two method names exclude each other, so at most one of the extra defines is added.
        // An unrecognised name still gets USE_SPECULAR alone.
        list.AddDefine(AsciiString("USE_SPECULAR"));
        if (m_specularMethodName.Equals(AsciiString("imagebasedperpixel_faceted")))
            list.AddDefine(AsciiString("USE_SPECULAR_SKIPPING"));
        if (m_specularMethodName.Equals(AsciiString("mathbasedperpixel")))
            list.AddDefine(AsciiString("USE_SPECULAR_MATH"));
    }
    if (NeedsUVOffsetsThisFrame())
        list.AddDefine(AsciiString("USE_UV_ANIMATION"));
    if (NeedsRimShadingThisFrame())
        list.AddDefine(AsciiString("USE_RIM_SHADING"));
    if (m_toonTexture)
        list.AddDefine(AsciiString("USE_TOON_SHADING"));
    if (m_alphaTest)
        list.AddDefine(AsciiString("USE_ALPHA_TEST"));
    if (m_secondDiffuseTexture)
        list.AddDefine(AsciiString("USE_TERRAIN_BLENDING"));
    if (m_glossMapTexture)
        list.AddDefine(AsciiString("USE_GLOSS_MAP"));
    const int lights = GetNumOmniLights();
    // Zero or a negative count compiles without light code. The recorded count has to be reset as
    // well, or the upload would still send lights for the earlier program.
    if (lights < 1)
    {
        SetNumCompiledOmniLights(0);
        return;
    }
    // Caps the count at what the upload arrays can hold. With a cap of 4, for example, 6 lights
    // would give OMNILIGHT_COUNT 4 and the last two would go unsent.
    const int compiled = lights < c_maxCompiledOmniLights ? lights : c_maxCompiledOmniLights;
    SetNumCompiledOmniLights(compiled);
    list.AddDefine(AsciiString("USE_PP_LIGHTING"));
    list.AddDefine(AsciiString(("OMNILIGHT_COUNT " + std::to_string(compiled)).c_str()));
}

// Must succeed before inputs are uploaded, since GL uniform calls affect whichever program is
// current. A false result means the caller has to undo its buffer binds and skip the draw.
bool SkyworldMaterial::BindPassProgram(RenderPass pass, Renderer::Scenegraph* scene)
{
    // The mask folds the pass value to block 0 or 1. The upload and draw code use the same mask,
    // so program and slots come from the same block.
    GLES2Program* program = m_passes[pass & 1].m_program;
    if (!program)
        return false;
    if (GLES2ShaderManager::GetInstance()->BindProgram(program->GetIndex()) && scene)
        ++scene->m_stats[Renderer::Scenegraph::Stat_ProgramChanges];
    // Success is judged by what the manager reports as bound. The return value of BindProgram only
    // feeds the statistics above.
    return GLES2ShaderManager::GetInstance()->GetBoundProgram() == program;
}

// Needs a non-null scene and the pass's program already bound. Inputs the program lacks have null
// slots, and several groups below are skipped as a whole when their leading slot is null.
void SkyworldMaterial::UploadMaterialInputs(RenderPass pass, Renderer::Scenegraph* scene,
                                            const _Matrix44<float>& world,
                                            const std::vector<SmartPtr<OmniLightRef>>& lights)
{
    GLES2Uniform* const* in = m_passes[pass & 1].m_inputs;
    GameScene_Skyworld* owner = GameScene_Skyworld::FromScenegraph(scene);

    AddTextureBind(m_diffuseTexture, in[IN_texture_diffuse], scene);
    AddTextureBind(m_secondDiffuseTexture, in[IN_texture_secondDiffuse], scene);
    AddTextureBind(m_glossMapTexture, in[IN_texture_glossMap], scene);
    AddTextureBind(owner ? owner->m_skySpecularTexture : SmartPtr<Texture2D>(), in[IN_texture_skymap_specular], scene);
    AddTextureBind(m_toonTexture, in[IN_texture_toon], scene);

    float v3[3];
    GLES2Uniform::SetGLUniformChecked1f(in[IN_scene_ambientscale], owner ? owner->m_ambientScale : 1.0f);
    AsFloats(scene->m_eyePosition, v3);
    GLES2Uniform::SetGLUniformChecked3fv(in[IN_scene_eye_pos], 1, v3);
    AsFloats(scene->m_eyeDirection, v3);
    GLES2Uniform::SetGLUniformChecked3fv(in[IN_scene_eye_dir], 1, v3);

    // The level input stands for the whole specular group: a program without it gets no power,
    // colour, direction or model origin either.
    if (in[IN_material_speclevel])
    {
        GLES2Uniform::SetGLUniformChecked1f(in[IN_material_speclevel], m_specularScale);
        GLES2Uniform::SetGLUniformChecked1f(in[IN_material_specpow], m_specularPower);
        GLES2Uniform::SetGLUniformChecked1f(in[IN_material_ambientscale], m_ambientScale);
        AsFloats(m_specularColour, v3);
        GLES2Uniform::SetGLUniformChecked3fv(in[IN_material_speccolour], 1, v3);
        AsFloats(scene->m_lightDirection1, v3);
        GLES2Uniform::SetGLUniformChecked3fv(in[IN_material_specdir], 1, v3);
        if (in[IN_material_model_origin])
        {
            // Elements 12 to 14 hold the translation of the world matrix, so this is the model's
            // origin in world space.
            const float origin[3] = {world.m[12], world.m[13], world.m[14]};
            GLES2Uniform::SetGLUniformChecked3fv(in[IN_material_model_origin], 1, origin);
        }
    }
    if (in[IN_toon_dir])
    {
        // The light direction is reversed to point towards the light, then brought to unit length,
        // which a scaled direction would not have.
        _Vector3<float> toon = scene->m_lightDirection0 * -1.0f;
        toon.Normalise();
        AsFloats(toon, v3);
        GLES2Uniform::SetGLUniformChecked3fv(in[IN_toon_dir], 1, v3);
    }
    if (in[IN_material_rimcolour])
    {
        AsFloats(m_rimColour, v3);
        GLES2Uniform::SetGLUniformChecked3fv(in[IN_material_rimcolour], 1, v3);
        GLES2Uniform::SetGLUniformChecked1f(in[IN_material_rimpower], m_rimPower);
        GLES2Uniform::SetGLUniformChecked1f(in[IN_material_rimscale], m_rimScale);
    }

    // The shader's light arrays hold the compiled count; more lights than that are not sent.
    const size_t room = static_cast<size_t>(m_compiledOmniLightCount > 0 ? m_compiledOmniLightCount : 0);
    const size_t count = lights.size() < room ? lights.size() : room;
    if (count > 0 && in[IN_omnilight_pos])
    {
        // Zero-filled so that a null light in the list uploads as black with radius 0 while the
        // others keep their index. Light 2 sits at floats 6 to 8 of positions and colours. The
        // count fits because AddCommonDefines caps the compiled number at the size of these
        // arrays.
        float positions[3 * c_maxCompiledOmniLights] = {};
        float colours[3 * c_maxCompiledOmniLights] = {};
        float radii[c_maxCompiledOmniLights] = {};
        for (size_t i = 0; i < count; ++i)
        {
            const OmniLightRef* light = lights[i].GetPtr();
            if (!light)
                continue;
            AsFloats(light->m_position, positions + 3 * i);
            // Intensity is multiplied into the colour here, so no separate value is sent for it.
            AsFloats(light->m_colour * light->m_intensity, colours + 3 * i);
            radii[i] = light->m_radius;
        }
        const int n = static_cast<int>(count);
        GLES2Uniform::SetGLUniformChecked3fv(in[IN_omnilight_pos], n, positions);
        GLES2Uniform::SetGLUniformChecked3fv(in[IN_omnilight_colour], n, colours);
        GLES2Uniform::SetGLUniformChecked1fv(in[IN_omnilight_radius], n, radii);
    }

    const float colour[4] = {m_diffuseColour.x, m_diffuseColour.y, m_diffuseColour.z, m_alpha};
    GLES2Uniform::SetGLUniformChecked4fv(in[IN_material_colour], 1, colour);
    AsFloats(m_ambientColour, v3);
    GLES2Uniform::SetGLUniformChecked3fv(in[IN_material_ambientcolour], 1, v3);
    if (in[IN_material_uvoffset])
    {
        // Just the fraction is sent. For repeating textures an offset of 37.25 looks the same as
        // 0.25, and small values keep shader precision while a scrolling offset keeps growing.
        const float offset[2] = {FractionalOffset(m_textureOffsetU), FractionalOffset(m_textureOffsetV)};
        GLES2Uniform::SetGLUniformChecked2fv(in[IN_material_uvoffset], 1, offset);
    }
    if (in[IN_diffuse_L00] && owner && owner->m_diffuseCoefficients)
    {
        // Relies on the nine slots being consecutive in the enum, in the same order as the
        // coefficients. Each takes three floats: k = 4 fills IN_diffuse_L2m2 from floats 12 to 14,
        // so the array must hold at least 27.
        for (unsigned k = 0; k < 9; ++k)
            GLES2Uniform::SetGLUniformChecked3fv(in[IN_diffuse_L00 + k], 1, owner->m_diffuseCoefficients.get() + 3 * k);
    }
}

// ---------------------------------------------------------------------------------------------------
// Skinned

GameScene_Skyworld_CoreMaterial_Skinmodel::GameScene_Skyworld_CoreMaterial_Skinmodel(const RendererMaterial& source)
    : SkyworldMaterial(source), DeviceResource<DisplayManager>(0)
{
}

// This makes GL calls if buffers exist, so the material has to be destroyed where the GL context
// is current.
GameScene_Skyworld_CoreMaterial_Skinmodel::~GameScene_Skyworld_CoreMaterial_Skinmodel()
{
    DeleteVBO();
}

// Both lists are started afresh, so defines from an earlier state cannot linger. The depth pass
// leaves out lighting and keeps what affects a vertex's position or a fragment's rejection. The
// weight count is part of the define's name: 2 gives BONEWEIGHTS_USED_2, and 0 leaves skinning out
// of both passes.
void GameScene_Skyworld_CoreMaterial_Skinmodel::CalculateShaderDefines()
{
    DefineList& colour = m_passes[RenderPass_Colour].m_defines;
    DefineList& depth = m_passes[RenderPass_Depth].m_defines;
    colour = DefineList();
    depth = DefineList();
    const AsciiString bones = BoneMaximumDefine();
    const AsciiString weights(("BONEWEIGHTS_USED_" + std::to_string(m_bonesUsed)).c_str());

    depth.AddDefine(bones);
    if (m_alphaTest)
        depth.AddDefine(AsciiString("USE_ALPHA_TEST"));
    if (m_bonesUsed != 0)
    {
        depth.AddDefine(AsciiString("USE_SKINNING"));
        depth.AddDefine(weights);
    }
    depth.AddDefine(AsciiString("USE_DEPTH_RENDERING"));
    if (m_diffuseTexture)
        depth.AddDefine(AsciiString("USE_DIFFUSE_TEXTURE"));

    if (m_bonesUsed != 0)
    {
        colour.AddDefine(AsciiString("USE_SKINNING"));
        colour.AddDefine(weights);
    }
    if (m_diffuseTexture)
        colour.AddDefine(AsciiString("USE_DIFFUSE_TEXTURE"));
    colour.AddDefine(bones);
    AddCommonDefines(colour);
}

// Returns false when the material is clean and not forced, which is the normal per-frame case.
// Otherwise the define lists are rebuilt first, because the base version loads programs from them.
bool GameScene_Skyworld_CoreMaterial_Skinmodel::RefreshShaders(bool force, bool deferred)
{
    if (!m_dirty && !force)
        return false;
    m_dirty = false;
    CalculateShaderDefines();
    return SkyworldMaterial::RefreshShaders(force, deferred);
}

void GameScene_Skyworld_CoreMaterial_Skinmodel::Render(RenderPass pass, Renderer::Scenegraph* scene,
                                                       Renderer::DrawSurface_Ref* surface)
{
    if (scene && surface && scene->m_drawSkinned)
        RenderPlinthMaterial(pass, scene, surface);
}

// Uploads the mesh once and counts its bytes as in use on each call, which is why the sizes are
// worked out even when the buffers exist. A missing file or a mesh number out of range leaves the
// material without buffers.
void GameScene_Skyworld_CoreMaterial_Skinmodel::CreateBuffers(Renderer::Scenegraph* scene)
{
    const GameSkinModel* model = m_mesh ? m_mesh->m_owner : nullptr;
    const SkinModelFile* file = model ? model->m_file.GetPtr() : nullptr;
    const int number = m_mesh ? m_mesh->m_meshNumber : -1;
    if (!file || number < 0 || static_cast<size_t>(number) >= file->m_meshes.size())
        return;
    const SkinModelFile::SkinModelFileMesh& mesh = *file->m_meshes[number];
    const uint32_t vertexBytes = static_cast<uint32_t>(mesh.m_vertices.size() * sizeof(VertexFormat));
    const uint32_t indexBytes = static_cast<uint32_t>(mesh.m_indices.size() * sizeof(uint16_t));
    if (!m_buffersCreated)
    {
        m_vertices.assign(mesh.m_vertices.size(), VertexFormat{});
        for (size_t i = 0; i < mesh.m_vertices.size(); ++i)
        {
            const auto& in = mesh.m_vertices[i];
            VertexFormat& out = m_vertices[i];
            AsFloats(in.m_position, out.m_position);
            AsFloats(in.m_normal, out.m_normal);
            // At most three influences are kept. A vertex with fewer leaves the remaining weights
            // at the zero they were initialised to, so the unused bones add nothing. Bone numbers
            // are stored as floats because the attributes are passed as GL_FLOAT.
            for (size_t k = 0; k < 3 && k < in.m_influences.size(); ++k)
            {
                out.m_weights[k] = in.m_influences[k].m_weight;
                out.m_bones[k] = static_cast<float>(in.m_influences[k].m_bone);
            }
            out.m_colour[0] = in.m_r;
            out.m_colour[1] = in.m_g;
            out.m_colour[2] = in.m_b;
            out.m_colour[3] = in.m_a;
            out.m_uv[0] = in.m_u;
            out.m_uv[1] = in.m_v;
        }
        glGenBuffers(1, &m_vertexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, vertexBytes, m_vertices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &m_indexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, mesh.m_indices.data(), GL_STATIC_DRAW);
        // Unbinding matters because, while a buffer is bound, GL reads array and index pointers as
        // offsets into it.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        m_buffersCreated = true;
        ++scene->m_stats[Renderer::Scenegraph::Stat_VertexBuffersCreated];
        ++scene->m_stats[Renderer::Scenegraph::Stat_IndexBuffersCreated];
        scene->m_stats[Renderer::Scenegraph::Stat_VertexBufferBytesCreated] += static_cast<int32_t>(vertexBytes);
        scene->m_stats[Renderer::Scenegraph::Stat_IndexBufferBytesCreated] += static_cast<int32_t>(indexBytes);
        // Forced, so that programs are loaded here even if the material was prepared with a
        // deferred load that built only the define lists.
        RefreshShaders(true, false);
    }
    scene->m_stats[Renderer::Scenegraph::Stat_VertexBytesInUse] += static_cast<int32_t>(vertexBytes);
    scene->m_stats[Renderer::Scenegraph::Stat_IndexBytesInUse] += static_cast<int32_t>(indexBytes);
}

void GameScene_Skyworld_CoreMaterial_Skinmodel::RenderPlinthMaterial(RenderPass pass, Renderer::Scenegraph* scene,
                                                                     Renderer::DrawSurface_Ref* surface)
{
    if (!scene || !surface)
        return;
    // A property change or a new light count takes effect at the next draw.
    if (m_dirty || GetNumCompiledOmniLights() != GetNumOmniLights())
        RefreshShaders(false, false);
    // Has to run before the pass's program is read below, since the first creation also loads the
    // programs.
    CreateBuffers(scene);
    ++scene->m_stats[Renderer::Scenegraph::Stat_SkinnedMaterialsDrawn];
    SetDepthAndBlending(pass);
    GLES2ShaderManager* shaders = GLES2ShaderManager::GetInstance();
    shaders->SetProjectionMatrix(&scene->m_projectionMatrix);
    shaders->SetViewMatrix(&scene->m_viewMatrix);
    shaders->SetWorldMatrix(&surface->m_worldMatrix);
    DisplayManager::GetInstance()->SetDrawColour(Colour(0xFFFFFFFFu));

    GLES2Program* program = m_passes[pass & 1].m_program;
    GameSkinModel* model = m_mesh ? m_mesh->m_owner : nullptr;
    SkinModelFile* file = model ? model->m_file.GetPtr() : nullptr;
    const int number = m_mesh ? m_mesh->m_meshNumber : -1;
    // Nothing has been bound yet at this point, so leaving here needs no cleanup. After this test
    // the model pointer is known to be set, which the pose lookup further down depends on.
    if (!program || !m_buffersCreated || !file || number < 0 || static_cast<size_t>(number) >= file->m_meshes.size())
        return;
    const SkinModelFile::SkinModelFileMesh& mesh = *file->m_meshes[number];

    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    // On failure the two buffers are unbound by hand. No texture has been bound yet, so there is
    // no unit list to clear.
    if (!BindPassProgram(pass, scene))
    {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        return;
    }
    UploadMaterialInputs(pass, scene, surface->m_worldMatrix, surface->m_omniLights);

    GLES2Uniform* const* in = m_passes[pass & 1].m_inputs;
    const GLsizei stride = sizeof(VertexFormat);
    // Remembers the attributes enabled through the named slots, so they can be disabled after the
    // draw and are not left on for programs that use those locations differently.
    std::vector<GLuint> enabled;
    if (in[IN_bone_pos0])
    {
        const GLES2Uniform* attributes[2] = {in[IN_bone_pos0], in[IN_bone_norm0]};
        // Byte offsets into VertexFormat: position at 0, normal at 16. The struct and these
        // numbers must change together, since nothing checks them against each other.
        const size_t offsets[2] = {0, 16};
        for (int a = 0; a < 2; ++a)
        {
            if (!HasLocation(attributes[a]))
                continue;
            const GLuint location = static_cast<GLuint>(attributes[a]->m_location);
            glVertexAttribPointer(location, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsets[a]));
            glEnableVertexAttribArray(location);
            enabled.push_back(location);
        }
    }
    // The remaining streams continue the same layout: weights at 32, bone indices at 48, colour at
    // 64 and UV at 80. These use the program's standard locations, whereas position and normal go
    // through the named slots above.
    const struct
    {
        GLES2Program::StandardInput input;
        int size;
        size_t offset;
    } standard[] = {{GLES2Program::IN_UV, 2, 80},
                    {GLES2Program::IN_VERTEXCOLOUR, 4, 64},
                    {GLES2Program::IN_BONEINDEXS, 3, 48},
                    {GLES2Program::IN_BONEWEIGHTS, 3, 32}};
    for (const auto& s : standard)
    {
        const int32_t location = program->GetStandardLocation(s.input);
        if (location < 0)
            continue;
        // Enabled here as well as by the program's bind: a program bound already keeps whatever
        // array state the draws since left behind.
        glVertexAttribPointer(static_cast<GLuint>(location), s.size, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(s.offset));
        glEnableVertexAttribArray(static_cast<GLuint>(location));
    }

    if (HasLocation(in[IN_bone_mats]))
    {
        // Without a pose the model stands in its bind pose: every palette entry is the identity.
        AnimationPose* pose = model->m_pose.GetPtr();
        // The full set of bones is built once per draw; each batch below then picks its own subset
        // from it.
        if (pose)
            pose->BuildRenderBones();
        const int maxBones = SkinModelFile::GetMaximumBoneCount();
        std::vector<_Matrix44<float>> identities;
        for (const SkinModelFile::SkinModelFileMesh::DrawBatch* batch : mesh.m_batches)
        {
            // Skips batches that would read outside the index buffer. The second test subtracts
            // instead of adding, so a huge count cannot wrap round, and the first test keeps that
            // subtraction from going below zero. With 300 indices, first 240 and count 60 passes,
            // while count 63 is skipped.
            if (!batch || batch->m_count == 0 || batch->m_first > mesh.m_indices.size() ||
                batch->m_count > mesh.m_indices.size() - batch->m_first)
                continue;
            const _Matrix44<float>* palette = nullptr;
            size_t size = 0;
            if (pose)
            {
                // The subset is written into the pose's own palette, replacing the previous
                // batch's. Pointer and size are therefore read again after each call, and the
                // upload must come before the next batch.
                pose->GenerateSubset(batch->m_palette);
                palette = pose->m_palette.data();
                size = pose->m_palette.size();
            }
            else
            {
                identities.assign(batch->m_palette.size(), _Matrix44<float>::Identity);
                palette = identities.data();
                size = identities.size();
            }
            // The shader's matrix array is sized by MAX_BONES_TOTAL, which comes from the same
            // maximum, so a larger palette is cut to fit.
            const size_t matrices = size < static_cast<size_t>(maxBones) ? size : static_cast<size_t>(maxBones);
            if (matrices > 0)
                GLES2Uniform::SetGLUniformCheckedMatrix4fv(in[IN_bone_mats], static_cast<int>(matrices), false,
                                                           palette->m);
            // With an index buffer bound, the last argument is a byte offset: a batch starting at
            // index 240 begins at byte 480.
            GL::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch->m_count), GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(static_cast<size_t>(batch->m_first) * sizeof(uint16_t)));
            ++scene->m_stats[Renderer::Scenegraph::Stat_DrawCalls];
            scene->m_stats[Renderer::Scenegraph::Stat_TrianglesDrawn] += static_cast<int32_t>(batch->m_count / 3);
            scene->m_stats[Renderer::Scenegraph::Stat_IndicesDrawn] += static_cast<int32_t>(batch->m_count);
        }
    }

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ClearTextureBinds();
    for (GLuint location : enabled)
        glDisableVertexAttribArray(location);
}

// Names are deleted only if they were created, then zeroed, so a second call does nothing in GL.
// The cleared flag makes the next CreateBuffers upload again.
void GameScene_Skyworld_CoreMaterial_Skinmodel::DeleteVBO()
{
    if (m_buffersCreated)
    {
        glDeleteBuffers(1, &m_vertexBuffer);
        glDeleteBuffers(1, &m_indexBuffer);
    }
    m_vertexBuffer = 0;
    m_indexBuffer = 0;
    m_buffersCreated = false;
}

void GameScene_Skyworld_CoreMaterial_Skinmodel::DeviceLost(DisplayManager*)
{
    m_dirty = true;
    DeleteVBO();
    for (PassBlock& pass : m_passes)
    {
        // Clearing the program matters as much as clearing the slots: RefreshShaders skips the
        // lookup when the program pointer is unchanged, which would leave these slots null.
        pass.m_program = nullptr;
        for (GLES2Uniform*& slot : pass.m_inputs)
            slot = nullptr;
    }
}

// Nothing to do, because the next draw finds the material dirty and without buffers, and rebuilds
// both.
void GameScene_Skyworld_CoreMaterial_Skinmodel::DeviceReset(DisplayManager*) {}

// ---------------------------------------------------------------------------------------------------
// Static

Skyworld_CoreMaterial_Static::Skyworld_CoreMaterial_Static(const RendererMaterial& source)
    : SkyworldMaterial(source), DeviceResource<DisplayManager>(0)
{
}

Skyworld_CoreMaterial_Static::~Skyworld_CoreMaterial_Static()
{
    DeleteVBO();
}

// The colour list ends with the shared defines, which also record the compiled light count. The
// depth list gets no lighting, just the texture and alpha test settings needed to reject
// fragments.
void Skyworld_CoreMaterial_Static::CalculateShaderDefines()
{
    DefineList& colour = m_passes[RenderPass_Colour].m_defines;
    DefineList& depth = m_passes[RenderPass_Depth].m_defines;
    colour = DefineList();
    depth = DefineList();
    depth.AddDefine(AsciiString("USE_STATIC"));
    depth.AddDefine(AsciiString("USE_DEPTH_RENDERING"));
    if (m_diffuseTexture)
        depth.AddDefine(AsciiString("USE_DIFFUSE_TEXTURE"));
    if (m_alphaTest)
        depth.AddDefine(AsciiString("USE_ALPHA_TEST"));

    colour.AddDefine(AsciiString("USE_STATIC"));
    if (m_diffuseTexture)
        colour.AddDefine(AsciiString("USE_DIFFUSE_TEXTURE"));
    AddCommonDefines(colour);
}

// The flag is cleared before the rebuild, so a forced refresh also settles any pending change and
// the next draw does not repeat it.
bool Skyworld_CoreMaterial_Static::RefreshShaders(bool force, bool deferred)
{
    if (!m_dirty && !force)
        return false;
    m_dirty = false;
    CalculateShaderDefines();
    return SkyworldMaterial::RefreshShaders(force, deferred);
}

void Skyworld_CoreMaterial_Static::Render(RenderPass pass, Renderer::Scenegraph* scene,
                                          Renderer::DrawSurface_Ref* surface)
{
    if (scene && surface && scene->m_drawStatic)
        RenderPlinthMaterial(pass, scene, surface);
}

// Gives the number of indices in one face order, not in the whole buffer: 100 faces give 300. It
// is measured on the first order, which is also the length CreateBuffers stores for the other
// seven. A missing mesh gives 0, which makes the draw skip its GL call.
uint32_t Skyworld_CoreMaterial_Static::FaceOrderLength() const
{
    const GameBinModel* model = m_mesh ? m_mesh->m_owner : nullptr;
    const BinModelFile* file = model ? model->m_file.GetPtr() : nullptr;
    const int number = m_mesh ? m_mesh->m_meshNumber : -1;
    if (!file || number < 0 || static_cast<size_t>(number) >= file->m_meshes.size())
        return 0;
    return static_cast<uint32_t>(file->m_meshes[number]->m_sortedFaces.m_faces[0].size() * 3);
}

void Skyworld_CoreMaterial_Static::CreateBuffers(Renderer::Scenegraph* scene)
{
    const GameBinModel* model = m_mesh ? m_mesh->m_owner : nullptr;
    const BinModelFile* file = model ? model->m_file.GetPtr() : nullptr;
    const int number = m_mesh ? m_mesh->m_meshNumber : -1;
    if (!file || number < 0 || static_cast<size_t>(number) >= file->m_meshes.size())
        return;
    const BinModelFile::BinModelFileMesh& mesh = *file->m_meshes[number];
    const auto& orders = mesh.m_sortedFaces.m_faces;
    const size_t faces = orders[0].size();
    const uint32_t vertexBytes = static_cast<uint32_t>(mesh.m_vertices.size() * sizeof(VertexFormat));
    // Eight orders of three 16-bit indices per face, so 100 faces take 4800 bytes. This must equal
    // the size of the index vector built below, because it is the byte count passed to
    // glBufferData.
    const uint32_t indexBytes = static_cast<uint32_t>(faces * 3 * 8 * sizeof(uint16_t));
    if (!m_buffersCreated)
    {
        // Colour and UV sit at other offsets here than in the skinned layout: position 0, normal
        // 12, colour 24 and UV 40. The stream table in RenderPlinthMaterial repeats these numbers.
        m_vertices.assign(mesh.m_vertices.size(), VertexFormat{});
        for (size_t i = 0; i < mesh.m_vertices.size(); ++i)
        {
            const auto& in = mesh.m_vertices[i];
            VertexFormat& out = m_vertices[i];
            AsFloats(in.position, out.m_position);
            AsFloats(in.normal, out.m_normal);
            out.m_colour[0] = in.r;
            out.m_colour[1] = in.g;
            out.m_colour[2] = in.b;
            out.m_colour[3] = in.a;
            out.m_uv[0] = in.u;
            out.m_uv[1] = in.v;
        }
        // Eight face orders of the first one's length back to back; an order that came out shorter
        // is completed from the first, so no offset reads past the buffer.
        std::vector<uint16_t> indices;
        indices.reserve(faces * 3 * 8);
        for (int order = 0; order < 8; ++order)
        {
            // The bound is the first order's face count, so an order that is longer gets cut to
            // it. Equal lengths are what let the draw find an order by multiplication alone.
            for (size_t f = 0; f < faces; ++f)
            {
                const auto& face = f < orders[order].size() ? orders[order][f] : orders[0][f];
                indices.insert(indices.end(), face.index, face.index + 3);
            }
        }
        glGenBuffers(1, &m_vertexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, vertexBytes, m_vertices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &m_indexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        m_buffersCreated = true;
        ++scene->m_stats[Renderer::Scenegraph::Stat_VertexBuffersCreated];
        ++scene->m_stats[Renderer::Scenegraph::Stat_IndexBuffersCreated];
        scene->m_stats[Renderer::Scenegraph::Stat_VertexBufferBytesCreated] += static_cast<int32_t>(vertexBytes);
        scene->m_stats[Renderer::Scenegraph::Stat_IndexBufferBytesCreated] += static_cast<int32_t>(indexBytes);
        // Loads the programs for a material whose earlier refresh was deferred, in time for the
        // draw that is creating these buffers.
        RefreshShaders(true, false);
    }
    scene->m_stats[Renderer::Scenegraph::Stat_VertexBytesInUse] += static_cast<int32_t>(vertexBytes);
    scene->m_stats[Renderer::Scenegraph::Stat_IndexBytesInUse] += static_cast<int32_t>(indexBytes);
}

void Skyworld_CoreMaterial_Static::RenderPlinthMaterial(RenderPass pass, Renderer::Scenegraph* scene,
                                                        Renderer::DrawSurface_Ref* surface)
{
    if (!scene || !surface)
        return;
    // With more lights than the cap the two counts differ at each draw, but RefreshShaders then
    // returns at once because the material is not dirty, so nothing is rebuilt per frame.
    if (m_dirty || GetNumCompiledOmniLights() != GetNumOmniLights())
        RefreshShaders(false, false);
    CreateBuffers(scene);
    ++scene->m_stats[Renderer::Scenegraph::Stat_StaticMaterialsDrawn];
    SetDepthAndBlending(pass);
    GLES2ShaderManager* shaders = GLES2ShaderManager::GetInstance();
    shaders->SetProjectionMatrix(&scene->m_projectionMatrix);
    shaders->SetViewMatrix(&scene->m_viewMatrix);
    shaders->SetWorldMatrix(&surface->m_worldMatrix);
    DisplayManager::GetInstance()->SetDrawColour(Colour(0xFFFFFFFFu));

    GLES2Program* program = m_passes[pass & 1].m_program;
    // Leaves before any buffer is bound, so there is nothing to undo.
    if (!program || !m_buffersCreated)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    if (!BindPassProgram(pass, scene))
    {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        return;
    }
    UploadMaterialInputs(pass, scene, surface->m_worldMatrix, surface->m_omniLights);

    const GLsizei stride = sizeof(VertexFormat);
    const struct
    {
        GLES2Program::StandardInput input;
        int size;
        size_t offset;
    } streams[] = {{GLES2Program::IN_POSITION, 3, 0},
                   {GLES2Program::IN_UV, 2, 40},
                   {GLES2Program::IN_VERTEXCOLOUR, 4, 24},
                   {GLES2Program::IN_NORMAL, 3, 12}};
    for (const auto& s : streams)
    {
        // A negative location means this program does not read the stream, as with normals in a
        // program that has no use for them.
        const int32_t location = program->GetStandardLocation(s.input);
        if (location < 0)
            continue;
        // Enabled here as well as by the program's bind: a program bound already keeps whatever
        // array state the draws since left behind.
        glVertexAttribPointer(static_cast<GLuint>(location), s.size, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(s.offset));
        glEnableVertexAttribArray(static_cast<GLuint>(location));
    }
    // The vertex has no tangent frame; those arrays must not stay enabled with nothing behind them.
    for (GLES2Program::StandardInput unfed : {GLES2Program::IN_TANGENT, GLES2Program::IN_BITANGENT,
                                              GLES2Program::IN_BONEINDEXS, GLES2Program::IN_BONEWEIGHTS})
    {
        const int32_t location = program->GetStandardLocation(unfed);
        if (location >= 0)
            glDisableVertexAttribArray(static_cast<GLuint>(location));
    }

    const uint32_t length = FaceOrderLength();
    // An axis outside 0 to 7 falls back to the first order, which keeps the offset within the
    // eight stored ranges.
    const int32_t axis = surface->m_sortAxis >= 0 && surface->m_sortAxis < 8 ? surface->m_sortAxis : 0;
    // The chosen order starts at length times axis indices, converted to bytes: with 300 indices
    // per order, axis 2 starts at byte 1200. All orders share one vertex buffer, so changing the
    // sort direction costs no upload.
    if (length > 0)
        GL::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(length), GL_UNSIGNED_SHORT,
                         reinterpret_cast<const void*>(static_cast<size_t>(length) * static_cast<size_t>(axis) *
                                                       sizeof(uint16_t)));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ClearTextureBinds();
    ++scene->m_stats[Renderer::Scenegraph::Stat_DrawCalls];
    scene->m_stats[Renderer::Scenegraph::Stat_TrianglesDrawn] += static_cast<int32_t>(length / 3);
    scene->m_stats[Renderer::Scenegraph::Stat_IndicesDrawn] += static_cast<int32_t>(length);
}

// The flag guards the GL calls, so a material that has never been drawn, or that has been through
// DeviceLost, is destroyed without touching GL.
void Skyworld_CoreMaterial_Static::DeleteVBO()
{
    if (m_buffersCreated)
    {
        glDeleteBuffers(1, &m_vertexBuffer);
        glDeleteBuffers(1, &m_indexBuffer);
    }
    m_vertexBuffer = 0;
    m_indexBuffer = 0;
    m_buffersCreated = false;
}

void Skyworld_CoreMaterial_Static::DeviceLost(DisplayManager*)
{
    // The context's buffers went with it: the names are forgotten, not deleted.
    m_dirty = true;
    m_vertexBuffer = 0;
    m_indexBuffer = 0;
    m_buffersCreated = false;
    // Dropping the program pointers forces the next refresh to load and match variables afresh, as
    // none of the old slot pointers may be used after this.
    for (PassBlock& pass : m_passes)
    {
        pass.m_program = nullptr;
        for (GLES2Uniform*& slot : pass.m_inputs)
            slot = nullptr;
    }
}

// Recovery is left to the next draw, which reloads the programs because of the dirty flag and
// recreates the buffers from the model file.
void Skyworld_CoreMaterial_Static::DeviceReset(DisplayManager*) {}
} // namespace Plinth
