/*
 * Keeps one process-wide JSON object of answers, with a member for each kit, and reads typed
 * values out of it. Load passes a file's text to Parse, which replaces the object only once the
 * text has proved good. A kit then takes its Member and gives it to the Answer functions, where an
 * absent key quietly yields the fallback and a value of the wrong type is logged first.
 */
#include "engine/platform/kits/sandbox/sandbox_answers.h"

#include "engine/platform/platform_log.h"

#include <json/reader.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <sstream>

namespace Plinth
{
namespace Kits
{
namespace
{
void LogWrongType(const char* kit, const char* key, const char* wanted)
{
    PlatformLog((std::string("Sandbox answers: \"") + kit + "\" \"" + key + "\" is not " + wanted +
                 "; the default is used")
                    .c_str());
}

// The member's value for the key, or null when the member is not an object or has no such key.
const Json::Value* Find(const Json::Value& member, const char* key)
{
    if (!member.isObject())
        return nullptr;
    // Gives null for an absent key only. A key present with the value null is found, and is then
    // logged as the wrong type.
    return member.find(key, key + std::strlen(key));
}
} // namespace

SandboxAnswers& SandboxAnswers::Get()
{
    static SandboxAnswers s_answers;
    return s_answers;
}

bool SandboxAnswers::Load(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
    {
        error = "read error";
        return false;
    }
    return Parse(text.str(), error);
}

bool ParseSandboxJson(const std::string& text, Json::Value& out)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // Without this, text after the first value would be ignored, and "{} {}" would pass as "{}".
    builder["failIfExtra"] = true;
    // Bounds how deep the reader recurses, so deeply nested text cannot exhaust the stack.
    builder["stackLimit"] = 64;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // The reader throws on nesting beyond its limit, which counts as not JSON.
    try
    {
        if (reader->parse(text.data(), text.data() + text.size(), &out, nullptr))
            return true;
    }
    catch (const std::exception&)
    {
    }
    // A failed parse may have filled part of the value; the caller gets null instead.
    out = Json::Value();
    return false;
}

bool SandboxAnswers::Parse(const std::string& text, std::string& error)
{
    Json::Value root;
    if (!ParseSandboxJson(text, root))
    {
        error = "not well-formed JSON";
        return false;
    }
    // An array or a bare number is well-formed too, but answers are looked up by name.
    if (!root.isObject())
    {
        error = "not a JSON object";
        return false;
    }
    // Reached only after both checks, so a failed Parse leaves the earlier answers in place.
    m_root = std::move(root);
    return true;
}

const Json::Value& SandboxAnswers::Member(const char* kit) const
{
    // Static because a reference to it is returned. Find treats null as having no keys, so an
    // absent member gives every fallback. A reference to a found member points into m_root and
    // must not be kept across Parse or SetMember.
    static const Json::Value s_null;
    const Json::Value* found = Find(m_root, kit);
    return found != nullptr ? *found : s_null;
}

void SandboxAnswers::SetMember(const char* kit, const Json::Value& value)
{
    // Works before any Load as well: indexing a null value by name turns it into an object.
    m_root[kit] = value;
}

namespace
{
// The key's value when it has the wanted type; the fallback, logged, when it has another.
template <typename T>
T Answer(const Json::Value& member, const char* kit, const char* key, T fallback, const char* wanted,
         bool (Json::Value::*is)() const, T (*as)(const Json::Value&))
{
    const Json::Value* value = Find(member, key);
    if (value == nullptr)
        return fallback;
    if (!(value->*is)())
    {
        LogWrongType(kit, key, wanted);
        return fallback;
    }
    return as(*value);
}
} // namespace

std::string AnswerString(const Json::Value& member, const char* kit, const char* key, const char* fallback)
{
    // T is named because a lambda converts to the function pointer but cannot be used to deduce
    // it.
    return Answer<std::string>(member, kit, key, fallback, "a text", &Json::Value::isString,
                               [](const Json::Value& value) { return value.asString(); });
}

bool AnswerBool(const Json::Value& member, const char* kit, const char* key, bool fallback)
{
    return Answer<bool>(member, kit, key, fallback, "true or false", &Json::Value::isBool,
                        [](const Json::Value& value) { return value.asBool(); });
}

int AnswerInt(const Json::Value& member, const char* kit, const char* key, int fallback)
{
    // isInt judges the value, not its spelling: 3.0 passes, while 3.5 and 3000000000 give the
    // fallback.
    return Answer<int>(member, kit, key, fallback, "a whole number", &Json::Value::isInt,
                       [](const Json::Value& value) { return value.asInt(); });
}

double AnswerNumber(const Json::Value& member, const char* kit, const char* key, double fallback)
{
    // Whole numbers count as numeric, so 30 reads as 30.0.
    return Answer<double>(member, kit, key, fallback, "a number", &Json::Value::isNumeric,
                          [](const Json::Value& value) { return value.asDouble(); });
}

std::vector<std::string> AnswerStrings(const Json::Value& member, const char* kit, const char* key)
{
    std::vector<std::string> texts;
    const Json::Value* value = Find(member, key);
    if (value == nullptr)
        return texts;
    if (!value->isArray())
    {
        LogWrongType(kit, key, "an array of texts");
        return texts;
    }
    // A wrong element is logged and skipped while the others stay: ["a", 1, "b"] gives "a" and
    // "b".
    for (const Json::Value& element : *value)
    {
        if (element.isString())
            texts.push_back(element.asString());
        else
            LogWrongType(kit, key, "an array of texts");
    }
    return texts;
}
} // namespace Kits
} // namespace Plinth
