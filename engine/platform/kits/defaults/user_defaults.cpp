/*
 * Keeps the integers in one process-wide map that is filled from the file at first use and written
 * back in full after each change. Reading and setting both go through EnsureLoaded, and Reset
 * makes the next of them load again. A file that fails to parse is renamed, and the map starts
 * empty.
 */
#include "engine/platform/kits/defaults/user_defaults.h"

#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/kits/sandbox/sandbox_folders.h"
#include "engine/platform/platform_log.h"

#include <json/writer.h>

#include <unistd.h>

#include <cstdio>

namespace Plinth
{
namespace Kits
{
namespace
{
const char c_file[] = "defaults.json";
// A settings file is a few keys; anything larger is not one the sandbox wrote.
constexpr size_t c_maxBytes = 64 * 1024;
// Applied both when parsing and when setting: a longer key let into the file would make the next
// load refuse all of it.
constexpr size_t c_maxKey = 128;
} // namespace

bool ParseUserDefaults(const std::string& text, std::map<std::string, int>& integers)
{
    Json::Value root;
    if (!ParseSandboxJson(text, root) || !root.isObject())
        return false;
    // Filled apart and moved out at the end, so one bad entry leaves the caller's map unchanged.
    std::map<std::string, int> read;
    for (const std::string& key : root.getMemberNames())
    {
        if (key.empty() || key.size() > c_maxKey || !root[key].isInt())
            return false;
        read[key] = root[key].asInt();
    }
    integers = std::move(read);
    return true;
}

UserDefaults& UserDefaults::Standard()
{
    static UserDefaults s_defaults;
    return s_defaults;
}

int UserDefaults::IntegerForKey(const char* key)
{
    if (key == nullptr)
        return 0;
    EnsureLoaded();
    const auto found = m_integers.find(key);
    return found != m_integers.end() ? found->second : 0;
}

void UserDefaults::SetInteger(const char* key, int value)
{
    if (key == nullptr || *key == '\0' || std::char_traits<char>::length(key) > c_maxKey)
        return;
    // The file is rewritten from the map, so keys already stored must be loaded first or this
    // write would drop them.
    EnsureLoaded();
    m_integers[key] = value;
    // Without a folder the value lives in memory only, until Reset.
    const std::string folder = SandboxDocumentsFolder();
    if (folder.empty())
        return;
    Json::Value root(Json::objectValue);
    for (const auto& [name, integer] : m_integers)
        root[name] = integer;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    if (!WriteSandboxFile(folder + "/" + c_file, Json::writeString(builder, root)))
        PlatformLog("Sandbox defaults: defaults.json cannot be written");
}

void UserDefaults::Reset()
{
    m_loaded = false;
    m_integers.clear();
}

void UserDefaults::EnsureLoaded()
{
    if (m_loaded)
        return;
    // Set before the early returns, so a missing or refused file is tried once and not at every
    // call.
    m_loaded = true;
    const std::string folder = SandboxDocumentsFolder();
    std::string text;
    if (folder.empty())
        return;
    const std::string path = folder + "/" + c_file;
    if (::access(path.c_str(), F_OK) != 0)
        return;
    if (!ReadSandboxFile(path, text, c_maxBytes) || !ParseUserDefaults(text, m_integers))
    {
        // Kept for a look, out of the way of the next write.
        std::rename(path.c_str(), (path + ".bad").c_str());
        PlatformLog("Sandbox defaults: defaults.json does not read; it is put aside as defaults.json.bad");
        m_integers.clear();
    }
}
} // namespace Kits
} // namespace Plinth
