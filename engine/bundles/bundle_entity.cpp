/*
 * Implements the bundle tree: a root node holds bundles, and each bundle holds asset references,
 * optionally grouped in folders. Loading, unloading and counting all go through one walk over a
 * bundle's descendants, which passes the work on to each reference. Status is lazy: UpdateStatus
 * only marks the bundle dirty, and the next Update recounts and picks the header colours.
 * RegisterBundleEntityTypes has to run before bundle XML is read, since the serializer finds the
 * types by name.
 */
#include "engine/bundles/bundle_entity.h"

#include "engine/bundles/bundle_kinds.h"
#include "engine/bundles/bundle_model.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/game_core_editor.h"
#include "engine/ui/core/property_editor_header.h"

namespace Plinth
{
namespace Bundle
{
namespace
{
using namespace GameCore::PropertyAnnotations;

const Category& ContentCategory()
{
    static const Category s_category("Content");
    return s_category;
}

const EditorParam& ToggleButton()
{
    static const EditorParam s_param("ToggleButton");
    return s_param;
}

// The declarations are built on first use, so the category and parameter whose addresses they take
// exist by then, whatever the order of static initialisation.
const UIPropertyDeclarationHeader<bool>& UnloadContentDeclaration()
{
    static const UIPropertyDeclarationHeader<bool> s_declaration("Unload content", false, &ContentCategory(),
                                                                 &ToggleButton());
    return s_declaration;
}

const UIPropertyDeclarationHeader<bool>& LoadContentDeclaration()
{
    static const UIPropertyDeclarationHeader<bool> s_declaration("Load content", false, &ContentCategory(),
                                                                 &ToggleButton());
    return s_declaration;
}

const UIPropertyDeclarationHeader<bool>& LoadOnStartupDeclaration()
{
    static const UIPropertyDeclarationHeader<bool> s_declaration("Load On Startup", false, &ContentCategory());
    return s_declaration;
}

// Each of red, green and blue scaled by three quarters, alpha kept.
uint32_t Darken(uint32_t colour)
{
    uint32_t out = colour & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const uint32_t channel = (colour >> shift) & 0xFFu;
        // The cast drops the fraction: 200 becomes 150, and 255 becomes 191 rather than 191.25.
        out |= static_cast<uint32_t>(static_cast<float>(channel) * 0.75f) << shift;
    }
    return out;
}

class RootNodeBuilder : public GameCore::Entities::EntityBuilderGeneric
{
public:
    RootNodeBuilder() : EntityBuilderGeneric("BundleManagerRootNode") {}
    GameCore::GameCoreEntity* CreateEntity() const override
    {
        return GameCore::CreateEntity<BundleManagerRootNode>();
    }
    const UIComponentTypeInfo* GetTypeInfo() const override { return &BundleManagerRootNode::TypeInfo; }
};
} // namespace

UIComponentTypeInfo BundleEntity::TypeInfo("BundleEntity", GenerateCustomTypeId(), 1, &BundleEntity::GetContracts,
                                           &GameCore::GameCoreEntity::TypeInfo,
                                           new GameCore::Entities::EntityBuilder<BundleEntity>("BundleEntity"));

void BundleEntity::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    sets.provided.insert(UIComponentTypeInfo::ContractName("BundleEntity"));
    // Folders and every kind of asset reference provide this contract, so either can sit directly
    // under a bundle.
    sets.children.insert(UIComponentTypeInfo::ContractName("BundleAsset"));
}

BundleEntity::BundleEntity()
{
    SetTypeInfo(&TypeInfo);
    m_unloadContent.Init(this, UnloadContentDeclaration());
    m_loadContent.Init(this, LoadContentDeclaration());
    m_loadOnStartup.Init(this, LoadOnStartupDeclaration());
    FinishLoading(false);
    SetColours(*this, Colours::Grey);
}

// Visits the references at any depth below the bundle, including those inside folders, and skips
// other entities. The next entity is taken from the current one after the visit, so a visitor must
// not delete or move the reference it is given.
template <typename Visit>
void BundleEntity::ForEachReference(Visit visit) const
{
    for (GameCore::GameCoreEntity* e = GetIterateNext(this); e != nullptr; e = e->GetIterateNext(this))
    {
        if (BundleAssetReference* reference = GameCore::GameCoreEntity::TryCastTo<BundleAssetReference>(e))
            visit(*reference);
    }
}

void BundleEntity::LoadContent()
{
    ForEachReference([](BundleAssetReference& reference) { reference.LoadContent(); });
}

void BundleEntity::UnloadContent()
{
    ForEachReference([](BundleAssetReference& reference) { reference.UnloadContent(); });
}

void BundleEntity::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    GameCoreEntity::OnPropertyChanged(entry);
    // Button values that arrive before the entity has finished loading start nothing.
    if (!IsLoaded())
        return;
    // The property works as a push button: true triggers the action and is then set back to false.
    // Testing the value as well as the entry means a notification for that reset does nothing.
    if (entry == m_loadContent.GetEntry() && m_loadContent.GetValue())
    {
        LoadContent();
        m_loadContent.SetValue(false);
    }
    if (entry == m_unloadContent.GetEntry() && m_unloadContent.GetValue())
    {
        UnloadContent();
        m_unloadContent.SetValue(false);
    }
}

