#include "game/core/configuration.h"

#include "game/core/game_interfaces.h"
#include "game/core/settings.h"

#include <tinyxml.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// The tuning file's numbers: blanks, an optional sign, digits with an optional decimal point and an
// optional exponent, up to the first character that cannot belong to the number; no number reads
// as 0. Only that decimal form is taken (no "inf", "nan" or hexadecimal as strtod would allow).
float ReadNumber(const char* text)
{
    const char* p = text;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    std::string number;
    if (*p == '+' || *p == '-')
        number += *p++;
    int digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*p)))
    {
        number += *p++;
        ++digits;
    }
    if (*p == '.')
    {
        number += *p++;
        while (std::isdigit(static_cast<unsigned char>(*p)))
        {
            number += *p++;
            ++digits;
        }
    }
    if (digits == 0)
        return 0.0f;
    if (*p == 'e' || *p == 'E')
    {
        const char* exponent = p + 1;
        if (*exponent == '+' || *exponent == '-')
            ++exponent;
        if (std::isdigit(static_cast<unsigned char>(*exponent)))
        {
            number.append(p, static_cast<size_t>(exponent - p));
            for (p = exponent; std::isdigit(static_cast<unsigned char>(*p)); ++p)
                number += *p;
        }
    }
    return static_cast<float>(std::strtod(number.c_str(), nullptr));
}

void SetNumberAttribute(TiXmlElement* element, const char* name, float value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
    element->SetAttribute(name, text);
}
} // namespace

FloatConfiguration::FloatConfiguration(const char* name, float* target) : m_target(target)
{
    std::snprintf(m_name, sizeof(m_name), "%s", name != nullptr ? name : "");
    m_text[0] = '\0';
}

void FloatConfiguration::Step(int direction)
{
    if (m_target == nullptr)
        return;
    if (direction == -1)
    {
        *m_target -= m_step;
        if (*m_target < m_min)
            *m_target = m_min;
    }
    else
    {
        *m_target += m_step;
        if (*m_target > m_max)
            *m_target = m_max;
    }
}

const char* FloatConfiguration::ToString()
{
    std::snprintf(m_text, sizeof(m_text), "%f", m_target != nullptr ? static_cast<double>(*m_target) : 0.0);
    return m_text;
}

bool FloatConfiguration::Load(const TiXmlElement* element)
{
    if (element == nullptr)
        return false;
    const char* name = element->Attribute("name");
    if (name == nullptr || std::strcmp(name, m_name) != 0)
        return false;
    const char* min = element->Attribute("min");
    const char* max = element->Attribute("max");
    const char* step = element->Attribute("step");
    const char* value = element->Attribute("value");
    m_min = min != nullptr ? ReadNumber(min) : 0.0f;
    m_max = max != nullptr ? ReadNumber(max) : 1000.0f;
    m_step = step != nullptr ? ReadNumber(step) : 1.0f;
    // The range only bounds Step: a value outside it is the designer's choice and taken as it is.
    if (value != nullptr && m_target != nullptr)
        *m_target = ReadNumber(value);
    m_default = m_target != nullptr ? *m_target : 0.0f;
    return true;
}

void FloatConfiguration::Save(TiXmlElement* element)
{
    if (element == nullptr)
        return;
    element->SetAttribute("name", m_name);
    SetNumberAttribute(element, "min", m_min);
    SetNumberAttribute(element, "max", m_max);
    SetNumberAttribute(element, "step", m_step);
    SetNumberAttribute(element, "value", m_target != nullptr ? *m_target : 0.0f);
}

void FloatConfiguration::RestoreDefault()
{
    if (m_target != nullptr)
        *m_target = m_default;
}

void ConfigurationSetting::ApplySetting(const Plinth::SmartConstValue& tree)
{
    const Plinth::SmartConstValue member = tree[key];
    if (!member.IsNumber())
        return;
    // The online settings are outside input: a number that is not finite (or does not fit a float)
    // is skipped like a member that is not a number.
    const float value = member.AsFloat(0.0f);
    if (std::isfinite(value) && target != nullptr)
        *target = value;
}

Plinth::SmartConstValue ConfigurationManager::m_levelSettings;

ConfigurationManager::~ConfigurationManager()
{
    Clear();
}

void ConfigurationManager::Add(Configuration* entry, int group, bool flagged)
{
    if (entry == nullptr)
        return;
    if (group < 0 || group >= GroupCount)
    {
        delete entry;
        return;
    }
    Group& target = m_sets[flagged ? 1 : 0][group];
    // The numbers are 16-bit: a group that has used them all takes no more.
    if (target.nextNumber < 0)
    {
        delete entry;
        return;
    }
    const short number = target.nextNumber;
    target.nextNumber = number == 32767 ? static_cast<short>(-1) : static_cast<short>(number + 1);
    target.entries.Add(number, entry);
}

bool ConfigurationManager::Init(const TiXmlElement* element)
{
    for (int set = 1; set >= 0; --set)
    {
        for (Group& group : m_sets[set])
        {
            for (int i = 0; i < group.entries.GetCount(); ++i)
            {
                if (group.entries[i]->Load(element))
                    return true;
            }
        }
    }
    return false;
}

void ConfigurationManager::Clear()
{
    for (auto& set : m_sets)
    {
        for (Group& group : set)
        {
            for (int i = 0; i < group.entries.GetCount(); ++i)
                delete group.entries[i];
            group.entries.Clear();
            group.nextNumber = 0;
        }
    }
}

int ConfigurationManager::GetCount(bool flagged, int group) const
{
    if (group < 0 || group >= GroupCount)
        return 0;
    return m_sets[flagged ? 1 : 0][group].entries.GetCount();
}

Configuration* ConfigurationManager::Get(bool flagged, int group, int position) const
{
    if (group < 0 || group >= GroupCount || position < 0)
        return nullptr;
    Dictionary<short, Configuration*>& entries = m_sets[flagged ? 1 : 0][group].entries;
    if (position >= entries.GetCount())
        return nullptr;
    return entries[position];
}

void ConfigurationManager::StoreDefaults()
{
    for (ConfigurationSetting& row : configurationSettings)
        row.stored = *row.target;
}

void ConfigurationManager::RestoreDefaults()
{
    for (const ConfigurationSetting& row : configurationSettings)
        *row.target = row.stored;
    if (GetGameProgress().GetHighestUnlockedLevel() <= 2)
        Settings::FORCE_WEAPON = 0.0f;
}

void ConfigurationManager::ApplySettings(const Plinth::SmartConstValue& tree, bool restoreFirst)
{
    if (restoreFirst)
        RestoreDefaults();
    for (ConfigurationSetting& row : configurationSettings)
        row.ApplySetting(tree);
}
