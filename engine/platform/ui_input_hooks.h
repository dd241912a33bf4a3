#pragma once

namespace Plinth
{
struct InputEvent;

// The user-interface manager lives in a library above this one; it fills these in at start-up so
// that the input manager can offer it every event first. A null entry does nothing, and a null
// HandleInput consumes nothing, so input works without an interface.
//
// The manager reads the pointer range (InputManager::GetPointerRange) and the pointer devices
// (InputManager::GetPointerDevices) itself when it maps a pointer position or looks for pointers
// still down.
struct UserInterfaceInputHooks
{
    // Once per frame before any device runs.
    void (*BeginHandleInput)() = nullptr;
    // True: the event is consumed and reaches no action mapper.
    bool (*HandleInput)(InputEvent* event) = nullptr;
    // Once per frame after every device ran.
    void (*EndHandleInput)() = nullptr;
};

// Main thread, before input runs (or between frames). Passing a default-constructed table removes
// the interface again.
void SetUserInterfaceInputHooks(const UserInterfaceInputHooks& hooks);
const UserInterfaceInputHooks& GetUserInterfaceInputHooks();
} // namespace Plinth
