#include "engine/ui/core/user_interface_manager.h"

#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/version.h"
#include "engine/core/work_group.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/scene_change_lock.h"
#include "engine/ui/core/screen_xml_data.h"
#include "engine/ui/core/ui_loading_hooks.h"

#include <vector>

namespace Plinth
{
namespace Lattice
{
namespace Async
{
void LoadScreenJob::Begin()
{
    // One screen builds at a time: the caches a build fills (sprite sheets, textures, the listeners
    // they tell) are the main thread's and one worker's, never two workers' at once. A build waits
    // on no other job, so a worker held here only delays the queue.
    static CriticalSection s_oneBuildAtATime;
    ScopedLock lock(s_oneBuildAtATime);
    m_manager.PerformLoadScreen(m_record, true);
}
} // namespace Async
} // namespace Lattice

namespace
{
using Lattice::ScreenXmlData;

void InitAsyncTree(Component& component)
{
    component.InitAsync();
    for (Component* child = component.GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        InitAsyncTree(*child);
}

bool IsBlank(const AsciiString& name)
{
    for (unsigned int i = 0; i < name.GetLength(); ++i)
    {
        const char c = name._GetPtr()[i];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return false;
    }
    return true;
}

// Screen names come from scripts and files and become paths below the project root.
bool IsLoadableScreenName(const AsciiString& name, const AsciiString& cartPath)
{
    return IsMountRelativePath(name._GetPtr()) && IsMountRelativePath(cartPath._GetPtr());
}

ComponentScreen* AsScreen(Component* component)
{
    return Component::TryCast<ComponentScreen>(component);
}

int ScreenPriority(Component* component)
{
    UIPropertyMapEntry<int>* entry = component->GetPropertyMap().GetProperty<int>(AsciiString("screenPriority"));
    return entry ? entry->GetValue() : 0;
}

} // namespace

AsciiString UserInterfaceManager::ResolveScreenFileName(const AsciiString& name) const
{
    AsciiString fileName("screens/");
    fileName.Append(name);
    fileName.Append(".uiscreen");
    return fileName;
}

AsciiString UserInterfaceManager::ResolveScreenCartPath(const AsciiString& name) const
{
    AsciiString path = m_configuration.m_rootPath;
    path.Append("/");
    path.Append(ResolveScreenFileName(name));
    return path;
}

bool UserInterfaceManager::CheckScreensFileExists(const AsciiString& name) const
{
    const AsciiString path = ResolveScreenCartPath(name);
    if (!IsLoadableScreenName(name, path))
        return false;
    return FileManager::GetInstance()->FileExists(path._GetPtr(), 0);
}

ScreenXmlData* UserInterfaceManager::FindScreenRecord(const AsciiString& name) const
{
    for (const auto& entry : m_loadedScreens)
    {
        if (entry.first.EqualsI(name))
            return entry.second;
    }
    return nullptr;
}

ScreenXmlData* UserInterfaceManager::BeginLoadScreen(const AsciiString& name, bool enableWhenLoaded, bool asynchronous,
                                                     const ScreenCallback& onLoaded,
                                                     const ScreenCallback& onTransitionInComplete)
{
    if (IsBlank(name))
        return nullptr;
    const bool async = asynchronous && m_configuration.m_asyncScreenLoading == 1;

    ScreenXmlData* record = nullptr;
    {
        ScopedLock lock(GetCriticalSectionUpdateScene());
        record = FindScreenRecord(name);
        if (record != nullptr)
        {
            record->m_enableWhenLoaded |= enableWhenLoaded ? 1 : 0;
            const int state = record->GetState();
            ComponentScreen* screen = record->GetScreen();
            // A worker's load counts as in flight until the main thread has announced it: the
            // screen is built but not finished loading, and a request answered now would see it
            // half made and be called again by the announcement.
            const bool announced = screen == nullptr || screen->GetFinishedLoading();
            if (state == ScreenXmlData::Queued || state == ScreenXmlData::Loading ||
                (state == ScreenXmlData::Loaded && !announced))
            {
                // Joined: this request's callbacks fire with the announcement of the load in flight.
                // They are kept rather than ignored because the second caller usually asked for the
                // screen in order to act on it once loaded, and would otherwise never hear that it is.
                RegisterScreenCallbacks(*record, onLoaded, onTransitionInComplete);
                return record;
            }
            if (state == ScreenXmlData::Loaded && screen != nullptr)
            {
                if (!onLoaded.IsEmpty())
                    onLoaded(*record);
                if (!onTransitionInComplete.IsEmpty())
                {
                    // Held once, and fired by the screen when its transition in ends.
                    if (screen->IsTransitioningIn())
                    {
                        record->m_onTransitionInComplete.Remove(onTransitionInComplete);
                        record->m_onTransitionInComplete.Add(onTransitionInComplete);
                    }
                    else
                        onTransitionInComplete(*record);
                }
                if (record->m_enableWhenLoaded == 1)
                    screen->SetEnabled(true);
                return record;
            }
            if (state != ScreenXmlData::Loaded && state != ScreenXmlData::Failed)
                return nullptr;
            record->SetState(ScreenXmlData::Queued);
        }
        else
        {
            record = new ScreenXmlData();
            record->m_name = name;
            record->m_enableWhenLoaded = enableWhenLoaded ? 1 : 0;
            record->SetState(ScreenXmlData::Queued);
            record->m_fileName = ResolveScreenFileName(name);
            record->m_cartPath = ResolveScreenCartPath(name);
            m_loadedScreens.emplace_back(name, record);
        }
        // A job runs once: a record loaded before (or first loaded synchronously) needs a fresh one,
        // or it would stay queued for ever.
        if (async)
            record->m_loadJob = SmartPtr<Lattice::Async::LoadScreenJob>(new Lattice::Async::LoadScreenJob(*record, *this));
        RegisterScreenCallbacks(*record, onLoaded, onTransitionInComplete);
    }
    if (async)
        WorkGroup::GetInstance()->QueueJob(SmartPtr<Job>(record->m_loadJob));
    else
        PerformLoadScreen(*record);
    return record;
}

void UserInterfaceManager::RegisterScreenCallbacks(ScreenXmlData& record, const ScreenCallback& onLoaded,
                                                   const ScreenCallback& onTransitionInComplete)
{
    // Removing an equal delegate first holds each once, however often it is asked for.
    if (!onLoaded.IsEmpty())
    {
        record.m_onLoaded.Remove(onLoaded);
        record.m_onLoaded.Add(onLoaded);
    }
    if (!onTransitionInComplete.IsEmpty())
    {
        record.m_onTransitionInComplete.Remove(onTransitionInComplete);
        record.m_onTransitionInComplete.Add(onTransitionInComplete);
    }
}

void UserInterfaceManager::PerformLoadScreen(ScreenXmlData& record, bool onWorker)
{
    int expected = ScreenXmlData::Queued;
    if (!record.TryChangeState(expected, ScreenXmlData::Loading))
        return;
    const UILoadingHooks& hooks = GetUILoadingHooks();
    // A refused name fails as a missing file does, before anything is opened.
    if (!IsLoadableScreenName(record.m_name, record.m_cartPath) || hooks.ReadScreenFile == nullptr ||
        !FileManager::GetInstance()->FileExists(record.m_cartPath._GetPtr(), 0))
    {
        record.SetState(ScreenXmlData::Failed);
        return;
    }
    ComponentInstantiationDefinition* definition = hooks.ReadScreenFile(record.m_cartPath._GetPtr());
    if (definition == nullptr)
    {
        record.SetState(ScreenXmlData::Failed);
        return;
    }
    record.m_definition = definition;
    // Built outside the scene lock, so the main thread keeps updating while the tree is made.
    ComponentScreen* screen = BuildScreen(definition);
    {
        Lattice::SceneChangeLock lock;
        if (screen != nullptr)
        {
            if (onWorker)
                LoadScreenStringTable(*screen);
            else
                InsertScreen(*screen);
            screen->SetEnabled(false);
            if (!screen->GetId().EqualsI(record.m_name))
            {
                screen->SetCanRename(true);
                screen->SetId(record.m_name);
            }
            screen->SetCanRename(false);
            record.SetScreen(screen);
            if (hooks.SetSaved)
                hooks.SetSaved(*definition);
        }
        if (hooks.DeleteDefinition)
            hooks.DeleteDefinition(definition);
        record.m_definition = nullptr;
        record.SetState(screen != nullptr ? ScreenXmlData::Loaded : ScreenXmlData::Failed);
    }
    if (screen == nullptr)
        return;
    using Target = Lattice::InvokeTarget1<const AsciiString&, AsciiString>;
    const SmartPtr<Target> target(
        new Target(Delegate<void(const AsciiString&)>(this, &UserInterfaceManager::FireScreenLoadedEvent), record.m_name));
    // Dropped, touching nothing, once the manager has shut down.
    Lattice::PostInvokeLater(Delegate<void()>(target, &Target::Invoke));
}

ComponentScreen* UserInterfaceManager::BuildScreen(ComponentInstantiationDefinition* definition)
{
    if (definition == nullptr)
        return nullptr;
    Component* built = CreateComponent_Internal(nullptr, definition);
    ComponentScreen* screen = AsScreen(built);
    if (screen == nullptr)
    {
        GameCore::DestroyEntity(built);
        return nullptr;
    }
    const UILoadingHooks& hooks = GetUILoadingHooks();
    Version version;
    const AsciiString text = hooks.GetScreenVersion ? hooks.GetScreenVersion(*definition) : AsciiString();
    if (text.IsEmpty() || !VersionParser::TryParse(text._GetPtr(), version))
        version = m_defaultScreenVersion;
    screen->SetVersion(version);
    // The tree is still this thread's alone: widgets read their files here, off the main thread
    // when the load runs on a worker.
    InitAsyncTree(*screen);
    return screen;
}

void UserInterfaceManager::AttachScreenToRoot(ComponentScreen& screen)
{
    // Equal priorities keep their arrival order: the new screen goes before the first greater one.
    const int priority = ScreenPriority(&screen);
    int index = 0;
    int position = -1;
    for (Component* child = m_rootComponent->GetFirstChild(); child != nullptr; child = child->GetNextSibling(), ++index)
    {
        if (ScreenPriority(child) > priority)
        {
            position = index;
            break;
        }
    }
    if (position < 0)
        m_rootComponent->AddChild(&screen, GameCore::HierarchyChangeReason::Insert);
    else
        m_rootComponent->InsertChildAt(&screen, position);
}

void UserInterfaceManager::InsertScreen(ComponentScreen& screen)
{
    AttachScreenToRoot(screen);
    LoadScreenStringTable(screen);
}

void UserInterfaceManager::LoadScreenStringTable(ComponentScreen& screen)
{
    UIPropertyMapEntry<AsciiString>* table = screen.GetPropertyMap().GetProperty<AsciiString>(AsciiString("stringtable"));
    if (table != nullptr)
    {
        const AsciiString& name = table->GetValue();
        if (!name.IsEmpty() && !name.Equals(AsciiString("< use default >")) &&
            !name.Equals(AsciiString("< use parent screen >")))
        {
            StringTable* loaded = nullptr;
            LoadStringTable(name, loaded);
        }
    }
}

ComponentScreen* UserInterfaceManager::CreateScreen_Internal(ComponentInstantiationDefinition* definition)
{
    if (m_rootComponent == nullptr)
        return nullptr;
    ComponentScreen* screen = BuildScreen(definition);
    if (screen == nullptr)
        return nullptr;
    Lattice::SceneChangeLock lock;
    InsertScreen(*screen);
    return screen;
}

void UserInterfaceManager::PlaceBuiltScreen(ComponentScreen& screen)
{
    if (screen.GetParent() != nullptr || m_rootComponent == nullptr)
        return;
    Lattice::SceneChangeLock lock;
    AttachScreenToRoot(screen);
}

void UserInterfaceManager::DestroyUnplacedScreens()
{
    std::vector<ComponentScreen*> unplaced;
    {
        ScopedLock lock(GetCriticalSectionUpdateScene());
        for (auto& entry : m_loadedScreens)
        {
            ComponentScreen* screen = entry.second->GetScreen();
            if (screen != nullptr && screen->GetParent() == nullptr)
            {
                entry.second->SetScreen(nullptr);
                unplaced.push_back(screen);
            }
        }
    }
    // Outside the scene lock: freeing takes the entity lock, which everyone else takes first.
    for (ComponentScreen* screen : unplaced)
        GameCore::DestroyEntity(screen);
}

void UserInterfaceManager::FireScreenLoadedEvent(const AsciiString& name)
{
    ScreenXmlData* record = nullptr;
    {
        ScopedLock lock(GetCriticalSectionUpdateScene());
        record = FindScreenRecord(name);
    }
    if (record == nullptr)
        return;
    ScreenLoaded(*record);
    {
        ScopedLock lock(GetCriticalSectionUpdateScene());
        // A callback may remove the screen, and its record with it.
        if (FindScreenRecord(name) != record)
            return;
        record->m_onLoaded.Dispatch(*record);
        if (FindScreenRecord(name) != record)
            return;
        record->m_onLoaded.Clear();
    }
    ComponentScreen* screen = record->GetScreen();
    if (record->m_enableWhenLoaded == 1 && screen != nullptr)
        screen->SetEnabled(true);
}

ComponentScreen* UserInterfaceManager::LoadScreenForHandle(const AsciiString& name, bool display, bool asynchronous)
{
    UserInterfaceManager* manager = GetCurrent();
    if (manager == nullptr)
        return nullptr;
    ScreenXmlData* before = manager->GetLoadedScreenData(name);
    const bool wasLoaded = before != nullptr && before->GetState() == ScreenXmlData::Loaded && before->GetScreen() != nullptr;
    ScreenXmlData* record = manager->BeginLoadScreen(name, display, asynchronous);
    if (record == nullptr || record->GetState() != ScreenXmlData::Loaded)
        return nullptr;
    // A load started on a worker binds with its announcement, however soon the worker is done.
    if (asynchronous && !wasLoaded && manager->GetConfiguration().m_asyncScreenLoading == 1)
        return nullptr;
    ComponentScreen* screen = record->GetScreen();
    if (screen == nullptr)
        return nullptr;
    if (!screen->GetFinishedLoading())
    {
        manager->PlaceBuiltScreen(*screen);
        screen->FinishLoading(true);
    }
    if (display)
        screen->SetEnabled(true);
    return screen;
}

void UserInterfaceManager::FireScreenTransitionComplete(ComponentScreen& screen, bool transitionIn)
{
    ScopedLock lock(GetCriticalSectionUpdateScene());
    ScreenXmlData* record = nullptr;
    for (const auto& entry : m_loadedScreens)
    {
        if (entry.second->GetScreen() == &screen)
            record = entry.second;
    }
    if (record == nullptr)
        return;
    if (!transitionIn)
    {
        // One-shot like the transition in: a script's hide trigger fires for that hide only.
        record->m_onTransitionOutComplete.Dispatch(*record);
        if (FindScreenRecord(record->m_name) == record)
            record->m_onTransitionOutComplete.Clear();
        return;
    }
    record->m_onTransitionInComplete.Dispatch(*record);
    // A listener may have removed the screen, and its record with it.
    if (FindScreenRecord(record->m_name) == record)
        record->m_onTransitionInComplete.Clear();
}

void UserInterfaceManager::ScreenLoaded(ScreenXmlData& record)
{
    ComponentScreen* screen = record.GetScreen();
    if (screen != nullptr && !screen->GetFinishedLoading())
    {
        PlaceBuiltScreen(*screen);
        screen->FinishLoading(true);
    }
}

ComponentScreen* UserInterfaceManager::FinishScreenLoad(const AsciiString& name)
{
    SmartPtr<Lattice::Async::LoadScreenJob> job;
    {
        ScopedLock lock(GetCriticalSectionUpdateScene());
        ScreenXmlData* record = FindScreenRecord(name);
        if (record == nullptr)
            return nullptr;
        job = record->m_loadJob;
    }
    // Without the scene lock, which the build takes to insert the screen.
    if (job)
        job->WaitUntilDone();
    ComponentScreen* screen = nullptr;
    {
        ScopedLock lock(GetCriticalSectionUpdateScene());
        ScreenXmlData* record = FindScreenRecord(name);
        if (record == nullptr || record->GetState() != ScreenXmlData::Loaded)
            return nullptr;
        screen = record->GetScreen();
    }
    // The announcement still queued finds the screen finished and tells no one a second time.
    if (screen != nullptr && !screen->GetFinishedLoading())
        FireScreenLoadedEvent(name);
    return GetLoadedScreen(name);
}

Component* UserInterfaceManager::LoadScreen(const AsciiString& name)
{
    ScreenXmlData* record = BeginLoadScreen(name, false, false);
    if (record == nullptr)
        return nullptr;
    ComponentScreen* screen = record->GetScreen();
    if (record->GetState() == ScreenXmlData::Loaded && screen != nullptr && !screen->GetFinishedLoading())
    {
        PlaceBuiltScreen(*screen);
        screen->FinishLoading(true);
    }
    return screen;
}

Component* UserInterfaceManager::DisplayScreen(const AsciiString& name)
{
    Component* screen = LoadScreen(name);
    if (screen != nullptr)
        screen->SetEnabled(true);
    return screen;
}

ComponentScreen* UserInterfaceManager::GetLoadedScreen(const AsciiString& name)
{
    ScopedLock lock(GetCriticalSectionUpdateScene());
    ScreenXmlData* record = FindScreenRecord(name);
    return record ? record->GetScreen() : nullptr;
}

ScreenXmlData* UserInterfaceManager::GetLoadedScreenData(const AsciiString& name)
{
    ScopedLock lock(GetCriticalSectionUpdateScene());
    return FindScreenRecord(name);
}

ComponentScreen* UserInterfaceManager::DisplayInternalScreen(const AsciiString& name)
{
    if (ComponentScreen* loaded = GetLoadedScreen(name))
    {
        if (!loaded->IsEnabled())
            loaded->SetEnabled(true);
        return loaded;
    }
    ComponentScreen* screen = nullptr;
    if (CheckScreensFileExists(name))
        screen = AsScreen(LoadScreen(name));
    else
    {
        const UILoadingHooks& hooks = GetUILoadingHooks();
        if (hooks.NewDefinition == nullptr || IsBlank(name))
            return nullptr;
        ComponentInstantiationDefinition* definition = hooks.NewDefinition(ComponentScreen::TypeInfo.GetName().GetValue(), name);
        if (definition == nullptr)
            return nullptr;
        {
            ScopedLock lock(GetCriticalSectionUpdateScene());
            ScreenXmlData* record = FindScreenRecord(name);
            if (record == nullptr)
            {
                record = new ScreenXmlData();
                record->m_name = name;
                m_loadedScreens.emplace_back(name, record);
            }
            record->m_fileName = ResolveScreenFileName(name);
            screen = CreateScreen_Internal(definition);
            if (screen != nullptr)
            {
                screen->SetVersion(m_defaultScreenVersion);
                record->SetScreen(screen);
            }
        }
        if (screen != nullptr)
            screen->FinishLoading(true);
        if (hooks.DeleteDefinition)
            hooks.DeleteDefinition(definition);
    }
    if (screen != nullptr)
        screen->SetEnabled(true);
    return screen;
}

void UserInterfaceManager::WaitForScreenLoads()
{
    // Without the scene lock, which a running load needs to finish; a queued load never starts.
    std::vector<SmartPtr<Lattice::Async::LoadScreenJob>> jobs;
    {
        ScopedLock lock(GetCriticalSectionUpdateScene());
        for (auto& entry : m_loadedScreens)
        {
            if (entry.second->m_loadJob)
                jobs.push_back(entry.second->m_loadJob);
        }
    }
    for (const auto& job : jobs)
    {
        job->Cancel();
        job->WaitUntilDone();
    }
}

void UserInterfaceManager::DestroyScreenRecords()
{
    ScopedLock lock(GetCriticalSectionUpdateScene());
    for (auto& entry : m_loadedScreens)
        delete entry.second;
    m_loadedScreens.clear();
    m_screensToRemove.clear();
}
} // namespace Plinth
