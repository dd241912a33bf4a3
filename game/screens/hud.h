#pragma once

#include "game/core/button.h"

#include <memory>
#include <vector>

class GameContext;
class HUD;

// One code-driven part of the in-run display, owned by the HUD.
class HUDElement
{
public:
    explicit HUDElement(HUD& hud) : m_hud(hud) {}
    virtual ~HUDElement() = default;
    HUDElement(const HUDElement&) = delete;
    HUDElement& operator=(const HUDElement&) = delete;

    virtual void Update(GameContext& game) = 0;
    virtual void Draw(GameContext& game) = 0;
    virtual void Reset() = 0;

protected:
    HUD& m_hud;
};

// The game's own part of the in-run display: elements updated and drawn in the order they were
// added, then its touch buttons. The play state switches update and draw on while a run lasts.
// Main thread.
class HUD
{
public:
    HUD() = default;
    ~HUD() { Clear(); }
    HUD(const HUD&) = delete;
    HUD& operator=(const HUD&) = delete;

    // The HUD owns the element from then on; null is ignored.
    void Add(HUDElement* element);
    void Update(GameContext& game);
    void Draw(GameContext& game);
    // Every element's reset, whatever the switches.
    void Reset();
    // Deletes the elements and clears the buttons; the switches stay as they are.
    void Clear();

    size_t GetElementCount() const { return m_elements.size(); }
    ButtonManager& GetButtons() { return m_buttons; }

    bool m_updateEnabled = false;
    bool m_drawEnabled = false;

private:
    ButtonManager m_buttons;
    std::vector<std::unique_ptr<HUDElement>> m_elements;
};

// The weapon read-out: draws nothing itself, but every frame writes the state of the hero's
// weapon (count and icon, low-ammunition blink, reload arc, the beam's heat gauge and lights, the
// bubble's distance, the blade's meter) into "InGame" "HUD", where the in-game screen shows it.
class HUDElement_Weapon : public HUDElement
{
public:
    explicit HUDElement_Weapon(HUD& hud) : HUDElement(hud) {}

    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;
    void Reset() override {}

    bool HasWeapon() const { return m_hasWeapon; }
    int GetWeaponType() const { return m_weaponType; }
    int GetBlinkCounter() const { return m_blinkCounter; }

    // The colour of the count for count rounds left of capacity on a blink frame: red on the first
    // half of a fast (16-frame) blink at an eighth or less, of a slow (32-frame) one at a quarter
    // or less, else white.
    static const char* CountColour(int count, float capacity, int blinkCounter);

private:
    void DrawHeatGauge(GameContext& game, int heat, bool upgraded);

    bool m_hasWeapon = false;
    int m_weaponType = 0;
    int m_ammo = 0;
    int m_blinkCounter = 0;
};
