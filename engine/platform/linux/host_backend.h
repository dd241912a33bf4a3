#pragma once

// What the frame loop needs of a host: a view and a source of events. The windowed and headless
// hosts are siblings behind this; the loop (frame_loop.cpp) is shared.

#include "engine/platform/linux/game_pads.h"
#include "engine/platform/linux/host_events.h"
#include "engine/platform/linux/options.h"
#include "engine/platform/linux/view.h"

#include <memory>
#include <string>

namespace Plinth
{
namespace Linux
{

// Events as a host backend sees them, handed to the frame loop, which turns them into the
// application's IHostEvents calls. Touch positions are in window points; the loop moves them into
// the view, which stands elsewhere while it is raised out of a screen keyboard's way.
class IBackendEvents
{
public:
    virtual ~IBackendEvents() = default;

    virtual void HostTouch(uint64_t id, Touch::Phase phase, float x, float y) = 0;
    virtual void HostResignActive() = 0;
    virtual void HostBecomeActive() = 0;
    virtual void HostEnterBackground() = 0;
    virtual void HostEnterForeground() = 0;
    virtual void HostMemoryWarning() = 0;
    virtual void HostOpenURL(const char* url) = 0;
    virtual void HostTerminate() = 0;
    virtual void HostKey(const KeyEvent& event) = 0;
    virtual void HostText(const char* utf8) = 0;
    virtual void HostResized() = 0;
    virtual void HostPad(const PadEvent& event) = 0;
    // The system's screen keyboard came up, height points tall, or went away (height 0).
    virtual void HostScreenKeyboard(bool shown, float height) = 0;
};

class IHost
{
public:
    virtual ~IHost() = default;

    // Makes the window or off-screen surface; false with why in error.
    virtual bool Open(const Options& options, std::string& error) = 0;
    virtual View& GetView() = 0;
    // Hands every event that arrived since the last call to events.
    virtual void PollEvents(IBackendEvents& events) = 0;
    // Whether this host can report game pads; asked once, after Open.
    virtual bool SupportsGamePads() const = 0;
    // Shows the frame that Draw just drew.
    virtual void Present() = 0;
    // After the last callback: releases the context, the surface and the window. The view stays
    // (the application outlives the run and may still ask it), answering that it has no context.
    virtual void Close() = 0;
};

// A new id for a touch that has just gone down; never 0 and never repeated in the process.
uint64_t NextTouchId();

// True when a windowed host could open a window (an X11 or Wayland display is named).
bool IsDisplayAvailable();

std::unique_ptr<IHost> CreateHeadlessHost();
std::unique_ptr<IHost> CreateWindowedHost();

} // namespace Linux
} // namespace Plinth
