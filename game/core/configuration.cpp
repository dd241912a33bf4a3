#include "game/core/configuration.h"

#include "game/core/game_interfaces.h"
#include "engine/platform/platform_log.h"
#include "game/core/settings.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// The tuning file's numbers: blanks, an optional sign, digits with an optional decimal point and an
// optional exponent, up to the first character that cannot belong to the number. Only that decimal
// form is taken (no "inf", "nan" or hexadecimal as strtod would allow); text with no digits where
// the number would start is no number, and false leaves the value alone.
bool ReadNumber(const char* text, float& value)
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
        return false;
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
    // A number past the float's range would become an infinity: it is taken as the largest float
    // of its sign, which the entry's range then brings in.
    const double wide = std::strtod(number.c_str(), nullptr);
    value = static_cast<float>(std::clamp(wide, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
    return true;
}

// The file a tuning element came from, for the log: the document's name when it has one.
const char* SourceName(const TiXmlElement* element)
{
    const TiXmlDocument* document = element->GetDocument();
    if (document != nullptr && document->Value() != nullptr && document->Value()[0] != '\0')
        return document->Value();
    return "the tuning file";
}

void LogEntry(const char* file, const char* name, const char* what)
{
    std::string line = std::string(file) + ": tuning entry " + name + " " + what;
    Plinth::PlatformLog(line.c_str());
}

std::string Quoted(const char* text)
{
    std::string out = "\"";
    for (const char* p = text; *p != '\0' && out.size() < 40; ++p)
        out += std::isprint(static_cast<unsigned char>(*p)) ? *p : '?';
    return out + "\"";
}

std::string Number(float value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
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
    m_loaded = true;
    const char* file = SourceName(element);
    // A limit that is absent or no number keeps its usual one; only a damaged one is worth a line.
    const auto limit = [&](const char* attribute, float usual)
    {
        const char* text = element->Attribute(attribute);
        float read = usual;
        if (text != nullptr && !ReadNumber(text, read))
        {
            LogEntry(file, m_name, (std::string("has ") + attribute + " " + Quoted(text) +
                                    ", not a number; " + Number(usual) + " is used")
                                       .c_str());
            read = usual;
        }
        return read;
    };
    m_min = limit("min", 0.0f);
    m_max = limit("max", 1000.0f);
    m_step = limit("step", 1.0f);

    // A value that is missing or no number leaves the variable's built-in value; one outside the
    // range is held at the bound it crosses, so a damaged file cannot drive the game past what its
    // own ranges allow.
    const char* value = element->Attribute("value");
    if (m_target != nullptr)
    {
        float read = *m_target;
        if (value == nullptr)
            LogEntry(file, m_name, ("has no value; the built-in " + Number(*m_target) + " is kept").c_str());
        else if (!ReadNumber(value, read))
            LogEntry(file, m_name, ("has value " + Quoted(value) + ", not a number; the built-in " +
                                    Number(*m_target) + " is kept")
                                       .c_str());
        else if (m_min <= m_max && (read < m_min || read > m_max))
        {
            const float held = std::clamp(read, m_min, m_max);
            LogEntry(file, m_name, ("has value " + Number(read) + " outside " + Number(m_min) + " to " +
                                    Number(m_max) + "; " + Number(held) + " is used")
                                       .c_str());
            *m_target = held;
        }
        else
            *m_target = read;
    }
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

void ConfigurationManager::LogUnloaded(const char* fileName) const
{
    for (auto& set : m_sets)
    {
        for (Group& group : set)
        {
            for (int i = 0; i < group.entries.GetCount(); ++i)
            {
                const Configuration* entry = group.entries[i];
                if (!entry->WasLoaded())
                    LogEntry(fileName, entry->GetName(), "is missing; its built-in value is kept");
            }
        }
    }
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
