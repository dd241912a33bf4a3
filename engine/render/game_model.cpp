/*
 * Builds placed instances from loaded model files, one draw surface per mesh in file order. The
 * file's factory methods wrap the file in a SmartPtr and pass it to the instance's constructor,
 * which keeps that pointer and copies the mesh data into the surfaces. A skinned instance also
 * clones the animation layers and derives detail levels from the mesh names.
 */
#include "engine/render/game_model.h"

#include "engine/render/animation.h"

namespace Plinth
{
GameBinModel::GameBinModel(const SmartPtr<BinModelFile>& file) : m_file(file)
{
    if (!file)
        return;
    m_drawSurfaces.resize(file->m_meshes.size());
    for (size_t i = 0; i < file->m_meshes.size(); ++i)
    {
        const BinModelFile::BinModelFileMesh& mesh = *file->m_meshes[i];
        GameBinModel_DrawSurf& surface = m_drawSurfaces[i];
        mesh.m_material.MemberCopyTo(surface.m_material, true);
        // A raw back pointer, valid while the surface stays inside this model, which cannot itself
        // be copied.
        surface.m_owner = this;
        surface.m_meshNumber = static_cast<int32_t>(i);
        surface.m_name = mesh.m_name;
        surface.m_sceneBounds = mesh.m_sceneBounds;
        surface.m_localBounds = mesh.m_localBounds;
        surface.m_meshMatrix = mesh.m_matrix;
    }
}

GameSkinModel::GameSkinModel(const SmartPtr<SkinModelFile>& file) : m_file(file)
{
    if (!file)
        return;
    // The clones belong to this instance and its destructor deletes them; storing the file's own
    // pointers would delete the file's layers along with the instance.
    for (const AnimationLayer* layer : file->m_layers)
        m_layers.push_back(layer->Clone());
    m_drawSurfaces.resize(file->m_meshes.size());
    for (size_t i = 0; i < file->m_meshes.size(); ++i)
    {
        const SkinModelFile::SkinModelFileMesh& mesh = *file->m_meshes[i];
        GameSkinModel_DrawSurf& surface = m_drawSurfaces[i];
        mesh.m_material.MemberCopyTo(surface.m_material, true);
        surface.m_owner = this;
        surface.m_meshNumber = static_cast<int32_t>(i);
        surface.m_name = mesh.m_name;
        surface.m_bounds = mesh.m_bounds;
        surface.m_meshMatrix = mesh.m_matrix;
        static const char* const c_suffixes[] = {"_LOD_1", "_LOD_2", "_LOD_3"};
        surface.m_levelOfDetail = 0;
        // The suffixes differ in their last digit, so at most one matches: "body_lod_2" gives 2
        // and "body" keeps 0.
        for (int level = 1; level <= 3; ++level)
        {
            if (surface.m_name.EndsWithI(c_suffixes[level - 1], 6))
                surface.m_levelOfDetail = level;
        }
        if (surface.m_levelOfDetail > m_highestLevelOfDetail)
            m_highestLevelOfDetail = surface.m_levelOfDetail;
    }
    m_levelScan = 0;
}

GameSkinModel::~GameSkinModel()
{
    for (AnimationLayer* layer : m_layers)
        delete layer;
}

SmartPtr<GameBinModel> BinModelFile::CreateGameBinModel()
{
    return SmartPtr<GameBinModel>(new GameBinModel(SmartPtr<BinModelFile>(this)));
}

SmartPtr<GameSkinModel> SkinModelFile::CreateGameSkinModel()
{
    // A file without animations yields an empty pointer rather than an empty model, so callers
    // must test the result.
    if (m_animations.empty())
        return SmartPtr<GameSkinModel>();
    return SmartPtr<GameSkinModel>(new GameSkinModel(SmartPtr<SkinModelFile>(this)));
}
} // namespace Plinth
