/*
 * Runs a state machine, one step per Update, that brings another screen's content in and drops it
 * again. Idle starts a load through BeginLoad, Loading polls the manager's record through
 * UpdateStateLoading, and OnScreenLoadFinished takes the children and starts the entry. Hiding the
 * loader leads from Loaded through Leaving and Unload back to Idle, while a new name leads through
 * Switching and Reload back to Loading. Fail joins the hiding path at Unload. The timed states
 * share m_elapsed and m_duration, so each entry into one must set both.
 */
#include "engine/ui/widgets/component_lazy_loader.h"

#include "engine/platform/platform_log.h"
#include "engine/ui/core/component_data_source.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/screen_xml_data.h"
#include "engine/ui/core/user_interface_manager.h"

#include <string>
#include <vector>

namespace Plinth
{
UIComponentTypeInfo ComponentLazyLoader::TypeInfo("ComponentLazyLoader", GenerateCustomTypeId(), 1,
                                                  &Component::GetContracts, &ComponentVisual::TypeInfo,
                                                  new GameCore::Entities::EntityBuilder<ComponentLazyLoader>(
                                                      "ComponentLazyLoader"));

ComponentLazyLoader::ComponentLazyLoader()
{
    using Name = UIPropertyMapEntryGeneric::Name;
    // An empty name is the default, and BeginLoad hides a visible loader that still has it.
    m_screenName.Init(this, Name("screenName"), AsciiString());
    m_transitionInAnimation.Init(this, Name("transitionInAnimation"), AsciiString("loadedTransitionIn"));
    m_transitionOutAnimation.Init(this, Name("transitionOutAnimation"), AsciiString("unloadTransitionOut"));
    AddEvent(UIEventName("OnLoadingStarted"), &m_onLoadingStarted);
    AddEvent(UIEventName("OnLoadingFailed"), &m_onLoadingFailed);
    AddEvent(UIEventName("OnLoadingFinished"), &m_onLoadingFinished);
}

void ComponentLazyLoader::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentVisual::OnPropertyChanged(entry);
    // Changes made before the component has finished loading need no flag, because Idle reads the
    // name afresh when it starts a load.
    if (entry == nullptr || !GetFinishedLoading())
        return;
    // Compared without regard to case with the name last asked for, so after "Panel" setting
    // "PANEL" reloads nothing, and setting the old name back cancels a pending reload.
    if (entry == m_screenName.GetEntry())
        m_reloadPending = !m_screenName.GetValue().EqualsI(m_loadedName);
}

float ComponentLazyLoader::PlayExitAnimation()
{
    return PlayAnimation(m_transitionOutAnimation.GetValue(), true);
}

void ComponentLazyLoader::Update(float dt)
{
    ComponentVisual::Update(dt);
    switch (m_state)
    {
    case Idle:
        if (IsVisible())
        {
            // Copied, so that the polling keeps to the name that was asked for even if screenName
            // changes meanwhile.
            m_loadedName = m_screenName.GetValue();
            m_reloadPending = false;
            BeginLoad();
        }
        break;
    case Loading:
        UpdateStateLoading();
        break;
    case Entering:
        m_elapsed += dt;
        // The comparison is strict, so even a duration of zero keeps the state until an update
        // with a positive dt.
        if (m_elapsed > m_duration)
            m_state = Loaded;
        break;
    case Loaded:
        // Hiding goes before a pending reload; Idle picks up the new name when the loader is shown
        // again.
        if (!IsVisible())
        {
            m_elapsed = 0.0f;
            m_duration = PlayExitAnimation();
            m_state = Leaving;
        }
        else if (m_reloadPending)
        {
            m_loadedName = m_screenName.GetValue();
            m_reloadPending = false;
            // The new load starts before the exit animation so that both run at once. BeginLoad
            // sets a state of its own, so Switching has to be assigned after it.
            BeginLoad();
            m_elapsed = 0.0f;
            m_duration = PlayExitAnimation();
            m_state = Switching;
        }
        break;
    case Leaving:
        m_elapsed += dt;
        if (m_elapsed > m_duration)
            m_state = Unload;
        break;
    case Unload:
        ClearChildren();
        m_state = Idle;
        // A loader still shown here failed: it stays hidden, and asks again only once shown again.
        if (IsVisible() && !m_reloadPending)
            SetVisible(false);
        break;
    case Switching:
        m_elapsed += dt;
        if (m_elapsed > m_duration)
            m_state = Reload;
        break;
    case Reload:
        ClearChildren();
        // The load was already asked for on the way into Switching, so only polling is left. A
        // loader hidden since then, as BeginLoad does for an empty name, goes to Idle instead.
        m_state = IsVisible() ? Loading : Idle;
        break;
    }
}

