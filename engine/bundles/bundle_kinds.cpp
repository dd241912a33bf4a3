/*
 * Defines the texture, animation and sound assets, the worker jobs that load them, and the
 * entities that refer to them in a bundle. A reference turns its name property into a normalised
 * path and asks the manager for the asset, passing itself as a weak pointer. The asset creates a
 * job, the job's DoWork does the loading, and TakeResults moves a texture or animation from the
 * job to the asset. Sounds differ: they stay in the sound manager and are loaded and unloaded
 * there by path.
 */
#include "engine/bundles/bundle_kinds.h"

#include "engine/audio/sound_manager.h"
#include "engine/bundles/bundle_manager.h"
#include "engine/image/texture_loader.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/property_editor_header.h"

#include <cstring>
#include <deque>

namespace Plinth
{
namespace Bundle
{
namespace
{
using namespace GameCore::PropertyAnnotations;

// Returns the shared declaration for a property name, creating it on the first call. There is one
// store per value type, and a later call with the same type and name gets the first declaration
// back with its other arguments ignored, so a name must not be reused with a different default or
// category.
template <typename T>
const UIPropertyDeclarationHeader<T>& Declare(const char* name, const T& value, const char* category,
                                              const char* editorParam = nullptr)
{
    // One declaration per name for the process; the few names here never change.
    struct Holder
    {
        // Members are built in the order they are declared. The category and parameter have to
        // come before the declaration, which is given their addresses.
        Category category;
        EditorParam param;
        UIPropertyDeclarationHeader<T> declaration;
        // Without an editor parameter the stored one is built from an empty string, and the
        // declaration gets a null pointer instead of its address.
        Holder(const char* n, const T& v, const char* c, const char* p)
            : category(c), param(p ? p : ""), declaration(n, v, &category, p ? &param : nullptr)
        {
        }
    };
    // A deque keeps every declaration where it was made while more are added.
    static std::deque<Holder> s_holders;
    for (const Holder& holder : s_holders)
    {
        if (holder.declaration.GetName().GetValue() == AsciiString(name))
            return holder.declaration;
    }
    s_holders.emplace_back(name, value, category, editorParam);
    return s_holders.back().declaration;
}

bool BeginsWith(const AsciiString& text, const char* prefix)
{
    return text.BeginsWith(prefix, static_cast<unsigned int>(std::strlen(prefix)));
}
} // namespace

// Drops everything from the last dot and turns backslashes into forward slashes, keeping the case:
// "Tex\Sky.day.png" becomes "Tex/Sky.day". A path without a dot keeps its full length.
AsciiString CreateName(const AsciiString& path)
{
    const int dot = path.LastIndexOf('.');
    const AsciiString stem = dot < 0 ? path : path.Substring(0, static_cast<unsigned int>(dot));
    return stem.ReplaceAll('\\', '/');
}

// Two requests share a texture only if the path and all four settings agree, so one file asked for
// with and without wrapping is two assets. The path is compared as given, so callers must pass it
// in the form the asset stores.
bool BundleTexture::CheckForMatch(const AsciiString& path, const TextureRequest& request) const
{
    return m_request.rescaleMethod == request.rescaleMethod && m_request.wrap == request.wrap &&
           m_request.mipMaps == request.mipMaps && GetAssetPath() == path && m_request.filter == request.filter;
}

SmartPtr<Texture2D> BundleTexture::GetTexture() const
{
    // Callers get null in every state but Loaded.
    return GetState() == Loaded ? m_texture : SmartPtr<Texture2D>();
}

SmartPtr<BundleJob> BundleTexture::CreateJob()
{
    return SmartPtr<BundleJob>(new BundleTextureWorkerJob(*this, GetAssetPath(), m_request));
}

bool BundleTexture::TakeResults(BundleJob& job)
{
    // The cast relies on being handed the kind of job that CreateJob makes. A null texture is how
    // DoWork signals failure, and it becomes false here.
    m_texture = static_cast<BundleTextureWorkerJob&>(job).texture;
    return m_texture.GetPtr() != nullptr;
}

void BundleTextureWorkerJob::DoWork()
{
    SmartPtr<TextureLoader> loader = TextureLoader::CreateLoader(m_path._GetPtr(), nullptr);
    source = SmartPtr<TextureSource>(loader.GetPtr());
    // The platform texture reads any non-zero flag as "no mip levels".
    texture = Texture2D::Load(source, m_request.mipMaps ? 0u : 1u, m_request.rescaleMethod, true);
    if (texture.GetPtr() == nullptr)
        return;
    const uint32_t wrap = m_request.wrap ? TextureSamplerSettings::TEXTURE_WRAP_REPEAT
                                         : TextureSamplerSettings::TEXTURE_WRAP_CLAMP;
    // The sampler is marked as changed only when the wrap mode really differs from what the load
    // set. Both axes always get the same mode.
    if (texture->m_wrapS != wrap)
    {
        texture->m_wrapS = wrap;
        texture->m_samplerChanged = true;
    }
    if (texture->m_wrapT != wrap)
    {
        texture->m_wrapT = wrap;
        texture->m_samplerChanged = true;
    }
    // Filtering is touched only when it is switched off; otherwise the texture keeps the filter it
    // was loaded with.
    if (!m_request.filter)
        texture->SetFilter(TextureSamplerSettings::TEXTURE_FILTER_NEAREST, TextureSamplerSettings::TEXTURE_FILTER_NEAREST);
}

SmartPtr<AnimDataFile> BundleAnimation::GetAnimation() const
{
    return GetState() == Loaded ? m_animation : SmartPtr<AnimDataFile>();
}

SmartPtr<BundleJob> BundleAnimation::CreateJob()
{
    return SmartPtr<BundleJob>(new BundleAnimationWorkerJob(*this, GetAssetPath()));
}

bool BundleAnimation::TakeResults(BundleJob& job)
{
    // As with textures, a null result from the job means the load failed.
    m_animation = static_cast<BundleAnimationWorkerJob&>(job).animation;
    return m_animation.GetPtr() != nullptr;
}

void BundleAnimationWorkerJob::DoWork()
{
    animation = AnimDataFile::LoadAnimDataFile(m_path);
}

SmartPtr<BundleJob> BundleSound::CreateJob()
{
    return SmartPtr<BundleJob>(new BundleSoundWorkerJob(*this, GetAssetPath()));
}

void BundleSound::OnUnloading()
{
    // The path must be the one the job preloaded with, because it is the only key passed to the
    // sound manager.
    SoundManager::GetInstance().UnloadSound(GetAssetPath()._GetPtr());
}

void BundleSoundWorkerJob::DoWork()
{
    // Nothing is kept on the job: the preloaded sound belongs to the sound manager until
    // OnUnloading releases it.
    SoundManager::GetInstance().PreLoadSound(m_path._GetPtr());
}

// References.

UIComponentTypeInfo BundleTextureReference::TypeInfo(
    "BundleTextureReference", GenerateCustomTypeId(), 1, &BundleTextureReference::GetContracts,
    &BundleAssetReference::TypeInfo, new GameCore::Entities::EntityBuilder<BundleTextureReference>("BundleTextureReference"));

void BundleTextureReference::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    sets.provided.insert(UIComponentTypeInfo::ContractName("BundleAsset"));
}

BundleTextureReference::BundleTextureReference()
{
    SetTypeInfo(&TypeInfo);
    textureName.Init(this, Declare<AsciiString>("TextureName", AsciiString(), "Texture", "TexPicker"));
    mipMaps.Init(this, Declare<bool>("MipMaps", true, "Texture"));
    textureWrap.Init(this, Declare<bool>("TextureWrap", true, "Texture"));
    filter.Init(this, Declare<bool>("Filter", true, "Texture"));
    upscaleMethod.Init(this, Declare<AsciiString>("UpscaleMethod", AsciiString("Scale"), "Texture"));
    // Gives the path a normalised value from the start, before any name has been set.
    m_path = BundleManager::NormalizePath(textureName.GetValue());
}

void BundleTextureReference::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    BundleAssetReference::OnPropertyChanged(entry);
    if (entry == textureName.GetEntry())
    {
        // An id that starts with the type's prefix is treated as a placeholder and replaced by the
        // asset's name: "BundleTexture3" with "tex/a.png" becomes "tex/a", while "t0" is kept. The
        // path below is updated in both cases.
        if (BeginsWith(GetId(), "BundleTexture"))
        {
            SetId(CreateName(textureName.GetValue()));
            SetEditorHeaderDirty();
        }
        m_path = BundleManager::NormalizePath(textureName.GetValue());
    }
    else if (entry == upscaleMethod.GetEntry())
    {
        // Only the exact text "Pad" selects padding; any other value falls back to scaling.
        m_rescaleMethod = upscaleMethod.GetValue() == AsciiString("Pad") ? Texture::Pad : Texture::Scale;
    }
}

