/*
 * Runs the in-run display: a container updates and draws its elements and touch buttons, and the
 * weapon element turns the hero's state into named values for the screen. The weapon element works
 * in two steps: Update caches type, ammunition and blink frame, then Draw combines those caches
 * with the live hero. Draw first writes defaults that hide the optional parts and lets later
 * writes override them, so the order of its writes decides what is shown. Its values go through
 * one shared ScreenData for "InGame" "HUD".
 */
#include "game/screens/hud.h"

#include "game/core/game_context.h"
#include "game/core/settings.h"
#include "game/economy/game_economy.h"
#include "game/economy/game_services.h"
#include "game/run/actors/player.h"
#include "game/run/actors/weapon.h"
#include "game/run/level.h"
#include "game/screens/screen_data.h"

#include <json/value.h>

#include <cmath>
#include <cstdio>

namespace
{
// These must match the numbers held in weapon.type. Draw also relies on c_blade being the highest
// type it shows, since anything above it gets no read-out.
constexpr int c_beam = 7;
constexpr int c_blade = 8;
constexpr int c_bike = 5;
constexpr int c_jetpack = 3;
constexpr int c_lightning = 4;
constexpr const char* c_white = "255, 255, 255, 255";
constexpr const char* c_red = "255, 0, 0, 255";

ScreenData& HudScreenData()
{
    static ScreenData s_hud("InGame", "HUD");
    return s_hud;
}

// A type without a case of its own, 0 and 8 included, gets the shotgun name, so the sprite name
// built in Draw always has its middle part.
const char* AmmoIconName(int type)
{
    switch (type)
    {
    case 1:
        return "pacifier";
    case 2:
    case 3:
        return "smg";
    case 4:
        return "zappy";
    case 5:
        return "fuel";
    case 6:
        return "rocket";
    case 7:
        return "quas";
    default:
        return "shotgun";
    }
}

bool IsDying(const Player& hero)
{
    return hero.currentState == Player::StateDying || hero.currentState == Player::StateDead ||
           hero.currentState == Player::StateFallDeath;
}

// The beam weapon counts its heat, 0 to 100, where the others count rounds.
int AmmoOf(const Player& hero)
{
    if (hero.weapon.type != c_beam)
        return hero.weapon.roundCount;
    // The cast drops the fraction, so a heat of 99.7 counts as 99 and the "more than 99" test in
    // Draw holds only at a full 100.
    const float heat = hero.beamHeat < 0.0f ? 0.0f : (hero.beamHeat > 100.0f ? 100.0f : hero.beamHeat);
    return static_cast<int>(heat);
}

// A running timer alone is not a reload: it has to exceed rateOfFire before Draw shows the arc.
bool IsReloading(const Player& hero)
{
    return hero.reloadTimer > hero.weapon.rateOfFire;
}

// Reads powerups, bubble, distance from the online settings. A missing step or a value that is not
// an integer gives 500, which puts the blink limits of CountColour at 63 and 125.
int BubbleCapacity()
{
    const Json::Value& settings = GameOnlineSettings();
    if (!settings.isObject())
        return 500;
    const Json::Value* powerUps = FindMember(settings, "powerups");
    const Json::Value* bubble = powerUps != nullptr ? FindMember(*powerUps, "bubble") : nullptr;
    const Json::Value* distance = bubble != nullptr ? FindMember(*bubble, "distance") : nullptr;
    return distance != nullptr && distance->isInt() ? distance->asInt() : 500;
}
} // namespace

// --- HUD ---------------------------------------------------------------------------------------

void HUD::Add(HUDElement* element)
{
    // Null is dropped here because Update, Draw and Reset dereference each entry unchecked. Those
    // loops also walk the vector directly, so an element must not add to or clear the HUD from
    // inside them.
    if (element != nullptr)
        m_elements.emplace_back(element);
}

void HUD::Update(GameContext& game)
{
    if (!m_updateEnabled)
        return;
    for (auto& element : m_elements)
        element->Update(game);
    m_buttons.Update(game);
}

void HUD::Draw(GameContext& game)
{
    if (!m_drawEnabled)
        return;
    for (auto& element : m_elements)
        element->Draw(game);
    m_buttons.Draw(game);
}

void HUD::Reset()
{
    for (auto& element : m_elements)
        element->Reset();
}

void HUD::Clear()
{
    m_elements.clear();
    m_buttons.Clear();
}

// --- The weapon read-out ---------------------------------------------------------------------------

const char* HUDElement_Weapon::CountColour(int count, float capacity, int blinkCounter)
{
    // The limits round up, and the eighth is tested first because it also lies within the quarter.
    // With a capacity of 30, counts up to 4 blink fast, 5 to 8 blink slowly and 9 or more stay
    // white.
    if (static_cast<float>(count) <= std::ceil(capacity / 8.0f))
        return blinkCounter % 16 < 8 ? c_red : c_white;
    if (static_cast<float>(count) <= std::ceil(capacity / 4.0f))
        return blinkCounter % 32 < 16 ? c_red : c_white;
    return c_white;
}

