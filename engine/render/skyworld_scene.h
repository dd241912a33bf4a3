#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/colour.h"
#include "engine/core/delegate.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/render/scene_graph.h"
#include "engine/render/texture.h"

#include <map>
#include <memory>
#include <vector>

namespace Plinth
{
class GameBinModel;
class GameSkinModel;

class GameScene_Skyworld_DirectionalLight
{
public:
    _Vector3<float> m_direction{0.0f, 0.0f, -1.0f};
    Colour m_colour{0xFFFFFFFFu};
    Colour m_specularColour{0xFFFFFFFFu};
    float m_brightness = 1.0f;
};

// The 3D scene context of the sky-world renderer: its scene graph, the lighting inputs and shared
// textures the sky-world materials read while drawing, and the rule that gives every mesh of a
// loaded model its sky-world core material.
class GameScene_Skyworld : public virtual ReferenceCounter
{
public:
    using TextureLoader = Delegate<SmartPtr<Texture2D>(const AsciiString&)>;
    // Texture files are loaded by a library above this one; the shell fills this in.
    using TextureFileLoader = SmartPtr<Texture2D> (*)(const char* path);
    static void SetTextureFileLoader(TextureFileLoader loader);
    static TextureFileLoader GetTextureFileLoader();

    static constexpr int c_coefficientCount = 27;

    GameScene_Skyworld(const AsciiString& skyTextureName, const AsciiString& skySpecularTextureName, float sceneValue);
    ~GameScene_Skyworld() override;
    GameScene_Skyworld(const GameScene_Skyworld&) = delete;
    GameScene_Skyworld& operator=(const GameScene_Skyworld&) = delete;

    SmartPtr<Texture2D> LoadTexture(const AsciiString& name);
    void CreateAppropriateMaterial(const SmartPtr<GameSkinModel>& model, unsigned meshIndex, bool deferred);
    void CreateAppropriateMaterial(const SmartPtr<GameBinModel>& model, unsigned meshIndex, bool deferred);
    void LoadModelResources(const SmartPtr<GameSkinModel>& model, bool deferred);
    void LoadModelResources(const SmartPtr<GameBinModel>& model, bool deferred);

    // The scene that owns a scene graph, or null when it belongs to none.
    static GameScene_Skyworld* FromScenegraph(Renderer::Scenegraph* scene);
    // Copies the nine 3-component lighting coefficients (27 floats).
    void SetDiffuseCoefficients(const float coefficients[c_coefficientCount]);

    std::vector<GameScene_Skyworld_DirectionalLight> m_directionalLights;
    float m_sceneBounds[6] = {0, 0, 0, 10000, 10000, 10000};
    std::vector<SmartPtr<GameSkinModel>> m_skinModels;
    std::vector<SmartPtr<GameBinModel>> m_binModels;
    float m_ambientScale = 1.0f;
    SmartPtr<Texture2D> m_fallbackTexture;
    Renderer::Scenegraph m_sceneGraph;
    TextureLoader m_textureLoader;
    AsciiString m_skyTextureName;
    AsciiString m_skySpecularTextureName;
    SmartPtr<Texture2D> m_skyTexture;
    SmartPtr<Texture2D> m_skySpecularTexture;
    std::unique_ptr<float[]> m_diffuseCoefficients;
    std::unique_ptr<float[]> m_coefficientBuffer;
    float m_sceneValue = 0.0f;
    std::vector<SmartPtr<OmniLightRef>> m_omniLights;
};
} // namespace Plinth
