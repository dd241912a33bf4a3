// The support upload: when a player asks for help, the host sends an encrypted snapshot of the
// client's settings, the device and every open file to the maker's support service, and puts the
// hash the service files it under into the support mail.
//
// Body before encryption, little-endian: [compressed length C][raw length R][zlib level 9, C bytes],
// then zero padding to whole blocks under the wire cipher. The hash is SHA-1 over the deployment's
// 32-byte salt and the encrypted body, which the service checks before it keeps anything.

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "online/client/client.h"
#include "online/client/core/log.h"
#include "online/client/crypto/cipher.h"
#include "online/client/crypto/digest.h"
#include "online/client/error_log.h"
#include "online/client/json/istring.h"
#include "online/client/net/request_queue.h"
#include "online/client/net/service_host.h"

#ifndef AERIE_SUPPORT_UPLOAD_URL
#define AERIE_SUPPORT_UPLOAD_URL ""
#endif
#ifndef AERIE_SUPPORT_UPLOAD_SALT
#define AERIE_SUPPORT_UPLOAD_SALT ""
#endif

namespace Aerie
{

namespace
{

constexpr uint32_t c_apiVersion = 3411;
constexpr uint32_t c_saltSize = 32;

// Whatever a file holds under these names stays on the device: the user data may carry a
// third-party token even though the library's own secrets live in the key store.
constexpr const char* c_secretMembers[] = {"authToken", "token", "password", "userPrivateKey",
                                           "userPrivateKeyEncrypted"};

struct UploadSettings
{
    std::string m_url;
    std::vector<uint8_t> m_salt;
    bool m_loaded = false;
};

bool DecodeSalt(const char* hex, std::vector<uint8_t>& salt)
{
    const size_t length = std::strlen(hex);
    if (length != 2 * c_saltSize)
        return false;
    salt.clear();
    for (size_t i = 0; i < length; i += 2)
    {
        uint8_t byte = 0;
        for (size_t j = 0; j < 2; ++j)
        {
            const char c = hex[i + j];
            int nibble;
            if (c >= '0' && c <= '9')
                nibble = c - '0';
            else if (c >= 'a' && c <= 'f')
                nibble = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                nibble = c - 'A' + 10;
            else
                return false;
            byte = static_cast<uint8_t>(byte * 16 + nibble);
        }
        salt.push_back(byte);
    }
    return true;
}

bool Apply(UploadSettings& settings, const char* url, const char* saltHex)
{
    url = url ? url : "";
    saltHex = saltHex ? saltHex : "";
    std::vector<uint8_t> salt;
    if ((url[0] != '\0' && !IsSecureOrLoopbackUrl(url)) || (saltHex[0] != '\0' && !DecodeSalt(saltHex, salt)))
        return false;
    settings.m_url = url;
    settings.m_salt = salt;
    return true;
}

UploadSettings& Settings()
{
    static UploadSettings settings;
    if (!settings.m_loaded)
    {
        settings.m_loaded = true;
        if (!Apply(settings, AERIE_SUPPORT_UPLOAD_URL, AERIE_SUPPORT_UPLOAD_SALT))
            Log("the build's support upload settings are refused: the upload is off");
    }
    return settings;
}

void RemoveSecrets(IValue& value)
{
    if (value.IsObject())
    {
        for (const char* name : c_secretMembers)
        {
            while (value.HasMember(name))
                value.RemoveMember(name);
        }
    }
    if (value.IsObject() || value.IsArray())
    {
        for (uint32_t i = 0; i < value.Size(); ++i)
        {
            IValue* child = value.IsObject() ? value.GetMemberAt(i) : value.GetAt(i);
            if (child)
                RemoveSecrets(*child);
        }
    }
}

void PutLittleEndian(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

bool ConfigureSupportUpload(const char* url, const char* saltHex)
{
    UploadSettings& settings = Settings();
    return Apply(settings, url, saltHex);
}

void Client::BuildSupportDocument(JsonValue& document)
{
    document.Parse("{}");
    IValue& info = *document.GetObjectMember("info");
    const char* deviceId = GetDeviceId();
    info["deviceId"] = deviceId ? deviceId : "";
    info["buildId"] = m_buildId.c_str();
    info["universe"] = m_universe.c_str();
    info["skuId"] = m_skuId.c_str();
    info["deviceInfo"].Assign(m_deviceInfo);
    info["APIVersion"] = c_apiVersion;
    IValue& files = *document.GetObjectMember("files");
    for (JsonFile* file : GetOpenFiles())
    {
        // Read without touching the file: a signed file's document is its root.
        JsonValue& root = file->GetRoot();
        IValue& copy = files[file->GetPath()];
        if (root.IsObject() && root.HasMember("data"))
            copy.Assign(*root.GetMember("data"));
        else
            copy.Assign(root);
    }
    RemoveSecrets(document);
}

String* Client::UploadSupportData()
{
    const UploadSettings& settings = Settings();
    if (!HasSubsystems() || settings.m_url.empty() || settings.m_salt.size() != c_saltSize)
    {
        Log("support upload: no upload address or salt is configured; nothing sent");
        return nullptr;
    }
    JsonValue document;
    BuildSupportDocument(document);
    StrongPtr<IString> text = StrongPtr<IString>::Adopt(document.ToString());
    if (!text)
        return nullptr;
    const uLong raw = text->GetLength();
    std::vector<uint8_t> body(compressBound(raw) + 8);
    uLongf compressed = static_cast<uLongf>(body.size() - 8);
    if (compress2(body.data() + 8, &compressed, reinterpret_cast<const Bytef*>(text->GetString()), raw, 9) != Z_OK)
    {
        Log("support upload: compression failed; nothing sent");
        return nullptr;
    }
    PutLittleEndian(body.data(), static_cast<uint32_t>(compressed));
    PutLittleEndian(body.data() + 4, static_cast<uint32_t>(raw));
    std::string encrypted;
    GetWireCipher().EncryptPadded(body.data(), static_cast<uint32_t>(compressed + 8), encrypted);

    Sha1 sha;
    sha.Init();
    sha.Update(settings.m_salt.data(), c_saltSize);
    sha.Update(encrypted.data(), static_cast<uint32_t>(encrypted.size()));
    uint8_t digest[Sha1::c_digestSize];
    sha.Final(digest);
    char hash[2 * Sha1::c_digestSize + 1];
    for (uint32_t i = 0; i < Sha1::c_digestSize; ++i)
        std::snprintf(hash + 2 * i, 3, "%02x", digest[i]);

    const std::string url = settings.m_url + "?hash=" + hash;
    StrongPtr<IWebRequest> request = StrongPtr<IWebRequest>::Adopt(m_platform->CreateWebRequest(url.c_str(), WEBREQUESTMODE_POST));
    if (!request)
    {
        Log("support upload: the request could not be made; nothing sent");
        return nullptr;
    }
    request->Send(encrypted.data(), static_cast<uint32_t>(encrypted.size()));
    if (request->GetStatus() == WEBREQUESTSTATUS_FAILED)
    {
        Log("support upload: the request could not be started; nothing sent");
        return nullptr;
    }
    // The mail already holds the hash when the POST fails, so the log says why it leads nowhere.
    const std::string kept = hash;
    m_requestQueue->Add(
        request.Get(),
        [this, kept](IWebRequest* done) {
            if (done->GetStatus() != WEBREQUESTSTATUS_OK)
                m_errorLog->Log("support upload %s failed (HTTP %d): the service has no snapshot under this hash",
                                kept.c_str(), static_cast<int>(done->GetResponseCode()));
        },
        nullptr);

    JsonValue meta;
    meta["hash"] = hash;
    TrackEvent("aerie.post_support", meta);
    String* result = new String(hash);
    result->AddRef();
    return result;
}

} // namespace Aerie
