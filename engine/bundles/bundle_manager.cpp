/*
 * Keeps the shared lists of loaded assets and the entity tree that shows which bundle uses them.
 * LoadBundleManager builds the root, reads the list of names and adds one bundle per file; the
 * first Update then loads the content of bundles marked for start-up. The functions ending in
 * Internal find or add an asset and return a weak handle at once, while the matching tree
 * reference is posted to the main thread and ends in AddEntityToBundleTree. m_lock guards the
 * asset lists, not the tree. Destroy releases assets, tree and lists in that order, after which
 * LoadBundleManager can run again.
 */
#include "engine/bundles/bundle_manager.h"

#include "engine/core/binary_xml.h"
#include "engine/core/file.h"
#include "engine/core/work_group.h"
#include "engine/platform/platform_log.h"
#include "engine/ui/core/entity_serializer_xml.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/game_core_editor.h"
#include "engine/ui/core/scene_root.h"
#include "engine/ui/core/ui_deferred_work.h"

#include <tinyxml.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace Plinth
{
namespace Bundle
{
namespace
{
// A reference the manager makes for an asset is made on the main thread, however the request came:
// weak pointers and children are links of the entity model, which only the main thread changes,
// and model jobs on the workers ask for the references of their textures and animations. Its
// parent is the entity the request named, or else the tree reference of the asset whose job
// asked, as that asset has it when the call runs.
class MakeReferenceCall : public virtual ReferenceCounter
{
public:
    using Make = std::function<BundleAssetReference*()>;

    MakeReferenceCall(const SmartPtr<BundleAsset>& asset, const SmartPtr<BundleAsset>& parentAsset, Make make)
        : m_asset(asset), m_parentAsset(parentAsset), m_make(std::move(make))
    {
    }
    // Only on the main thread, where the request named its parent entity.
    void SetParent(BundleAssetReference* parent) { m_parent.Set(parent); }

    // AddEntityToBundleTree has to come last: it may destroy the reference instead of linking it,
    // so the pointer must not be used afterwards.
    void Invoke()
    {
        BundleManager& manager = BundleManager::GetInstance();
        // A manager destroyed meanwhile has no tree to take the reference.
        if (manager.GetRoot() == nullptr || m_asset->IsBeingDestroyed())
            return;
        BundleAssetReference* reference = m_make();
        m_asset->GetTreeReference().Set(reference);
        reference->LoadContent();
        // The asset may have finished loading before the reference listened for it.
        reference->SetVisualOfLoaded();
        // The named parent may have been deleted since the request, which empties the weak
        // pointer, and a parent asset may have no tree reference yet. In both cases parent stays
        // null and AddEntityToBundleTree chooses the place.
        BundleAssetReference* parent = m_parent.Get();
        if (parent == nullptr && m_parentAsset.GetPtr() != nullptr)
            parent = m_parentAsset->GetTreeReference().Get();
        manager.AddEntityToBundleTree(reference, parent);
    }

private:
    SmartPtr<BundleAsset> m_asset;
    SmartPtr<BundleAsset> m_parentAsset;
    Make m_make;
    GameCore::GameCoreEntityWeakPtr<BundleAssetReference> m_parent;
};

// Bundle names become file names below "bundles/": a name that climbs out of it names nothing.
bool IsSafeBundleName(const AsciiString& name)
{
    const std::string text(name._GetPtr(), name.GetLength());
    size_t start = 0;
    // Goes one step past the end so that the last part is tested too. For "a/../b" the part "a"
    // ends at i = 1, start becomes 2, and ".." ends at i = 4, so the name is refused. "a..b" is
    // one single part and passes.
    for (size_t i = 0; i <= text.size(); ++i)
    {
        if (i < text.size() && text[i] != '/' && text[i] != '\\')
            continue;
        if (text.compare(start, i - start, "..") == 0)
            return false;
        start = i + 1;
    }
    return true;
}

bool IsBlank(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// The part of a path behind the root id with its leading dots gone; false when the path does not
// begin with the root id.
bool RelativeToRoot(const AsciiString& path, const AsciiString& rootId, AsciiString& rest)
{
    if (!path.BeginsWith(rootId._GetPtr(), rootId.GetLength()))
        return false;
    // With the root id "R", both "R.ui" and "R..ui" give "ui", and "R" alone gives an empty rest
    // and still returns true.
    unsigned int start = rootId.GetLength();
    while (start < path.GetLength() && path._GetPtr()[start] == '.')
        ++start;
    rest = path.Substring(start, path.GetLength());
    return true;
}

// Search and insertion share one lock, so two threads asking for the same asset at once get the
// same one instead of adding it twice. Both match and make run with the lock held and should stay
// short. The search is linear and the first match wins.
template <typename Asset, typename Match, typename Make>
SmartPtr<Asset> FindOrAdd(CriticalSection& lock, std::vector<SmartPtr<Asset>>& list, Match match, Make make)
{
    ScopedLock scoped(lock);
    for (const SmartPtr<Asset>& asset : list)
    {
        if (match(*asset))
            return asset;
    }
    list.push_back(SmartPtr<Asset>(make()));
    return list.back();
}
} // namespace

BundleManager& BundleManager::GetInstance()
{
    // Built on the first call; the language makes that first construction happen once even when
    // several threads arrive together.
    static BundleManager s_manager;
    return s_manager;
}

BundleManager::BundleManager() : m_memoryFileSystem(new FileSystem_BasicMemFS())
{
    WorkGroup* group = WorkGroup::GetInstance();
    if (group != nullptr)
    {
        // Tops the group up to four workers: with one thread present this allocates three more,
        // with four or more it allocates none.
        for (unsigned n = group->GetNumberOfWorkerThreads(); n < 4; ++n)
            group->AllocateThread(0);
    }
}

BundleManager::~BundleManager() = default;

// Gives one spelling per file, so that assets can be matched by plain comparison:
// "\Textures\Wood.PNG" becomes "/textures/wood.png" and then "textures/wood.png". Leading slashes
// are dropped however many there are.
AsciiString BundleManager::NormalizePath(const AsciiString& path)
{
    const AsciiString lower = path.ToLowercase().ReplaceAll('\\', '/');
    unsigned int start = 0;
    while (start < lower.GetLength() && lower._GetPtr()[start] == '/')
        ++start;
    return start == 0 ? lower : lower.Substring(start, lower.GetLength());
}

// Collects the bundles first and visits them afterwards, so a visit may add entities without
// disturbing the iteration. The list holds plain pointers, so a visit must not destroy a bundle
// that is still to come. Bundles added during the walk are not visited.
template <typename Visit>
void BundleManager::ForEachBundle(Visit visit) const
{
    if (m_root == nullptr)
        return;
    std::vector<BundleEntity*> nested;
    const bool outer = !m_walking;
    // The outermost walk reuses the m_walk buffer; a nested one takes a local list, because
    // clearing m_walk would empty the list the outer loop is still reading.
    std::vector<BundleEntity*>& bundles = outer ? m_walk : nested;
    bundles.clear();
    for (GameCore::GameCoreEntity* e = m_root->GetIterateNext(m_root); e != nullptr; e = e->GetIterateNext(m_root))
    {
        if (BundleEntity* bundle = GameCore::GameCoreEntity::TryCastTo<BundleEntity>(e))
            bundles.push_back(bundle);
    }
    m_walking = true;
    // By index: a visit may start a nested walk, which leaves this list alone.
    for (size_t i = 0; i < bundles.size(); ++i)
        visit(*bundles[i]);
    // Only the outermost walk lowers the flag. If a nested one did, the next nested walk would
    // take m_walk while it is still in use.
    if (outer)
    {
        m_walking = false;
        bundles.clear();
    }
}

void BundleManager::LoadBundleManager()
{
    if (m_root != nullptr)
    {
        // A second tree would orphan the first and every reference in it.
        PlatformLog("BundleManager: LoadBundleManager called again; ignored");
        return;
    }
    RegisterBundleEntityTypes();
    if (GameCore::Editor::GameCoreEditor* editor = GameCore::GetEditor())
        editor->ClearUndoHistory();
    // Destroy drops the memory file system, so loading again after it needs a new one.
    if (m_memoryFileSystem == nullptr)
        m_memoryFileSystem.reset(new FileSystem_BasicMemFS());
    // Makes the next Update run its start-up pass over the bundles read below.
    m_startupDone = false;

    m_root = GameCore::CreateEntity<BundleManagerRootNode>();
    m_root->SetId(AsciiString(GameCore::SceneRootType::ToRootNodeIdString(GameCore::SceneRootType::BundleManager).c_str()));
    m_root->SetRootType(GameCore::SceneRootType::BundleManager);
    GameCore::EntityHeader* header = m_root->GetEditorHeader();
    header->m_editorId = 8;
    m_root->SetColours(*m_root, HeaderColours{0xFF2A3053u, 0xFF595E7Bu});
    GameCore::Internal::RegisterEntityUID(*m_root);

    File file(c_listPath, FileOpenMode::Read, 0);
    // Without a list the manager still works, with a root and no bundles; m_root must therefore be
    // complete before this point.
    if (!file.Load() || file.Data() == nullptr)
        return;
    const std::vector<AsciiString> names = ReadBundleList(static_cast<const char*>(file.Data()), file.Size());
    file.Unload();
    // Adds the bundles without their content, which waits for the first Update.
    for (const AsciiString& name : names)
        LoadBundle(name, false);
}

// Takes the text of each child of a top-level BundleManager element, in file order and whatever
// the child's tag. A child without text still adds an empty name, so the result has one entry per
// child element. This is the format SaveBundleManager writes.
std::vector<AsciiString> BundleManager::ReadBundleList(const char* data, size_t length)
{
    std::vector<AsciiString> names;
    if (data == nullptr || length == 0)
        return names;
    // Like a list that does not parse, one nested too deep for the parser names no bundles.
    TiXmlDocument document;
    if (!ParseXmlText(document, data, length))
        return names;
    for (const TiXmlElement* list = document.FirstChildElement(); list; list = list->NextSiblingElement())
    {
        if (std::strcmp(list->Value(), "BundleManager") != 0)
            continue;
        for (const TiXmlElement* entry = list->FirstChildElement(); entry; entry = entry->NextSiblingElement())
            names.push_back(AsciiString(entry->GetText() ? entry->GetText() : ""));
    }
    return names;
}

// Adds the bundle stored in "bundles/", the name and ".xml", so "ui" is read from
// "bundles/ui.xml". A refused name, a missing file or one that yields no entity leaves the tree
// unchanged.
void BundleManager::LoadBundle(const AsciiString& name, bool loadContent)
{
    if (m_root == nullptr || !IsSafeBundleName(name))
        return;
    std::string path = "bundles/";
    path.append(name._GetPtr(), name.GetLength());
    path += ".xml";
    const GameCore::Assets::EntityAsset asset{AsciiString(path.c_str())};
    const AsciiString& filePath = asset.GetAssetFilePath();
    if (!File::Exists(filePath._GetPtr(), 0))
        return;
    File file(filePath._GetPtr(), FileOpenMode::Read, 0);
    GameCore::GameCoreEntity* loaded = GameCore::Serialization::EntitySerializerXML::LoadFromFile(file);
    if (loaded == nullptr)
        return;
    bool duplicate = false;
    // Has to run before AddChild, or the walk would meet the new bundle itself and call it a
    // duplicate. The id inside the file is compared, not the name it was loaded by.
    ForEachBundle([&](BundleEntity& bundle) {
        if (bundle.GetId() == loaded->GetId())
            duplicate = true;
    });
    if (duplicate)
    {
        GameCore::Internal::MarkEntityForDelete(*loaded);
        return;
    }
    m_root->AddChild(loaded, GameCore::HierarchyChangeReason::BundleBuild);
    // Walks the whole tree, so bundles added earlier get LoadContent as well.
    if (loadContent)
        ForEachBundle([](BundleEntity& bundle) { bundle.LoadContent(); });
}

void BundleManager::Update(float)
{
    if (m_root == nullptr)
        return;
    // Runs once per LoadBundleManager, on the first Update after it. The flag is set before the
    // walk, so an Update reached from within LoadContent would not start the pass again.
    if (!m_startupDone)
    {
        m_startupDone = true;
        ForEachBundle([](BundleEntity& bundle) {
            if (bundle.GetLoadOnStartup())
                bundle.LoadContent();
        });
    }
    ForEachBundle([](BundleEntity& bundle) { bundle.Update(); });
}

// Expects a path that begins with the root's id and returns null for others. With the root id "R",
// "R.ui" looks up "ui" below the root, while "R", "R." and "R. " mean the root itself, since
// nothing but blanks remains.
GameCore::GameCoreEntity* BundleManager::ResolvePath(const AsciiString& path) const
{
    if (m_root == nullptr)
        return nullptr;
    AsciiString rest;
    if (!RelativeToRoot(path, m_root->GetId(), rest))
        return nullptr;
    for (unsigned int i = 0; i < rest.GetLength(); ++i)
    {
        if (!IsBlank(rest._GetPtr()[i]))
            return m_root->FindEntity(rest);
    }
    return m_root;
}

GameCore::GameCoreEntity* BundleManager::FindEntity(const AsciiString& path)
{
    return ResolvePath(path);
}

// Saves only when the path leads to a bundle; other entities and unknown paths are passed over.
void BundleManager::SaveEntity(const AsciiString& path)
{
    BundleEntity* bundle = GameCore::GameCoreEntity::TryCastTo<BundleEntity>(ResolvePath(path));
    if (bundle == nullptr)
        return;
    // The unbundled bundle gets no file: AddEntityToBundleTree makes it when needed to hold
    // references that no bundle claims.
    if (path.EndsWith(c_unbundledId, static_cast<unsigned int>(std::strlen(c_unbundledId))))
        return;
    // Named after the bundle's present id, in the same pattern LoadBundle reads, so the id written
    // to the list finds this file again.
    std::string file = "bundles/";
    file.append(bundle->GetId()._GetPtr(), bundle->GetId().GetLength());
    file += ".xml";
    bundle->SetAssetFilePath(AsciiString(file.c_str()));
    bundle->SaveXML();
}

void BundleManager::SaveAll()
{
    SaveBundleManager();
    // Collects paths as strings first and saves after the walk, so that no bundle pointer is kept
    // while saving; SaveEntity looks each one up again.
    std::vector<AsciiString> paths;
    ForEachBundle([&paths](BundleEntity& bundle) { paths.push_back(AsciiString(bundle.GetPathFromRoot().c_str())); });
    for (const AsciiString& path : paths)
        SaveEntity(path);
}

// Writes the names of the bundles directly below the root to the memory file system, then sends
// that file through the editor connection. Bundles nested deeper are not listed.
void BundleManager::SaveBundleManager()
{
    if (m_root == nullptr || m_memoryFileSystem == nullptr)
        return;
    TiXmlDocument document;
    // Linking passes ownership to the document, which deletes the elements and texts with itself,
    // so none of them is deleted here.
    TiXmlElement* list = new TiXmlElement("BundleManager");
    document.LinkEndChild(list);
    for (GameCore::GameCoreEntity* child = m_root->GetFirstChild(); child; child = child->GetNextSibling())
    {
        if (GameCore::GameCoreEntity::TryCastTo<BundleEntity>(child) == nullptr)
            continue;
        TiXmlElement* entry = new TiXmlElement("BundleEntity");
        entry->LinkEndChild(new TiXmlText(child->GetId()._GetPtr()));
        list->LinkEndChild(entry);
    }
    TiXmlPrinter printer;
    document.Accept(&printer);
    File file(c_listPath, FileOpenMode::Write, 0);
    if (!file.Open(m_memoryFileSystem.get()))
        return;
    file.Write(printer.CStr(), static_cast<unsigned int>(printer.Size()));
    file.Close();
    GameCore::Editor::SendSavedFile(GameCore::Editor::CurrentComms(), *m_memoryFileSystem, c_listPath);
}

// Tears down in a fixed order: assets and their jobs, then the tree, then the lists. Calling it
// again finds no root and empty lists and does nothing more.
void BundleManager::Destroy()
{
    // Every job first: a running one holds a plain pointer to its asset and calls back into it.
    std::vector<SmartPtr<BundleAsset>> assets;
    {
        // Copies the lists under the lock and releases the assets without it, because a job still
        // on a worker may ask for a texture and needs m_lock in FindOrAdd. The copies also keep
        // each asset alive during its release.
        ScopedLock scoped(m_lock);
        assets.insert(assets.end(), m_textures.begin(), m_textures.end());
        assets.insert(assets.end(), m_models.begin(), m_models.end());
        assets.insert(assets.end(), m_animations.begin(), m_animations.end());
        assets.insert(assets.end(), m_sounds.begin(), m_sounds.end());
    }
    for (const SmartPtr<BundleAsset>& asset : assets)
        asset->ReleaseForDestroy();
    if (m_root != nullptr)
        GameCore::DestroyEntity(m_root);
    // A null root is the sign that the manager is closed: the load functions return empty handles,
    // and a MakeReferenceCall still waiting returns without making anything.
    m_root = nullptr;
    m_startupDone = false;
    m_memoryFileSystem.reset();
    // The lock is declared after the local list and so is released before it. Assets whose last
    // share is in that list are thus destroyed with m_lock free.
    ScopedLock scoped(m_lock);
    m_textures.clear();
    m_models.clear();
    m_animations.clear();
    m_sounds.clear();
}

unsigned BundleManager::GetAssetCount()
{
    // One lock over all four sizes makes the sum belong to a single moment.
    ScopedLock scoped(m_lock);
    return static_cast<unsigned>(m_textures.size() + m_models.size() + m_animations.size() + m_sounds.size());
}

// Queues the making of a reference and returns. The call object holds a share in both assets, so
// they stay alive until it runs.
void BundleManager::PostReference(const SmartPtr<BundleAsset>& asset, const ParentPtr& parent,
                                  BundleAsset* parentAsset, std::function<BundleAssetReference*()> make)
{
    SmartPtr<MakeReferenceCall> call(
        new MakeReferenceCall(asset, SmartPtr<BundleAsset>(parentAsset), std::move(make)));
    // A parent asset takes precedence and the parent entity is then not even read, since reading
    // it is left to the main thread. A request without a parent asset must therefore come from the
    // main thread.
    if (parentAsset == nullptr)
        call->SetParent(parent.Get());
    Lattice::PostInvokeLater(Delegate<void()>(call, &MakeReferenceCall::Invoke));
}

// Returns a handle at once, and an empty one when there is no root or no path. The handle is weak:
// the share in m_textures keeps the asset alive. Passing parentAsset is what lets a worker ask for
// a reference.
BundleTexturePtr BundleManager::LoadTextureInternal(const AsciiString& path, bool wrap,
                                                    Texture::Pow2RescaleMethod method, bool mipMaps,
                                                    bool filter, bool createReference,
                                                    const ParentPtr& parent, BundleAsset* parentAsset)
{
    if (m_root == nullptr || path.IsEmpty())
        return BundleTexturePtr();
    const AsciiString normalised = NormalizePath(path);
    TextureRequest request;
    request.wrap = wrap;
    request.rescaleMethod = method;
    request.mipMaps = mipMaps;
    request.filter = filter;
    // The request takes part in the match, so the asset found is one made for these settings and
    // not just for this file.
    SmartPtr<BundleTexture> asset = FindOrAdd(
        m_lock, m_textures, [&](const BundleTexture& a) { return a.CheckForMatch(normalised, request); },
        [&] { return new BundleTexture(normalised, request); });
    BundleTexturePtr handle(asset);
    if (createReference)
    {
        // The function keeps copies of the path and request, as it may run after these locals are
        // gone.
        PostReference(SmartPtr<BundleAsset>(asset.GetPtr()), parent, parentAsset,
                      [normalised, request]
                      {
                          BundleTextureReference* reference =
                              GameCore::CreateEntity<BundleTextureReference>();
                          reference->SetupNiceValues(normalised, request);
                          return reference;
                      });
    }
    return handle;
}

// Like textures, but matched by path and model settings. There is no parent asset, so a call with
// createReference belongs on the main thread.
BundleModelPtr BundleManager::LoadSubModelInternal(const AsciiString& path, const ModelSettings& settings,
                                                   bool createReference, const ParentPtr& parent)
{
    if (m_root == nullptr || path.IsEmpty())
        return BundleModelPtr();
    const AsciiString normalised = NormalizePath(path);
    SmartPtr<BundleModel> asset = FindOrAdd(
        m_lock, m_models, [&](const BundleModel& a) { return a.CheckForMatch(normalised, settings); },
        [&] { return new BundleModel(normalised, settings); });
    BundleModelPtr handle(asset);
    if (createReference)
    {
        PostReference(SmartPtr<BundleAsset>(asset.GetPtr()), parent, nullptr,
                      [normalised, settings]
                      {
                          BundleModelReference* reference = GameCore::CreateEntity<BundleModelReference>();
                          reference->SetupNiceValues(normalised, settings);
                          return reference;
                      });
    }
    return handle;
}

// Matched by path alone, so all requests for one file share an asset. As with textures, a parent
// asset allows the call from a worker.
BundleAnimationPtr BundleManager::LoadSubAnimationInternal(const AsciiString& path, bool createReference,
                                                           const ParentPtr& parent, BundleAsset* parentAsset)
{
    if (m_root == nullptr || path.IsEmpty())
        return BundleAnimationPtr();
    const AsciiString normalised = NormalizePath(path);
    SmartPtr<BundleAnimation> asset = FindOrAdd(
        m_lock, m_animations, [&](const BundleAnimation& a) { return a.CheckForMatch(normalised); },
        [&] { return new BundleAnimation(normalised); });
    BundleAnimationPtr handle(asset);
    if (createReference)
    {
        PostReference(SmartPtr<BundleAsset>(asset.GetPtr()), parent, parentAsset,
                      [normalised]
                      {
                          BundleAnimationReference* reference =
                              GameCore::CreateEntity<BundleAnimationReference>();
                          reference->SetupNiceValues(normalised);
                          return reference;
                      });
    }
    return handle;
}

// Also without a parent asset, which ties a call with createReference to the main thread.
BundleSoundPtr BundleManager::LoadSoundInternal(const AsciiString& path, bool createReference, const ParentPtr& parent)
{
    if (m_root == nullptr || path.IsEmpty())
        return BundleSoundPtr();
    const AsciiString normalised = NormalizePath(path);
    SmartPtr<BundleSound> asset = FindOrAdd(
        m_lock, m_sounds, [&](const BundleSound& a) { return a.CheckForMatch(normalised); },
        [&] { return new BundleSound(normalised); });
    BundleSoundPtr handle(asset);
    if (createReference)
    {
        PostReference(SmartPtr<BundleAsset>(asset.GetPtr()), parent, nullptr,
                      [normalised]
                      {
                          BundleSoundReference* reference = GameCore::CreateEntity<BundleSoundReference>();
                          reference->SetupNiceValues(normalised);
                          return reference;
                      });
    }
    return handle;
}

// Takes over the reference: it is either linked into the tree or disposed of, so the caller must
// not use it afterwards. A given parent is used as it is; without one, the reference goes to the
// unbundled bundle, unless the asset is already referenced elsewhere in the tree.
void BundleManager::AddEntityToBundleTree(BundleAssetReference* reference, BundleAssetReference* parent)
{
    if (reference == nullptr)
        return;
    if (m_root == nullptr)
    {
        GameCore::DestroyEntity(reference);
        return;
    }
    BundleEntity* unbundled = m_root->GetOrCreateChild<BundleEntity>(GameCore::GameCoreEntity::IdString(c_unbundledId));
    GameCore::GameCoreEntity* target = parent;
    // A reference without an asset has nothing to compare, so it passes both duplicate checks and
    // is linked.
    const BundleAsset* asset = reference->GetAsset().GetPtr();
    if (target == nullptr)
    {
        for (GameCore::GameCoreEntity* e = m_root->GetIterateNext(m_root); e != nullptr;)
        {
            // Skips everything below the unbundled bundle, since only a reference in a real bundle
            // makes this one needless here. Duplicates directly inside it are caught by the child
            // check further down.
            if (unbundled != nullptr && e == unbundled)
            {
                e = e->GetIterateNextSkipChildren(m_root);
                continue;
            }
            BundleAssetReference* other = GameCore::GameCoreEntity::TryCastTo<BundleAssetReference>(e);
            if (other != nullptr && other != reference && asset != nullptr && other->GetAsset().GetPtr() == asset)
            {
                GameCore::Internal::MarkEntityForDelete(*reference);
                return;
            }
            e = e->GetIterateNext(m_root);
        }
        target = unbundled;
    }
    if (target == nullptr)
    {
        GameCore::DestroyEntity(reference);
        return;
    }
    // Allows one reference per asset among the direct children of a parent. The same texture may
    // still appear below two different models, once under each.
    for (GameCore::GameCoreEntity* child = target->GetFirstChild(); child; child = child->GetNextSibling())
    {
        BundleAssetReference* other = GameCore::GameCoreEntity::TryCastTo<BundleAssetReference>(child);
        if (other != nullptr && asset != nullptr && other->GetAsset().GetPtr() == asset)
        {
            GameCore::DestroyEntity(reference);
            return;
        }
    }
    target->AddChild(reference, GameCore::HierarchyChangeReason::BundleBuild);
}
} // namespace Bundle
} // namespace Plinth
