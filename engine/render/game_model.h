#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/matrix.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/render/bin_model_file.h"
#include "engine/render/renderer_material.h"
#include "engine/render/scene_graph.h"
#include "engine/render/skin_model_file.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
class AnimationLayer;
class AnimationPose;
class GameBinModel;
class GameSkinModel;

// One mesh of a placed static model: its own copy of the mesh material, so an instance can change
// it, and the slot for the material the scene builds to draw it.
class GameBinModel_DrawSurf
{
public:
    GameBinModel* m_owner = nullptr;
    int32_t m_meshNumber = 0;
    AsciiString m_name;
    RendererMaterial m_material;
    SmartPtr<RendererMaterial> m_sceneMaterial;
    Renderer::SceneAABB m_sceneBounds;
    Renderer::SceneAABB m_localBounds;
    _Matrix44<float> m_meshMatrix = _Matrix44<float>::Identity;
    bool m_visible = true;
};

// A placed instance of a static model file, which it shares.
class GameBinModel : public virtual ReferenceCounter
{
public:
    explicit GameBinModel(const SmartPtr<BinModelFile>& file);
    ~GameBinModel() override = default;
    GameBinModel(const GameBinModel&) = delete;
    GameBinModel& operator=(const GameBinModel&) = delete;

    int32_t m_reserved0 = 0;
    bool m_reservedFlag = true;
    AsciiString m_name;
    int32_t m_reserved1 = 0;
    SmartPtr<BinModelFile> m_file;
    _Matrix44<float> m_modelMatrix = _Matrix44<float>::Identity;
    std::vector<GameBinModel_DrawSurf> m_drawSurfaces;
};

class GameSkinModel_DrawSurf
{
public:
    virtual ~GameSkinModel_DrawSurf() = default;

    GameSkinModel* m_owner = nullptr;
    int32_t m_meshNumber = -1;
    RendererMaterial m_material;
    SmartPtr<RendererMaterial> m_sceneMaterial;
    AsciiString m_name;
    Renderer::SceneAABB m_bounds;
    _Matrix44<float> m_meshMatrix = _Matrix44<float>::Identity;
    bool m_visible = true;
    // From the mesh name's "_LOD_1" to "_LOD_3" suffix (any letter case); 0 without one.
    int32_t m_levelOfDetail = 0;
};

// A placed instance of a skinned model file, with its own copies of the file's animation layers.
class GameSkinModel : public virtual ReferenceCounter
{
public:
    explicit GameSkinModel(const SmartPtr<SkinModelFile>& file);
    ~GameSkinModel() override;
    GameSkinModel(const GameSkinModel&) = delete;
    GameSkinModel& operator=(const GameSkinModel&) = delete;

    SmartPtr<AnimationPose> m_pose;
    int32_t m_reserved0 = 0;
    int32_t m_reserved1 = -1;
    int32_t m_reserved2 = 0;
    bool m_reservedFlag0 = true;
    int32_t m_levelScan = 0;
    int32_t m_highestLevelOfDetail = 0;
    int32_t m_reserved3 = 0;
    std::vector<int32_t> m_reservedList;
    AsciiString m_name;
    SmartPtr<SkinModelFile> m_file;
    _Matrix44<float> m_modelMatrix = _Matrix44<float>::Identity;
    bool m_reservedFlag1 = true;
    std::vector<AnimationLayer*> m_layers;
    float m_reservedScale = 1.0f;
    std::vector<GameSkinModel_DrawSurf> m_drawSurfaces;
};
} // namespace Plinth
