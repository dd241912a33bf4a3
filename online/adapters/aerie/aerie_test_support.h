#pragma once

// Offline static-data sets for the provider's tests, signed as the build signs the shipped one.

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "online/adapters/aerie/provider_aerie.h"
#include "tools/online_data_tool/online_data_tool.h"

namespace Plinth
{
namespace Testing
{
inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The provider's folders in a test: the client's files in documents, the offline set in the
// content folder's "aerie", a short request time-out.
inline void UseAerieTestFolders(const std::filesystem::path& documents, const std::filesystem::path& content)
{
    Aerie_Platform::Options options;
    options.m_storageRoot = documents.string();
    options.m_applicationFolder = (content / "aerie").string() + "/";
    options.m_deviceId = "device-1";
    options.m_requestTimeoutSeconds = 2;
    Provider_Aerie::SetPlatformOptions(options);
}

// The five cloud objects with nothing in them: a set the client starts over, with no gifts.
inline std::map<std::string, std::string> BareAerieSources()
{
    return {{"CloudObjects.json",
             R"({"data":{"save":{"referenceId":"save","initialValue":{}},)"
             R"("strings":{"referenceId":"strings","initialValue":{}},)"
             R"("events":{"referenceId":"events","initialValue":{}},)"
             R"("medals":{"referenceId":"medals","initialValue":{}},)"
             R"("ach":{"referenceId":"ach","initialValue":{}}}})"}};
}

// Packs the sources ("<Kind>.json" → text) as the offline set in folder; the build's signing key
// unless another PEM is given. False with the tool's reason.
inline bool WriteAerieOfflineSet(const std::filesystem::path& folder, const std::map<std::string, std::string>& sources,
                                 std::string& error, const std::string& privatePem = ReadText(AERIE_SIGNING_KEY))
{
    const std::filesystem::path staging = folder.parent_path() / (folder.filename().string() + "-sources");
    std::filesystem::remove_all(staging);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(staging);
    for (const auto& [name, text] : sources)
        std::ofstream(staging / name, std::ios::binary) << text;
    OnlineData::PackedSet packed;
    return OnlineData::PackSet(staging.string(), folder.string(), "2.3.0", privatePem, OnlineData::DefaultWireKeys(),
                               true, packed, error);
}

// The set the build ships, copied into folder.
inline void CopyShippedAerieSet(const std::filesystem::path& folder)
{
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(AERIE_SHIPPED_SET))
        std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
}
} // namespace Testing
} // namespace Plinth
