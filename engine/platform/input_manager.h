#pragma once

#include "engine/platform/input_device.h"

#include <pthread.h>
#include <vector>

namespace Plinth
{
// Turns raw device state into input events once per frame. Each event goes to the user interface
// first (ui_input_hooks.h) and, unless it is consumed there, to the action mappers bound from the
// bindings file "xml/Input.txt".
class InputManager
{
public:
    struct PointerRange
    {
        float m_minX;
        float m_minY;
        float m_maxX;
        float m_maxY;
    };

    static InputManager* GetInstance();

    virtual ~InputManager();
    virtual void SetQueueEventsUntilUpdate(bool queue);

    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    // Creates the touch device (which becomes the touch instance), the simulated mouse over it and
    // the controller device: the Linux game-controller device where the host reports game pads,
    // else the plain one. The argument is not used.
    void Init(unsigned int flags);
    // Devices are initialised by the caller; the manager owns them from here.
    void AddInputDevice(PointerInputDevice* device);
    void AddInputDevice(InputDevice* device);

    // True when the file existed and was read (whether or not any line bound something).
    bool LoadConfigFile(const char* path);
    // 0 for a name that is not in the tables.
    static unsigned int ParseKey(unsigned int nameHash);
    static unsigned int ParseAction(unsigned int nameHash);

    void AddActionMapper(const std::vector<unsigned int>& keys, unsigned int eventBits,
                         InputActionMapper* mapper);
    // Once per frame, from the game's update.
    void Update(float frameTime);
    void RegisterInputCallback(unsigned int actionNameHash, const InputActionMapper::Callback& callback);
    // Destroys and deletes every device.
    void Destroy();

    const std::vector<InputDevice*>& GetDevices() const { return m_devices; }
    const std::vector<PointerInputDevice*>& GetPointerDevices() const { return m_pointerDevices; }
    InputDevice* GetControllerDevice() const { return m_controller; }
    // The user interface maps a pointer position p to (p - min) / (max - min).
    const PointerRange& GetPointerRange() const { return m_pointerRange; }

private:
    InputManager();

    bool _ParseConfig(const unsigned char* data, unsigned int size, unsigned int parentHash);

    // Shared between a loading thread and the updating thread; accessed atomically.
    volatile unsigned int m_loading;
    volatile unsigned int m_updating;
    std::vector<InputDevice*> m_devices;
    std::vector<PointerInputDevice*> m_pointerDevices;
    PointerRange m_pointerRange;
    InputDevice* m_controller;
    // The thread running Update, so that a load started from inside an input callback does not wait
    // for the update it is part of.
    pthread_t m_updatingThread;
};
} // namespace Plinth
