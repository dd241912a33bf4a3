/*
 * Declares the texture, animation and sound kinds of bundle asset, each as an asset class, a
 * worker job and a tree reference. An asset creates its job in CreateJob, is handed it again in
 * TakeResults to pick up what DoWork produced, and gives that up in ReleaseResults. The references
 * are entities with editable properties from which the path, and for textures the request, are
 * asked of the bundle manager. Assets are told apart by normalised path, textures by their request
 * as well.
 */
#pragma once

#include "engine/bundles/bundle_asset.h"
#include "engine/core/weak_ptr.h"
#include "engine/render/anim_data_file.h"
#include "engine/render/texture.h"

namespace Plinth
{
class TextureSource;

namespace Bundle
{
class BundleTexture;
class BundleAnimation;
class BundleSound;
using BundleTexturePtr = WeakPtr<BundleTexture>;
using BundleAnimationPtr = WeakPtr<BundleAnimation>;
using BundleSoundPtr = WeakPtr<BundleSound>;

// The request of one texture.
struct TextureRequest
{
    // These values are part of a texture's identity: the manager passes them to CheckForMatch
    // together with the path, and BundleTexture has no setter to change them later.
    bool wrap = true;
    Texture::Pow2RescaleMethod rescaleMethod = Texture::Scale;
    bool mipMaps = true;
    bool filter = true;
};

class BundleTexture : public BundleAsset
{
public:
    // Stores the path as given, so the caller must already have run it through
    // BundleManager::NormalizePath.
    BundleTexture(const AsciiString& normalisedPath, const TextureRequest& request)
        : BundleAsset(normalisedPath), m_request(request)
    {
    }
    bool CheckForMatch(const AsciiString& path, const TextureRequest& request) const;
    // Only while loaded.
    SmartPtr<Texture2D> GetTexture() const;
    const TextureRequest& GetRequest() const { return m_request; }

protected:
    SmartPtr<BundleJob> CreateJob() override;
    bool TakeResults(BundleJob& job) override;
    // Gives up only this asset's share; a caller still holding the pointer from GetTexture keeps
    // the texture alive.
    void ReleaseResults() override { m_texture = SmartPtr<Texture2D>(); }

private:
    SmartPtr<Texture2D> m_texture;
    TextureRequest m_request;
};

// Carries its own copies of the path and request, so DoWork need not read them from the asset.
class BundleTextureWorkerJob : public BundleJob
{
public:
    BundleTextureWorkerJob(BundleAsset& asset, const AsciiString& path, const TextureRequest& request)
        : BundleJob(asset), m_path(path), m_request(request)
    {
    }
    // Public because TakeResults is given only the job and has to read the outcome from it.
    SmartPtr<TextureSource> source;
    SmartPtr<Texture2D> texture;

protected:
    void DoWork() override;

private:
    AsciiString m_path;
    TextureRequest m_request;
};

class BundleAnimation : public BundleAsset
{
public:
    explicit BundleAnimation(const AsciiString& normalisedPath) : BundleAsset(normalisedPath) {}
    // Compares without normalising, so the path passed in must be normalised like the stored one.
    bool CheckForMatch(const AsciiString& path) const { return GetAssetPath() == path; }
    SmartPtr<AnimDataFile> GetAnimation() const;

protected:
    SmartPtr<BundleJob> CreateJob() override;
    bool TakeResults(BundleJob& job) override;
    void ReleaseResults() override { m_animation = SmartPtr<AnimDataFile>(); }

private:
    SmartPtr<AnimDataFile> m_animation;
};

class BundleAnimationWorkerJob : public BundleJob
{
public:
    BundleAnimationWorkerJob(BundleAsset& asset, const AsciiString& path) : BundleJob(asset), m_path(path) {}
    SmartPtr<AnimDataFile> animation;

protected:
    void DoWork() override;

private:
    AsciiString m_path;
};

// The sound data lives in the sound manager; the asset only decides when it is there.
class BundleSound : public BundleAsset
{
public:
    explicit BundleSound(const AsciiString& normalisedPath) : BundleAsset(normalisedPath) {}
    bool CheckForMatch(const AsciiString& path) const { return GetAssetPath() == path; }

protected:
    SmartPtr<BundleJob> CreateJob() override;
    // The job has no result member, so there is nothing to collect and nothing to refuse.
    bool TakeResults(BundleJob&) override { return true; }
    void ReleaseResults() override {}
    // Sounds hook into unloading here, as ReleaseResults has no pointer to drop.
    void OnUnloading() override;
};

class BundleSoundWorkerJob : public BundleJob
{
public:
    BundleSoundWorkerJob(BundleAsset& asset, const AsciiString& path) : BundleJob(asset), m_path(path) {}

protected:
    void DoWork() override;

private:
    AsciiString m_path;
};

// The path without the part from its last "." on, with "/" for every "\".
AsciiString CreateName(const AsciiString& path);

class BundleTextureReference : public BundleAssetReference
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);
    BundleTextureReference();

    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void FetchAssetFromBundleManager() override;
    AsciiString GetAssetPath() const override { return m_path; }
    // The manager calls this on a newly created reference before LoadContent, with a normalised
    // path.
    void SetupNiceValues(const AsciiString& path, const TextureRequest& request);
    // By value, because the class holds no TextureRequest, only separate properties and
    // m_rescaleMethod.
    TextureRequest GetRequest() const;

    UIProperty<AsciiString> textureName;
    UIProperty<bool> mipMaps;
    UIProperty<bool> textureWrap;
    UIProperty<bool> filter;
    UIProperty<AsciiString> upscaleMethod;

private:
    // The enum beside the upscaleMethod text, starting at the same default as TextureRequest.
    Texture::Pow2RescaleMethod m_rescaleMethod = Texture::Scale;
    AsciiString m_path;
};

// Needs no settings beside the name, since an animation is matched by path alone.
class BundleAnimationReference : public BundleAssetReference
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);
    BundleAnimationReference();

    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void FetchAssetFromBundleManager() override;
    AsciiString GetAssetPath() const override { return m_path; }
    void SetupNiceValues(const AsciiString& path);

    UIProperty<AsciiString> animationName;

private:
    AsciiString m_path;
};

class BundleSoundReference : public BundleAssetReference
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);
    BundleSoundReference();

    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void FetchAssetFromBundleManager() override;
    AsciiString GetAssetPath() const override { return m_path; }
    void SetupNiceValues(const AsciiString& path);

    UIProperty<AsciiString> soundName;

private:
    AsciiString m_path;
};
} // namespace Bundle
} // namespace Plinth
