/*
 * Ties a screen to what works with it: the factory that builds screens by name, the manager told
 * of its callbacks, its game task and the data sources among its children. The manager is asked
 * for at each use because there may be none; the screen's own state then changes without a notice.
 * On destruction the callbacks are reported first and the task is detached after, while the
 * members still exist.
 */
#include "engine/ui/core/component_screen.h"

#include "engine/ui/core/component_data_source.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/game_task.h"
#include "engine/ui/core/user_interface_manager.h"

namespace Plinth
{
namespace
{
// Null before any dynamic initialization runs, and read at each creation, so a factory installed
// later serves the screens built by name from then on.
ComponentScreen::Factory s_screenFactory = nullptr;

// Builds through the installed factory when there is one, so that screens made by name (screen
// files, conversions, the manager) carry the behaviour of the library above.
class ComponentScreenBuilder : public GameCore::Entities::EntityBuilderGeneric
{
public:
    explicit ComponentScreenBuilder(const char* typeName) : EntityBuilderGeneric(typeName) {}
    GameCore::GameCoreEntity* CreateEntity() const override
    {
        if (s_screenFactory != nullptr)
            return s_screenFactory();
        return GameCore::CreateEntity<ComponentScreen>();
    }
    // Names the ComponentScreen type even when the factory returns a type derived from it.
    const UIComponentTypeInfo* GetTypeInfo() const override { return &ComponentScreen::TypeInfo; }
};
} // namespace

UIComponentTypeInfo ComponentScreen::TypeInfo("ComponentScreen", GenerateCustomTypeId(), 1,
                                              &ComponentScreen::GetContracts, &Component::TypeInfo,
                                              new ComponentScreenBuilder("ComponentScreen"));

ComponentScreen::~ComponentScreen()
{
    NotifyCallbacksGoing();
    // Any derived part is already gone, so the task may use the screen it is given only as a
    // ComponentScreen.
    SetIGameTask(nullptr);
}

void ComponentScreen::NotifyCallbacksGoing()
{
    if (m_callbacksGoing)
        return;
    // Set before the manager is looked for, so a second call does nothing even if there was no
    // manager the first time.
    m_callbacksGoing = true;
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr)
        return;
    m_callbacks.ForEach([manager](UICallback* callback) { manager->NotifyUICallbackRemoved(callback); });
}

void ComponentScreen::SetIGameTask(GameCore::IGameTask* task)
{
    if (task == m_gameTask)
        return;
    if (GameCore::IGameTask* old = m_gameTask)
    {
        // Cleared before the old task is told, so a call back into SetIGameTask(nullptr) from
        // there returns at once and no second detachment is sent.
        m_gameTask = nullptr;
        old->OnScreenDetached(this);
    }
    m_gameTask = task;
    if (task != nullptr)
        task->OnScreenAttached(this);
}

void ComponentScreen::SetFactory(Factory factory)
{
    s_screenFactory = factory;
}

ComponentScreen::Factory ComponentScreen::GetFactory()
{
    return s_screenFactory;
}

void ComponentScreen::TransitionOut(bool removeWhenFinished)
{
    SetEnabled(false);
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    // Removal is asked of the manager by id; without a manager the screen is only disabled.
    if (removeWhenFinished && manager != nullptr)
        manager->RemoveScreenDelayed(GetId());
}

void ComponentScreen::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    // A screen is a component like any other to the tree: it is one and takes components.
    Component::GetContracts(sets);
}
} // namespace Plinth

namespace Plinth
{
bool ComponentScreen::AddUICallback(UICallback* callback)
{
    if (callback == nullptr || !m_callbacks.AddUICallback(callback))
        return false;
    // The callback knows its screen before the manager hears of it. A refused one returned above
    // with its screen pointer untouched.
    callback->SetScreen(this);
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        manager->NotifyUICallbackAdded(callback);
    return true;
}

bool ComponentScreen::RemoveUICallback(UICallback* callback)
{
    if (callback == nullptr || !m_callbacks.RemoveUICallback(callback))
        return false;
    callback->SetScreen(nullptr);
    // Once NotifyCallbacksGoing has run, the manager has had its notice, and a second one is held
    // back here.
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent(); manager != nullptr && !m_callbacksGoing)
        manager->NotifyUICallbackRemoved(callback);
    return true;
}
} // namespace Plinth

namespace Plinth
{
const Lattice::IDataSourceReference* ComponentScreen::GetDataSource(const AsciiString& name)
{
    // A child of that name but of another type gives null too; the search does not go on to the
    // parent.
    Lattice::ComponentDataSource* child = TryCast<Lattice::ComponentDataSource>(FindChildComponent(name));
    return child ? child->GetDataSourceReference() : nullptr;
}

Lattice::DataSourceReferenceMap ComponentScreen::GetDataSources()
{
    Lattice::DataSourceReferenceMap sources;
    for (Component* c = GetFirstChild(); c; c = c->GetNextSibling())
    {
        Lattice::ComponentDataSource* child = TryCast<Lattice::ComponentDataSource>(c);
        if (child == nullptr)
            continue;
        // Children without a reference are left out, so the map holds no null entries.
        if (const Lattice::IDataSourceReference* reference = child->GetDataSourceReference())
            sources.emplace(child->GetId(), reference);
    }
    return sources;
}
} // namespace Plinth

namespace Plinth
{
void Component::AdvanceTransformChangeTag()
{
    // Moves on from its own last value and leaves the clipping tag alone, so each kind of change
    // is marked separately.
    m_transformChangeTag = AdvanceChangeTag(m_transformChangeTag);
}

void Component::AdvanceClippingChangeTag()
{
    m_clippingChangeTag = AdvanceChangeTag(m_clippingChangeTag);
}
} // namespace Plinth
