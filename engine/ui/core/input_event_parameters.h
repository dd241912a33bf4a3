#pragma once

#include <cstdint>

namespace Plinth
{
struct InputEvent;

namespace Lattice
{
namespace Input
{
// One engine input event as the user interface's routing reads it: flat flags and a position in
// the manager's input space. Built on the stack per event and not kept.
struct InputEventParameters
{
    // A release is a tap when the touch went no further than this (squared) in less time than this.
    static constexpr float c_tapDistanceSquared = 900.0f;
    static constexpr uint64_t c_tapMilliseconds = 200;

    const InputEvent* event = nullptr;
    uint32_t value = 0;
    uint32_t keyType = 0;
    uint8_t pressed = 0;
    uint8_t down = 0;
    uint8_t released = 0;
    uint8_t stateChanged = 0;
    uint8_t moved = 0;
    uint8_t primaryPointer = 0;
    uint8_t key = 0;
    uint8_t isPointer = 0;
    uint8_t primaryPressed = 0;
    uint8_t primaryDown = 0;
    uint8_t primaryReleased = 0;
    uint8_t primaryMoved = 0;
    uint8_t keyPressed = 0;
    uint8_t keyDown = 0;
    uint8_t keyReleased = 0;
    uint8_t pointerPressed = 0;
    uint8_t pointerDown = 0;
    uint8_t pointerReleased = 0;
    uint8_t pointerTapped = 0;
    uint8_t pointerMoved = 0;
    uint32_t pointerId = 0;
    uint32_t pointerDownState = 0;
    uint8_t pointerWentDown = 0;
    uint8_t pointerWentUp = 0;
    float position[2] = {0.0f, 0.0f};

    static InputEventParameters CreateNew(const InputEvent* event);
    // The same at a given time, which the tap test measures against.
    static InputEventParameters CreateNewAt(const InputEvent* event, uint64_t nowMilliseconds);
    static void GetCursorPosition(float& x, float& y);
};
} // namespace Input
} // namespace Lattice
} // namespace Plinth
