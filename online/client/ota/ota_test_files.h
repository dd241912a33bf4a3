#pragma once

// What the over-the-air tests and fuzz targets build their fixtures from: the registry's digests in
// the configuration's base64, asset hashes as the update definitions name them, and archives written
// with libzip. Test code only; the library itself never includes it.

#include "online/client/crypto/digest.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <zip.h>

namespace Aerie::Testing
{

using OtaFiles = std::vector<std::pair<std::string, std::string>>;

inline std::string Base64(const std::string& bytes)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3)
    {
        uint32_t group = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            group |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size())
            group |= static_cast<uint8_t>(bytes[i + 2]);
        text += alphabet[group >> 18 & 63];
        text += alphabet[group >> 12 & 63];
        text += i + 1 < bytes.size() ? alphabet[group >> 6 & 63] : '=';
        text += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
    }
    return text;
}

// The 20 bytes of the digest.
inline std::string Sha1Of(const std::string& bytes)
{
    Sha1 sha1;
    sha1.Init();
    sha1.Update(bytes.data(), static_cast<uint32_t>(bytes.size()));
    uint8_t digest[20];
    sha1.Final(digest);
    return std::string(reinterpret_cast<const char*>(digest), 20);
}

inline std::string Hex(const std::string& bytes)
{
    std::string text;
    char pair[3];
    for (const char byte : bytes)
    {
        std::snprintf(pair, sizeof pair, "%02x", static_cast<uint8_t>(byte));
        text += pair;
    }
    return text;
}

// An asset's hash as an update definition lists it: the digest of the lower-case path, then the bytes.
inline std::string AssetHash(const std::string& path, const std::string& bytes)
{
    std::string lower = path;
    for (char& c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return Hex(Sha1Of(lower + bytes));
}

// Writes the archive with every entry compressed by `method`; false when libzip refused any step.
inline bool WriteZip(const std::filesystem::path& path, const OtaFiles& files, int32_t method = ZIP_CM_DEFAULT)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        return false;
    bool added = true;
    for (const auto& [name, bytes] : files)
    {
        // libzip frees the copy once the archive is written.
        void* copy = std::malloc(bytes.size() + 1);
        std::memcpy(copy, bytes.data(), bytes.size());
        zip_source_t* source = zip_source_buffer(archive, copy, bytes.size(), 1);
        if (source == nullptr)
        {
            std::free(copy);
            added = false;
            continue;
        }
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0)
        {
            zip_source_free(source);
            added = false;
            continue;
        }
        added = zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, 0) == 0 && added;
    }
    return zip_close(archive) == 0 && added;
}

// The registry's configuration of two packages that trust one update definition: "levels",
// required, at revision 2 of `hash1` and `hash2`, and "music", optional, at revision 1 of `hash1`.
inline std::string TwoPackageConfig(const std::string& definition, const std::string& hash1, const std::string& hash2)
{
    return R"({"config":{"uri":"http://cdn.test/ota/"},"hashblob":")" + Base64(Sha1Of(definition)) +
           R"(","items":{"levels":{"referenceId":"lv","otaPackageName":"Levels","otaPackageType":"required",
           "currentRevision":2,"allRevisions":[{"revisionNumber":1,"hash":")" +
           hash1 + R"("},{"revisionNumber":2,"hash":")" + hash2 + R"("}]},
           "music":{"referenceId":"mu","otaPackageName":"Music","otaPackageType":"optional",
           "currentRevision":1,"allRevisions":[{"revisionNumber":1,"hash":")" +
           hash1 + R"("}]}}})";
}

} // namespace Aerie::Testing
