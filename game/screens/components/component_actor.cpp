/*
 * Each update copies a position between a component and its actor, in the direction that
 * trackActorPosition sets. The active camera converts between world and interface coordinates.
 * With no actor or no camera, neither side is moved.
 */
#include "game/screens/components/component_actor.h"

#include "engine/ui/core/entity_system.h"
#include "game/core/game_camera.h"
#include "game/run/actors/actor.h"
#include "game/run/actors/actor_manager.h"

using namespace Plinth;

UIComponentTypeInfo ComponentActor::TypeInfo("ComponentActor", GenerateCustomTypeId(), 1,
                                             &ComponentActor::GetContracts, &ComponentVisual::TypeInfo,
                                             new GameCore::Entities::EntityBuilder<ComponentActor>("ComponentActor"));

void ComponentActor::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    ComponentVisual::GetContracts(sets);
}

ComponentActor::ComponentActor()
{
    m_trackActorPosition.Init(this, UIPropertyMapEntryGeneric::Name("trackActorPosition"), true);
}

ComponentActor::~ComponentActor() = default;

void ComponentActor::Update(float dt)
{
    ComponentVisual::Update(dt);
    if (m_actor == nullptr)
        return;
    // Asked before the first access to the actor, since the pointer may refer to freed memory.
    if (!ActorManager::IsValidActor(m_actor))
    {
        m_actor = nullptr;
        return;
    }
    const GameCamera* camera = GameCamera::GetActive();
    if (camera == nullptr)
        return;
    if (m_trackActorPosition.GetValue())
    {
        const _Vector2<float> ui = camera->ConvertWorldToUI(m_actor->GetPosition());
        Component* parent = GetParent();
        // SetPosition takes coordinates within the parent, so the point on screen is converted
        // first; without a parent it is used as it is.
        const _Vector2<float> local = parent != nullptr ? parent->ScreenToClient(ui) : ui;
        SetPosition(_Vector3<float>(local.x, local.y, 0.0f));
        return;
    }
    // The absolute position is needed here because the camera knows nothing of the component's
    // parents.
    const _Vector3<float> screen = GetAbsolutePosition();
    const _Vector2<float> world = camera->ConvertUIToWorld(_Vector2<float>(screen.x, screen.y));
    m_actor->position.x = world.x;
    m_actor->position.y = world.y;
}
