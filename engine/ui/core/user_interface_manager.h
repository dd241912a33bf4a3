#pragma once

#include "engine/core/critical_section.h"
#include "engine/core/delegate.h"
#include "engine/core/delegate_event.h"
#include "engine/core/matrix.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/version.h"
#include "engine/core/weak_ptr.h"
#include "engine/render/effect_group.h"
#include "engine/render/texture.h"
#include "engine/render/texture_atlas.h"
#include "engine/render/vertex_batch_layer.h"
#include "engine/ui/core/draw_layer.h"
#include "engine/ui/core/heat_map_texture_container.h"
#include "engine/ui/core/invoke_job.h"
#include "engine/ui/core/lattice_statistics.h"
#include "engine/ui/core/lattice_project_configuration.h"
#include "engine/ui/core/ui_component_transform.h"
#include "engine/ui/core/ui_callback.h"
#include "engine/ui/core/ui_deferred_work.h"
#include "engine/ui/core/ui_message.h"
#include "engine/ui/core/ui_scene.h"
#include "engine/ui/core/ui_string_table_reference.h"
#include "engine/ui/core/ui_texture_load_params.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Plinth
{
class StringTable;
class Component;
class ComponentScreen;
class ComponentTrigger;
class ComponentButton;
class ComponentTextInput;
struct InputEvent;
namespace Lattice
{
class ScreenXmlData;
namespace Comms
{
class LatticeCommsBase;
}
} // namespace Lattice
class UIComponentTypeInfo;
namespace Lattice
{
namespace Input
{
struct InputEventParameters;
}
} // namespace Lattice
namespace GameCore
{
class GameCoreEntity;
class IGameTask;
namespace Entities
{
class IEntityBuilder;
}
} // namespace GameCore
class ComponentDefinition;
class ComponentInstantiationDefinition;
class DrawEffectContainer;
class DataStreamReader;
class DataStreamWriter;
class PlinthSoundPAM;
namespace Lattice
{
namespace Analytics
{
class TouchHeatMap;
class TouchHeatMapContainer;
} // namespace Analytics
} // namespace Lattice

// One touch as the manager keeps it.
struct UITouchInfo
{
    int index = 0;
    uint32_t touchId = 0;
    int state = 0; // 1 while pressed
    float position[2] = {0.0f, 0.0f};
    uint64_t startTime = 0;
    float startPosition[2] = {0.0f, 0.0f};
    int reserved = 0;
    Component* owner = nullptr;
    float previousPosition[2] = {0.0f, 0.0f};
};

// What drawing a layer saves of the renderer's state and puts back afterwards.
struct UIBackupRenderState
{
    float fontVerticalSign = 1.0f;
    int32_t cullMode = 0;
    int32_t textureWrapS = 0;
    int32_t textureWrapT = 0;
    int32_t depthTest = 0;
    int32_t depthWrite = 0;
    int32_t depthFunction = 0;
    int32_t alphaBlend = 0;
    int32_t sourceBlend = 0;
    int32_t sourceAlphaBlend = 0;
    int32_t destinationBlend = 0;
    int32_t destinationAlphaBlend = 0;
    _Matrix44<float> projection;
    _Matrix44<float> view;
    _Matrix44<float> world;
    _Matrix44<float> texture;
};

// Counts of the frame's drawing, zeroed by nothing: readers take differences.
// The one object that runs the user interface: the root of the screens, the project configuration
// with its SKUs, the touch records, the deferred work and the script callbacks. What later work
// adds (string tables, templates, textures, effects, draw layers, debugger) is
// left out of Init until its parts exist.
class UserInterfaceManager : public Lattice::IComponentDrawLayerSource
{
public:
    static UserInterfaceManager& GetInstance();
    static bool IsInstanceValid() { return s_instanceValid == 1; }
    // The manager that is running, without making one: null before it exists and after shutdown.
    static UserInterfaceManager* GetCurrent();
    // Changes whenever a manager is made or destroyed: a listener registered with a manager that is
    // no longer current may still reach it while this is what it was then.
    static unsigned GetLifetimeGeneration();

    UserInterfaceManager();
    ~UserInterfaceManager() override;
    UserInterfaceManager(const UserInterfaceManager&) = delete;
    UserInterfaceManager& operator=(const UserInterfaceManager&) = delete;

    // 0 when the project file was read and the manager initialised, else the reader's code.
    int Init(const char* projectFile, const AsciiString& skuName);
    // Does nothing once initialised.
    virtual void Init(const LatticeProjectConfiguration& configuration, const AsciiString& skuName);
    virtual void Destroy() { DestroyInternal(); }
    bool IsInitialised() const { return m_initialised == 1; }

    // SKUs.
    const SkuDefinition* TryGetSkuDefinition(const AsciiString& name) const;
    const SkuDefinition& GetSkuDefinition(const AsciiString& name) const;
    bool SkuExists(const AsciiString& name) const { return TryGetSkuDefinition(name) != nullptr; }
    const SkuDefinition* GetCurrentSkuDefinition() const { return m_currentSku; }
    const SkuDefinition* GetPrimarySkuDefinition() const { return m_primarySku; }
    const SkuDefinition* GetDefaultSkuDefinition() const { return m_defaultSku; }
    const LatticeProjectConfiguration& GetConfiguration() const { return m_configuration; }
    // The project's SKUs and the built-in default.
    unsigned int GetSkuCount() const { return static_cast<unsigned int>(m_configuration.m_skuDefinitions.size()) + 1; }
    const AsciiString& GetDefaultFontName() const { return m_configuration.m_defaultFont; }
    const std::vector<AsciiString>& GetAvailableFontNames() const { return m_configuration.m_fonts; }

    // Component definitions, one per type name (without regard to case), kept until shutdown and
    // guarded by the definitions lock: screens may load on worker threads.
    ComponentDefinition* RegisterComponentDefinition(const AsciiString& typeName);
    ComponentDefinition* GetDefinition(const AsciiString& typeName);
    // Reads the definition's file on the first request only, whatever it held.
    ComponentDefinition* LoadComponentDefinitionXML(const AsciiString& typeName);
    // The project root folder followed by "/components/".
    AsciiString GetComponentDirectory() const;
    // Makes the text the default of the property in whichever definition of the type's chain
    // declares it; unknown types and properties change nothing.
    void OverrideComponentDefaultProperty(const AsciiString& typeName, const AsciiString& propertyName,
                                          const AsciiString& value);
    // The definitions lock. Reading a definition or making a template creates entities, and the
    // frame's update reaches definitions holding the entity lock, so whoever may create entities
    // under the definitions lock takes the entity lock first (DefinitionScope): with the opposite
    // order a loading worker and the update could each hold the lock the other waits for.
    CriticalSection& GetDefinitionLock() { return m_definitionLock; }
    class DefinitionScope
    {
    public:
        explicit DefinitionScope(CriticalSection& definitions);
        ~DefinitionScope();
        DefinitionScope(const DefinitionScope&) = delete;
        DefinitionScope& operator=(const DefinitionScope&) = delete;

    private:
        CriticalSection& m_definitions;
    };

    // The viewport the projection is built for; the display sets it before Init (the workspace size
    // stands in until it does).
    void SetViewportSize(float width, float height);
    const _Matrix44<float>& GetProjectionMatrix() const { return m_projectionMatrix; }
    void GetWorkspaceSize(float& width, float& height) const;
    void SetScreenSafeZoneMargins(float left, float top, float right, float bottom);
    const float* GetScreenSafeZoneBounds() const { return m_screenSafeZoneBounds; }
    const float* GetInputScale() const { return m_inputScale; }
    // The scale the fonts take: the safe zone over the workspace, between 1 and 4.
    float CalculateAndSetFontScale();
    float GetFontScale() const { return m_fontScale; }

    Component* GetRootComponent() const { return m_rootComponent; }

    // Components. A type without a builder of its own makes a plain Component. The new component
    // is attached under the parent when one is given, and finishes loading with its subtree when
    // that parent already has.
    Component* CreateComponent(Component* parent, const AsciiString& typeName, const AsciiString& id);
    Component* CreateComponent(const AsciiString& typeName);
    // Null, and nothing made, when the type name would not make a component of that type.
    Component* CreateComponentOfType(Component* parent, const UIComponentTypeInfo& type,
                                     const AsciiString& id);
    template <typename T>
    T* CreateComponent(Component* parent, const AsciiString& id)
    {
        return static_cast<T*>(CreateComponentOfType(parent, T::TypeInfo, id));
    }
    // Queues the component for the entity delete queue. True when it was marked already; false
    // when it was queued now or may not be deleted.
    virtual bool MarkComponentForDelete(Component* component);

    // Touches.
    UITouchInfo* GetOrCreateTouchInfo(uint32_t touchId);
    UITouchInfo* GetTouchInfo(uint32_t touchId);
    size_t GetTouchInfoCount() const { return m_touchInfos.size(); }
    // The primary pointer's record: its position is set from every primary-pointer event, and its
    // touch id (the captured pointer) is 0 while no touch is primary.
    const float* GetCursorPosition() const { return m_pointerTouchInfo.position; }
    void SetCursorPosition(float x, float y)
    {
        m_pointerTouchInfo.position[0] = x;
        m_pointerTouchInfo.position[1] = y;
    }
    uint32_t GetCapturedPointerId() const { return m_pointerTouchInfo.touchId; }
    void SetCapturedPointerId(uint32_t id) { m_pointerTouchInfo.touchId = id; }
    const UITouchInfo& GetPointerTouchInfo() const { return m_pointerTouchInfo; }

    // --- Input (user_interface_manager_input.cpp) ---
    // The input manager brackets each frame's events with Begin and End and offers every event to
    // HandleInput first; a consumed event reaches none of the game's action mappers. Once anything
    // is consumed, the rest of that frame and all of the next are reported consumed too. Main
    // thread only.
    void BeginHandleInput();
    bool HandleInput(InputEvent* event);
    // Whether anything was consumed in the frame it closes.
    bool EndHandleInput();
    // Hands the input manager's user-interface interface to whichever manager is running.
    static void InstallInputHooks();
    Component* GetFocusedComponent() const { return m_focusedComponent; }
    bool GetFocusExclusive() const { return m_focusExclusive == 1; }
    void RequestComponentFocus(Component* component) { RequestComponentFocus(component, false); }
    void RequestComponentExclusiveFocus(Component* component) { RequestComponentFocus(component, true); }
    // Refused while another component holds the focus exclusively.
    void RequestComponentFocus(Component* component, bool exclusive);
    void RequestComponentDropFocus(Component* component);
    // False when no record has the touch or another component owns it.
    bool RequestTouchOwnership(unsigned int touchId, Component* component);
    void DropTouchOwnership(unsigned int touchId, const Component* component);
    // While blocked, every event after Init is consumed and nothing is routed.
    void SetInputBlocked(bool blocked) { m_inputBlocked = blocked ? 1 : 0; }
    bool GetInputBlocked() const { return m_inputBlocked == 1; }
    // Components take input and updates only while their update mask shares a bit with this.
    // Outside handlers of what no component took: key presses (A), key releases (B), and touch
    // down, moved, up and tap. Empty unless the host sets them.
    using KeyHandler = Delegate<void(unsigned int, bool&)>;
    using TouchHandler = Delegate<void(const UITouchInfo&, bool&)>;
    void SetKeyPressedHandlers(const KeyHandler& pressed, const KeyHandler& released)
    {
        m_keyPressedHandlerA = pressed;
        m_keyPressedHandlerB = released;
    }
    void SetTouchHandlers(const TouchHandler& down, const TouchHandler& moved, const TouchHandler& up,
                          const TouchHandler& tap)
    {
        m_touchHandlers[0] = down;
        m_touchHandlers[1] = moved;
        m_touchHandlers[2] = up;
        m_touchHandlers[3] = tap;
    }
    // For an editor build; takes nothing here.
    virtual bool HandleInputEditor(const Lattice::Input::InputEventParameters&) { return false; }

    // Deferred work.
    // The owner, when given, keeps the script alive until it has run.
    void AddScriptEventToQueue(Component* component, Lattice::CRUDScript* script,
                               const SmartPtr<ReferenceCounter>& scriptOwner = SmartPtr<ReferenceCounter>())
    {
        m_deferredWork.AddScriptEventToQueue(component, script, scriptOwner);
    }
    void AddEventToQueue(UIEventBase* event) { m_deferredWork.AddEventToQueue(event); }
    void AddTemporaryEventToQueue(UIDeferredEvent* event) { m_deferredWork.AddTemporaryEventToQueue(event); }
    void InvokeLater(const Delegate<void()>& call) { m_deferredWork.InvokeLater(call); }
    SmartPtr<Lattice::Async::InvokeJob> InvokeAsync(const Lattice::Async::InvokeJob::Work& work,
                                                    const Lattice::Async::InvokeJob::Finished& onFinished)
    {
        return Lattice::Async::InvokeAsync(work, onFinished);
    }
    Lattice::UIDeferredWork& GetDeferredWork() { return m_deferredWork; }
    void ComponentDeleting(Component* component);

    // Script callbacks. A refused callback (its name is taken) stays the caller's.
    bool AddUICallback(UICallback* callback);
    // The engine's own callbacks live in a library above this one, which installs their
    // registration; Init runs it once the font scale is set, before the game adds its own.
    using BuiltInCallbackRegistration = void (*)();
    static void SetBuiltInCallbackRegistration(BuiltInCallbackRegistration registration);
    static BuiltInCallbackRegistration GetBuiltInCallbackRegistration();
    unsigned int TriggerUICallback(Component* caller, const UIEventCommand::Name& name,
                                   const UIEventCommand::Params& params);
    bool GetShouldDeferComponentDeletes() const;
    // Deletes wait while a component runs code that may delete it and then goes on with itself
    // (a screen's transition step calling its completions); they happen at the next update.
    void BeginDeferComponentDeletes() { ++m_deferComponentDeletes; }
    void EndDeferComponentDeletes() { --m_deferComponentDeletes; }
    // Removals happen at once but the memory waits for the delete queue: code that calls out and
    // then goes on with what it called from (a trigger walking its listeners) keeps it alive.
    void BeginHoldComponentFrees() { ++m_holdComponentFrees; }
    void EndHoldComponentFrees() { --m_holdComponentFrees; }
    bool GetShouldHoldComponentFrees() const { return m_holdComponentFrees > 0; }

    // Messages: false when a listener answered 2.
    bool AddMessageListener(UIMessageListener* listener) { return m_messageListeners.Add(listener); }
    bool RemoveMessageListener(UIMessageListener* listener) { return m_messageListeners.Remove(listener); }
    bool PostMessage(const UIMessage& message) const { return m_messageListeners.PostMessage(message); }

    // The scene lock: the screen records and the screen tree, string-table loading, the scene update.
    CriticalSection& GetCriticalSectionUpdateScene() { return Lattice::GetCriticalSectionUpdateScene(); }

    // String tables and the display language (user_interface_manager_strings.cpp). Table names come
    // from the project file and from screens; a name that would leave its mount loads nothing.
    void ResolveLanguageSuffix();
    void LoadStringTables();
    // 0 when a file was read; the table, possibly empty, comes back through `table` (null when the
    // name is refused, or when it could not be read and the project maps no languages).
    int LoadStringTable(const AsciiString& tableName, StringTable*& table);
    // An earlier table under the name (without regard to case) stays; the new reference is ignored.
    void AddStringTable(const AsciiString& tableName, const Lattice::UIStringTableReference& reference);
    StringTable* GetStringTable(const AsciiString& tableName) const;
    // The game's own table is set before Init; the manager does not own it through this.
    void SetDefaultStringTable(StringTable* table) { m_defaultStringTable = table; }
    StringTable* GetDefaultStringTable() const { return m_defaultStringTable; }
    const AsciiString& GetDefaultLanguageSuffix() const { return m_configuration.m_defaultLanguageSuffix; }
    const AsciiString& GetLanguageSuffix() const { return m_languageSuffix; }
    // Tells every component from the root down; the next update acts on the flag and clears it.
    virtual void DisplayLanguageChanged();
    bool GetDisplayLanguageChanged() const { return m_displayLanguageChanged == 1; }
    void ClearDisplayLanguageChanged() { m_displayLanguageChanged = 0; }
    // The game object's current language lives above the UI; the shell installs the question.
    using GameLanguageQuery = const char* (*)();
    static void SetGameLanguageQuery(GameLanguageQuery query);
    static GameLanguageQuery GetGameLanguageQuery();

    // Screens: loading and lifetime (user_interface_manager_screens.cpp, removal in
    // user_interface_manager_screen_removal.cpp). A screen is read from "<root>/screens/<name>.uiscreen";
    // a name that would leave its mount fails as a missing file does.
    using ScreenCallback = Delegate<void(Lattice::ScreenXmlData&)>;
    using ScreenRecords = std::vector<std::pair<AsciiString, Lattice::ScreenXmlData*>>;
    AsciiString ResolveScreenFileName(const AsciiString& name) const;
    AsciiString ResolveScreenCartPath(const AsciiString& name) const;
    bool CheckScreensFileExists(const AsciiString& name) const;
    // Starts a load or joins the one in flight (whose announcement then calls this request's
    // callbacks too); null for a blank name. Asynchronous loads run on the worker group and are
    // announced by the invoke-later step of a later update.
    Lattice::ScreenXmlData* BeginLoadScreen(const AsciiString& name, bool enableWhenLoaded, bool asynchronous,
                                            const ScreenCallback& onLoaded = ScreenCallback(),
                                            const ScreenCallback& onTransitionInComplete = ScreenCallback());
    // A worker's build stays out of the live tree: the main thread walks the tree without the scene
    // lock (path searches, handles), so the screen joins it on the main thread as it finishes loading.
    void PerformLoadScreen(Lattice::ScreenXmlData& record, bool onWorker = false);
    // A load of the screen started asynchronously is brought to its end now: the caller waits for
    // the worker (or builds the screen itself when no worker has taken it up) and the load is
    // announced at once, as the later update would have, so the screen is ready in this frame.
    // The loaded screen, else null (no such load, or it failed).
    ComponentScreen* FinishScreenLoad(const AsciiString& name);
    Component* LoadScreen(const AsciiString& name);
    Component* DisplayScreen(const AsciiString& name);
    const ScreenRecords& GetLoadedScreens() const { return m_loadedScreens; }
    ComponentScreen* GetLoadedScreen(const AsciiString& name);
    Lattice::ScreenXmlData* GetLoadedScreenData(const AsciiString& name);
    ComponentScreen* CreateScreen_Internal(ComponentInstantiationDefinition* definition);
    void FireScreenLoadedEvent(const AsciiString& name);
    virtual void ScreenLoaded(Lattice::ScreenXmlData& record);
    ComponentScreen* DisplayInternalScreen(const AsciiString& name);
    void RemoveProfilingReportsScreen();
    // Clears the pointer when the screen was removed now or queued for the next update.
    void RemoveActiveScreen(ComponentScreen*& screen);
    virtual void DeleteScreenInternal(ComponentScreen*& screen);
    // A screen's pointer follows RemoveActiveScreen; any other component's is left as it was.
    virtual void DeleteComponent(Component*& component);
    // A detached component is destroyed now, or queued while frees are held.
    void FreeRemovedComponent(Component* component);
    const std::vector<AsciiString>& GetScreensToRemove() const { return m_screensToRemove; }
    const Version& GetDefaultScreenVersion() const { return m_defaultScreenVersion; }
    // How game-side screen handles load: the running manager's load, the screen when it is there
    // at once (finished, and shown when asked), null while a worker still loads it.
    static ComponentScreen* LoadScreenForHandle(const AsciiString& name, bool display, bool asynchronous);
    // The screen's end of a transition calls the record's one-shot or standing listeners.
    void FireScreenTransitionComplete(ComponentScreen& screen, bool transitionIn);

    // The frame update (user_interface_manager_update.cpp). Update runs at most once per engine
    // frame; while a dialog screen is open the screens behind it are stamped, not updated, so they
    // stay drawn but frozen.
    void Update(float dt);
    // Brings a screen shown after this frame's update into the frame: updated without time
    // passing, laid out and queued with the others, so this frame draws it. Room is made first for
    // every part the screen has, shown or not (draw slots, batch layers, outlines), so a part it
    // shows later reuses it. What a screen's first show makes is then made in the frame that shows
    // it, not in the next. Before the frame's update only the room is made: the update brings the
    // screen in.
    void UpdateScreenNow(Component* screen);
    // Asked first by every update, with its time step: true when the game takes the update over.
    // The shell installs the game's answer; without one the manager runs the update itself.
    using GameUpdateHook = bool (*)(float dt);
    static void SetGameUpdateHook(GameUpdateHook hook);
    static GameUpdateHook GetGameUpdateHook();
    // How a screen finds the game task its "gameTask" names: the shell asks the game object. Without
    // one every name answers null.
    using GameTaskLookup = GameCore::IGameTask* (*)(const AsciiString& name);
    static void SetGameTaskLookup(GameTaskLookup lookup);
    static GameTaskLookup GetGameTaskLookup();
    static GameCore::IGameTask* FindGameTask(const AsciiString& name);
    // How a 3D visual learns where the game draws the world entity it is tied to: the shell asks the
    // game object, which fills four transforms and answers true. Without one every entity answers
    // false.
    using EntityTransformsQuery = bool (*)(GameCore::GameCoreEntity& entity, UIComponentTransform& first,
                                           UIComponentTransform& second, UIComponentTransform& third,
                                           UIComponentTransform& fourth);
    static void SetEntityTransformsQuery(EntityTransformsQuery query);
    static EntityTransformsQuery GetEntityTransformsQuery();
    static bool TryGetEntityTransforms(GameCore::GameCoreEntity& entity, UIComponentTransform& first,
                                       UIComponentTransform& second, UIComponentTransform& third,
                                       UIComponentTransform& fourth);
    void UpdateScene(float dt);
    // Each top-level screen's task gets its call for the frame, after the scene update.
    void UpdateGameTasks(float dt);
    void UpdateInternal(float dt, Component* component);
    void UpdateInternalCurrentFrameIndices(Component* component);
    void UpdateComponentInternal(Component* component, float dt);
    void UpdateComponentCurrentFrameIndex(Component* component);
    static void UpdateParentComponentCachedValues(Component* parent, const Component* child);
    void PostUpdateInternal(Component* component);
    void BringComponentToFront(Component* component);
    void RequestBringToFront(Component* component);
    Component* GetTopDialogScreen() const { return m_topDialogScreen; }
    uint64_t GetFrameIndex() const { return m_frameIndex; }
    uint32_t GetActiveGroupMask() const { return m_activeGroupMask; }
    bool IsSceneLocked() const { return m_sceneLocked; }
    const UIComponentTransform& GetViewProjection() const { return m_viewProjection; }
    const UIComponentTransform& GetViewProjectionInverse() const { return m_viewProjectionInverse; }
    // Layer numbers by name, both ways, from the project's layer definitions; -1 is the parent's
    // layer, named by Component::GetLayerNameUseParent.
    int GetLayerNumber(const AsciiString& name) const;
    bool GetLayerName(int number, AsciiString& name) const;

    // --- Drawing and layers (user_interface_manager_drawing.cpp) -----------------------------
    // The update fills the draw layers; the game then draws layers 0 to 11 in order and the debug
    // layer 1337 last. Each layer is drawn with the renderer's state saved and restored around it,
    // its components packed into as few vertex-batch layers as their overlaps allow. Render thread.
    static constexpr int c_debugLayer = 1337;
    void Draw(int layer) { DrawLayer(*this, layer); }
    void DrawComponentBounds() { DrawLayer(*this, c_debugLayer); }
    void DrawLayer(Lattice::IComponentDrawLayerSource& source, int layer);
    // The layer exists and holds something (not asked of 1337), and no listener refuses its Draw
    // message.
    bool ShouldDrawLayer(Lattice::IComponentDrawLayerSource& source, int layer);
    // Null for an empty layer and for 1337.
    ComponentDrawLayer* FindDrawLayer(Lattice::IComponentDrawLayerSource& source, int layer) const;
    void PreDraw(UIBackupRenderState& state);
    void PostDraw(const UIBackupRenderState& state);
    void PerformDrawLayer(ComponentDrawLayer* layer, VertBatch_GLES2& batch);
    void PerformDrawDebugLayer(VertBatch_GLES2& batch);
    // Components whose outlines do not overlap share batch layers, so their textures batch
    // together; overlapping strict ones keep their order.
    void ProcessDrawList(ComponentDrawLayer* layer, VertBatch_GLES2& batch, bool pack);
    // Enabled and visible components draw; false for the others.
    bool DrawInternal(Component* component, VertBatchLayer* layer);
    // The room of UpdateScreenNow: every drawable component of the screen counted into its layer.
    void ReserveDrawStorage(Component* screen);
    // False when the layer's render target has no size or no texture could be made for it: its
    // matrices would be undefined, so the layer is not drawn.
    bool BeginRenderDrawLayer(ComponentDrawLayer* layer);
    void EndRenderDrawLayer(ComponentDrawLayer* layer);
    // Makes the target's texture when it has none and a size, and the matrices that map the
    // target's bounds onto it; begins rendering into it. False without a texture.
    bool PrepareRenderTarget(UIRenderTargetContainer& container, _Matrix44<float>& view,
                             _Matrix44<float>& projection);
    bool BeginRenderTargetRender(UIRenderTargetContainer& container);
    // A place for the container in the texts' shared atlas, made on first use; none when full.
    void PlaceInTextAtlas(UIRenderTargetContainer& container);
    // Render-to-texture for a widget, through the second batch so a layer being built is left alone.
    void DrawToRenderTarget(UIRenderTargetContainer& container, const Delegate<void(VertBatchLayer*)>& draw);
    // Queues the subtree: each drawable visual component into its layer (its own, else the one
    // inherited), a render-target component's children into the target's layer.
    void QueueForDrawInternal(Lattice::IComponentDrawLayerSource& source, Component* component, int inheritedLayer);
    ComponentDrawLayer* GetComponentDrawLayer(int layer) const override;
    ComponentDrawLayer* GetComponentDrawLayer(const AsciiString& name) const override;
    void AddComponentToDrawQueue(Component* component) override;
    int GetDefaultScreenDrawLayer() const { return m_configuration.m_defaultLayer; }
    bool IsDrawEnabled() const { return m_drawEnabled == 1; }
    void SetDrawEnabled(bool enabled) { m_drawEnabled = enabled ? 1 : 0; }
    // Packing treats every component as strict while this is off.
    void SetCullObscured(bool enabled) { m_cullObscured = enabled ? 1 : 0; }
    void SetPreDrawStateReset(bool enabled) { m_preDrawStateReset = enabled ? 1 : 0; }
    // Draws into the debug layer after the heat map; empty here.
    virtual void DrawDebugDrawLayer(VertBatchLayer*) {}
    void GetViewMatrices(_Matrix44<float>& view, _Matrix44<float>& projection) const;
    void GetViewProjectionInverse(UIComponentTransform& out) const { out = m_viewProjectionInverse; }
    PlinthRectangleT<float> GetViewportBounds() const;
    PlinthRectangleT<int> GetViewportBoundsi() const;
    // Safe-zone size over workspace size, per axis, and the smaller of the two.
    _Vector2<float> GetWorkspaceToViewportScale() const;
    float GetWorkspaceToViewportBaseScale() const;
    // Made with the manager; told of updates, draws, layers, heat maps and scene changes.
    const LatticeStatistics& GetDrawStatistics() const { return m_statistics; }
    // Raised for every attach and detach under the scene root; the statistics count them.
    void OnSceneGraphChanged() { m_statistics.OnSceneGraphChanged(); }
    uint64_t GetSceneGraphChangeCount() const { return m_statistics.GetSceneGraphChangeCount(); }
    // The layer entities, one per layer, by ascending number.
    const std::vector<GameCore::DrawLayer*>& GetLayerEntities() const { return m_layerEntities; }
    GameCore::DrawLayer* FindLayerEntity(const AsciiString& name) const;
    // The batch each layer is packed into; null until the first draw makes it.
    VertBatch_GLES2* GetVertBatch() const { return m_vertBatch.get(); }
    // Delayed screen removals: the update empties the queue, also of names queued while it does.
    virtual void RemoveScreenDelayed(const AsciiString& name);
    virtual bool RemoveActiveScreen(const AsciiString& name);
    // --- Templates and creation from definitions (user_interface_manager_components.cpp) ----
    // The type's own builder, else that of the nearest base in its definition chain that has one;
    // null when none has.
    const GameCore::Entities::IEntityBuilder* GetBuilderForComponentType(const AsciiString& typeName);
    // The type's template, made once by its builder and given the type's definition; never in the
    // tree. Null for a type without builder (remembered, so later look-ups fail fast).
    Component* GetCachedComponentTemplate(const AsciiString& typeName);
    // A tree built from the definition: children first, then the component's own loaded values,
    // and only then attached to the parent. The definition stays the caller's.
    Component* CreateComponent_Internal(Component* parent, ComponentInstantiationDefinition* definition);
    virtual Component* CreatePrefabComponent(Component* parent, ComponentInstantiationDefinition* definition);
    // Screen files may describe trees of any depth; deeper than this, subtrees are left out
    // rather than run the stack out.
    static constexpr unsigned int c_maxComponentTreeDepth = 256;

    // --- Styles and style sets (user_interface_manager_styles.cpp) --------------------------
    // Never reads a file.
    const ComponentInstantiationDefinition* GetLoadedStyle(const AsciiString& name);
    // Reads the style's file on first use; null when it is missing or does not parse.
    const ComponentInstantiationDefinition* GetOrLoadStyle(const AsciiString& name);
    // A null or blank path unloads the current set; another set loaded unloads the current one
    // first. Every component using a style of either set is restyled.
    void LoadComponentStyleSet(const char* path);
    // From scripts: carried out by the next update (LoadRequestedComponentStyleSet).
    void RequestLoadComponentStyleSet(const AsciiString& path);
    void LoadRequestedComponentStyleSet();
    bool IsComponentStyleSetLoadRequested() const { return m_styleSetLoadRequested != 0; }
    void ReloadComponentStyle(const AsciiString& name);
    void NotifyAllComponentsOfStyleReload(const AsciiString& name);
    CriticalSection& GetStyleLock() { return m_styleLock; }
    // Screen and trigger announcements. Plain delegate events, raised without the scene lock: the
    // screens raise the first four as they finish loading, are enabled, shown or disabled, the manager
    // the removal before it deletes a screen, and triggers the last two each time they fire.
    DelegateEvent<void(ComponentScreen*)> m_onScreenLoaded;
    DelegateEvent<void(ComponentScreen*)> m_onScreenDisplayed;
    DelegateEvent<void(ComponentScreen*)> m_onScreenEnabled;
    DelegateEvent<void(ComponentScreen*)> m_onScreenDisabled;
    DelegateEvent<void(ComponentScreen*)> m_onScreenRemoved;
    DelegateEvent<void(ComponentTrigger*)> m_onTriggerFired;
    DelegateEvent<void(ComponentTrigger*, Component*)> m_onTriggerFiredBy;
    // Input widgets' announcements, raised without the scene lock: a push button's click, a text
    // input's accepted edit, and a text input left after editing.
    DelegateEvent<void(ComponentButton*)> m_onButtonClicked;
    DelegateEvent<void(ComponentTextInput*)> m_onTextInputEdited;
    DelegateEvent<void(ComponentTextInput*)> m_onTextInputFinishedEdit;
    // Width and height of the viewport in device pixels.
    const float* GetViewportSize() const { return m_viewportSize; }

    // --- UI textures, atlases and effects (user_interface_manager_textures.cpp) -------------
    // The caches hold weak pointers only: a texture or atlas lives as long as a component holds
    // it, and the next request after that loads it afresh. Both caches are guarded by one lock,
    // so components may ask from worker threads; the loading itself runs outside it.
    using TextureLoaderByParams = Delegate<SmartPtr<Texture2D>(const Lattice::UITextureLoadParams&)>;
    using TextureLoaderByName = Delegate<SmartPtr<Texture2D>(const AsciiString&)>;
    using AssetFileChangedEvent = DelegateEvent<void(const AsciiString&)>;
    // Null for an empty path or a texture that does not load.
    SmartPtr<Texture2D> LoadTexture(const AsciiString& path, Texture::Pow2RescaleMethod rescaleMethod,
                                    bool loadOption, bool repeat);
    SmartPtr<Texture2D> GetLoadedTexture(const Lattice::UITextureLoadParams& params);
    // Null when the file does not open; the file is tried again on every request.
    SmartPtr<TextureAtlas> LoadTextureAtlas(const AsciiString& path);
    SmartPtr<TextureAtlas> GetLoadedTextureAtlas(const AsciiString& path);
    // 0: the configured default texture, 1: the default box texture, 2: the 1 x 1 blank texture.
    SmartPtr<Texture2D> GetPlaceholderTexture(int type) const;
    // New containers owned by the caller, each with property values of its own; null when the
    // effect did not load.
    DrawEffectContainer* GetBoostColourEffect() const;
    DrawEffectContainer* GetMultiplyAlphaEffect() const;
    DrawEffectContainer* GetGrayScaleEffect() const;
    // Loads each of the three UI effects still missing.
    void LoadEffects();
    // The placeholder textures and the effects: Init runs it when there is a view to draw into, so
    // a manager without renderer (tools, headless tests) initialises without touching GL.
    void LoadRenderResources();
    // Hot reload of a file changed on disk.
    virtual void OnMessageAssetChanged(const AsciiString& path);
    void SetTextureLoaderByParams(const TextureLoaderByParams& loader) { m_textureLoaderByParams = loader; }
    void SetTextureLoaderByName(const TextureLoaderByName& loader) { m_textureLoaderByName = loader; }
    void SetTextureAtlasDownscale(int factor) { m_textureAtlasDownscale = factor; }
    int GetTextureAtlasDownscale() const { return m_textureAtlasDownscale; }
    // Fired under the texture-cache lock.
    void FireEventTextureAssetFileChanged(const AsciiString& name);
    void FireEventTextureAtlasAssetFileChanged(const AsciiString& name);
    CriticalSection& GetCachedTexturesLock() { return m_cachedTexturesLock; }
    AssetFileChangedEvent m_onTextureAssetFileChanged;
    AssetFileChangedEvent m_onTextureAtlasAssetFileChanged;

    // --- Look-ups and small services (user_interface_manager_services.cpp) -------------------
    // Null for an empty path, without searching; otherwise the root's path look-up.
    Component* FindComponent(const AsciiString& path) const;
    Component* FindComponentRequired(const AsciiString& path) const { return FindComponent(path); }
    bool GetInitialiseTextOnLoad() const { return m_initialiseTextOnLoad == 1; }
    // Text settings. The font override, when not empty, is every text's font; the baked-text
    // values are offered to text boxes as the sizes they may shrink to (none when empty).
    const AsciiString& GetFontNameOverride() const { return m_fontNameOverride; }
    void SetFontNameOverride(const AsciiString& name) { m_fontNameOverride = name; }
    const std::vector<float>& GetBakedTextValues() const { return m_bakedTextValues; }
    // Whether texts may cache themselves in render targets, and whether every text must.
    bool GetTextRenderTargetsEnabled() const { return m_textRenderTargetsEnabled == 1; }
    void SetTextRenderTargetsEnabled(bool enabled) { m_textRenderTargetsEnabled = enabled ? 1 : 0; }
    bool GetTextRenderTargetsForced() const { return m_textRenderTargetsForced == 1; }
    void SetTextRenderTargetsForced(bool forced) { m_textRenderTargetsForced = forced ? 1 : 0; }
    bool ShouldDrawTextDebug() const { return false; }
    // The next update rebuilds every text under the root at once, through the rebuilder the
    // widgets install (the text type lives above this library).
    using TextRebuilder = void (*)(Component* root);
    static void SetTextRebuilder(TextRebuilder rebuilder);
    void RequestRebuildAllText() { m_rebuildAllText = 1; }
    bool GetRebuildAllTextRequested() const { return m_rebuildAllText == 1; }
    // Plays the animation on every screen, descendants included; the longest duration, 0 if none.
    float PlayAnimation(const AsciiString& name);
    // UI sound effects through the sound manager. A handle that has finished is reused for the next
    // effect, so the manager holds as many handles as were ever playing at once.
    void PlaySound(const AsciiString& name);
    // Stops at once the first playing effect of exactly that name, or every one when all is set.
    void StopSound(const AsciiString& name, bool all);
    bool IsSoundPlaying(const AsciiString& name) const;
    using SoundHandles = std::vector<std::pair<AsciiString, PlinthSoundPAM*>>;
    const SoundHandles& GetSoundHandles() const { return m_playingSounds; }
    // Hands every handle back to the sound manager; shutdown does it too.
    void ReleaseSounds();
    // Music is the sound manager's; the UI's scripts reach it through these.
    void PlayMusic(const AsciiString& song);
    void CrossFadeMusic(const AsciiString& song, float seconds);
    void SetMusicVolume(float volume);
    // The internal screen "uidebugger", shown at once or removed by the next update.
    void DisplayUIDebuggerScreen();
    void RemoveUIDebuggerScreen();
    // Editor-facing operations: there is no editor in this program, so they hold and do nothing.
    using CustomDropDownDelegate = Delegate2<void, const AsciiString&, std::vector<AsciiString>&>;
    void SetCustomDropDownDelegateCallback(const CustomDropDownDelegate& callback) { m_customDropDownDelegate = callback; }
    const CustomDropDownDelegate& GetCustomDropDownDelegate() const { return m_customDropDownDelegate; }
    bool IsEditorBuild() const { return false; }
    const std::vector<Component*>& GetSelectedComponents() const;
    const std::vector<GameCore::GameCoreEntity*>& GetSelectedEntities() const;
    std::vector<GameCore::GameCoreEntity*> GetSelectedEntitiesOrComponents(bool) const { return GetSelectedEntities(); }
    void SendScreenCaptureData(const void*, unsigned int) {}
    void SendScreenCaptureData(const AsciiString&) {}
    void SendConsoleMessage(const AsciiString&) {}
    void* GetConsoleHandlerCRUDS() const { return nullptr; }
    void* GetConsoleHandlerLUA() const { return nullptr; }

    // --- Touch heat maps (user_interface_manager_heat_maps.cpp) -------------------------------
    // Maps are made from the project's definitions; one of them may be current, and only that one
    // records the touches that are down, once per update. Files are kept on the documents mount
    // ("save") under a plain file name and replaced whole, never partly written.
    void InitEmptyHeatMaps(bool replaceExisting);
    // A blank name selects no map (true); a name that matches no map selects none (false).
    bool SetCurrentHeatMap(const AsciiString& name);
    Lattice::Analytics::TouchHeatMap* FindHeatMap(const AsciiString& name) const;
    Lattice::Analytics::TouchHeatMap* GetCurrentHeatMap() const { return m_currentHeatMap; }
    Lattice::Analytics::TouchHeatMapContainer* GetHeatMapContainer() const { return m_heatMapContainer; }
    // Loaded maps replace those of the same name; a refused file changes nothing.
    bool LoadHeatMaps(const AsciiString& fileName);
    bool LoadHeatMaps(DataStreamReader& reader);
    // To the project's heat-map file name.
    bool SaveAllHeatMaps();
    bool SaveAllHeatMaps(const AsciiString& fileName);
    bool SaveAllHeatMaps(DataStreamWriter& writer);
    virtual void OnCurrentHeatMapChanged(Lattice::Analytics::TouchHeatMap* previous,
                                         Lattice::Analytics::TouchHeatMap* current);
    // Records the segment each down touch moved along since the last update, weighted by dt.
    void UpdateAnalytics(float dt);
    // Over the safe zone, only while the switch is on (it starts off).
    void DrawCurrentHeatMap(VertBatchLayer* layer);
    void SetDrawHeatMap(bool draw) { m_drawHeatMap = draw ? 1 : 0; }
    bool GetDrawHeatMap() const { return m_drawHeatMap == 1; }
    // There is no tool channel to answer on.
    virtual int RequestFromComms(const AsciiString&, const AsciiString&) { return -1; }
    // The editor hooks: no editor connects to this program, so none is reported and no channel
    // given; what would tell one of the interface asks these first.
    virtual bool IsEditorConnected() const { return false; }
    virtual bool ShouldReportComponentAnimation(const Component*) const { return false; }
    virtual bool ShouldNotifyEditorOfStateChanges() const { return false; }
    virtual Lattice::Comms::LatticeCommsBase* GetComms() const { return nullptr; }
    // The name a heat-map file is kept under on the documents mount: a plain file name of letters,
    // digits, '_', '-' and '.', not starting with '.'; anything else (folders, "..", absolute
    // paths, mount prefixes) is refused with an empty result.
    static AsciiString HeatMapFileName(const AsciiString& name);

    // --- Radio-button groups (ui_radio_button_group.cpp) ---------------------------------------
    // Buttons sharing a group number, wherever they sit in the tree; groups are made on first use
    // and live until shutdown. Main thread.
    class RadioButtonGroup;
    RadioButtonGroup* GetOrCreateRadioGroup(uint32_t groupNumber);

    // A screen took or gave up one of its own callbacks; an editor follows them, the game does not.
    void NotifyUICallbackAdded(UICallback* callback) { OnUICallbackAdded(callback); }
    void NotifyUICallbackRemoved(UICallback* callback) { OnUICallbackRemoved(callback); }

protected:
    virtual void OnUICallbackAdded(UICallback*) {}
    virtual void OnUICallbackRemoved(UICallback*) {}
    virtual void PreComponentIdAssigned() {}
    virtual void PostComponentIdAssigned() {}
    void DestroyInternal();
    // Hooks of the frame update for a host that takes parts of it over; empty here.
    virtual void UpdateOverridden(float) {}
    virtual void OnViewportResized(const float (&)[2], const float (&)[2]) {}
    // Queues one screen's tree into the draw layers, the screen's own layer inherited.
    virtual void QueueScreenForDraw(Component* screen, int layer);

private:
    static int s_instanceValid;

    // This manager becomes the running one: the one GetCurrent answers and the deferred work and
    // delete queries reach. On construction, and again when Init follows a DestroyInternal.
    void MakeCurrent();
    void BuildProjection(float width, float height);
    void DestroyComponentDefinitions();

    UIMessageListenerList m_messageListeners;
    Component* m_rootComponent = nullptr;
    float m_viewportSize[2] = {0.0f, 0.0f};
    float m_inputScale[2] = {1.0f, 1.0f};
    const SkuDefinition* m_currentSku = nullptr;
    const SkuDefinition* m_primarySku = nullptr;
    SkuDefinition* m_defaultSku = nullptr;
    int m_initialised = 0;
    LatticeProjectConfiguration m_configuration;
    _Matrix44<float> m_projectionMatrix;
    std::vector<UITouchInfo> m_touchInfos;
    int m_updatingScene = 0;
    int m_deferComponentDeletes = 0;
    int m_holdComponentFrees = 0;
    int m_triggeringCallback = 0;
    float m_screenSafeZoneBounds[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    float m_screenSafeZoneMargins[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_fontScale = 1.0f;
    Lattice::UIDeferredWork m_deferredWork;
    Lattice::UIIDStringValueMapCaseInsensitive<ComponentDefinition*, Lattice::Internal::ComponentTypeNameTable>
        m_componentDefinitions;
    CriticalSection m_definitionLock;
    // How many definition files are being read inside each other (base definitions load while the
    // definition naming them loads); a chain deeper than any type hierarchy is cut off.
    unsigned int m_definitionLoadDepth = 0;

    // Radio-button groups: owned, by group number.
    void UpdateRadioGroups();
    void DestroyRadioGroups();
    std::map<uint32_t, RadioButtonGroup*> m_radioGroups;

    // String tables and the display language.
    void DestroyStringTables();
    class DeviceLanguageListener;
    void ListenToDeviceLanguage(bool listen);
    StringTable* m_defaultStringTable = nullptr;
    std::vector<std::pair<AsciiString, Lattice::UIStringTableReference>> m_stringTables;
    AsciiString m_languageSuffix;
    int m_displayLanguageChanged = 0;
    DeviceLanguageListener* m_deviceLanguageListener = nullptr;

    // Screens.
    Lattice::ScreenXmlData* FindScreenRecord(const AsciiString& name) const;
    void RegisterScreenCallbacks(Lattice::ScreenXmlData& record, const ScreenCallback& onLoaded,
                                 const ScreenCallback& onTransitionInComplete);
    ComponentScreen* BuildScreen(ComponentInstantiationDefinition* definition);
    void InsertScreen(ComponentScreen& screen);
    void AttachScreenToRoot(ComponentScreen& screen);
    void LoadScreenStringTable(ComponentScreen& screen);
    // Main thread: a screen a worker built joins the tree (once) before it finishes loading.
    void PlaceBuiltScreen(ComponentScreen& screen);
    // Main thread, at shutdown: screens built but never placed have no tree to free them.
    void DestroyUnplacedScreens();
    // In the tree, or built by a worker and waiting outside it; null if neither.
    ComponentScreen* FindRemovableScreen(const AsciiString& name);
    void DeleteScreenRecord(Lattice::ScreenXmlData* record);
    void WaitForScreenLoads();
    void DestroyScreenRecords();
    ScreenRecords m_loadedScreens;
    Version m_defaultScreenVersion{1, 5, 7, 1};

    // The frame update's state.
    void UpdateViewport();
    void FindTopDialogScreen();
    void ApplyBringToFrontRequests();
    void RunDelayedScreenRemovals();
    void PostUpdateScreens();
    // Screens laid out again when invalidated after their update (user_interface_manager_layout.cpp);
    // then clearing and filling the draw layers.
    void PerformLayout();
    void ClearDrawLayers();
    void QueueScreensForDraw();
    Component* m_topDialogScreen = nullptr;
    uint64_t m_frameIndex = ~uint64_t(0);
    uint32_t m_activeGroupMask = 0xFFFFFFFFu;
    bool m_sceneLocked = false;
    _Matrix44<float> m_viewMatrix = _Matrix44<float>::Identity;
    UIComponentTransform m_viewProjection;
    UIComponentTransform m_viewProjectionInverse;
    std::vector<Component*> m_bringToFrontRequests;
    std::vector<AsciiString> m_screensToRemove;
    std::vector<AsciiString> m_screensRemoving;
    float m_lastPointerPosition[2] = {0.0f, 0.0f};
    // Templates and styles.
    Lattice::UIIDStringValueMapCaseInsensitive<Component*, Lattice::Internal::ComponentTypeNameTable>
        m_componentTemplates;
    // Types whose template is being made: a definition whose children lead back to its own type
    // gets no template instead of recursing for ever.
    std::vector<AsciiString> m_templatesUnderConstruction;
    CriticalSection m_styleLock;
    int m_styleSetLoadRequested = 0;
    AsciiString m_requestedStyleSetName;
    void DestroyComponentTemplates();
    // UI textures, atlases and effects.
    void ReleaseRenderResources();
    std::map<Lattice::UITextureLoadParams, WeakPtr<Texture2D>> m_loadedTextures;
    // Paths compared ignoring case, searched linearly.
    std::vector<std::pair<AsciiString, WeakPtr<TextureAtlas>>> m_loadedTextureAtlases;
    CriticalSection m_cachedTexturesLock;
    int m_textureAtlasDownscale = 1;
    TextureLoaderByParams m_textureLoaderByParams;
    TextureLoaderByName m_textureLoaderByName;
    SmartPtr<Texture2D> m_placeholderTexture;
    SmartPtr<Texture2D> m_placeholderBoxTexture;
    SmartPtr<Texture2D> m_blankTexture;
    SmartPtr<EffectGroup> m_boostColourEffect;
    SmartPtr<EffectGroup> m_multiplyAlphaEffect;
    SmartPtr<EffectGroup> m_grayScaleEffect;
    // Drawing and layers.
    void CreateDrawLayers();
    void DestroyDrawLayers();
    VertBatch_GLES2& GetOrCreateBatch(std::unique_ptr<VertBatch_GLES2>& batch);
    void UploadLayerMatrices(const _Matrix44<float>& view, const _Matrix44<float>& projection);
    // By layer number, ascending; owned.
    std::vector<std::pair<int, ComponentDrawLayer*>> m_drawLayers;
    std::vector<GameCore::DrawLayer*> m_layerEntities;
    std::unique_ptr<VertBatch_GLES2> m_vertBatch;
    std::unique_ptr<VertBatch_GLES2> m_renderTargetVertBatch;
    SmartPtr<UIRenderTargetAtlas> m_textAtlas;
    LatticeStatistics m_statistics;
    int m_preDrawStateReset = 1;
    int m_cullObscured = 1;
    int m_drawEnabled = 1;
    // Input (user_interface_manager_input.cpp).
    // A component being destroyed loses focus, its touches and its place in a hit list being
    // walked, without notification; null forgets every component.
    void ForgetInputComponent(const Component* component);
    bool RouteInput(InputEvent* event);
    void UpdateTouchBookkeeping(const Lattice::Input::InputEventParameters& parameters);
    UITouchInfo* FindRoutedTouch(const Lattice::Input::InputEventParameters& parameters);
    bool HandleKeyPressed(const Lattice::Input::InputEventParameters& parameters);
    bool HandleTouchPressed(const Lattice::Input::InputEventParameters& parameters, UITouchInfo& touch);
    bool HandleTouchMoved(const Lattice::Input::InputEventParameters& parameters, UITouchInfo& touch);
    bool HandleTouchReleased(const Lattice::Input::InputEventParameters& parameters, UITouchInfo& touch);
    bool RunExternalHandlers(const Lattice::Input::InputEventParameters& parameters);
    // The hit list's entry, or null once its component went or the list was reused.
    Component* TouchedAt(size_t index) const
    {
        return index < m_touchedComponents.size() ? m_touchedComponents[index] : nullptr;
    }
    void CollectTouchedComponents(const Lattice::Input::InputEventParameters& parameters, const UITouchInfo& touch);

    UITouchInfo m_pointerTouchInfo{-1};
    int m_inputBlocked = 0;
    Component* m_focusedComponent = nullptr;
    int m_focusExclusive = 0;
    std::vector<Component*> m_touchedComponents;
    // Batch layers a draw makes at the least: the most components a reserved screen's layer holds.
    int m_reservedBatchLayers = 0;
    int m_inputConsumedThisFrame = 0;
    int m_inputConsumedLastFrame = 0;
    float m_pointerPositionAtFrameStart[2] = {0.0f, 0.0f};
    int m_pointerHoverTested = 0;
    KeyHandler m_keyPressedHandlerA;
    KeyHandler m_keyPressedHandlerB;
    TouchHandler m_touchHandlers[4];
    Component* CreateComponentTree(Component* parent, ComponentInstantiationDefinition* definition, unsigned int depth);
    // Look-ups, sounds and heat maps (user_interface_manager_services.cpp,
    // user_interface_manager_heat_maps.cpp).
    void DestroyHeatMaps();
    int m_initialiseTextOnLoad = 0;
    AsciiString m_fontNameOverride;
    std::vector<float> m_bakedTextValues;
    int m_textRenderTargetsEnabled = 0;
    int m_textRenderTargetsForced = 0;
    int m_rebuildAllText = 0;
    CustomDropDownDelegate m_customDropDownDelegate;
    // By the name each handle last played; handles are the sound manager's, released at shutdown.
    SoundHandles m_playingSounds;
    Lattice::Analytics::TouchHeatMapContainer* m_heatMapContainer = nullptr;
    Lattice::Analytics::TouchHeatMap* m_currentHeatMap = nullptr;
    int m_drawHeatMap = 0;
    Lattice::Analytics::HeatMapTextureContainer m_heatMapTextures;
};

// Holds one of the running manager's waits for as long as it lives.
template <void (UserInterfaceManager::*Begin)(), void (UserInterfaceManager::*End)()>
class ManagerHold
{
public:
    ManagerHold() : m_manager(UserInterfaceManager::GetCurrent())
    {
        if (m_manager != nullptr)
            (m_manager->*Begin)();
    }
    ~ManagerHold()
    {
        if (m_manager != nullptr)
            (m_manager->*End)();
    }
    ManagerHold(const ManagerHold&) = delete;
    ManagerHold& operator=(const ManagerHold&) = delete;

private:
    UserInterfaceManager* m_manager;
};
// Code that may remove or destroy a component and then goes on with it (a screen's step calling
// its completions) defers deletes: they happen at the manager's next update.
using DeferComponentDeletes =
    ManagerHold<&UserInterfaceManager::BeginDeferComponentDeletes, &UserInterfaceManager::EndDeferComponentDeletes>;
// Code that calls out and then goes on with what it called from holds frees: a removal happens at
// once, announced, and the memory goes with the delete queue.
using HoldComponentFrees =
    ManagerHold<&UserInterfaceManager::BeginHoldComponentFrees, &UserInterfaceManager::EndHoldComponentFrees>;

namespace Lattice
{
// The SKU the game starts the interface with: "~iPad" at tablet resolution, "~iPhone5" when the
// window is wider than 480 points, "~base" otherwise.
const char* ChooseStartupSkuName(bool tabletResolution, float windowWidthPoints);

UserInterfaceManager& GetManager();
bool IsManagerValid();
// "source.layer" names a layer of another layer source, which the game would provide (none does in
// this program, so such a name finds nothing); a plain name is looked up in the running manager.
ComponentDrawLayer* GetComponentDrawLayer(const AsciiString& name);
} // namespace Lattice
} // namespace Plinth
