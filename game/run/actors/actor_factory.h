#pragma once

class Actor;

// Makes the class of an actor type id from the actor heap and runs its constructor; Init is the
// creator's. Null, allocating nothing, for an id with no class ("Attempted to create an unknown
// actor type: %i" on the standard output) and when the heap cannot hold the actor.
Actor* CreateActor(int type);
