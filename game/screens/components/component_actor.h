#pragma once

#include "engine/ui/core/component_visual.h"

class Actor;

// Ties one actor of the run world to a place in a screen: with "trackActorPosition" the component
// follows the actor on screen (UI that hangs on a moving game object), without it the actor is
// placed where the component is (layouts deciding where game sprites appear: the menu's characters
// and portals, the in-game combo blades). It draws nothing itself.
//
// The component does not own the actor. A pause-menu restart or the menu's exit frees the actors
// while a screen still holds the anchor, so every update first asks the actor manager whether it
// still holds the actor, and lets it go when it does not.
class ComponentActor : public Plinth::ComponentVisual
{
public:
    static Plinth::UIComponentTypeInfo TypeInfo;
    static void GetContracts(Plinth::UIComponentTypeInfo::EntityContractSets& sets);

    ComponentActor();
    ~ComponentActor() override;

    void Update(float dt) override;

    // Null detaches.
    void SetActor(Actor* actor) { m_actor = actor; }
    Actor* GetActor() const { return m_actor; }

private:
    Plinth::UIProperty<bool> m_trackActorPosition;
    Actor* m_actor = nullptr;
};