void HUDElement_Weapon::Update(GameContext&)
{
    // Runs from 0 to 60 and wraps, so the last blink of a round is cut short: frame 60 is white in
    // both rhythms and frame 0 is red again.
    m_blinkCounter = m_blinkCounter >= 60 ? 0 : m_blinkCounter + 1;
    const Player* hero = Player::GetCurrent();
    const int type = hero != nullptr ? hero->weapon.type : 0;
    m_ammo = hero != nullptr ? AmmoOf(*hero) : 0;
    // The old type is still needed for this comparison, so it is replaced only afterwards. Without
    // a hero the type becomes 0 and the weapon counts as gone.
    if (type != m_weaponType)
        m_hasWeapon = type != 0;
    m_weaponType = type;
}

void HUDElement_Weapon::Draw(GameContext& game)
{
    Player* hero = Player::GetCurrent();
    if (hero == nullptr)
        return;
    ScreenData& hud = HudScreenData();
    const int runWeapon = game.GetServices().GetRunWeapon();
    const Level* level = game.GetLevel();
    const bool tutorial = level != nullptr && level->IsTutorial();
    const bool dying = IsDying(*hero);
    const bool bikeRun = m_weaponType == c_bike && runWeapon == c_bike;
    const bool unlimited = Settings::UNLIMITED_AMMO != 0.0f;

    // A negative count hides the counter here and also skips the read-out below, which needs a
    // count of at least 0.
    const bool visible = !(unlimited || bikeRun || dying || m_ammo < 0) && !tutorial;
    hud.SetInt("AmmoCountInt", m_ammo);
    hud.SetBool("AmmoCountEnabled", visible);
    hud.SetBool("AmmoCountSpriteEnabled", visible);
    hud.SetBool("ShowReloadTimer", false);
    hud.SetBool("ShowTempGuage", false);
    hud.SetBool("SwordEnabled", false);
    {
        const float y = hero->GetPosition().y;
        char text[64];
        // The read-out sits at -78 until the hero passes a height of 70, then moves along with
        // him: at y = 100 it is written as 100 - 70 - 78 = -48.
        std::snprintf(text, sizeof text, "-8,%f,0", y > 70.0f ? y - 70.0f - 78.0f : -78.0f);
        hud.SetText("AmmoPos", text);
    }
    // Leaving here keeps the hidden state just written, since these three conditions all make
    // visible false.
    if (unlimited || bikeRun || dying)
        return;

    const bool bubble = hero->HasIncredibubble();
    bool readOut = true;
    // While the hero is transitioning only the beam keeps its read-out. The range test guards the
    // GetWeaponInfo call below, which is reached only with types 1 to 8: type 0 gets this far only
    // with a bubble, and that takes the other branch.
    if (!m_hasWeapon && !bubble)
        readOut = false;
    else if (hero->transitioning)
        readOut = m_weaponType == c_beam;
    else if (m_weaponType > c_blade || m_weaponType < 0)
        return;

    if (readOut)
    {
        float capacity;
        int count;
        if (bubble)
        {
            capacity = static_cast<float>(BubbleCapacity());
            count = hero->DistLeftOnIncredibubble(game);
            if (count < 0)
                count = 0;
        }
        else
        {
            capacity = static_cast<float>(Weapon::GetWeaponInfo(m_weaponType).roundCount) * hero->roundsMultiplier;
            count = m_ammo;
        }
        if (count >= 0)
        {
            hud.SetText("AmmoCountIntColour", CountColour(count, capacity, m_blinkCounter));
            const bool reloading = IsReloading(*hero);
            bool reload = false;
            bool counter = false;
            if (m_weaponType == c_beam)
            {
                // This comes after the colour from CountColour and replaces it for any heat up to
                // 99.
                DrawHeatGauge(game, m_ammo, hero->upgraded);
                reload = m_ammo > 99;
            }
            else
            {
                if (reloading && m_weaponType != c_lightning)
                {
                    hud.SetFloat("ReloadTimerAngle", hero->GetReloadingFraction() * 360.0f);
                    reload = true;
                }
                counter = m_weaponType != 0;
            }
            hud.SetBool("ShowReloadTimer", reload);
            hud.SetBool("AmmoCountEnabled", counter && !reload);
            // In effect this is the beam below 100 heat without a bubble, because every other
            // weapon uses the counter and full heat shows the arc instead.
            hud.SetBool("ShowTempGuage", !reload && !counter && !bubble);
            char sprite[48];
            const bool bought = level != nullptr && level->IsAmmoBought() && m_weaponType != c_jetpack &&
                                m_weaponType != c_bike;
            std::snprintf(sprite, sizeof sprite, "ammo_sml_%s_%s.png", AmmoIconName(m_weaponType),
                          bought ? "02" : "01");
            hud.SetText("AmmoCountSprite", sprite);
            bool spriteEnabled = !reloading && (m_weaponType != c_beam || m_ammo < 100);
            if (m_weaponType == c_lightning)
                spriteEnabled = true;
            hud.SetBool("AmmoCountSpriteEnabled", spriteEnabled);
        }
    }

    // Written last so that a bubble with at least one unit left takes over the number and the
    // icon, and also keeps the blade's meter hidden. The colour chosen above for the bubble's
    // distance stays.
    const int left = bubble ? hero->DistLeftOnIncredibubble(game) : 0;
    if (left >= 1)
    {
        hud.SetInt("AmmoCountInt", left);
        hud.SetBool("AmmoCountEnabled", true);
        hud.SetBool("AmmoCountSpriteEnabled", true);
        hud.SetText("AmmoCountSprite", "icon_score_metre.png");
    }
    else if (m_weaponType == c_blade)
    {
        hud.SetBool("SwordEnabled", true);
        const int maximum = hero->GetMaxComboMeter();
        // A maximum of 0 gives an empty meter instead of a division by zero.
        hud.SetFloat("SwordPct", maximum != 0 ? static_cast<float>(hero->comboMeter) / static_cast<float>(maximum) : 0.0f);
        hud.SetBool("SwordTabEnabled", hero->upgraded);
    }
}

