/*
 * Announces an unlocked armour or weapon in a pop-up. Each Show method translates its text, writes
 * image and text into a record of the "Globals" data source, and only then starts the animations,
 * so the data is in place before the pop-up plays.
 */
#include "game/screens/unlock_stinger_screen.h"

#include "engine/core/string_table.h"
#include "engine/core/translated_string.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/user_interface_manager.h"
#include "game/run/actors/weapon.h"

#include <json/value.h>

using namespace Plinth;

namespace
{
void WriteReward(const char* record, const std::string& image, const std::string& text)
{
    static const AsciiString s_globals("Globals");
    Lattice::DataSourceModifier root = Lattice::DataSourceManager::GetInstance().GetSource(s_globals)->GetModifier();
    Lattice::DataSourceModifier out = root[record];
    out["Image"] = Json::Value(image);
    out["Text"] = Json::Value(text);
}
} // namespace

UnlockStingerScreen::UnlockStingerScreen() : UIScreen(AsciiString(c_screenName)) {}

UnlockStingerScreen::~UnlockStingerScreen() = default;

std::string UnlockStingerScreen::Translate(const std::string& key) const
{
    // A set m_translate takes over completely: the string table is not consulted, even for an
    // empty key.
    if (m_translate)
        return m_translate(key);
    UserInterfaceManager* ui = UserInterfaceManager::GetCurrent();
    StringTable* table = ui != nullptr ? ui->GetDefaultStringTable() : nullptr;
    if (table != nullptr && !key.empty())
    {
        const TranslatedString text(table, key.c_str());
        // The length comes from entry->bytes, not from a search for a terminator.
        if (const StringTableData::StringEntry* entry = text.GetValue(); entry != nullptr && entry->text != nullptr)
            return std::string(entry->text, entry->bytes);
    }
    // An unresolved key stays visible on screen: "armor_earned" becomes "*armor_earned".
    return "*" + key;
}

void UnlockStingerScreen::ShowArmourUnlock()
{
    // The menu recognises the armour by this image name when the pop-up has finished.
    WriteReward("Reward", "armour.png", Translate("armor_earned"));
    if (GetScreenPtr() != nullptr)
        PlayPopup();
}

void UnlockStingerScreen::ShowWeaponUnlock(const WeaponInfo& weapon)
{
    std::string text = Translate("WeaponBought");
    static const std::string s_placeholder("[STR0]");
    // Only the first placeholder is replaced, and a text without one is shown unchanged. In "Got
    // [STR0]!" at is 4, and the 6 characters from there give way to the weapon's translated name.
    if (const size_t at = text.find(s_placeholder); at != std::string::npos)
        text.replace(at, s_placeholder.size(), Translate(weapon.displayName));
    WriteReward("Rewards", weapon.displayImage, text);
    Display();
    if (GetScreenPtr() != nullptr)
        PlayPopup();
}

// Needs a non-null screen pointer, which it does not test itself; both callers check
// GetScreenPtr() first.
void UnlockStingerScreen::PlayPopup()
{
    ComponentScreen* root = GetScreenPtr();
    root->SetEnabled(true);
    root->PlayAnimation(AsciiString("medal_award_popup"), true);
    root->PlayAnimation(AsciiString("goforgold"), true);
}
