#pragma once

#include "engine/core/delegate.h"
#include "engine/platform/input_device.h"

namespace Plinth
{
// The controller device of a system without game-controller support: no controllers, no events.
class InputDeviceController : public InputDevice
{
public:
    void Init() override {}
    void Update(float) override {}
    void Reset() override {}
    unsigned int GetDeviceType() override { return 0; }

    virtual unsigned int AttachedControllerCount() { return 0; }
    virtual unsigned int GetMaxControllerCount() { return 0; }
    virtual unsigned int GetControllerProfileType(unsigned int) { return 3; }
    virtual const char* GetControllerName(unsigned int) { return ""; }
    virtual bool IsControllerAttached(unsigned int) { return false; }

protected:
    // Button bits 0 to 13 of every controller device, each its own key.
    static constexpr unsigned int AllButtons = (1u << 14) - 1;
    // One button event of the given kind for every bit set in `buttons`.
    void SendButtonEvents(unsigned int buttons, unsigned int eventBit, float value, int deviceIndex);
};

// One attached game controller as the platform's controller framework presents it.
class GameController
{
public:
    virtual ~GameController() = default;
    virtual int GetPlayerIndex() const = 0;
    virtual void SetPlayerIndex(int index) = 0;
    virtual bool HasGamepadProfile() const = 0;
    virtual bool HasExtendedGamepadProfile() const = 0;
    // The gamepad profile's pressed flags as button bits 0 to 9 (d-pad up, down, left, right, A, B,
    // X, Y, left shoulder, right shoulder).
    virtual unsigned int ReadGamepadButtons() const = 0;
    // The extended profile's left stick x, y, right stick x, y, left trigger, right trigger, as the
    // platform reports them (y up).
    virtual void ReadExtendedAxes(float axes[6]) const = 0;
    virtual const char* GetVendorName() const = 0;
    // Handlers the framework calls on the main thread.
    virtual void SetPausedHandler(const Delegate0<void>& handler) = 0;
    virtual void SetValueChangedHandler(const Delegate1<void, GameController*>& handler) = 0;
};

// The platform's game-controller framework, looked up by name when the device starts. No host of
// this system provides one, so the device normally finds none; tests install their own.
class GameControllerClass
{
public:
    virtual ~GameControllerClass() = default;
    virtual unsigned int ControllerCount() const = 0;
    // Null when no controller stands at the index.
    virtual GameController* ControllerAt(unsigned int index) const = 0;

    static GameControllerClass* Lookup(const char* name);
    // Registers the framework under the name "GCController" (null removes it).
    static void Register(GameControllerClass* framework);
};

class InputDeviceControllerApple : public InputDeviceController
{
public:
    static constexpr unsigned int MaxControllers = 4;

    // The operating-system version's major number is above 6.
    static bool IsSupported();

    void Init() override;
    void Update(float frameTime) override;
    unsigned int GetDeviceType() override { return 14; }
    void AddAction(unsigned int key, unsigned int eventBits, InputActionMapper* mapper) override;

    unsigned int AttachedControllerCount() override;
    unsigned int GetMaxControllerCount() override { return MaxControllers; }
    // 0 gamepad, 1 extended gamepad, 2 no controller there, 3 neither profile.
    unsigned int GetAppleControllerProfileType(unsigned int index);
    unsigned int GetControllerProfileType(unsigned int index) override
    {
        return GetAppleControllerProfileType(index);
    }
    const char* GetControllerName(unsigned int index) override;
    bool IsControllerAttached(unsigned int index) override;

    unsigned int ReadButtonState(unsigned int index);

private:
    void SetupControllers();
    void _OnPaused() { m_pauseFlag = true; }
    void _OnValueChanged(GameController* controller);
    GameController* _ControllerAt(unsigned int index) const;

    unsigned int m_current[MaxControllers] = {};
    unsigned int m_pressed[MaxControllers] = {};
    unsigned int m_released[MaxControllers] = {};
    unsigned int m_lastControllerCount = 0;
    bool m_pauseFlag = false;
};

// The accelerometer's last two readings. Nothing in this system feeds or reads them yet.
class Acceleration
{
public:
    static Acceleration* GetInstance();
    void __UpdateInternal(float x, float y, float z);

    float m_previousX = 0.0f;
    float m_previousY = 0.0f;
    float m_previousZ = 0.0f;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_z = 0.0f;
};
} // namespace Plinth

// Where the platform's accelerometer delivers its readings.
class AccelerationListener
{
public:
    void DidAccelerate(double x, double y, double z);
};
