#pragma once

#include "engine/bundles/bundle_asset.h"
#include "engine/ui/core/entity_asset.h"
#include "engine/ui/core/scene_root.h"

namespace Plinth
{
namespace Bundle
{
// The counts behind a bundle's status colours.
struct BundleStatusCounts
{
    unsigned total = 0;
    unsigned complete = 0;
    unsigned loadingHeld = 0;
    unsigned loadedNotHeld = 0;
};

// One bundle: a tree of asset references, kept in "bundles/{0}.xml".
class BundleEntity : public GameCore::GameCoreEntity, public HeaderColoured
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    BundleEntity();
    ~BundleEntity() override = default;

    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    bool IsUnsaved() const override;
    void SetUnsaved() override;

    void LoadContent();
    void UnloadContent();
    void UpdateStatus() { m_statusDirty = true; }
    void Update();
    void SetAssetFilePath(const AsciiString& path) { m_entityAsset.SetAssetFilePath(path); }
    const GameCore::Assets::EntityAsset& GetEntityAsset() const { return m_entityAsset; }
    bool SaveXML();

    bool GetLoadOnStartup() const { return m_loadOnStartup.GetValue(); }
    void SetLoadOnStartup(bool value) { m_loadOnStartup.SetValue(value); }
    void SetLoadContentButton(bool value) { m_loadContent.SetValue(value); }
    bool GetLoadContentButton() const { return m_loadContent.GetValue(); }
    void SetUnloadContentButton(bool value) { m_unloadContent.SetValue(value); }
    bool GetUnloadContentButton() const { return m_unloadContent.GetValue(); }
    bool IsStatusDirty() const { return m_statusDirty; }
    BundleStatusCounts CountStatus() const;

private:
    template <typename Visit>
    void ForEachReference(Visit visit) const;

    UIProperty<bool> m_unloadContent;
    UIProperty<bool> m_loadContent;
    UIProperty<bool> m_loadOnStartup;
    GameCore::Assets::EntityAsset m_entityAsset;
    bool m_statusDirty = false;
};

// Groups references; it never has an asset of its own.
class BundleFolder : public BundleAssetReference
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);
    BundleFolder();
};

// The scene root above every bundle.
class BundleManagerRootNode : public GameCore::SceneRoot, public HeaderColoured
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);
    BundleManagerRootNode();
};

// Files the builders of every bundle entity type; the serializer creates them by type name.
void RegisterBundleEntityTypes();
} // namespace Bundle
} // namespace Plinth