void ComponentLazyLoader::Fail(const char* why)
{
    PlatformLog((std::string("Lazy loader ") + GetId()._GetPtr() + ": screen \"" + m_loadedName._GetPtr() + "\" " +
                 why)
                    .c_str());
    // Set before the event is raised, so a handler that asks for the state sees Unload.
    m_state = Unload;
    m_onLoadingFailed.Raise(this);
}

void ComponentLazyLoader::BeginLoad()
{
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (m_loadedName.IsEmpty())
    {
        // Nothing to wait for: the loader hides until it is shown again, and says so once.
        if (IsVisible())
        {
            PlatformLog((std::string("Lazy loader ") + GetId()._GetPtr() + ": names no screen").c_str());
            SetVisible(false);
        }
        return;
    }
    // The state is left alone, so a visible loader in Idle tries again at each update until there
    // is a manager.
    if (manager == nullptr)
        return;
    // Content is moved out of a screen this loader loads itself, and cloned from one that is
    // already loaded, and so belongs to someone else.
    const Lattice::ScreenXmlData* existing = manager->GetLoadedScreenData(m_loadedName);
    // Decided before the load is requested, so it reflects what the manager held beforehand.
    // Cloning needs all of it: a loaded record, a screen in it, and that screen finished.
    m_moveContent = !(existing != nullptr && existing->GetState() == Lattice::ScreenXmlData::Loaded &&
                      existing->GetScreen() != nullptr && existing->GetScreen()->GetFinishedLoading());
    if (manager->BeginLoadScreen(m_loadedName, false, true) == nullptr)
    {
        Fail("cannot be loaded");
        return;
    }
    m_state = Loading;
    m_onLoadingStarted.Raise(this);
}

void ComponentLazyLoader::UpdateStateLoading()
{
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    Lattice::ScreenXmlData* record = manager != nullptr ? manager->GetLoadedScreenData(m_loadedName) : nullptr;
    // With no record there is nothing to poll; from Idle a visible loader asks again at the next
    // update, and no failure is reported.
    if (record == nullptr)
    {
        m_state = Idle;
        return;
    }
    const int state = record->GetState();
    if (state == Lattice::ScreenXmlData::Failed)
    {
        Fail("did not load");
        return;
    }
    if (state != Lattice::ScreenXmlData::Loaded)
        return;
    ComponentScreen* screen = record->GetScreen();
    // A screen built on a worker is the loader's once the main thread has announced it.
    if (screen != nullptr && !screen->GetFinishedLoading())
        return;
    OnScreenLoadFinished(*record);
}

void ComponentLazyLoader::OnScreenLoadFinished(Lattice::ScreenXmlData& record)
{
    ComponentScreen* screen = record.GetScreen();
    if (screen == nullptr)
    {
        // Loaded with nothing to show is a failed load, not one to wait on for ever.
        Fail("loaded without a screen");
        return;
    }
    // Collected first and attached afterwards, because moving a child while walking the list would
    // change the sibling links the walk follows.
    std::vector<Component*> taken;
    for (Component* child = screen->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
    {
        if (child->IsMarkedForDeletion() || child->GetInheritsFrom(Lattice::ComponentDataSource::TypeInfo))
            continue;
        if (m_moveContent)
            taken.push_back(child);
        else if (Component* copy = child->CloneComponent())
            taken.push_back(copy);
    }
    if (HasChildren())
        ClearChildren();
    {
        // The ticket is held while children leave the screen's tree and let go at the end of this
        // block, before the screen itself may be removed.
        const SmartPtr<Lattice::Internal::ComponentModifyTicket> ticket = screen->RequestModifyDescendantTree();
        for (Component* component : taken)
        {
            AddChild(component, GameCore::HierarchyChangeReason::Insert);
            // The content belongs to the other screen, so it is kept out of what is saved with
            // this one.
            component->SetIsIncludedInSave(false);
        }
    }
    if (m_moveContent)
    {
        // What is left of it (its data sources) goes with it.
        if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
            manager->RemoveActiveScreen(screen);
    }
    m_state = Entering;
    m_elapsed = 0.0f;
    m_duration = PlayAnimation(m_transitionInAnimation.GetValue(), true);
    m_onLoadingFinished.Raise(this);
}
} // namespace Plinth
