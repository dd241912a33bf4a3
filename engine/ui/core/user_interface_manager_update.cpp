// The manager's frame: the viewport and projection, the scene update of every screen (or, while a
// dialog is open, of the dialog alone), the deferred work, deletions and screen removals, the
// post-update, and the hand-over of the screens to the draw layers.
#include "engine/ui/core/scene_change_lock.h"
#include "engine/ui/core/user_interface_manager.h"

#include "engine/core/critical_section.h"
#include "engine/core/timing.h"
#include "engine/render/display_manager.h"
#include "engine/resources/font_interface.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/game_task.h"
#include "engine/ui/core/ui_scene.h"

#include <algorithm>
#include <cmath>

namespace Plinth
{
namespace
{
UserInterfaceManager::GameUpdateHook s_gameUpdateHook = nullptr;
UserInterfaceManager::TextRebuilder s_textRebuilder = nullptr;
UserInterfaceManager::GameTaskLookup s_gameTaskLookup = nullptr;
UserInterfaceManager::EntityTransformsQuery s_entityTransformsQuery = nullptr;

// Removals that keep queueing removals (a screen whose removal must wait, every time) would never
// end; what is left after this many rounds waits for the next update.
constexpr unsigned int c_maxRemovalRounds = 16;

ComponentScreen* AsDialog(Component* component)
{
    ComponentScreen* screen = Component::TryCast<ComponentScreen>(component);
    return (screen != nullptr && screen->IsDialog()) ? screen : nullptr;
}

bool IsLiveEnabled(const Component* component)
{
    return component != nullptr && !component->IsMarkedForDeletion() && component->IsEnabled();
}

bool IsTransitioningOut(const Component* component)
{
    const ComponentScreen* screen = Component::TryCast<ComponentScreen>(const_cast<Component*>(component));
    return screen != nullptr && screen->IsTransitioningOut();
}

// The next component of a pre-order walk below root after leaving `node` for good (it and its
// subtree are done); null at the end.
Component* NextAfterSubtree(Component* node, const Component* root)
{
    for (Component* c = node; c != nullptr && c != root; c = c->GetParent())
    {
        if (Component* next = c->GetNextSibling())
            return next;
    }
    return nullptr;
}
} // namespace

void UserInterfaceManager::SetGameUpdateHook(GameUpdateHook hook)
{
    s_gameUpdateHook = hook;
}

void UserInterfaceManager::SetGameTaskLookup(GameTaskLookup lookup)
{
    s_gameTaskLookup = lookup;
}

UserInterfaceManager::GameTaskLookup UserInterfaceManager::GetGameTaskLookup()
{
    return s_gameTaskLookup;
}

GameCore::IGameTask* UserInterfaceManager::FindGameTask(const AsciiString& name)
{
    return s_gameTaskLookup != nullptr ? s_gameTaskLookup(name) : nullptr;
}

void UserInterfaceManager::SetEntityTransformsQuery(EntityTransformsQuery query)
{
    s_entityTransformsQuery = query;
}

UserInterfaceManager::EntityTransformsQuery UserInterfaceManager::GetEntityTransformsQuery()
{
    return s_entityTransformsQuery;
}

bool UserInterfaceManager::TryGetEntityTransforms(GameCore::GameCoreEntity& entity, UIComponentTransform& first,
                                                  UIComponentTransform& second, UIComponentTransform& third,
                                                  UIComponentTransform& fourth)
{
    return s_entityTransformsQuery != nullptr && s_entityTransformsQuery(entity, first, second, third, fourth);
}

void UserInterfaceManager::UpdateGameTasks(float dt)
{
    if (m_rootComponent == nullptr)
        return;
    for (Component* c = m_rootComponent->GetFirstChild(); c;)
    {
        // Taken first: a task may remove its own screen.
        Component* next = c->GetNextSibling();
        ComponentScreen* screen = Component::TryCast<ComponentScreen>(c);
        if (screen != nullptr && !screen->IsMarkedForDeletion())
        {
            if (GameCore::IGameTask* task = screen->GetIGameTask())
                task->UpdateForScreen(screen, dt);
        }
        c = next;
    }
}

void UserInterfaceManager::SetTextRebuilder(TextRebuilder rebuilder)
{
    s_textRebuilder = rebuilder;
}

UserInterfaceManager::GameUpdateHook UserInterfaceManager::GetGameUpdateHook()
{
    return s_gameUpdateHook;
}

void UserInterfaceManager::Update(float dt)
{
    const bool takenOver = s_gameUpdateHook != nullptr && s_gameUpdateHook(dt);
    if (m_rootComponent == nullptr)
        return;
    const uint64_t frame = Timing::GetCurrentFrameCount();
    if (frame == m_frameIndex)
        return;
    m_frameIndex = frame;

    UIMessageDataUpdate payload(dt);
    UIMessage message;
    message.type = UIMessageType::Update;
    message.data = &payload;
    if (!PostMessage(message))
        return;

    // Text components rebuild their text boxes as they update; a request to rebuild them all (a
    // font or scale change) is met here, before the scene updates.
    ClearDisplayLanguageChanged();
    if (m_rebuildAllText == 1)
    {
        m_rebuildAllText = 0;
        if (s_textRebuilder != nullptr)
            s_textRebuilder(m_rootComponent);
    }
    // A script asked for another style set during the last frame.
    LoadRequestedComponentStyleSet();

    if (takenOver)
    {
        UpdateOverridden(dt);
        return;
    }

    UpdateViewport();
    m_inputScale[0] = m_viewportSize[0];
    m_inputScale[1] = m_viewportSize[1];

    // Text laid out during the update grows downwards, as the UI's y axis does.
    FontInterface* fonts = FontInterface::GetInstance();
    const float savedSign = fonts->GetVerticalSign();
    fonts->SetVerticalSign(-1.0f);

    m_statistics.OnUpdate();
    UpdateAnalytics(dt);
    UpdateOverridden(dt);
    {
        // Every walk over the screens holds the locks a loading worker takes to insert a screen
        // under the root, entity lock first; the hand-back after them runs without.
        Lattice::SceneChangeLock lock;
        UpdateScene(dt);
        UpdateGameTasks(dt);
        ApplyBringToFrontRequests();
        if (!GameCore::Internal::ShouldDeferEntityDeletes())
            GameCore::Internal::FlushEntityDeleteQueue();
        RunDelayedScreenRemovals();
        PostUpdateScreens();
        PerformLayout();
        ClearDrawLayers();
        QueueScreensForDraw();
    }
    m_deferredWork.RunInvokeLater();
    GameCore::Internal::UnloadOrphanedEntities();

    m_lastPointerPosition[0] = GetCursorPosition()[0];
    m_lastPointerPosition[1] = GetCursorPosition()[1];
    fonts->SetVerticalSign(savedSign);
}

void UserInterfaceManager::UpdateScreenNow(Component* screen)
{
    if (m_rootComponent == nullptr || screen == nullptr || screen->GetParent() != m_rootComponent)
        return;
    ReserveDrawStorage(screen);
    if (m_frameIndex != Timing::GetCurrentFrameCount() || !IsLiveEnabled(screen) || m_updatingScene != 0)
        return;
    FontInterface* fonts = FontInterface::GetInstance();
    const float savedSign = fonts->GetVerticalSign();
    fonts->SetVerticalSign(-1.0f);
    {
        // The same locks, in the same order, as the frame's update.
        Lattice::SceneChangeLock lock;
        {
            ScopedLock entityLock(GameCore::Internal::GetCriticalSection());
            ScopedLock sceneLock(Lattice::GetCriticalSectionUpdateScene());
            m_updatingScene = 1;
            m_sceneLocked = true;
            {
                Lattice::ScopedRestrictedModification restricted(true);
                // Behind an open dialog a screen is stamped, as the update leaves it.
                if (m_topDialogScreen != nullptr && m_topDialogScreen != screen && !IsTransitioningOut(m_topDialogScreen))
                    UpdateInternalCurrentFrameIndices(screen);
                else
                    UpdateInternal(0.0f, screen);
                m_deferredWork.RunScenePasses();
            }
            m_sceneLocked = false;
            m_updatingScene = 0;
        }
        PostUpdateInternal(screen);
        PerformLayout();
        ClearDrawLayers();
        QueueScreensForDraw();
    }
    fonts->SetVerticalSign(savedSign);
}

void UserInterfaceManager::UpdateViewport()
{
    const DisplayManager::Viewport viewport = DisplayManager::GetInstance()->GetViewport();
    const float width = static_cast<float>(viewport.x1 - viewport.x0);
    const float height = static_cast<float>(viewport.y1 - viewport.y0);
    if (std::fabs(width - m_viewportSize[0]) <= 1e-4f && std::fabs(height - m_viewportSize[1]) <= 1e-4f)
        return;
    const float previous[2] = {m_viewportSize[0], m_viewportSize[1]};
    m_viewportSize[0] = width;
    m_viewportSize[1] = height;
    m_screenSafeZoneBounds[0] = width * m_screenSafeZoneMargins[0];
    m_screenSafeZoneBounds[1] = height * m_screenSafeZoneMargins[1];
    m_screenSafeZoneBounds[2] = width * (1.0f - m_screenSafeZoneMargins[2]);
    m_screenSafeZoneBounds[3] = height * (1.0f - m_screenSafeZoneMargins[3]);
    OnViewportResized(previous, m_viewportSize);
    BuildProjection(width, height);
    _Matrix44<float> viewProjection;
    _Matrix44<float>::Mul44(m_viewMatrix, m_projectionMatrix, viewProjection);
    m_viewProjection.Set(viewProjection);
    m_viewProjectionInverse = UIComponentTransform::GetInverse(m_viewProjection);
}

void UserInterfaceManager::UpdateScene(float dt)
{
    // The entity lock first, as the screen-loading workers take them: deletes and creations during
    // the scene's passes take it, and taking it under the scene lock would invert the order.
    ScopedLock entityLock(GameCore::Internal::GetCriticalSection());
    ScopedLock lock(Lattice::GetCriticalSectionUpdateScene());
    Component* root = m_rootComponent;
    if (root == nullptr)
        return;
    // A group whose current button left turns its default on again before anything reads it.
    UpdateRadioGroups();
    const int savedUpdating = m_updatingScene;
    m_updatingScene = 1;
    m_sceneLocked = true;
    {
        Lattice::ScopedRestrictedModification restricted(true);
        root->m_containsBlockingComponent = 0;
        root->m_cachedBoundsValid = 0;
        FindTopDialogScreen();
        root->UpdateChangeTags();

        Component* dialog = m_topDialogScreen;
        const bool frozen = dialog != nullptr && !IsTransitioningOut(dialog);
        for (Component* screen = root->GetFirstChild(); screen; screen = screen->GetNextSibling())
        {
            if (!IsLiveEnabled(screen))
                continue;
            if (!frozen)
                UpdateInternal(dt, screen);
            else if (screen != dialog)
                UpdateInternalCurrentFrameIndices(screen);
        }
        if (frozen)
            UpdateInternal(dt, dialog);

        m_deferredWork.RunScenePasses();
    }
    m_sceneLocked = false;
    m_updatingScene = savedUpdating;
}

void UserInterfaceManager::FindTopDialogScreen()
{
    m_topDialogScreen = nullptr;
    for (Component* c = m_rootComponent->GetFirstChild(); c; c = c->GetNextSibling())
    {
        if (IsLiveEnabled(c) && AsDialog(c) != nullptr)
            m_topDialogScreen = c;
    }
}

void UserInterfaceManager::UpdateInternal(float dt, Component* component)
{
    if (!IsLiveEnabled(component))
        return;
    UpdateComponentInternal(component, dt);
    // Iterative, by the parent and sibling links: trees are as deep as their authors make them.
    Component* node = component->GetFirstChild();
    while (node != nullptr)
    {
        bool visited = false;
        if (IsLiveEnabled(node))
        {
            UpdateComponentInternal(node, dt);
            visited = true;
            if (Component* first = node->GetFirstChild())
            {
                node = first;
                continue;
            }
        }
        // Leaving node for its next sibling or, when it is the last, for its parent, which is done
        // then too.
        for (;;)
        {
            Component* parent = node->GetParent();
            if (visited)
                UpdateParentComponentCachedValues(parent, node);
            if (Component* next = node->GetNextSibling())
            {
                node = next;
                break;
            }
            node = parent;
            visited = true;
            if (node == component || node == nullptr)
            {
                node = nullptr;
                break;
            }
        }
    }
    if (Component* parent = component->GetParent())
        UpdateParentComponentCachedValues(parent, component);
}

void UserInterfaceManager::UpdateInternalCurrentFrameIndices(Component* component)
{
    if (!IsLiveEnabled(component))
        return;
    UpdateComponentCurrentFrameIndex(component);
    Component* node = component->GetFirstChild();
    while (node != nullptr)
    {
        if (IsLiveEnabled(node))
        {
            UpdateComponentCurrentFrameIndex(node);
            if (Component* first = node->GetFirstChild())
            {
                node = first;
                continue;
            }
        }
        node = NextAfterSubtree(node, component);
    }
}

void UserInterfaceManager::UpdateComponentInternal(Component* component, float dt)
{
    if (!component->HeapCheck() || component->HasLiveModifyTicket())
        return;
    UpdateComponentCurrentFrameIndex(component);
    component->UpdateCachedFields();
    if ((static_cast<uint32_t>(component->m_effectiveUpdateMask) & m_activeGroupMask) == 0)
        return;
    if (component->IsUpdating())
        component->PreUpdate();
    if ((static_cast<uint32_t>(component->m_effectiveAnimationUpdateMask) & m_activeGroupMask) != 0)
        component->UpdateAnimations(dt);
    if (component->IsUpdating())
    {
        m_statistics.OnUpdateComponent(component);
        component->Update(dt);
        component->ResetPropertyModifiers();
    }
}

void UserInterfaceManager::UpdateComponentCurrentFrameIndex(Component* component)
{
    // The draw queue takes only components stamped this frame.
    if (component->IsEnabled() && component->IsVisible() && component->IsUpdating())
        component->m_lastUpdatedFrame = static_cast<int64_t>(m_frameIndex);
}

void UserInterfaceManager::UpdateParentComponentCachedValues(Component* parent, const Component* child)
{
    if (parent == nullptr || child == nullptr)
        return;
    if (parent->m_containsBlockingComponent != 1)
        parent->m_containsBlockingComponent = child->GetCachedContainsBlockingComponent() ? 1 : 0;
    if (child->m_cachedBoundsValid != 1)
        return;
    float* bounds = parent->m_cachedBounds;
    const float* add = child->m_cachedBounds;
    if (parent->m_cachedBoundsValid == 1)
    {
        bounds[0] = std::min(bounds[0], add[0]);
        bounds[1] = std::min(bounds[1], add[1]);
        bounds[2] = std::max(bounds[2], add[2]);
        bounds[3] = std::max(bounds[3], add[3]);
    }
    else
    {
        std::copy(add, add + 4, bounds);
    }
    parent->m_cachedBoundsValid = 1;
}

void UserInterfaceManager::PostUpdateInternal(Component* component)
{
    if (!IsLiveEnabled(component))
        return;
    component->PostUpdate();
    Component* node = component->GetFirstChild();
    while (node != nullptr)
    {
        if (IsLiveEnabled(node))
        {
            node->PostUpdate();
            if (Component* first = node->GetFirstChild())
            {
                node = first;
                continue;
            }
        }
        node = NextAfterSubtree(node, component);
    }
}

void UserInterfaceManager::PostUpdateScreens()
{
    Component* dialog = m_topDialogScreen;
    if (dialog != nullptr && !IsTransitioningOut(dialog))
    {
        PostUpdateInternal(dialog);
        return;
    }
    for (Component* screen = m_rootComponent->GetFirstChild(); screen; screen = screen->GetNextSibling())
        PostUpdateInternal(screen);
}

void UserInterfaceManager::QueueScreensForDraw()
{
    // Dialogs go last, so they draw over the screens they freeze, the later dialog on top.
    const bool dialogOpen = m_topDialogScreen != nullptr;
    for (Component* screen = m_rootComponent->GetFirstChild(); screen; screen = screen->GetNextSibling())
    {
        if (!dialogOpen || AsDialog(screen) == nullptr)
            QueueScreenForDraw(screen, screen->GetDrawLayer());
    }
    if (!dialogOpen)
        return;
    for (Component* screen = m_rootComponent->GetFirstChild(); screen; screen = screen->GetNextSibling())
    {
        if (AsDialog(screen) != nullptr)
            QueueScreenForDraw(screen, screen->GetDrawLayer());
    }
}

void UserInterfaceManager::RequestBringToFront(Component* component)
{
    if (component != nullptr)
        m_bringToFrontRequests.push_back(component);
}

void UserInterfaceManager::BringComponentToFront(Component* component)
{
    if (component == nullptr)
        return;
    Component* parent = component->GetParent();
    if (parent == nullptr || component->GetNextSibling() == nullptr)
        return;
    parent->MoveChildTo(component, -1);
}

void UserInterfaceManager::ApplyBringToFrontRequests()
{
    // By index: a move may run listeners that ask for more.
    for (size_t i = 0; i < m_bringToFrontRequests.size(); ++i)
        BringComponentToFront(m_bringToFrontRequests[i]);
    m_bringToFrontRequests.clear();
}

void UserInterfaceManager::RunDelayedScreenRemovals()
{
    for (unsigned int round = 0; round < c_maxRemovalRounds && !m_screensToRemove.empty(); ++round)
    {
        m_screensRemoving.swap(m_screensToRemove);
        for (size_t i = 0; i < m_screensRemoving.size(); ++i)
            RemoveActiveScreen(m_screensRemoving[i]);
        m_screensRemoving.clear();
    }
}

int UserInterfaceManager::GetLayerNumber(const AsciiString& name) const
{
    if (name.IsEmpty() || name.EqualsI(Component::GetLayerNameUseParent()))
        return -1;
    for (const auto& entry : m_configuration.m_layers)
    {
        if (entry.second.name.EqualsI(name))
            return entry.second.number;
    }
    return -1;
}

bool UserInterfaceManager::GetLayerName(int number, AsciiString& name) const
{
    if (number == -1)
    {
        name = Component::GetLayerNameUseParent();
        return true;
    }
    for (const auto& entry : m_configuration.m_layers)
    {
        if (entry.second.number == number)
        {
            name = entry.second.name;
            return true;
        }
    }
    name = AsciiString();
    return false;
}
} // namespace Plinth
