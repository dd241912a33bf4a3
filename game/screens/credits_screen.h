#pragma once

#include "engine/ui/core/entity_weak_ptr.h"
#include "engine/ui/widgets/ui_screen.h"

namespace Plinth
{
class Component;
class ComponentCredits;
} // namespace Plinth

// One line of the credits: a category heading or a name line.
struct CreditsEntry
{
    bool heading;
    const char* text;
};

// The credits in display order, built into the game.
int NumberOfCreditCategories();
const CreditsEntry* creditsEntries();

// The handle of the "CreditsScreen" screen, opened from the settings. The screen's roll "@Credits"
// scrolls a column of pages by itself; this fills it from the credits table, one page per entry,
// once the roll has finished loading (before that it has no page template to clone). A roll that
// already has pages is left alone, so a roll that finishes loading again is not rebuilt. Main
// thread only.
class CreditsScreen : public Plinth::Lattice::UIScreen
{
public:
    static constexpr const char* c_screenName = "CreditsScreen";

    CreditsScreen();
    ~CreditsScreen() override;

    void Update(float) override {}

    void CreditsComponentFinishedLoading(Plinth::Component* sender, bool& handled);
    void BuildCredits();

    // The bound roll, null without one.
    Plinth::ComponentCredits* GetCreditsComponent() const { return m_credits.Get(); }

protected:
    void OnScreenPtrBound() override;
    void OnScreenPtrUnbound() override {}

private:
    void Unsubscribe();

    // Empties itself when the roll is deleted, so a roll gone with its screen is never touched.
    Plinth::GameCore::GameCoreEntityWeakPtr<Plinth::ComponentCredits> m_credits;
};