TextureRequest BundleTextureReference::GetRequest() const
{
    TextureRequest request;
    request.wrap = textureWrap.GetValue();
    // This is the value OnPropertyChanged derived from the UpscaleMethod text, so it is as current
    // as the last notification.
    request.rescaleMethod = m_rescaleMethod;
    request.mipMaps = mipMaps.GetValue();
    request.filter = filter.GetValue();
    return request;
}

void BundleTextureReference::FetchAssetFromBundleManager()
{
    // A reference that already has an asset keeps it, so a new name or setting has no effect on
    // the fetch until that asset is let go.
    if (GetAsset().GetPtr() != nullptr)
        return;
    GameCore::GameCoreEntityWeakPtr<BundleAssetReference> self(this);
    const TextureRequest request = GetRequest();
    BundleTexturePtr handle = BundleManager::GetInstance().LoadTextureInternal(
        m_path, request.wrap, request.rescaleMethod, request.mipMaps, request.filter, false, self);
    // The locked pointer is a temporary that lasts to the end of the statement, which keeps the
    // asset alive until SetAsset has been given its own pointer.
    SetAsset(SmartPtr<BundleAsset>(handle.Lock().GetPtr()));
}

// Fills in the properties from a request and builds an id that shows the settings, so variants of
// one file can be told apart. "tex/a.png" with mip maps, scaling, wrapping and filtering gives
// "tex/a (MIPS,SCALE,WRAP,FILTER)".
void BundleTextureReference::SetupNiceValues(const AsciiString& path, const TextureRequest& request)
{
    textureWrap.SetValue(request.wrap);
    // This has to be set before the id is put together, because the PAD or SCALE part reads
    // m_rescaleMethod, which follows this property through OnPropertyChanged.
    upscaleMethod.SetValue(AsciiString(request.rescaleMethod == Texture::Pad ? "Pad" : "Scale"));
    mipMaps.SetValue(request.mipMaps);
    filter.SetValue(request.filter);
    AsciiString id = CreateName(path);
    id.Append(" (");
    id.Append(mipMaps.GetValue() ? "MIPS," : "NOMIPS,");
    id.Append(m_rescaleMethod == Texture::Pad ? "PAD," : "SCALE,");
    id.Append(textureWrap.GetValue() ? "WRAP," : "CLAMP,");
    id.Append(filter.GetValue() ? "FILTER" : "NOFILTER");
    id.Append(")");
    SetId(id);
    SetEditorHeaderDirty();
    // The name is set last, so that the placeholder test in OnPropertyChanged sees the finished id
    // and not the default one.
    textureName.SetValue(path);
}

