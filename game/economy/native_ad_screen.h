#pragma once

#include "engine/ui/widgets/ui_screen.h"

#include <string>

// The full-screen native advertisement the menu may show on its return from a run. Without an
// ad-mediation service there is never an advertisement, so this handle names no screen: it loads,
// shows and binds nothing (every screen operation of an unnamed handle does nothing), is never
// ready, and showing it shows nothing. The operations are virtual so a test can substitute a
// recording screen. Main thread only.
class NativeAdScreen : public Plinth::Lattice::UIScreen
{
public:
    // The placement the menu preloads.
    static constexpr const char* c_placement = "NATIVE_AD";

    NativeAdScreen();
    ~NativeAdScreen() override = default;

    virtual bool IsNativeAdReady() const { return false; }
    // Whether an advertisement was shown: never, here.
    virtual bool ShowAd() { return false; }
    virtual void PreLoadNativeAd(const std::string& placement);
};
