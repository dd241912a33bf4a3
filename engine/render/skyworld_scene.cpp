/*
 * Gives the draw surfaces of a loaded model their sky-world materials and sets up the lights and
 * textures those materials use. LoadModelResources walks a model's surfaces and passes each index
 * to CreateAppropriateMaterial, which builds a new material from the surface's current one, stores
 * it on the surface and loads it against the scene graph. The graph points back to its scene
 * through m_owner, set in the constructor and cleared in the destructor.
 */
#include "engine/render/skyworld_scene.h"

#include "engine/render/bin_model_file.h"
#include "engine/render/game_model.h"
#include "engine/render/skin_model_file.h"
#include "engine/render/skyworld_material.h"

#include <atomic>
#include <cstring>

namespace Plinth
{
namespace
{
// Shared by all scenes and atomic, so it can be set and read on different threads without a lock.
// While it is null, a scene without its own loader gets empty textures.
std::atomic<GameScene_Skyworld::TextureFileLoader> s_textureFileLoader{nullptr};

// The direction may have any length but zero: (0, 1, -1) becomes about (0, 0.707, -0.707).
// Channels are packed without masking, so each must stay within 0 to 255; 255, 255, 240 packs to
// 0x00FFFFF0.
GameScene_Skyworld_DirectionalLight MakeLight(float x, float y, float z, uint32_t red, uint32_t green, uint32_t blue)
{
    GameScene_Skyworld_DirectionalLight light;
    light.m_direction = _Vector3<float>(x, y, z);
    light.m_direction.Normalise();
    // Alpha 0, as the scene's light table has it.
    const uint32_t argb = (red << 16) | (green << 8) | blue;
    light.m_colour = Colour(argb);
    light.m_specularColour = Colour(argb);
    light.m_brightness = 1.0f;
    return light;
}
} // namespace

void GameScene_Skyworld::SetTextureFileLoader(TextureFileLoader loader)
{
    s_textureFileLoader.store(loader);
}

GameScene_Skyworld::TextureFileLoader GameScene_Skyworld::GetTextureFileLoader()
{
    return s_textureFileLoader.load();
}

GameScene_Skyworld::GameScene_Skyworld(const AsciiString& skyTextureName, const AsciiString& skySpecularTextureName,
                                       float sceneValue)
    : m_skyTextureName(skyTextureName), m_skySpecularTextureName(skySpecularTextureName), m_sceneValue(sceneValue)
{
    m_directionalLights.push_back(MakeLight(0, 1, -1, 255, 255, 240));
    m_directionalLights.push_back(MakeLight(2, -1, -0.5f, 200, 200, 255));
    m_directionalLights.push_back(MakeLight(-2, -1, -0.5f, 220, 220, 255));
    m_sceneGraph.m_owner = this;
}

GameScene_Skyworld::~GameScene_Skyworld()
{
    // Runs before the members are destroyed, so FromScenegraph cannot return a half-destroyed
    // scene.
    m_sceneGraph.m_owner = nullptr;
}

GameScene_Skyworld* GameScene_Skyworld::FromScenegraph(Renderer::Scenegraph* scene)
{
    return scene ? static_cast<GameScene_Skyworld*>(scene->m_owner) : nullptr;
}

void GameScene_Skyworld::SetDiffuseCoefficients(const float coefficients[c_coefficientCount])
{
    if (!m_diffuseCoefficients)
        m_diffuseCoefficients.reset(new float[c_coefficientCount]);
    std::memcpy(m_diffuseCoefficients.get(), coefficients, sizeof(float) * c_coefficientCount);
}

SmartPtr<Texture2D> GameScene_Skyworld::LoadTexture(const AsciiString& name)
{
    // The scene's own loader wins even when it returns an empty texture; the shared one is not
    // tried after it.
    if (!m_textureLoader.IsEmpty())
        return m_textureLoader(name);
    // Read once, so the null test and the call use the same pointer even if the loader is replaced
    // in between.
    const TextureFileLoader loader = s_textureFileLoader.load();
    return loader ? loader(name._GetPtr()) : SmartPtr<Texture2D>();
}

void GameScene_Skyworld::CreateAppropriateMaterial(const SmartPtr<GameSkinModel>& model, unsigned meshIndex,
                                                   bool deferred)
{
    if (!model || meshIndex >= model->m_drawSurfaces.size())
        return;
    GameSkinModel_DrawSurf& surface = model->m_drawSurfaces[meshIndex];
    // The surface's current material is the one the scene last gave it, or the mesh's own copy.
    const RendererMaterial& current = surface.m_sceneMaterial ? *surface.m_sceneMaterial : surface.m_material;
    // Must be built before m_sceneMaterial is assigned below: that assignment can release the
    // object current refers to.
    SmartPtr<GameScene_Skyworld_CoreMaterial_Skinmodel> material(new GameScene_Skyworld_CoreMaterial_Skinmodel(current));
    material->m_mesh = &surface;
    const SkinModelFile* file = model->m_file.GetPtr();
    const int meshNumber = surface.m_meshNumber;
    // The sign test comes first because a negative number cast to size_t would become huge.
    if (file && meshNumber >= 0 && static_cast<size_t>(meshNumber) < file->m_meshes.size())
        material->SetBonesUsed(static_cast<unsigned>(file->m_meshes[meshNumber]->m_maxInfluences));
    surface.m_sceneMaterial = SmartPtr<RendererMaterial>(material.GetPtr());
    material->Load(&m_sceneGraph, deferred);
}

void GameScene_Skyworld::CreateAppropriateMaterial(const SmartPtr<GameBinModel>& model, unsigned meshIndex,
                                                   bool deferred)
{
    if (!model || meshIndex >= model->m_drawSurfaces.size())
        return;
    GameBinModel_DrawSurf& surface = model->m_drawSurfaces[meshIndex];
    const RendererMaterial& current = surface.m_sceneMaterial ? *surface.m_sceneMaterial : surface.m_material;
    SmartPtr<Skyworld_CoreMaterial_Static> material(new Skyworld_CoreMaterial_Static(current));
    // Address of a vector element, so m_drawSurfaces must not be resized while the material uses
    // it.
    material->m_mesh = &surface;
    surface.m_sceneMaterial = SmartPtr<RendererMaterial>(material.GetPtr());
    material->Load(&m_sceneGraph, deferred);
}

void GameScene_Skyworld::LoadModelResources(const SmartPtr<GameSkinModel>& model, bool deferred)
{
    if (!model)
        return;
    for (unsigned i = 0; i < model->m_drawSurfaces.size(); ++i)
        CreateAppropriateMaterial(model, i, deferred);
}

void GameScene_Skyworld::LoadModelResources(const SmartPtr<GameBinModel>& model, bool deferred)
{
    if (!model)
        return;
    for (unsigned i = 0; i < model->m_drawSurfaces.size(); ++i)
        CreateAppropriateMaterial(model, i, deferred);
}
} // namespace Plinth
