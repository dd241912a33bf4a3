#pragma once

#include "engine/bundles/bundle_entity.h"
#include "engine/bundles/bundle_kinds.h"
#include "engine/bundles/bundle_model.h"
#include "engine/core/ascii_string.h"
#include "engine/core/critical_section.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/smart_ptr.h"

#include <functional>
#include <memory>
#include <vector>

namespace Plinth
{
namespace Bundle
{
// The engine's asset bundles: the bundle tree under one scene root, one shared asset per distinct
// request, and the per-frame drive of the bundles.
class BundleManager
{
public:
    static BundleManager& GetInstance();

    static constexpr const char* c_listPath = "bundles/bundlemanager.xml";
    static constexpr const char* c_unbundledId = "[Unbundled]";

    void LoadBundleManager();
    void LoadBundle(const AsciiString& name, bool loadContent);
    void Update(float dt);
    GameCore::GameCoreEntity* FindEntity(const AsciiString& path);
    void SaveEntity(const AsciiString& path);
    void SaveAll();
    void SaveBundleManager();
    void Destroy();

    // The bundle names of a bundle list, in document order.
    static std::vector<AsciiString> ReadBundleList(const char* data, size_t length);
    // Lower case, "/" for "\", no leading "/"; nothing else changes.
    static AsciiString NormalizePath(const AsciiString& path);

    // With createReference, a reference to the asset is made on the main thread's next pass of the
    // invoke-later queue and enters the tree under the parent: the entity given (read here, so only
    // a main-thread caller names one), or the tree reference of parentAsset, the asset whose job on a
    // worker asks.
    using ParentPtr = GameCore::GameCoreEntityWeakPtr<BundleAssetReference>;
    BundleTexturePtr LoadTextureInternal(const AsciiString& path, bool wrap,
                                         Texture::Pow2RescaleMethod method, bool mipMaps, bool filter,
                                         bool createReference, const ParentPtr& parent,
                                         BundleAsset* parentAsset = nullptr);
    BundleModelPtr LoadSubModelInternal(const AsciiString& path, const ModelSettings& settings, bool createReference,
                                        const ParentPtr& parent);
    BundleAnimationPtr LoadSubAnimationInternal(const AsciiString& path, bool createReference,
                                                const ParentPtr& parent, BundleAsset* parentAsset = nullptr);
    BundleSoundPtr LoadSoundInternal(const AsciiString& path, bool createReference, const ParentPtr& parent);
    void AddEntityToBundleTree(BundleAssetReference* reference, BundleAssetReference* parent);

    BundleManagerRootNode* GetRoot() const { return m_root; }
    bool IsStartupDone() const { return m_startupDone; }
    FileSystem_BasicMemFS* GetMemoryFileSystem() const { return m_memoryFileSystem.get(); }
    unsigned GetAssetCount();

private:
    BundleManager();
    ~BundleManager();
    BundleManager(const BundleManager&) = delete;
    BundleManager& operator=(const BundleManager&) = delete;

    // The entity found behind the root id, or null.
    GameCore::GameCoreEntity* ResolvePath(const AsciiString& path) const;
    template <typename Visit>
    void ForEachBundle(Visit visit) const;
    void PostReference(const SmartPtr<BundleAsset>& asset, const ParentPtr& parent, BundleAsset* parentAsset,
                       std::function<BundleAssetReference*()> make);

    BundleManagerRootNode* m_root = nullptr;
    std::unique_ptr<FileSystem_BasicMemFS> m_memoryFileSystem;
    bool m_startupDone = false;
    // The bundles of the walk under way, kept from frame to frame so the frame's update allocates
    // nothing; a walk started from inside a visit takes a list of its own.
    mutable std::vector<BundleEntity*> m_walk;
    mutable bool m_walking = false;
    CriticalSection m_lock;
    std::vector<SmartPtr<BundleTexture>> m_textures;
    std::vector<SmartPtr<BundleModel>> m_models;
    std::vector<SmartPtr<BundleAnimation>> m_animations;
    std::vector<SmartPtr<BundleSound>> m_sounds;
};
} // namespace Bundle
} // namespace Plinth
