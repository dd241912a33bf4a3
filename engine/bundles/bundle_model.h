#pragma once

#include "engine/bundles/bundle_kinds.h"
#include "engine/core/weak_ptr.h"
#include "engine/render/bin_model_file.h"
#include "engine/render/game_model.h"
#include "engine/render/renderer_material.h"
#include "engine/render/skin_model_file.h"

#include <vector>

namespace Plinth
{
namespace Bundle
{
class BundleModel;
using BundleModelPtr = WeakPtr<BundleModel>;

// The request of one model.
struct ModelSettings
{
    bool translate = true;
    // Normalised animation paths, in the order found, without repeats.
    std::vector<AsciiString> animations;
    bool crowdRender = false;

    bool HasAnimation(const AsciiString& path) const;
    // Both flags equal and every animation of other in this list.
    bool IsSuperSet(const ModelSettings& other) const;
};

class BundleModel : public BundleAsset
{
public:
    BundleModel(const AsciiString& normalisedPath, const ModelSettings& settings)
        : BundleAsset(normalisedPath), m_settings(settings)
    {
    }
    bool CheckForMatch(const AsciiString& path, const ModelSettings& settings) const
    {
        return GetAssetPath() == path && m_settings.IsSuperSet(settings);
    }
    const ModelSettings& GetSettings() const { return m_settings; }
    // Only while loaded.
    SmartPtr<BinModelFile> GetBinModel() const;
    SmartPtr<SkinModelFile> GetSkinModel() const;
    // The run-time model the sky-world scene prepared, and its scene materials in mesh order; only
    // while loaded.
    SmartPtr<GameBinModel> GetGameBinModel() const { return m_gameBinModel; }
    SmartPtr<GameSkinModel> GetGameSkinModel() const { return m_gameSkinModel; }
    const std::vector<SmartPtr<RendererMaterial>>& GetSceneMaterials() const { return m_sceneMaterials; }
    bool IsStaticModel() const;

protected:
    SmartPtr<BundleJob> CreateJob() override;
    bool TakeResults(BundleJob& job) override;
    void ReleaseResults() override;

private:
    SmartPtr<BinModelFile> m_binModel;
    SmartPtr<SkinModelFile> m_skinModel;
    SmartPtr<GameBinModel> m_gameBinModel;
    SmartPtr<GameSkinModel> m_gameSkinModel;
    std::vector<SmartPtr<RendererMaterial>> m_sceneMaterials;
    ModelSettings m_settings;
};

class BundleModelWorkerJob : public BundleJob
{
public:
    BundleModelWorkerJob(BundleAsset& asset, const AsciiString& path, bool isStatic, const ModelSettings& settings)
        : BundleJob(asset), m_path(path), m_static(isStatic), m_settings(settings)
    {
    }
    SmartPtr<BinModelFile> binModel;
    SmartPtr<SkinModelFile> skinModel;
    // The run-time model the sky-world scene prepared its materials on. Those materials point at its
    // draw surfaces, so the asset keeps it, with the files, until it unloads.
    SmartPtr<GameBinModel> gameBinModel;
    SmartPtr<GameSkinModel> gameSkinModel;
    // The scene's materials of the run-time model's meshes, in mesh order, for the main thread's
    // shader refresh.
    std::vector<SmartPtr<RendererMaterial>> materials;
    // What the job asked the manager for, so that their references stay users while it waits.
    std::vector<SmartPtr<BundleTexture>> textures;
    std::vector<SmartPtr<BundleAnimation>> animations;

protected:
    void DoWork() override;

private:
    void RequestTextures(std::vector<RendererMaterial*>& fileMaterials);
    void PrepareSceneMaterials();
    AsciiString m_path;
    bool m_static;
    ModelSettings m_settings;
};

class BundleModelReference : public BundleAssetReference
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);
    BundleModelReference();

    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void FetchAssetFromBundleManager() override;
    AsciiString GetAssetPath() const override { return m_path; }
    void UpdateSettings();
    AsciiString CreateName(const AsciiString& path) const;
    void SetupNiceValues(const AsciiString& path, const ModelSettings& settings);
    const ModelSettings& GetSettings() const { return m_settings; }

    UIProperty<AsciiString> modelName;
    UIProperty<bool> translateBinModel;
    UIProperty<bool> crowdRender;

private:
    AsciiString m_path;
    ModelSettings m_settings;
};

// The texture names of a material in the order diffuse, gloss map, normal map, second diffuse,
// toon; empty names and "none" left out.
void ExtractTextureListFromMaterial(const RendererMaterial& material, std::vector<AsciiString>& list);
} // namespace Bundle
} // namespace Plinth
