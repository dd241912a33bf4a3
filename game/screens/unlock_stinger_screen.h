#pragma once

#include "engine/ui/widgets/ui_screen.h"

#include <functional>
#include <string>

struct WeaponInfo;

// The pop-up that celebrates an unlocked armour reward or a bought weapon ("UnlockStinger"). The
// armour pop-up writes the record "Reward" of "Globals", which the menu reads back once the pop-up
// has finished to know the armour was handed over; the weapon pop-up writes "Rewards". Made on
// first use through Singleton<UnlockStingerScreen> and kept for the program's life. Main thread.
class UnlockStingerScreen : public Plinth::Lattice::UIScreen
{
public:
    static constexpr const char* c_screenName = "UnlockStinger";
    using Translator = std::function<std::string(const std::string& key)>;

    UnlockStingerScreen();
    ~UnlockStingerScreen() override;

    // Plays only on a loaded stinger: the armour's page animation shows it, this does not.
    void ShowArmourUnlock();
    void ShowWeaponUnlock(const WeaponInfo& weapon);

    // Where the texts come from: the running interface's string table unless set; a key with no
    // text reads "*" and the key.
    void SetTranslator(Translator translator) { m_translate = std::move(translator); }
    std::string Translate(const std::string& key) const;

private:
    void PlayPopup();

    Translator m_translate;
};
