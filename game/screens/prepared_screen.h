#pragma once

#include "engine/ui/widgets/ui_screen.h"

// A screen handle whose screen can be built ahead, hidden, on a screen-load worker, so that the frame
// that shows it does not build it. What the derived binding does for a show (`OnBoundForShow`) then
// waits for `BeforeShow`, since a build ahead binds long before the show it is for. Main thread only.
class PreparedScreen : public Plinth::Lattice::UIScreen
{
public:
    using Plinth::Lattice::UIScreen::UIScreen;

    // Starts the hidden build, unless the screen is there already.
    void Prepare();
    // Called by whoever shows the screen, just before it shows.
    void BeforeShow();

protected:
    // From the derived binding: the show's work now, or at the show when a build ahead bound it.
    void BindForShow();
    virtual void OnBoundForShow() = 0;
    void OnScreenPtrUnbound() override { m_showPending = false; }

private:
    bool m_preparing = false;
    bool m_showPending = false;
};