UIComponentTypeInfo BundleAnimationReference::TypeInfo(
    "BundleAnimationReference", GenerateCustomTypeId(), 1, &BundleAnimationReference::GetContracts,
    &BundleAssetReference::TypeInfo,
    new GameCore::Entities::EntityBuilder<BundleAnimationReference>("BundleAnimationReference"));

void BundleAnimationReference::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    sets.provided.insert(UIComponentTypeInfo::ContractName("BundleAsset"));
    sets.provided.insert(UIComponentTypeInfo::ContractName("BundleAnimation"));
}

BundleAnimationReference::BundleAnimationReference()
{
    SetTypeInfo(&TypeInfo);
    animationName.Init(this, Declare<AsciiString>("AnimationName", AsciiString(), "Animation Settings"));
    m_path = BundleManager::NormalizePath(animationName.GetValue());
}

void BundleAnimationReference::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    BundleAssetReference::OnPropertyChanged(entry);
    if (entry != animationName.GetEntry())
        return;
    // The same placeholder rule as for textures, with this type's own prefix.
    if (BeginsWith(GetId(), "BundleAnimation"))
    {
        SetId(CreateName(animationName.GetValue()));
        SetEditorHeaderDirty();
    }
    m_path = BundleManager::NormalizePath(animationName.GetValue());
}

