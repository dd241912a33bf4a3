/*
 * Owns the input devices, runs them once per frame and turns the text of a bindings file into
 * action mappers attached to those devices. Init fills the device list, and it has to come before
 * any load or callback registration, because both only reach devices already in the list. A load
 * hashes each name it reads, looks the hash up in two static tables and hands one mapper per valid
 * line to every device. Update and LoadConfigFile may run on different threads and exclude each
 * other through two atomic flags: an update gives way to a load, while a load waits for a running
 * update to finish.
 */
#include "engine/platform/input_manager.h"

#include "engine/core/file.h"
#include "engine/core/interlocked.h"
#include "engine/core/string_hash.h"
#include "engine/platform/input_device_controller_linux.h"
#include "engine/platform/simulated_mouse_device.h"
#include "engine/platform/touch_input_device.h"
#include "engine/platform/ui_input_hooks.h"

#include <cstdio>
#include <cstring>
#include <sched.h>

namespace Plinth
{
namespace
{
struct NamedCode
{
    unsigned int m_hash;
    unsigned int m_code;
};

// Must equal the number of add calls in KeyTable, which writes by running index into an array of
// this size: 8 mouse buttons, 3 mouse axes, 3 times 16 touch names, 3 acceleration axes, 21
// gamepad names and Pointer make 84. A new name needs this raised with it.
constexpr unsigned int KeyNameCount = 84;

// Table names and file tokens go through the same StringHash over their bytes and length, so
// lookups can compare hashes and never need the text.
unsigned int HashOf(const char* name)
{
    return StringHash(name, static_cast<int>(std::strlen(name)));
}

// Hashed once; searched linearly, as the names' order is also their precedence should two collide.
const NamedCode* KeyTable()
{
    static NamedCode table[KeyNameCount];
    // The initialiser of a function-local static runs once, even when several threads arrive
    // together, so the table is full before any caller gets it.
    static bool built = []
    {
        unsigned int n = 0;
        char name[32];
        auto add = [&n](const char* text, unsigned int code) { table[n++] = {HashOf(text), code}; };
        for (unsigned int i = 0; i < 8; ++i)
        {
            std::snprintf(name, sizeof(name), "MouseButton%u", i + 1);
            add(name, InputKey::MouseButton1 + i);
        }
        add("MouseAxisX", InputKey::MouseAxisX);
        add("MouseAxisY", InputKey::MouseAxisY);
        add("MouseAxisZ", InputKey::MouseAxisZ);
        for (unsigned int i = 0; i < 16; ++i)
        {
            std::snprintf(name, sizeof(name), "Touch%u", i + 1);
            add(name, InputKey::Touch1 + i);
        }
        for (unsigned int i = 0; i < 16; ++i)
        {
            std::snprintf(name, sizeof(name), "TouchAxisX%u", i + 1);
            add(name, InputKey::TouchAxisX1 + i);
        }
        for (unsigned int i = 0; i < 16; ++i)
        {
            std::snprintf(name, sizeof(name), "TouchAxisY%u", i + 1);
            add(name, InputKey::TouchAxisY1 + i);
        }
        add("AccelAxisX", InputKey::AccelAxisX);
        add("AccelAxisY", InputKey::AccelAxisY);
        add("AccelAxisZ", InputKey::AccelAxisZ);
        // The order must follow the consecutive codes of InputKey from Gamepad_DPad_Up on, as the
        // code is computed from the index: Gamepad_A at index 4 becomes 219 + 4 = 223.
        static const char* const gamepad[] = {
            "Gamepad_DPad_Up",
            "Gamepad_DPad_Down",
            "Gamepad_DPad_Left",
            "Gamepad_DPad_Right",
            "Gamepad_A",
            "Gamepad_B",
            "Gamepad_X",
            "Gamepad_Y",
            "Gamepad_LeftShoulder",
            "Gamepad_RightShoulder",
            "Gamepad_Pause",
            "Gamepad_Start",
            "Gamepad_Select",
            "Gamepad_LeftStickPress",
            "Gamepad_RightStickPress",
            "Gamepad_LeftStickX",
            "Gamepad_LeftStickY",
            "Gamepad_RightStickX",
            "Gamepad_RightStickY",
            "Gamepad_LeftTrigger",
            "Gamepad_RightTrigger",
        };
        for (unsigned int i = 0; i < sizeof(gamepad) / sizeof(gamepad[0]); ++i)
            add(gamepad[i], InputKey::Gamepad_DPad_Up + i);
        add("Pointer", InputKey::Pointer);
        return n == KeyNameCount;
    }();
    (void)built;
    return table;
}

const NamedCode* ActionTable()
{
    static const NamedCode table[5] = {
        {HashOf("pressed"), InputEventBits::Pressed},   {HashOf("down"), InputEventBits::Down},
        {HashOf("released"), InputEventBits::Released}, {HashOf("up"), InputEventBits::Up},
        {HashOf("move"), InputEventBits::Move},
    };
    return table;
}
} // namespace

InputManager* InputManager::GetInstance()
{
    static InputManager instance;
    return &instance;
}

// The initial pointer range leaves positions unchanged: 0.25 maps to (0.25 - 0) / (1 - 0) = 0.25.
// The thread id needs no real value yet, since it is only read while m_updating is set.
InputManager::InputManager()
    : m_loading(0), m_updating(0), m_pointerRange{0.0f, 0.0f, 1.0f, 1.0f}, m_controller(nullptr),
      m_updatingThread()
{
}

InputManager::~InputManager()
{
    Destroy();
}

void InputManager::Init(unsigned int)
{
    ThreadedTouchInputDevice* touch = new ThreadedTouchInputDevice();
    touch->Init();
    TouchInputDevice::SetInstance(touch);
    // This overload enters the device in both lists. List order is also update order, so touch is
    // updated before the mouse built over it.
    AddInputDevice(static_cast<PointerInputDevice*>(touch));

    SimulatedMouseDevice* mouse = new SimulatedMouseDevice(touch);
    mouse->Init();
    // The cast selects the overload that fills m_devices alone, so the mouse does not appear among
    // the pointer devices.
    AddInputDevice(static_cast<InputDevice*>(mouse));

    InputDeviceController* controller = nullptr;
    if (InputDeviceControllerLinux::IsSupported())
        controller = new InputDeviceControllerLinux();
    else
        controller = new InputDeviceController();
    controller->Init();
    AddInputDevice(static_cast<InputDevice*>(controller));
    m_controller = controller;
}

void InputManager::AddInputDevice(PointerInputDevice* device)
{
    m_pointerDevices.push_back(device);
    AddInputDevice(static_cast<InputDevice*>(device));
}

void InputManager::AddInputDevice(InputDevice* device)
{
    m_devices.push_back(device);
}

// The first match wins. A miss returns 0, the same value as InputKey::None.
unsigned int InputManager::ParseKey(unsigned int nameHash)
{
    const NamedCode* table = KeyTable();
    for (unsigned int i = 0; i < KeyNameCount; ++i)
    {
        if (table[i].m_hash == nameHash)
            return table[i].m_code;
    }
    return 0;
}

unsigned int InputManager::ParseAction(unsigned int nameHash)
{
    const NamedCode* table = ActionTable();
    for (unsigned int i = 0; i < 5; ++i)
    {
        if (table[i].m_hash == nameHash)
            return table[i].m_code;
    }
    return 0;
}

void InputManager::AddActionMapper(const std::vector<unsigned int>& keys, unsigned int eventBits,
                                   InputActionMapper* mapper)
{
    // Keeps a mapper alive that no device ends up holding until every device has seen it.
    SmartPtr<InputActionMapper> hold(mapper);
    // Every key is offered to every device, so two keys and three devices give six AddAction calls
    // sharing one mapper.
    for (unsigned int key : keys)
    {
        for (InputDevice* device : m_devices)
            device->AddAction(key, eventBits, mapper);
    }
}

void InputManager::Update(float frameTime)
{
    // The updating flag goes up before the loading flag is looked at (and a load raises its flag
    // before it looks at this one), so a load and an update can never both go ahead.
    __atomic_store_n(&m_updatingThread, pthread_self(), __ATOMIC_SEQ_CST);
    Interlocked::Store(&m_updating, 1u);
    // With a load in progress the whole frame is skipped, UI hooks included, so begin and end stay
    // paired. The flag must drop again here, or the waiting load would spin forever.
    if (Interlocked::Load(&m_loading) != 0)
    {
        Interlocked::Store(&m_updating, 0u);
        return;
    }
    const UserInterfaceInputHooks& ui = GetUserInterfaceInputHooks();
    if (ui.BeginHandleInput != nullptr)
        ui.BeginHandleInput();
    // Indexing with the size read afresh each turn stays valid if a callback adds a device, where
    // a growing vector would invalidate iterators.
    for (size_t i = 0; i < m_devices.size(); ++i)
        m_devices[i]->Update(frameTime);
    if (ui.EndHandleInput != nullptr)
        ui.EndHandleInput();
    Interlocked::Store(&m_updating, 0u);
}

void InputManager::RegisterInputCallback(unsigned int actionNameHash,
                                         const InputActionMapper::Callback& callback)
{
    for (InputDevice* device : m_devices)
        device->RegisterInputCallback(actionNameHash, callback);
}

void InputManager::SetQueueEventsUntilUpdate(bool queue)
{
    for (InputDevice* device : m_devices)
        device->SetQueueEventsUntilUpdate(queue);
}

// Running it twice is harmless, as the lists are empty the second time; the destructor relies on
// that after an explicit call. It does not wait for an update or a load, so both must have ended.
// The pointer list and m_controller only alias entries of m_devices and are dropped without a
// delete.
void InputManager::Destroy()
{
    Interlocked::Store(&m_loading, 0u);
    Interlocked::Store(&m_updating, 0u);
    for (InputDevice* device : m_devices)
    {
        device->Destroy();
        delete device;
    }
    m_devices.clear();
    m_pointerDevices.clear();
    m_controller = nullptr;
}

bool InputManager::LoadConfigFile(const char* path)
{
    if (path == nullptr)
        return false;
    Interlocked::Store(&m_loading, 1u);
    // A load started by an input callback runs inside the very update it would wait for.
    const bool insideUpdate =
        Interlocked::Load(&m_updating) != 0 &&
        pthread_equal(__atomic_load_n(&m_updatingThread, __ATOMIC_SEQ_CST), pthread_self());
    if (!insideUpdate)
    {
        // The wait ends because any update starting now sees m_loading and backs out.
        while (Interlocked::Load(&m_updating) != 0)
            sched_yield();
    }

    bool read = false;
    if (File::Exists(path))
    {
        // The hash of the path goes into every mapper created from this file.
        const unsigned int parentHash = HashOf(path);
        File file(path, FileOpenMode::Read, 0u);
        if (file.Load())
        {
            _ParseConfig(static_cast<const unsigned char*>(file.Data()), file.Size(), parentHash);
            read = true;
        }
        file.Unload();
    }
    Interlocked::Store(&m_loading, 0u);
    return read;
}

// Reads lines of the form name:key,key;action,action in one pass. For
// "Jump:Gamepad_A,Touch1;pressed,released" the keys become 223 and 137 and the events 1 | 4 = 5.
// The section counter is 0 in the name, 1 in the keys and 2 in the actions.
bool InputManager::_ParseConfig(const unsigned char* data, unsigned int size, unsigned int parentHash)
{
    // Longer tokens keep their first 254 bytes: such a name matches nothing either way.
    constexpr unsigned int TokenCapacity = 255;
    char token[TokenCapacity];
    unsigned int tokenLength = 0;
    unsigned int actionHash = 0;
    std::vector<unsigned int> keys;
    unsigned int events = 0;
    unsigned int section = 0;

    // Ends the pending token and empties the buffer for the next one. The length never exceeds
    // 254, so the terminator always fits.
    auto tokenHash = [&]()
    {
        token[tokenLength] = 0;
        const unsigned int hash = StringHash(token, static_cast<int>(tokenLength));
        tokenLength = 0;
        return hash;
    };
    // The mapper starts with an empty callback; RegisterInputCallback supplies one by action name
    // hash.
    auto bind = [&]()
    {
        SmartPtr<InputActionMapper> mapper(
            new InputActionMapper(InputActionMapper::Callback(), actionHash, parentHash));
        AddActionMapper(keys, events, mapper.GetPtr());
    };

    for (unsigned int i = 0; i < size; ++i)
    {
        const unsigned char byte = data[i];
        switch (byte)
        {
        // Blanks are dropped even inside a name, so "Mouse Button1" reads as MouseButton1.
        case '\t':
        case ' ':
            break;
        case ':':
            actionHash = tokenHash();
            keys.clear();
            ++section;
            break;
        case ';':
            keys.push_back(ParseKey(tokenHash()));
            events = 0;
            ++section;
            break;
        case ',':
            // A comma separates keys before the semicolon and actions after it.
            if (section == 1)
                keys.push_back(ParseKey(tokenHash()));
            else
                events |= ParseAction(tokenHash());
            break;
        case '\n':
            // The last action of a line has no comma behind it, so it is still pending here.
            events |= ParseAction(tokenHash());
            if (actionHash != 0 && !keys.empty() && events != 0)
                bind();
            // Every line stands alone: one without a name of its own (a blank one included) must not
            // bind the line before it once more.
            actionHash = 0;
            keys.clear();
            events = 0;
            section = 0;
            break;
        default:
            // Bytes outside this range vanish without ending the token. That includes a carriage
            // return, so both common line endings parse alike.
            if (byte >= 0x21 && byte <= 0xAF && tokenLength < TokenCapacity - 1)
                token[tokenLength++] = static_cast<char>(byte);
            break;
        }
    }
    // Binds a last line that has no newline. After a final newline section is 0, so nothing is
    // bound twice.
    if (section == 2 && actionHash != 0 && !keys.empty())
    {
        events |= ParseAction(tokenHash());
        if (events != 0)
            bind();
    }
    return true;
}
} // namespace Plinth
