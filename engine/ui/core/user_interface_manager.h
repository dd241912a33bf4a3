#pragma once

#include "engine/core/critical_section.h"
#include "engine/core/delegate_event.h"
#include "engine/core/matrix.h"
#include "engine/core/smart_ptr.h"
#include "engine/ui/core/invoke_job.h"
#include "engine/ui/core/lattice_project_configuration.h"
#include "engine/ui/core/ui_callback.h"
#include "engine/ui/core/ui_deferred_work.h"
#include "engine/ui/core/ui_message.h"
#include "engine/ui/core/ui_scene.h"
#include "engine/ui/core/ui_string_table_reference.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Plinth
{
class StringTable;
class Component;
class ComponentScreen;
class ComponentTrigger;
class UIComponentTypeInfo;
namespace GameCore
{
namespace Entities
{
class IEntityBuilder;
}
} // namespace GameCore
class ComponentDefinition;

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

// The one object that runs the user interface: the root of the screens, the project configuration
// with its SKUs, the touch records, the deferred work and the script callbacks. What later work
// adds (string tables, templates, textures, effects, draw layers, debugger, heat maps, sounds) is
// left out of Init until its parts exist.
class UserInterfaceManager
{
public:
    static UserInterfaceManager& GetInstance();
    static bool IsInstanceValid() { return s_instanceValid == 1; }
    // The manager that is running, without making one: null before it exists and after shutdown.
    static UserInterfaceManager* GetCurrent();

    UserInterfaceManager();
    virtual ~UserInterfaceManager();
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
    CriticalSection& GetDefinitionLock() { return m_definitionLock; }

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
    // Set from every primary-pointer event; the captured pointer is 0 when none is.
    const float* GetCursorPosition() const { return m_cursorPosition; }
    void SetCursorPosition(float x, float y)
    {
        m_cursorPosition[0] = x;
        m_cursorPosition[1] = y;
    }
    uint32_t GetCapturedPointerId() const { return m_capturedPointerId; }
    void SetCapturedPointerId(uint32_t id) { m_capturedPointerId = id; }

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
    unsigned int TriggerUICallback(Component* caller, const UIEventCommand::Name& name,
                                   const UIEventCommand::Params& params);
    bool GetShouldDeferComponentDeletes() const;

    // Messages: false when a listener answered 2.
    bool AddMessageListener(UIMessageListener* listener) { return m_messageListeners.Add(listener); }
    bool RemoveMessageListener(UIMessageListener* listener) { return m_messageListeners.Remove(listener); }
    bool PostMessage(const UIMessage& message) const { return m_messageListeners.PostMessage(message); }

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
    // Width and height of the viewport in device pixels.
    const float* GetViewportSize() const { return m_viewportSize; }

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

protected:
    virtual void OnUICallbackAdded(UICallback*) {}
    virtual void PreComponentIdAssigned() {}
    virtual void PostComponentIdAssigned() {}
    void DestroyInternal();

private:
    static int s_instanceValid;

    void BuildProjection(float width, float height);
    static const GameCore::Entities::IEntityBuilder* ResolveComponentBuilder(const AsciiString& typeName);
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
    float m_cursorPosition[2] = {0.0f, 0.0f};
    uint32_t m_capturedPointerId = 0;
    int m_updatingScene = 0;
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

    // String tables and the display language.
    void DestroyStringTables();
    class DeviceLanguageListener;
    void ListenToDeviceLanguage(bool listen);
    StringTable* m_defaultStringTable = nullptr;
    std::vector<std::pair<AsciiString, Lattice::UIStringTableReference>> m_stringTables;
    AsciiString m_languageSuffix;
    int m_displayLanguageChanged = 0;
    DeviceLanguageListener* m_deviceLanguageListener = nullptr;
};

namespace Lattice
{
// The SKU the game starts the interface with: "~iPad" at tablet resolution, "~iPhone5" when the
// window is wider than 480 points, "~base" otherwise.
const char* ChooseStartupSkuName(bool tabletResolution, float windowWidthPoints);

UserInterfaceManager& GetManager();
bool IsManagerValid();
} // namespace Lattice
} // namespace Plinth