void BundleAnimationReference::FetchAssetFromBundleManager()
{
    // Fetching again while an asset is set does nothing, so repeated calls make no second request.
    if (GetAsset().GetPtr() != nullptr)
        return;
    GameCore::GameCoreEntityWeakPtr<BundleAssetReference> self(this);
    BundleAnimationPtr handle = BundleManager::GetInstance().LoadSubAnimationInternal(m_path, false, self);
    SetAsset(SmartPtr<BundleAsset>(handle.Lock().GetPtr()));
}

void BundleAnimationReference::SetupNiceValues(const AsciiString& path)
{
    // Setting the id first keeps the change of name below from finding a placeholder.
    SetId(CreateName(path));
    SetEditorHeaderDirty();
    animationName.SetValue(path);
}

UIComponentTypeInfo BundleSoundReference::TypeInfo(
    "BundleSoundReference", GenerateCustomTypeId(), 1, &BundleSoundReference::GetContracts,
    &BundleAssetReference::TypeInfo, new GameCore::Entities::EntityBuilder<BundleSoundReference>("BundleSoundReference"));

void BundleSoundReference::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    sets.provided.insert(UIComponentTypeInfo::ContractName("BundleAsset"));
    sets.provided.insert(UIComponentTypeInfo::ContractName("BundleSound"));
}

BundleSoundReference::BundleSoundReference()
{
    SetTypeInfo(&TypeInfo);
    soundName.Init(this, Declare<AsciiString>("SoundName", AsciiString(), "Sound Settings", "AudioPicker"));
    m_path = BundleManager::NormalizePath(soundName.GetValue());
}

void BundleSoundReference::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    BundleAssetReference::OnPropertyChanged(entry);
    if (entry != soundName.GetEntry())
        return;
    // Ids chosen by hand survive a change of sound, unless they begin with this prefix.
    if (BeginsWith(GetId(), "BundleSound"))
    {
        SetId(CreateName(soundName.GetValue()));
        SetEditorHeaderDirty();
    }
    // Requests use this normalised path, while the property keeps the name as it was written.
    m_path = BundleManager::NormalizePath(soundName.GetValue());
}

void BundleSoundReference::FetchAssetFromBundleManager()
{
    if (GetAsset().GetPtr() != nullptr)
        return;
    GameCore::GameCoreEntityWeakPtr<BundleAssetReference> self(this);
    BundleSoundPtr handle = BundleManager::GetInstance().LoadSoundInternal(m_path, false, self);
    // A handle that locks to null leaves the reference without an asset, so a later fetch asks the
    // manager again.
    SetAsset(SmartPtr<BundleAsset>(handle.Lock().GetPtr()));
}

void BundleSoundReference::SetupNiceValues(const AsciiString& path)
{
    SetId(CreateName(path));
    SetEditorHeaderDirty();
    soundName.SetValue(path);
}
} // namespace Bundle
} // namespace Plinth
