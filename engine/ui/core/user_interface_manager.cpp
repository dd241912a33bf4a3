/*
 * Brings the user interface up and down and keeps what its parts share: the SKUs, component
 * definitions, touch records, scene root and projection. Construction makes a manager current,
 * Init fills it from a project configuration, and DestroyInternal takes it down so that a later
 * Init can start it again. Free functions and callbacks reach the running manager through
 * s_current together with s_instanceValid. Both bringing up and taking down depend on the order of
 * their steps: lookups need the configuration, the font scale needs the safe zone, and worker
 * loads must end before the tree goes.
 */
#include "engine/ui/core/user_interface_manager.h"

#include "engine/ui/core/component.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/animation_finished_deferred_event.h"
#include "engine/ui/core/component_definition.h"
#include "engine/ui/core/crud_script.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/scene_root.h"
#include "engine/ui/core/ui_loading_hooks.h"
#include "engine/ui/core/ui_scene.h"
#include "engine/ui/core/ui_event_base.h"
#include "engine/platform/main_view.h"

#include <algorithm>

namespace Plinth
{
// 1 from MakeCurrent until DestroyInternal. DestroyInternal leaves s_current as it is, so
// GetCurrent tests this flag as well as the pointer.
int UserInterfaceManager::s_instanceValid = 0;

namespace
{
UserInterfaceManager* s_current = nullptr;
// Goes up at each construction and each destruction, so a caller that kept an earlier value can
// tell that the manager it knew is gone. Starting the same manager again with Init does not change
// it.
unsigned s_lifetimeGeneration = 0;
// Belongs to no single manager: it outlives them and is called in each Init that goes through.
UserInterfaceManager::BuiltInCallbackRegistration s_builtInCallbackRegistration = nullptr;

// The scene code takes a plain function pointer, so this one finds the current manager at the time
// of the call.
bool ManagerDefersDeletes()
{
    return s_current != nullptr && s_current->GetShouldDeferComponentDeletes();
}

unsigned int ManagerTrigger(Component* caller, const UIEventCommand::Name& name,
                            const UIEventCommand::Params& params)
{
    if (s_current == nullptr)
        return 2;
    return s_current->TriggerUICallback(caller, name, params);
}
} // namespace

unsigned UserInterfaceManager::GetLifetimeGeneration()
{
    return s_lifetimeGeneration;
}

UserInterfaceManager* UserInterfaceManager::GetCurrent()
{
    return s_instanceValid == 1 ? s_current : nullptr;
}

// Made on the first call and destroyed at exit. Code that only wants to know whether a manager
// runs uses GetCurrent, which makes none.
UserInterfaceManager& UserInterfaceManager::GetInstance()
{
    static UserInterfaceManager s_instance;
    return s_instance;
}

UserInterfaceManager::UserInterfaceManager()
{
    // Until Init knows the viewport, the projection is that of a 480 x 640 one.
    BuildProjection(480.0f, 640.0f);
    m_touchInfos.resize(16);
    for (size_t i = 0; i < m_touchInfos.size(); ++i)
        m_touchInfos[i].index = static_cast<int>(i);
    ++s_lifetimeGeneration;
    MakeCurrent();
}

// Installs this manager as the running one. The constructor calls it, and Init calls it again
// after DestroyInternal has undone the same steps: the deferred-work target, the valid flag, the
// language listener and the default SKU.
void UserInterfaceManager::MakeCurrent()
{
    // Kept when it is still there, since m_currentSku or m_primarySku may point at it.
    if (m_defaultSku == nullptr)
        m_defaultSku = new SkuDefinition(AsciiString("~default"), AsciiString("!NULL!"), -1, -1);
    s_current = this;
    Lattice::SetInvokeLaterTarget(&m_deferredWork);
    Lattice::SetManagerDeferComponentDeletesQuery(&ManagerDefersDeletes);
    s_instanceValid = 1;
    ListenToDeviceLanguage(true);
}

UserInterfaceManager::~UserInterfaceManager()
{
    // Raised before the teardown, so code that runs during it already sees a new generation.
    ++s_lifetimeGeneration;
    if (s_instanceValid == 1 && s_current == this)
        DestroyInternal();
    // A manager that was not the current one never ran DestroyInternal, and must not leave a listener
    // pointing at it or its own tables behind.
    ListenToDeviceLanguage(false);
    WaitForScreenLoads();
    DestroyUnplacedScreens();
    DestroyDrawLayers();
    DestroyScreenRecords();
    DestroyStringTables();
    DestroyRadioGroups();
    DestroyHeatMaps();
    if (s_current == this)
        s_current = nullptr;
}

// Returns the loader's code, 0 for success. On failure the manager stays uninitialised, though it
// may have become the current one, and a later call can try again.
int UserInterfaceManager::Init(const char* projectFile, const AsciiString& skuName)
{
    // The process-wide manager outlives a game that ends: a game started again in the same process
    // initialises it again, and it is the running manager once more, as after its construction,
    // whether or not the project file can be read.
    if (m_initialised != 1 && (s_instanceValid != 1 || s_current != this))
        MakeCurrent();
    LatticeProjectConfiguration configuration;
    const int result = LatticeProjectConfiguration::LoadFromFile(projectFile, configuration);
    if (result != 0)
        return result;
    Init(configuration, skuName);
    return 0;
}

// Does nothing on a manager already initialised; DestroyInternal has to run before another
// configuration can be taken.
void UserInterfaceManager::Init(const LatticeProjectConfiguration& configuration, const AsciiString& skuName)
{
    if (m_initialised == 1)
        return;
    if (s_instanceValid != 1 || s_current != this)
        MakeCurrent();
    m_configuration.Set(configuration);
    // Both lookups search the definitions just stored in m_configuration, so they follow Set. An
    // unknown name gives null.
    m_currentSku = TryGetSkuDefinition(skuName);
    m_primarySku = TryGetSkuDefinition(m_configuration.m_primarySkuName);

    // All indices are -1 after reading, so the stable sort keeps the file's order.
    std::vector<SkuDefinition*> skus;
    for (auto& entry : m_configuration.m_skuDefinitions)
        skus.push_back(entry.second);
    std::stable_sort(skus.begin(), skus.end(),
                     [](const SkuDefinition* a, const SkuDefinition* b) {
                         // As an unsigned number, -1 is the largest value, so SKUs without an
                         // index go behind those with one: 2, -1, 0 sorts as 0, 2, -1.
                         return static_cast<unsigned int>(a->GetSortedIndex()) <
                                static_cast<unsigned int>(b->GetSortedIndex());
                     });
    int index = 0;
    for (SkuDefinition* sku : skus)
    {
        // From here the indices run from 0 without gaps. A fallback name that is not found leaves
        // a null fallback.
        sku->SetSortedIndex(index++);
        sku->SetFallback(TryGetSkuDefinition(sku->GetFallbackName()));
    }

    GameCore::RegisterEntityTypes();

    ResolveLanguageSuffix();
    LoadStringTables();

    // A size given through SetViewportSize before Init wins; otherwise the project's workspace
    // size stands in.
    if (m_viewportSize[0] <= 0.0f || m_viewportSize[1] <= 0.0f)
    {
        m_viewportSize[0] = static_cast<float>(m_configuration.m_workspaceWidth);
        m_viewportSize[1] = static_cast<float>(m_configuration.m_workspaceHeight);
    }
    const float w = m_viewportSize[0];
    const float h = m_viewportSize[1];
    // Margins are fractions of the viewport taken from each edge, while the bounds are positions
    // in the order left, top, right, bottom. A width of 1000 with margins of 0.05 left and right
    // gives 50 and 950.
    m_screenSafeZoneBounds[0] = w * m_screenSafeZoneMargins[0];
    m_screenSafeZoneBounds[1] = h * m_screenSafeZoneMargins[1];
    m_screenSafeZoneBounds[2] = w * (1.0f - m_screenSafeZoneMargins[2]);
    m_screenSafeZoneBounds[3] = h * (1.0f - m_screenSafeZoneMargins[3]);
    BuildProjection(w, h);

    m_rootComponent = CreateComponent(AsciiString("Component"));
    GameCore::EntityHeader* header = m_rootComponent->GetEditorHeader();
    header->m_editorId = 1;
    header->m_value2 = 1;
    m_rootComponent->SetId(
        AsciiString(GameCore::SceneRootType::ToRootNodeIdString(GameCore::SceneRootType::Screen).c_str()));
    m_rootComponent->UpdateCachedParentEnabled();
    // Published only once its ids are set, so whoever asks for the scene root gets a finished one.
    Lattice::SetSceneRoot(m_rootComponent);

    m_inputScale[0] = w;
    m_inputScale[1] = h;
    // Reads the safe zone bounds computed above, so it cannot move before them.
    CalculateAndSetFontScale();
    Lattice::SetUICallbackTrigger(&ManagerTrigger);
    // Registration needs the running manager: it is the current one from here on.
    if (s_builtInCallbackRegistration != nullptr)
        s_builtInCallbackRegistration();
    // Placeholder textures and the UI effects need GL, which only a view brings.
    if (GetMainView() != nullptr)
        LoadRenderResources();
    CreateDrawLayers();
    // A touch lists the components under it, and an animation's end queues an event: room for a
    // crowded screen's worth, so the frames of a touch or an ending make nothing.
    m_touchedComponents.reserve(64);
    Lattice::AnimationFinishedDeferredEvent::Reserve(64);

    for (const LatticeProjectConfigurationTypes::PropertyDefaultOverride& entry : m_configuration.m_propertyOverrides)
        OverrideComponentDefaultProperty(entry.componentType.GetValue(), entry.propertyName.GetValue(), entry.value);
    // Components take input only while every ancestor does, and the "Component" type's default
    // leaves it off: the root takes input so that each screen decides for itself.
    m_rootComponent->SetInputEnabled(true);
    // Set before the heat maps, which are therefore made and loaded by a manager that counts as
    // initialised.
    m_initialised = 1;
    if (m_configuration.m_heatMapsEnabled == 1)
    {
        InitEmptyHeatMaps(false);
        LoadHeatMaps(m_configuration.m_heatMapSaveFilePath);
    }
}

// Finds or makes the entry for a type name, without loading it. A repeated call returns the same
// pointer, which stays good until DestroyComponentDefinitions.
ComponentDefinition* UserInterfaceManager::RegisterComponentDefinition(const AsciiString& typeName)
{
    ScopedLock lock(m_definitionLock);
    // The reference is to the map's own slot, which a new name creates as null; assigning to it
    // below stores the definition in the map.
    ComponentDefinition*& slot = m_componentDefinitions[ComponentDefinition::Name(typeName)];
    if (slot == nullptr)
    {
        slot = new ComponentDefinition();
        slot->SetName(ComponentDefinition::Name(typeName));
    }
    return slot;
}

// Neither adds nor loads an entry: a name never registered gives null.
ComponentDefinition* UserInterfaceManager::GetDefinition(const AsciiString& typeName)
{
    ScopedLock lock(m_definitionLock);
    auto it = m_componentDefinitions.Find(ComponentDefinition::Name(typeName));
    return it == m_componentDefinitions.end() ? nullptr : it->second;
}

// Takes the entity lock before the definitions lock, and the destructor leaves them in reverse.
// Code needing both must keep this order, or two threads could each hold one and wait for the
// other.
UserInterfaceManager::DefinitionScope::DefinitionScope(CriticalSection& definitions) : m_definitions(definitions)
{
    GameCore::Internal::GetCriticalSection().Enter();
    m_definitions.Enter();
}

UserInterfaceManager::DefinitionScope::~DefinitionScope()
{
    m_definitions.Leave();
    GameCore::Internal::GetCriticalSection().Leave();
}

// Loads a definition at most once, and returns it even when the load was skipped, so the result
// may not be loaded yet. RegisterComponentDefinition enters m_definitionLock a second time on this
// thread, which needs a lock that lets its holder in again.
ComponentDefinition* UserInterfaceManager::LoadComponentDefinitionXML(const AsciiString& typeName)
{
    static constexpr unsigned int c_maxDefinitionLoadDepth = 40;
    DefinitionScope lock(m_definitionLock);
    ComponentDefinition* definition = RegisterComponentDefinition(typeName);
    // IsLoading ends a cycle: a type met again while its own load is running comes back as it
    // stands. The depth limit ends long chains, so with 40 loads nested the next type is
    // registered but not read. The counter is only changed under the lock.
    if (!definition->IsLoaded() && !definition->IsLoading() && m_definitionLoadDepth < c_maxDefinitionLoadDepth)
    {
        ++m_definitionLoadDepth;
        definition->LoadFromXML();
        --m_definitionLoadDepth;
    }
    return definition;
}

// A root path of "ui" gives "ui/components/".
AsciiString UserInterfaceManager::GetComponentDirectory() const
{
    AsciiString directory = m_configuration.m_rootPath;
    directory.Append("/components/");
    return directory;
}

// Loads the definition first, since its properties are known only then. An override for a property
// the type lacks is skipped.
void UserInterfaceManager::OverrideComponentDefaultProperty(const AsciiString& typeName,
                                                            const AsciiString& propertyName, const AsciiString& value)
{
    ComponentDefinition* definition = LoadComponentDefinitionXML(typeName);
    if (definition && definition->GetHasProperty(propertyName))
        definition->SetDefaultPropertyValueFromString(propertyName, value);
}

// Every definition pointer handed out before is dead after this, so DestroyInternal takes the tree
// and the templates down first.
void UserInterfaceManager::DestroyComponentDefinitions()
{
    ScopedLock lock(m_definitionLock);
    for (auto& entry : m_componentDefinitions)
        delete entry.second;
    m_componentDefinitions.clear();
}

// Maps pixels with the origin at the top left to clip space, with y turned over. At 480 by 640,
// (0, 0) goes to (-1, 1), (240, 320) to (0, 0) and (480, 640) to (1, -1). Depth becomes (z + 1) /
// 1001, so z from -1 to 1000 covers 0 to 1. Neither size may be zero.
void UserInterfaceManager::BuildProjection(float width, float height)
{
    m_projectionMatrix = _Matrix44<float>();
    float* m = m_projectionMatrix.m;
    m[0] = 2.0f / width;
    m[5] = -2.0f / height;
    m[10] = 1.0f / 1001.0f;
    m[14] = 1.0f / 1001.0f;
    m[12] = -1.0f;
    m[13] = 1.0f;
    m[15] = 1.0f;
}

// Only stores the size. Init turns it into the projection, the safe zone bounds and the input
// scale.
void UserInterfaceManager::SetViewportSize(float width, float height)
{
    m_viewportSize[0] = width;
    m_viewportSize[1] = height;
}

// Fractions of the viewport, not pixels; the bounds made from them do not change here.
void UserInterfaceManager::SetScreenSafeZoneMargins(float left, float top, float right, float bottom)
{
    m_screenSafeZoneMargins[0] = left;
    m_screenSafeZoneMargins[1] = top;
    m_screenSafeZoneMargins[2] = right;
    m_screenSafeZoneMargins[3] = bottom;
}

void UserInterfaceManager::GetWorkspaceSize(float& width, float& height) const
{
    width = static_cast<float>(m_configuration.m_workspaceWidth);
    height = static_cast<float>(m_configuration.m_workspaceHeight);
}

float UserInterfaceManager::CalculateAndSetFontScale()
{
    float workspaceWidth = 0.0f;
    float workspaceHeight = 0.0f;
    GetWorkspaceSize(workspaceWidth, workspaceHeight);
    const float safeWidth = m_screenSafeZoneBounds[2] - m_screenSafeZoneBounds[0];
    const float safeHeight = m_screenSafeZoneBounds[3] - m_screenSafeZoneBounds[1];
    // The tighter axis decides, so that text fits both ways, and the result is held between 1 and
    // 4. A 320 by 480 workspace in a safe zone of 640 by 1136 gives 2 and about 2.37, so 2; a
    // smaller safe zone never shrinks the font below 1.
    float scale = std::min(safeWidth / workspaceWidth, safeHeight / workspaceHeight);
    if (scale <= 1.0f)
        scale = 1.0f;
    else if (scale >= 4.0f)
        scale = 4.0f;
    // The font library above takes it from here when it draws.
    m_fontScale = scale;
    return scale;
}

// The built-in "~default" is answered before the project's own SKUs are searched, so a project
// entry of that name is never reached. Names compare without regard to case, and null means not
// found.
const SkuDefinition* UserInterfaceManager::TryGetSkuDefinition(const AsciiString& name) const
{
    static const AsciiString s_default("~default");
    if (name.EqualsI(s_default))
        return m_defaultSku;
    for (const auto& entry : m_configuration.m_skuDefinitions)
    {
        if (entry.second->GetName().EqualsI(name))
            return entry.second;
    }
    return nullptr;
}

// For callers that want no null: an unknown name gives SkuDefinition::None.
const SkuDefinition& UserInterfaceManager::GetSkuDefinition(const AsciiString& name) const
{
    const SkuDefinition* sku = TryGetSkuDefinition(name);
    return sku ? *sku : SkuDefinition::None;
}

// Searches from the back, so the record with the highest index wins if an id stands in more than
// one. The pointer is good only until GetOrCreateTouchInfo grows the list.
UITouchInfo* UserInterfaceManager::GetTouchInfo(uint32_t touchId)
{
    for (size_t i = m_touchInfos.size(); i-- > 0;)
    {
        if (m_touchInfos[i].touchId == touchId)
            return &m_touchInfos[i];
    }
    return nullptr;
}

// Returns the touch's record if it has one, else reuses the first free one, else adds one. With
// all 16 first records in state 1, a further touch gets index 16, and pointers to earlier records
// may be dead because the vector can move.
UITouchInfo* UserInterfaceManager::GetOrCreateTouchInfo(uint32_t touchId)
{
    if (UITouchInfo* existing = GetTouchInfo(touchId))
        return existing;
    for (size_t i = 0; i < m_touchInfos.size(); ++i)
    {
        UITouchInfo& record = m_touchInfos[i];
        if (record.touchId == 0 || record.state != 1)
        {
            // The previous position keeps its value: it is written when the touch goes down.
            const float previous[2] = {record.previousPosition[0], record.previousPosition[1]};
            // Resets everything else too, so no owner or state of the earlier touch is carried
            // into the new one.
            record = UITouchInfo();
            record.previousPosition[0] = previous[0];
            record.previousPosition[1] = previous[1];
            record.index = static_cast<int>(i);
            record.touchId = touchId;
            return &record;
        }
    }
    UITouchInfo record;
    record.index = static_cast<int>(m_touchInfos.size());
    record.touchId = touchId;
    m_touchInfos.push_back(record);
    return &m_touchInfos.back();
}

// Emits the function for these two component types here, so that other translation units can link
// to it.
template Component* UserInterfaceManager::CreateComponent<Component>(Component*, const AsciiString&);
template ComponentScreen* UserInterfaceManager::CreateComponent<ComponentScreen>(Component*,
                                                                                 const AsciiString&);

// True only if the component was already marked before the call. Marking it now returns false, as
// does a component that is null or may not be deleted.
bool UserInterfaceManager::MarkComponentForDelete(Component* component)
{
    if (component == nullptr || !component->GetCanDelete())
        return false;
    if (component->IsMarkedForDeletion())
        return true;
    GameCore::Internal::MarkEntityForDelete(*component);
    return false;
}

// Drops the plain pointers kept to a component that is going: queued work, touch owners, the
// request to come to the front, the top dialog and the input state. Left behind, they would be
// used after the component is gone.
void UserInterfaceManager::ComponentDeleting(Component* component)
{
    m_deferredWork.ForgetComponent(component);
    for (UITouchInfo& record : m_touchInfos)
    {
        if (record.owner == component)
            record.owner = nullptr;
    }
    const auto request = std::find(m_bringToFrontRequests.begin(), m_bringToFrontRequests.end(), component);
    if (request != m_bringToFrontRequests.end())
        m_bringToFrontRequests.erase(request);
    if (m_topDialogScreen == component)
        m_topDialogScreen = nullptr;
    ForgetInputComponent(component);
}

void UserInterfaceManager::SetBuiltInCallbackRegistration(BuiltInCallbackRegistration registration)
{
    s_builtInCallbackRegistration = registration;
}

UserInterfaceManager::BuiltInCallbackRegistration UserInterfaceManager::GetBuiltInCallbackRegistration()
{
    return s_builtInCallbackRegistration;
}

// The manager's own follow-up runs only for a callback the registry accepted.
bool UserInterfaceManager::AddUICallback(UICallback* callback)
{
    if (!Lattice::UICallbackRegistry::GetInstance().AddUICallback(callback))
        return false;
    OnUICallbackAdded(callback);
    return true;
}

unsigned int UserInterfaceManager::TriggerUICallback(Component* caller, const UIEventCommand::Name& name,
                                                     const UIEventCommand::Params& params)
{
    // Callbacks can trigger others, so the earlier value is put back rather than 0. An inner call
    // saves 1 and restores 1, and deletes stay deferred until the outermost call returns.
    const int saved = m_triggeringCallback;
    m_triggeringCallback = 1;
    const unsigned int verdict = Lattice::UICallbackRegistry::TriggerUICallback(caller, name, params);
    m_triggeringCallback = saved;
    return verdict;
}

// Any one reason is enough. Lattice::GetShouldDeferComponentDeletes also gets here, through
// ManagerDefersDeletes.
bool UserInterfaceManager::GetShouldDeferComponentDeletes() const
{
    return m_triggeringCallback == 1 || m_updatingScene == 1 || m_deferComponentDeletes > 0 || UIEventBase::s_isCalling == 1 ||
           Lattice::CRUDScript::s_isCalling == 1;
}

void UserInterfaceManager::DestroyInternal()
{
    // Loads on workers build into this manager's tree and definitions, and ask for the running
    // manager: they end before anything goes.
    WaitForScreenLoads();
    DestroyUnplacedScreens();
    // Not before the worker loads have ended, as they still ask for the running manager. From here
    // GetCurrent returns null.
    s_instanceValid = 0;
    ListenToDeviceLanguage(false);
    ReleaseRenderResources();
    DestroyDrawLayers();
    // Completions arriving from workers from now on are dropped before they reach this manager.
    Lattice::SetInvokeLaterTarget(nullptr);
    // Another trigger installed in the meantime is left alone.
    if (Lattice::GetUICallbackTrigger() == &ManagerTrigger)
        Lattice::SetUICallbackTrigger(&Lattice::UICallbackRegistry::TriggerUICallback);
    // Queued events are dropped unrun; the temporary ones are deleted.
    m_deferredWork.Clear();
    // The tree goes below while no manager is current, so nothing tells input what went.
    ForgetInputComponent(nullptr);
    if (m_rootComponent)
    {
        // The scene root and the member are cleared before the tree is destroyed, so code run by
        // the dying components finds no root to reach into.
        Lattice::SetSceneRoot(nullptr);
        Component* root = m_rootComponent;
        m_rootComponent = nullptr;
        GameCore::DestroyEntity(root);
    }
    m_bringToFrontRequests.clear();
    m_screensToRemove.clear();
    m_topDialogScreen = nullptr;
    Lattice::UICallbackRegistry::GetInstance().Clear();
    DestroyComponentTemplates();
    if (const auto clear = GetUILoadingHooks().ClearStyles)
        clear();
    DestroyComponentDefinitions();
    DestroyStringTables();
    DestroyScreenRecords();
    // After the tree: the buttons it held have left their groups by now.
    DestroyRadioGroups();
    // The current and primary SKU may be this very object, so all three pointers are cleared
    // together. MakeCurrent makes a new default one.
    delete m_defaultSku;
    m_defaultSku = nullptr;
    m_currentSku = nullptr;
    m_primarySku = nullptr;
    ReleaseSounds();
    DestroyHeatMaps();
    // Started again, the manager updates on its first frame, whichever frame it is.
    m_frameIndex = ~uint64_t(0);
    // Lets Init run in full again.
    m_initialised = 0;
}

namespace Lattice
{
// A tablet is chosen whatever its width. Otherwise the width must exceed 480: 480 itself gives
// "~base" and 568 gives "~iPhone5".
const char* ChooseStartupSkuName(bool tabletResolution, float windowWidthPoints)
{
    if (tabletResolution)
        return "~iPad";
    return windowWidthPoints > 480.0f ? "~iPhone5" : "~base";
}

// Creates the process-wide manager if there is none yet, unlike the SKU queries below.
UserInterfaceManager& GetManager()
{
    return UserInterfaceManager::GetInstance();
}

bool IsManagerValid()
{
    return UserInterfaceManager::IsInstanceValid();
}

// The running manager, not the process-wide instance: asking must not create one.
const SkuDefinition* GetCurrentSku()
{
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    return manager ? manager->GetCurrentSkuDefinition() : nullptr;
}

const SkuDefinition* GetPrimarySku()
{
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    return manager ? manager->GetPrimarySkuDefinition() : nullptr;
}

const SkuDefinition* GetDefaultSku()
{
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    return manager ? manager->GetDefaultSkuDefinition() : nullptr;
}

// Counts one SKU, not none, while no manager runs.
unsigned int GetSkuCount()
{
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    return manager ? manager->GetSkuCount() : 1;
}

// Null in gives null out, so a walk along the fallbacks can simply go on until it gets null.
const SkuDefinition* GetSkuFallback(const SkuDefinition* sku)
{
    return sku ? sku->GetFallback() : nullptr;
}
} // namespace Lattice
} // namespace Plinth
