#pragma once

// The answers the platform kits' sandboxes give in a run: one JSON object, a member per kit
// ("device", "store", ...), read from the file --platform-sandbox names. A kit reads its member
// when it starts; tests set members in-process. Main thread only.

#include <json/value.h>

#include <string>
#include <vector>

namespace Plinth
{
namespace Kits
{
class SandboxAnswers
{
public:
    static SandboxAnswers& Get();

    // Reads the file; false, with the reason in `error`, when it cannot be read or is not a JSON
    // object (what it held before stays).
    bool Load(const std::string& path, std::string& error);
    // The same for text already in memory.
    bool Parse(const std::string& text, std::string& error);
    // A kit's member; a null value when the answers have none.
    const Json::Value& Member(const char* kit) const;
    void SetMember(const char* kit, const Json::Value& value);
    // Forgets every member: each kit answers its defaults.
    void Clear() { m_root = Json::Value(Json::objectValue); }

private:
    Json::Value m_root{Json::objectValue};
};

// Exactly one JSON value, nesting at most 64 deep; false (and a null value) otherwise.
bool ParseSandboxJson(const std::string& text, Json::Value& out);

// Typed reads of a kit's member: an absent key gives the default quietly; a key of the wrong type
// gives the default and a log line naming the kit and the key.
std::string AnswerString(const Json::Value& member, const char* kit, const char* key, const char* fallback);
bool AnswerBool(const Json::Value& member, const char* kit, const char* key, bool fallback);
int AnswerInt(const Json::Value& member, const char* kit, const char* key, int fallback);
// Any JSON number, whole or not.
double AnswerNumber(const Json::Value& member, const char* kit, const char* key, double fallback);
// An array of texts; a wrong type, or an element that is not a text, is logged and skipped.
std::vector<std::string> AnswerStrings(const Json::Value& member, const char* kit, const char* key);
} // namespace Kits
} // namespace Plinth
