#pragma once

#include "engine/core/value_handles.h"
#include "game/core/dictionary.h"

class TiXmlElement;

// One tuning entry: a named variable whose range, step and value come from the tuning file.
class Configuration
{
public:
    virtual ~Configuration() = default;
    // One step down (direction -1) or up (any other direction), held at the bound on that side.
    virtual void Step(int direction) = 0;
    // The value as text, valid until the next call on the same entry.
    virtual const char* ToString() = 0;
    // True when the element names this entry, after taking its range and value from it.
    virtual bool Load(const TiXmlElement* element) = 0;
    // Writes the name, the range and the value as attributes.
    virtual void Save(TiXmlElement* element) = 0;
    // Puts back the value the last Load left.
    virtual void RestoreDefault() = 0;
    // The name the tuning file gives the entry.
    virtual const char* GetName() const = 0;
    // True once an element naming the entry has been loaded.
    virtual bool WasLoaded() const = 0;
};

// The one kind of entry: a float variable.
class FloatConfiguration : public Configuration
{
public:
    // Names longer than 31 characters are cut to 31.
    FloatConfiguration(const char* name, float* target);

    void Step(int direction) override;
    const char* ToString() override;
    bool Load(const TiXmlElement* element) override;
    void Save(TiXmlElement* element) override;
    void RestoreDefault() override;

    const char* GetName() const override { return m_name; }
    bool WasLoaded() const override { return m_loaded; }
    float* GetTarget() const { return m_target; }
    float GetMin() const { return m_min; }
    float GetMax() const { return m_max; }
    float GetStep() const { return m_step; }
    float GetDefault() const { return m_default; }

private:
    char m_name[32];
    char m_text[256];
    float* m_target;
    // Until a Load the range is the one a Load without limits gives.
    float m_min = 0.0f;
    float m_max = 1000.0f;
    float m_step = 1.0f;
    float m_default = 0.0f;
    bool m_loaded = false;
};

// A row of the override table: a variable the online settings may set for a run, under its key.
struct ConfigurationSetting
{
    float* target;
    const char* key;
    // The tuning file's value, put back before each new set of overrides.
    float stored;

    // Sets the variable from the tree's member named by the key, when that member is a finite
    // number; anything else leaves it alone.
    void ApplySetting(const Plinth::SmartConstValue& tree);
};

constexpr int c_configurationSettingCount = 71;
extern ConfigurationSetting configurationSettings[c_configurationSettingCount];

// The registry of tuning entries, in two sets (flagged and plain) of ten groups, each entry
// numbered in its group in the order it was added. The manager owns its entries.
class ConfigurationManager
{
public:
    static constexpr int GroupCount = 10;

    ConfigurationManager() = default;
    ~ConfigurationManager();
    ConfigurationManager(const ConfigurationManager&) = delete;
    ConfigurationManager& operator=(const ConfigurationManager&) = delete;

    // A group outside 0 to 9, or one that has handed out all its numbers, refuses the entry, which
    // is deleted.
    void Add(Configuration* entry, int group, bool flagged);
    // Offers the element to the flagged set's entries, then the plain set's, group by group in
    // number order, up to the first that takes it. True when one did.
    bool Init(const TiXmlElement* element);
    void Clear();
    // Logs each entry no element has named since it was added, with the file the elements came from.
    void LogUnloaded(const char* fileName) const;

    int GetCount(bool flagged, int group) const;
    // The entry at a position of a group in number order, null past the end.
    Configuration* Get(bool flagged, int group, int position) const;

    // The override table's stored values from, and back into, their variables.
    static void StoreDefaults();
    // Also forces weapon 0 while the player has unlocked no daily-event level above 2.
    static void RestoreDefaults();
    static void ApplySettings(const Plinth::SmartConstValue& tree, bool restoreFirst);

    // The level settings of the run about to start, chosen by the main menu.
    static Plinth::SmartConstValue m_levelSettings;

private:
    struct Group
    {
        Dictionary<short, Configuration*> entries;
        short nextNumber = 0;
    };

    // [0] the plain set, [1] the flagged set. Mutable because the dictionary answers positions
    // through a non-const operator only.
    mutable Group m_sets[2][GroupCount];
};