bool BundleEntity::IsUnsaved() const
{
    // A bundle without a file path never reports unsaved changes, even after SetUnsaved, which
    // matches SaveXML refusing to write it.
    return !m_entityAsset.GetAssetFilePath().IsEmpty() && m_entityAsset.IsUnsaved();
}

void BundleEntity::SetUnsaved()
{
    m_entityAsset.SetUnsaved();
}

// Every reference adds to the total and to at most one other counter. A folder with two held
// textures, one loaded and one still loading, gives total 3, complete 2 and loadingHeld 1.
BundleStatusCounts BundleEntity::CountStatus() const
{
    BundleStatusCounts counts;
    ForEachReference([&counts](BundleAssetReference& reference) {
        ++counts.total;
        // A folder has no asset to wait for. Unless it counted as complete, a bundle containing
        // one could never reach its total.
        if (GameCore::GameCoreEntity::TryCastTo<BundleFolder>(&reference) != nullptr)
        {
            ++counts.complete;
            return;
        }
        const BundleAsset* asset = reference.GetAsset().GetPtr();
        // A reference that has not fetched its asset counts in the total only, which keeps the
        // bundle incomplete.
        if (asset == nullptr)
            return;
        const unsigned state = asset->GetState();
        // The held case is tested first, so the last branch sees only loaded assets that this
        // reference does not hold.
        if (state == BundleAsset::Loaded && reference.IsHeld())
            ++counts.complete;
        else if (state == BundleAsset::Loading && reference.IsHeld())
            ++counts.loadingHeld;
        else if (state == BundleAsset::Loaded)
            ++counts.loadedNotHeld;
    });
    return counts;
}

void BundleEntity::Update()
{
    if (!m_statusDirty)
        return;
    m_statusDirty = false;
    const BundleStatusCounts counts = CountStatus();
    HeaderColours colours = Colours::Grey;
    // The first match wins: an empty or complete bundle is green, one still loading a held asset
    // is dark green, and one with loaded but unheld assets is blue. Anything else stays grey.
    if (counts.total == 0 || counts.complete == counts.total)
        colours = Colours::Green;
    else if (counts.loadingHeld > 0)
        colours = Colours::DarkGreen;
    else if (counts.loadedNotHeld > 0)
        colours = Colours::Blue;
    SetColours(*this, colours);
}

bool BundleEntity::SaveXML()
{
    // A bundle nobody gave a file keeps nothing to save to.
    if (m_entityAsset.GetAssetFilePath().IsEmpty())
        return false;
    GameCore::Editor::GameCoreEditor* editor = GameCore::GetEditor();
    return editor != nullptr && editor->SaveEntity(this, m_entityAsset);
}

UIComponentTypeInfo BundleFolder::TypeInfo("BundleFolder", GenerateCustomTypeId(), 1, &BundleFolder::GetContracts,
                                           &BundleAssetReference::TypeInfo,
                                           new GameCore::Entities::EntityBuilder<BundleFolder>("BundleFolder"));

void BundleFolder::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    sets.provided.insert(UIComponentTypeInfo::ContractName("BundleAsset"));
    // Folders both provide and accept this contract, so they can be nested.
    sets.children.insert(UIComponentTypeInfo::ContractName("BundleAsset"));
}

BundleFolder::BundleFolder()
{
    SetTypeInfo(&TypeInfo);
    SetColours(*this, HeaderColours{Darken(Colours::Green.first), Darken(Colours::Green.second)});
}

UIComponentTypeInfo BundleManagerRootNode::TypeInfo("BundleManagerRootNode", GenerateCustomTypeId(), 1,
                                                    &BundleManagerRootNode::GetContracts,
                                                    &GameCore::SceneRoot::TypeInfo, new RootNodeBuilder());

void BundleManagerRootNode::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    sets.children.insert(UIComponentTypeInfo::ContractName("BundleEntity"));
}

BundleManagerRootNode::BundleManagerRootNode() : SceneRoot(-1)
{
    SetTypeInfo(&TypeInfo);
}

void RegisterBundleEntityTypes()
{
    // A new entity type must be added to this list, or its builder is not registered here and the
    // serializer cannot create it by name.
    const UIComponentTypeInfo* const records[] = {
        &BundleEntity::TypeInfo,          &BundleAssetReference::TypeInfo,     &BundleTextureReference::TypeInfo,
        &BundleModelReference::TypeInfo,  &BundleAnimationReference::TypeInfo, &BundleSoundReference::TypeInfo,
        &BundleManagerRootNode::TypeInfo, &BundleFolder::TypeInfo,
    };
    CriticalSection& lock = GameCore::Internal::GetCriticalSection();
    lock.Enter();
    for (const UIComponentTypeInfo* record : records)
    {
        // Abstract types cannot be created, so their builder is not asked for.
        if (!record->IsAbstract())
            record->GetBuilder()->Register();
    }
    lock.Leave();
}
} // namespace Bundle
} // namespace Plinth
