#include "engine/shell/system_manager.h"

#include "engine/core/timing.h"
#include "engine/core/type_info.h"
#include "engine/platform/device_properties.h"

#include <ctime>

PLINTH_SOURCE_FILE_TYPE_IDS()

// constinit: the frame step may run from another file's static initialisation (a test harness),
// and must find the instance already in its start state.
constinit SystemManager SystemManager::m_instance;

void SystemManager::Init()
{
    m_running = true;
    m_totalTime = 0.0f;
    m_lastStep = 0.0f;
    if (Plinth::DeviceProperties::m_instance == nullptr)
        Plinth::DeviceProperties::Init();
}

void SystemManager::Destroy()
{
    delete Plinth::DeviceProperties::m_instance;
    Plinth::DeviceProperties::m_instance = nullptr;
}

bool SystemManager::Update(float* dt)
{
    // Asked before the clock's own update of this frame, so this is the interval the previous
    // frame measured: the first two frames see 0. Neither clamped nor smoothed: a stall is passed
    // on as it happened.
    const float step = static_cast<float>(Plinth::Timing::GetTimeDeltaSeconds());
    *dt = step;
    m_lastStep = step;
    m_totalTime += step;
    return m_running;
}

void SystemManager::QuitGame()
{
    m_running = false;
}

int64_t SystemManager::GetSecondsSinceEpoch()
{
    return static_cast<int64_t>(std::time(nullptr));
}

PowerManager* PowerManager::GetInstance()
{
    static PowerManager s_instance;
    return &s_instance;
}
