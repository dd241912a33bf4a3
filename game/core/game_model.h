#pragma once

#include "engine/core/vector.h"
#include "game/core/touch.h"

class ConfigurationManager;
class TiXmlElement;
class TiXmlNode;

// What the game object holds that its foundations read: the logic step of the frame, the screen
// offset the buttons draw at, the 16 touch slots and the tuning registry. The program's game object
// builds on it; tests make their own.
class GameModel
{
public:
    static constexpr int TouchSlotCount = 16;

    GameModel();
    virtual ~GameModel();
    GameModel(const GameModel&) = delete;
    GameModel& operator=(const GameModel&) = delete;

    // Creates the tuning registry and registers every tuning entry. SHOTGUN_RATE_OF_FIRE drives the
    // given field of the first weapon's record and is left out without one.
    void AddConfigurationVariables(float* shotgunRateOfFire);
    // Reads "xml/settings.xml" into the registered entries and keeps the override table's values as
    // the defaults that overrides return to. A file that does not load is tried a few times; false
    // (with a log line) when it never does.
    bool LoadSettings();
    // Every "settings_file" element of the tree, nested ones included.
    void ParseSettingsData(const TiXmlNode* node);
    // The element's first "setting" child and every later sibling element, whatever its name.
    void ParseAttribs_SettingsFile(const TiXmlElement* element);

    ConfigurationManager* GetConfigurationManager() const { return m_configuration; }
    void DeleteConfigurationManager();

    // Seconds of game logic in the current frame.
    float m_fixedStep = 0.016f;
    // Added to the positions of what the buttons draw.
    _Vector2<float> m_screenOffset;
    Touch m_touches[TouchSlotCount];

private:
    ConfigurationManager* m_configuration = nullptr;
};
