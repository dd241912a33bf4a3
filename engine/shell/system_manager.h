#pragma once

#include <cstdint>

// Whether the game still runs, a quit request from the game's menus, and the measured frame step.
// One static instance, alive from static initialisation to exit. Main thread only.
class SystemManager
{
public:
    static SystemManager m_instance;

    constexpr SystemManager() = default;
    virtual ~SystemManager() = default;

    SystemManager(const SystemManager&) = delete;
    SystemManager& operator=(const SystemManager&) = delete;

    // Running again, step measurement reset, device facts present.
    virtual void Init();
    // Deletes the device facts.
    virtual void Destroy();
    // Hands out the interval the clock's previous update measured (0 on the first two frames) and
    // answers whether the game still runs.
    virtual bool Update(float* dt);
    virtual void QuitGame();

    // Asks the game to quit at its next update; the game turns the request into QuitGame.
    void RequestQuit() { m_quitRequest = c_quitRequested; }
    int GetQuitRequest() const { return m_quitRequest; }

    bool IsRunning() const { return m_running; }
    float GetTotalTime() const { return m_totalTime; }
    float GetLastStep() const { return m_lastStep; }

    static int64_t GetSecondsSinceEpoch();

    static constexpr int c_noQuitRequest = 3;
    static constexpr int c_quitRequested = 2;

private:
    bool m_running = true;
    int m_quitRequest = c_noQuitRequest;
    float m_totalTime = 0.0f;
    float m_lastStep = 0.0f;
};

// Long loads that wait call Update each time round, so a platform that must keep the device awake
// or pump its events can do it there. Nothing needs doing on this platform.
class PowerManager
{
public:
    static PowerManager* GetInstance();

    virtual ~PowerManager() = default;

    void Update() {}

private:
    PowerManager() = default;
};
