/*
 * Keeps a player's economy in memory: whole-number and text attributes, balances by name and the
 * highest unlocked level. LoadProfile fills these from a JSON text, and the getters and setters
 * then work on the same maps. A name that was never stored reads as 0 or an empty text. Reset
 * empties everything, including the event and its scores, which LoadProfile leaves alone.
 */
#include "game/economy/economy_stand_in.h"


#include <json/reader.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <memory>

namespace
{
// The JSON library reports some damaged documents (nesting past its limit) by throwing; this is
// the only place its exceptions can start, and a damaged file must only be refused.
bool ParseDocument(const std::string& text, Json::Value& document)
{
    try
    {
        Json::CharReaderBuilder builder;
        builder["collectComments"] = false;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        return reader->parse(text.data(), text.data() + text.size(), &document, &errors);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

// Integers only; anything else (texts, fractions, numbers past 32 bits) reads as absent.
bool ReadInt(const Json::Value& value, int& out)
{
    // A number written 3.0 counts as whole and reads as 3, while 3.5 and 2147483648 are refused
    // and leave out unchanged.
    if (!value.isInt())
        return false;
    out = value.asInt();
    return true;
}
} // namespace

EconomyStandIn& EconomyStandIn::GetInstance()
{
    static EconomyStandIn instance;
    return instance;
}

bool EconomyStandIn::LoadProfile(const std::string& json, std::vector<std::string>* ignored)
{
    Json::Value document;
    // The root must be an object before the lookups by name below, which the JSON library does not
    // allow on a list or a plain value. A refusal here leaves the earlier profile in place.
    if (!ParseDocument(json, document) || !document.isObject())
        return false;
    const auto ignore = [ignored](const std::string& what)
    {
        if (ignored != nullptr)
            ignored->push_back(what);
    };
    // Everything is read into locals first, so the members change only once the whole document has
    // been gone through.
    std::map<std::string, int> attributes;
    std::map<std::string, std::string> texts;
    std::map<std::string, int> balances;
    int highest = 0;
    const Json::Value& attributeTree = document["attributes"];
    if (attributeTree.isObject())
    {
        for (const std::string& name : attributeTree.getMemberNames())
        {
            const Json::Value& value = attributeTree[name];
            int number = 0;
            if (ReadInt(value, number))
                attributes[name] = number;
            else if (value.isString())
                texts[name] = value.asString();
            else
                ignore("\"attributes\".\"" + name + "\" is neither a whole number nor a text");
        }
    }
    else if (!attributeTree.isNull())
    {
        // An absent section reads as null and passes silently as empty; only one of the wrong type
        // is reported.
        ignore("\"attributes\" is not an object");
    }
    const Json::Value& balanceTree = document["balances"];
    if (balanceTree.isObject())
    {
        for (const std::string& name : balanceTree.getMemberNames())
        {
            int number = 0;
            if (ReadInt(balanceTree[name], number))
                balances[name] = number;
            else
                ignore("\"balances\".\"" + name + "\" is not a whole number");
        }
    }
    else if (!balanceTree.isNull())
    {
        ignore("\"balances\" is not an object");
    }
    const Json::Value& highestValue = document["highestUnlockedLevel"];
    // A value that cannot be read leaves highest at 0, and the load still succeeds.
    if (!ReadInt(highestValue, highest) && !highestValue.isNull())
        ignore("\"highestUnlockedLevel\" is not a whole number");
    // The swap replaces the earlier profile instead of merging with it: a name missing from the
    // new document is gone afterwards.
    m_attributes.swap(attributes);
    m_stringAttributes.swap(texts);
    m_balances.swap(balances);
    m_highestUnlockedLevel = highest;
    return true;
}

void EconomyStandIn::Reset()
{
    m_attributes.clear();
    m_stringAttributes.clear();
    m_balances.clear();
    m_highestUnlockedLevel = 0;
    m_event = DailyEvent();
    m_eventScores.clear();
}

int EconomyStandIn::GetAttr(const std::string& name) const
{
    const auto found = m_attributes.find(name);
    return found != m_attributes.end() ? found->second : 0;
}

void EconomyStandIn::SetAttr(const std::string& name, int value)
{
    // Numbers and texts live in separate maps, so setting one leaves a text of the same name in
    // place.
    m_attributes[name] = value;
}

std::string EconomyStandIn::GetStringAttr(const std::string& name) const
{
    const auto found = m_stringAttributes.find(name);
    return found != m_stringAttributes.end() ? found->second : std::string();
}

void EconomyStandIn::SetStringAttr(const std::string& name, const std::string& value)
{
    m_stringAttributes[name] = value;
}

int EconomyStandIn::GetBalance(const std::string& name) const
{
    const auto found = m_balances.find(name);
    return found != m_balances.end() ? found->second : 0;
}

void EconomyStandIn::AddBalance(const std::string& name, int amount)
{
    // The sum is made in 64 bits and then clamped: 2147483000 plus 1000 stores 2147483647 instead
    // of overflowing. There is no floor at zero, so 5 plus -8 stores -3.
    const long long sum = static_cast<long long>(GetBalance(name)) + amount;
    m_balances[name] = static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}