void HUDElement_Weapon::DrawHeatGauge(GameContext&, int heat, bool upgraded)
{
    ScreenData& hud = HudScreenData();
    const int width = upgraded ? 120 : 80;
    if (heat <= 99)
    {
        const float v = static_cast<float>(100 - heat);
        // Green falls only over the upper half of the heat and blue only over the lower half, so
        // the colour goes from white at 0 through yellow at 50 to red near 100. Heat 25 gives 255,
        // 255, 127 and heat 75 gives 255, 127, 0.
        const int green = v * 0.02f > 1.0f ? 255 : static_cast<int>(v * 0.02f * 255.0f);
        const int blue = (v - 50.0f) * 0.02f < 0.0f ? 0 : static_cast<int>((v - 50.0f) * 0.02f * 255.0f);
        char text[48];
        std::snprintf(text, sizeof text, "%i, %i, %i, 255", 255, green, blue);
        hud.SetText("AmmoCountIntColour", text);
        // The marker is placed from the gauge's middle and covers four fifths of its width: with
        // width 80, heat 0 gives -32, heat 50 gives 0 and heat 99 gives 31.
        std::snprintf(text, sizeof text, "%i, 0, 0",
                      static_cast<int>(static_cast<float>(width) * ((static_cast<float>(heat) - 50.0f) * 0.8f) / 100.0f));
        hud.SetText("QuasarTemp", text);

        // Seven lights over 14 heat points each with the upgrade, else five over 20.
        static const char* const c_sevenColours[] = {"0, 255, 0, %i", "0, 255, 0, %i",   "0, 255, 0, %i",
                                                     "0, 255, 0, %i", "255, 255, 0, %i", "255, 255, 0, %i",
                                                     "255, 0, 0, %i"};
        static const char* const c_fiveColours[] = {"0, 255, 0, %i", "0, 255, 0, %i", "0, 255, 0, %i",
                                                    "255, 255, 0, %i", "255, 0, 0, %i"};
        static const char* const c_keys[] = {"Light1Colour", "Light2Colour", "Light3Colour", "Light4Colour",
                                             "Light5Colour", "Light6Colour", "Light7Colour"};
        const int lights = upgraded ? 7 : 5;
        const int step = upgraded ? 12 : 18;
        const int span = upgraded ? 14 : 20;
        hud.SetText("LightsPos", upgraded ? "1,3,0" : "0,0,0");
        hud.SetText("QuasarPlate", upgraded ? "ammo_hud_quasarpack_7.png" : "ammo_hud_quasarpack_5.png");
        hud.SetBool("ExtraLights", upgraded);
        for (int k = 1; k <= lights; ++k)
        {
            // Each light starts step points after the one before and needs span points to fill, so
            // neighbours overlap by two. Without the upgrade, heat 40 leaves lights 1 and 2 full,
            // light 3 at 4 * 255 / 20 = 51 and the rest at 0.
            const int d = heat - step * (k - 1);
            const int alpha = d < 0 ? 0 : (d <= span ? d * 255 / span : 255);
            std::snprintf(text, sizeof text, upgraded ? c_sevenColours[k - 1] : c_fiveColours[k - 1], alpha);
            hud.SetText(c_keys[k - 1], text);
        }
    }
    hud.SetFloat("ReloadTimerAngle", (static_cast<float>(heat) - 100.0f) * 3.6f);
    hud.SetInt("TempGaugeWidth", width);
}
