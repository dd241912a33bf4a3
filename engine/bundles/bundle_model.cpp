/*
 * Loads a static or skinned model together with the textures and animations it uses, and gives the
 * bundle tree an entity that asks for such a model. The reference gathers its settings and
 * requests the asset from the manager; the asset makes a job, the job does the loading in DoWork,
 * and TakeResults moves the outcome into the asset. Inside the job the order matters: the file
 * first, then its textures and animations to completion, then the hook-up, and last the run-time
 * model with its scene materials. Results stay in the job until TakeResults, so a half-loaded
 * model is not seen through the asset.
 */
#include "engine/bundles/bundle_model.h"

#include "engine/bundles/bundle_manager.h"
#include "engine/render/skyworld_scene.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/property_editor_header.h"

#include <algorithm>
#include <cstring>

namespace Plinth
{
namespace Bundle
{
namespace
{
using namespace GameCore::PropertyAnnotations;

// An empty name and "none" both mean that the material slot has no texture.
bool IsNamed(const AsciiString& name)
{
    return !name.IsEmpty() && !(name == AsciiString("none"));
}

// Function-local statics are built on first use and live on, so the category's address stays valid
// and each reference shares one declaration.
const UIPropertyDeclarationHeader<AsciiString>& ModelNameDeclaration()
{
    static const Category s_category("Model Settings");
    static const UIPropertyDeclarationHeader<AsciiString> s_declaration("ModelName", AsciiString(), &s_category);
    return s_declaration;
}

// The default is true, so a reference that does not set this property still asks for translated
// vertices.
const UIPropertyDeclarationHeader<bool>& TranslateDeclaration()
{
    static const Category s_category("BinModel Settings");
    static const UIPropertyDeclarationHeader<bool> s_declaration("TranslateBinModel", true, &s_category);
    return s_declaration;
}

const UIPropertyDeclarationHeader<bool>& CrowdDeclaration()
{
    static const Category s_category("SkinModel Settings");
    static const UIPropertyDeclarationHeader<bool> s_declaration("CrowdRender", false, &s_category);
    return s_declaration;
}

// The loaded texture of the first request whose path is the name, or none.
SmartPtr<Texture2D> FindTexture(const AsciiString& name, const std::vector<SmartPtr<BundleTexture>>& textures)
{
    // Material names come from the model file in whatever spelling it uses, while asset paths are
    // stored normalised, so the name must be normalised before the comparison.
    const AsciiString path = BundleManager::NormalizePath(name);
    for (const SmartPtr<BundleTexture>& texture : textures)
    {
        if (texture->GetAssetPath() == path)
            return texture->GetTexture();
    }
    return SmartPtr<Texture2D>();
}

// Must run after the textures have finished loading, since it takes each texture as it is now. A
// named texture that failed sets an empty pointer; a slot without a name is left untouched.
void HookUpMaterialTextures(RendererMaterial& material, const std::vector<SmartPtr<BundleTexture>>& textures)
{
    if (IsNamed(material.m_diffuseTextureName))
        material.SetDiffuseTexture(FindTexture(material.m_diffuseTextureName, textures));
    if (IsNamed(material.m_secondDiffuseTextureName))
        material.SetSecondDiffuseTexture(FindTexture(material.m_secondDiffuseTextureName, textures));
    if (IsNamed(material.m_toonTextureName))
        material.SetToonTexture(FindTexture(material.m_toonTextureName, textures));
    if (IsNamed(material.m_glossMapTextureName))
        material.SetGlossMapTexture(FindTexture(material.m_glossMapTextureName, textures));
    if (IsNamed(material.m_normalMapTextureName))
        material.SetNormalMapTexture(FindTexture(material.m_normalMapTextureName, textures));
}
} // namespace

// Appends to the list and does not remove repeats: a name used in two slots appears twice, and the
// manager answers both requests with one shared asset.
void ExtractTextureListFromMaterial(const RendererMaterial& material, std::vector<AsciiString>& list)
{
    for (const AsciiString* name : {&material.m_diffuseTextureName, &material.m_glossMapTextureName,
                                    &material.m_normalMapTextureName, &material.m_secondDiffuseTextureName,
                                    &material.m_toonTextureName})
    {
        if (IsNamed(*name))
            list.push_back(*name);
    }
}

// Compares paths as given, so both sides must be normalised first, as UpdateSettings does.
bool ModelSettings::HasAnimation(const AsciiString& path) const
{
    return std::find(animations.begin(), animations.end(), path) != animations.end();
}

// Tells whether a model loaded with these settings also serves the other request. Both flags must
// match, and extra animations are fine: {a, b} covers {a}, but {a} does not cover {a, b}. The size
// test relies on lists without repeats, which UpdateSettings keeps.
bool ModelSettings::IsSuperSet(const ModelSettings& other) const
{
    if (translate != other.translate || crowdRender != other.crowdRender || animations.size() < other.animations.size())
        return false;
    for (const AsciiString& animation : other.animations)
    {
        if (!HasAnimation(animation))
            return false;
    }
    return true;
}

// Picks the loader by extension, ignoring case; 9 is the length of ".binmodel". A path with
// another ending is loaded as a skinned model.
bool BundleModel::IsStaticModel() const
{
    const AsciiString& path = GetAssetPath();
    return path.EndsWithI(".binmodel", 9);
}

// Empty until the asset is Loaded, and also afterwards when the load failed or the model is a
// skinned one, so callers must check the result.
SmartPtr<BinModelFile> BundleModel::GetBinModel() const
{
    return GetState() == Loaded ? m_binModel : SmartPtr<BinModelFile>();
}

SmartPtr<SkinModelFile> BundleModel::GetSkinModel() const
{
    return GetState() == Loaded ? m_skinModel : SmartPtr<SkinModelFile>();
}

// The kind and settings are fixed here, so the job does not need to read them from the asset while
// it works.
SmartPtr<BundleJob> BundleModel::CreateJob()
{
    return SmartPtr<BundleJob>(new BundleModelWorkerJob(*this, GetAssetPath(), IsStaticModel(), m_settings));
}

// The cast relies on the job being the one CreateJob makes. Success depends on the model file
// alone: a missing texture or animation does not make the load fail.
bool BundleModel::TakeResults(BundleJob& job)
{
    BundleModelWorkerJob& model = static_cast<BundleModelWorkerJob&>(job);
    m_binModel = model.binModel;
    m_skinModel = model.skinModel;
    m_gameBinModel = model.gameBinModel;
    m_gameSkinModel = model.gameSkinModel;
    m_sceneMaterials = model.materials;
    for (const SmartPtr<RendererMaterial>& material : m_sceneMaterials)
        material->RefreshShaders(true, false);
    return m_binModel.GetPtr() != nullptr || m_skinModel.GetPtr() != nullptr;
}

// The settings are left alone, so a later CreateJob asks for the same model again.
void BundleModel::ReleaseResults()
{
    // The materials point into the run-time models, and those into the files: released in that order.
    m_sceneMaterials.clear();
    m_gameBinModel = SmartPtr<GameBinModel>();
    m_gameSkinModel = SmartPtr<GameSkinModel>();
    m_binModel = SmartPtr<BinModelFile>();
    m_skinModel = SmartPtr<SkinModelFile>();
}

// Only requests the textures; DoWork starts and awaits them. Passing the asset as parent places
// the new references under this model's own reference in the tree.
void BundleModelWorkerJob::RequestTextures(std::vector<RendererMaterial*>& fileMaterials)
{
    std::vector<AsciiString> names;
    for (RendererMaterial* material : fileMaterials)
        ExtractTextureListFromMaterial(*material, names);
    BundleManager& manager = BundleManager::GetInstance();
    for (const AsciiString& name : names)
    {
        BundleTexturePtr handle =
            manager.LoadTextureInternal(name, true, Texture::Scale, true, true, true, {}, &GetAsset());
        // The strong pointer keeps the texture alive for the job. A refused name gives an empty
        // one and is skipped.
        if (SmartPtr<BundleTexture> texture = handle.Lock())
            textures.push_back(texture);
    }
}

// When the file cannot be read the job returns early with both models empty, which TakeResults
// reports as failure.
void BundleModelWorkerJob::DoWork()
{
    std::vector<RendererMaterial*> fileMaterials;
    if (m_static)
    {
        binModel = BinModelFile::LoadBinModelFile(m_path);
        if (binModel.GetPtr() == nullptr)
            return;
        // Has to come before PrepareSceneMaterials, which builds the run-time model from this
        // file's data.
        if (m_settings.translate)
            binModel->TranslateVertsBySceneMatrix();
        // These pointers lead into the meshes, so the mesh list must not change until the hook-up
        // below is done.
        for (BinModelFile::BinModelFileMesh* mesh : binModel->m_meshes)
            fileMaterials.push_back(&mesh->m_material);
        RequestTextures(fileMaterials);
        // Each texture must be complete before the hook-up, which reads it once and does not come
        // back for a late one.
        for (const SmartPtr<BundleTexture>& texture : textures)
        {
            texture->LoadContent();
            texture->WaitForComplete();
        }
        for (RendererMaterial* material : fileMaterials)
            HookUpMaterialTextures(*material, textures);
    }
    else
    {
        skinModel = SkinModelFile::LoadSkinModelFile(m_path, true);
        if (skinModel.GetPtr() == nullptr)
            return;
        for (SkinModelFile::SkinModelFileMesh* mesh : skinModel->m_meshes)
            fileMaterials.push_back(&mesh->m_material);
        RequestTextures(fileMaterials);
        BundleManager& manager = BundleManager::GetInstance();
        // Animations apply to skinned models alone; the static branch ignores them.
        for (const AsciiString& path : m_settings.animations)
        {
            if (SmartPtr<BundleAnimation> animation =
                    manager.LoadSubAnimationInternal(path, true, {}, &GetAsset()).Lock())
                animations.push_back(animation);
        }
        // Waiting runs a job that has not started here, so nested loads never starve the workers.
        for (const SmartPtr<BundleTexture>& texture : textures)
        {
            texture->LoadContent();
            texture->WaitForComplete();
        }
        for (const SmartPtr<BundleAnimation>& animation : animations)
        {
            animation->LoadContent();
            animation->WaitForComplete();
        }
        for (RendererMaterial* material : fileMaterials)
            HookUpMaterialTextures(*material, textures);
        // Added in the order of the settings, and before the run-time model is created. An
        // animation that failed to load has no data and is left out.
        for (const SmartPtr<BundleAnimation>& animation : animations)
        {
            if (SmartPtr<AnimDataFile> data = animation->GetAnimation())
                skinModel->AddAnimationFromAnimDataFile(data.GetPtr(), false);
        }
    }
    PrepareSceneMaterials();
}

// DoWork fills at most one of the two models, so one of the branches below runs at most.
void BundleModelWorkerJob::PrepareSceneMaterials()
{
    // A scene of its own for the job, as the sky-world scene would prepare the model: its materials
    // need only the scene while they load, so it goes with the job's end.
    if (skinModel.GetPtr() != nullptr)
    {
        SmartPtr<GameScene_Skyworld> scene(new GameScene_Skyworld(
            AsciiString("textures/skyworld/outdoorSky.tex"), AsciiString("textures/skyworld/outdoorskyspecular.tex"), 0.4f));
        // A skinned file without meshes gets no run-time model and no crowd preparation, yet still
        // counts as loaded.
        if (!skinModel->m_meshes.empty())
        {
            gameSkinModel = skinModel->CreateGameSkinModel();
            if (gameSkinModel.GetPtr() != nullptr)
            {
                scene->LoadModelResources(gameSkinModel, true);
                // Surfaces without a scene material are skipped, so an index into the materials
                // need not match the surface's index.
                for (const GameSkinModel_DrawSurf& surface : gameSkinModel->m_drawSurfaces)
                    if (surface.m_sceneMaterial)
                        materials.push_back(surface.m_sceneMaterial);
            }
            if (m_settings.crowdRender)
                skinModel->PrepareForCrowdRendering();
        }
    }
    if (binModel.GetPtr() != nullptr)
    {
        SmartPtr<GameScene_Skyworld> scene(new GameScene_Skyworld(
            AsciiString("textures/skyworld/outdoorSky.tex"), AsciiString("textures/skyworld/outdoorskyspecular.tex"), 0.4f));
        gameBinModel = binModel->CreateGameBinModel();
        if (gameBinModel.GetPtr() != nullptr)
        {
            scene->LoadModelResources(gameBinModel, true);
            for (const GameBinModel_DrawSurf& surface : gameBinModel->m_drawSurfaces)
                if (surface.m_sceneMaterial)
                    materials.push_back(surface.m_sceneMaterial);
        }
    }
}

UIComponentTypeInfo BundleModelReference::TypeInfo("BundleModelReference", GenerateCustomTypeId(), 1,
                                                   &BundleModelReference::GetContracts,
                                                   &BundleAssetReference::TypeInfo,
                                                   new GameCore::Entities::EntityBuilder<BundleModelReference>(
                                                       "BundleModelReference"));

// Accepting animations as children is what lets UpdateSettings collect them from the tree.
void BundleModelReference::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    sets.provided.insert(UIComponentTypeInfo::ContractName("BundleAsset"));
    sets.children.insert(UIComponentTypeInfo::ContractName("BundleAnimation"));
}

// The properties must be initialised before their values are read. There are no children yet, so
// UpdateSettings picks up just the two flags here.
BundleModelReference::BundleModelReference()
{
    SetTypeInfo(&TypeInfo);
    modelName.Init(this, ModelNameDeclaration());
    translateBinModel.Init(this, TranslateDeclaration());
    crowdRender.Init(this, CrowdDeclaration());
    m_path = BundleManager::NormalizePath(modelName.GetValue());
    UpdateSettings();
}

// The animation list is added to and never cleared, so paths given through SetupNiceValues stay
// even when no child names them. The check for repeats lets this run many times.
void BundleModelReference::UpdateSettings()
{
    m_settings.translate = translateBinModel.GetValue();
    m_settings.crowdRender = crowdRender.GetValue();
    for (GameCore::GameCoreEntity* child = GetFirstChild(); child; child = child->GetNextSibling())
    {
        BundleAnimationReference* animation = TryCastTo<BundleAnimationReference>(child);
        if (animation == nullptr)
            continue;
        const AsciiString path = BundleManager::NormalizePath(animation->GetAssetPath());
        if (!m_settings.HasAnimation(path))
            m_settings.animations.push_back(path);
    }
}

// Marks the settings in the name: "models/hero.skinmodel" with both flags set becomes "models/hero
// (C) (T)".
AsciiString BundleModelReference::CreateName(const AsciiString& path) const
{
    AsciiString name = Bundle::CreateName(path);
    if (crowdRender.GetValue())
        name.Append(" (C)");
    if (translateBinModel.GetValue())
        name.Append(" (T)");
    return name;
}

// The flags are set before CreateName, which reads them. The model name goes last, and its change
// handler brings the normalised path up to date.
void BundleModelReference::SetupNiceValues(const AsciiString& path, const ModelSettings& settings)
{
    m_settings = settings;
    translateBinModel.SetValue(settings.translate);
    crowdRender.SetValue(settings.crowdRender);
    SetId(CreateName(path));
    SetEditorHeaderDirty();
    modelName.SetValue(path);
}

// An id that starts with "BundleModel", 11 characters, counts as self-made and follows the new
// name; another id is kept. The path follows in both cases.
void BundleModelReference::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    BundleAssetReference::OnPropertyChanged(entry);
    if (entry != modelName.GetEntry())
        return;
    if (GetId().BeginsWith("BundleModel", 11))
    {
        SetId(CreateName(modelName.GetValue()));
        SetEditorHeaderDirty();
    }
    m_path = BundleManager::NormalizePath(modelName.GetValue());
}

// An asset already fetched is kept, so later changes to the settings do not replace it.
void BundleModelReference::FetchAssetFromBundleManager()
{
    if (GetAsset().GetPtr() != nullptr)
        return;
    // Children may have been added since construction, so the settings are gathered again just
    // before the request.
    UpdateSettings();
    GameCore::GameCoreEntityWeakPtr<BundleAssetReference> self(this);
    // No new reference is asked for, because this entity already stands for the asset.
    BundleModelPtr handle = BundleManager::GetInstance().LoadSubModelInternal(m_path, m_settings, false, self);
    // The locked pointer lives until the end of this statement, so the asset is held while
    // SetAsset takes it. A refused request leaves the reference without an asset.
    SetAsset(SmartPtr<BundleAsset>(handle.Lock().GetPtr()));
}
} // namespace Bundle
} // namespace Plinth
