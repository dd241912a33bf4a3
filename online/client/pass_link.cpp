#include "online/client/pass_link.h"

#include <cstring>

#include "online/client/client.h"
#include "online/client/core/device_clock.h"
#include "online/client/crypto/base64.h"
#include "online/client/crypto/digest.h"
#include "online/client/crypto/random.h"
#include "online/client/json/ivalue_members.h"
#include "online/client/net/request_queue.h"
#include "online/client/net/service_host.h"
#include "online/client/platform/platform.h"
#include "online/client/user/user.h"

namespace Aerie
{

namespace
{

// Exactly 64 hexadecimal digits into 32 bytes.
bool HexKey(const char* text, uint8_t out[32])
{
    if (!text || std::strlen(text) != 64)
        return false;
    for (int i = 0; i < 64; ++i)
    {
        const char c = text[i];
        int nibble;
        if (c >= '0' && c <= '9')
            nibble = c - '0';
        else if (c >= 'a' && c <= 'f')
            nibble = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            nibble = c - 'A' + 10;
        else
            return false;
        if (i % 2 == 0)
            out[i / 2] = static_cast<uint8_t>(nibble << 4);
        else
            out[i / 2] = static_cast<uint8_t>(out[i / 2] | nibble);
    }
    return true;
}

void PutBigEndian(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

uint32_t GetBigEndian(const uint8_t* at)
{
    return (static_cast<uint32_t>(at[0]) << 24) | (static_cast<uint32_t>(at[1]) << 16) |
           (static_cast<uint32_t>(at[2]) << 8) | static_cast<uint32_t>(at[3]);
}

std::string Base64Url(const uint8_t* bytes, uint32_t length)
{
    std::string text(4 * ((length + 2) / 3) + 1, '\0');
    if (!Base64UrlEncode(bytes, length, text.data(), static_cast<uint32_t>(text.size())))
        return {};
    text.resize(std::strlen(text.c_str()));
    return text;
}

} // namespace

PassLinkSystem::PassLinkSystem(Client* client) : m_client(client) {}

PassLinkSystem::~PassLinkSystem() = default;

// The settings, the public id and the metadata come from the client's state file (the client's own
// object, so neither of us overwrites the other's members); the two private keys from the key
// store, where the active user keeps them.
bool PassLinkSystem::LoadKeys(Keys& keys, bool needUniverse)
{
    JsonFile* state = m_client ? m_client->GetStateFile() : nullptr;
    StrongPtr<User> user = m_client ? m_client->GetActiveUser() : StrongPtr<User>();
    if (!state || !user)
        return false;
    IValue* data = state->GetRoot().IsObject() && state->GetRoot().HasMember("data") ? state->GetRoot().GetMember("data") : nullptr;
    IValue* settings = Member(data, "settings");
    IValue* userKeys = Member(data, "user");
    if (!data || !data->IsObject() || !settings || !settings->IsObject() || !userKeys || !userKeys->IsObject())
        return false;
    IPlatform* platform = m_client->GetPlatform();
    StrongPtr<IString> privateKey =
        StrongPtr<IString>::Adopt(platform->GetKeyStoreValue(UserKeyStoreName(user->GetId(), "userPrivateKey").c_str()));
    StrongPtr<IString> encryptedKey = StrongPtr<IString>::Adopt(
        platform->GetKeyStoreValue(UserKeyStoreName(user->GetId(), "userPrivateKeyEncrypted").c_str()));
    if (!privateKey || !encryptedKey || !HexKey(privateKey->GetString(), keys.m_privateKey) ||
        !HexKey(encryptedKey->GetString(), keys.m_encryptedKey) ||
        !HexKey(StringMember(userKeys, "userPublicAerieId"), keys.m_publicId))
        return false;
    const char* buildId = StringMember(settings, "buildId");
    keys.m_buildId = buildId ? buildId : "";
    if (keys.m_buildId.size() > 16)
        return false;
    const char* universe = StringMember(settings, "universe");
    if (needUniverse && !universe)
        return false;
    keys.m_universe = universe ? universe : "";
    IValue* metaData = Member(data, "passMetaData");
    keys.m_metaData.clear();
    if (metaData && metaData->IsString())
    {
        uint32_t length = 0;
        const char* bytes = metaData->AsSizedString(&length);
        if (bytes && length <= c_maxMetaData)
            keys.m_metaData.assign(bytes, length);
    }
    return true;
}

void PassLinkSystem::BuildRecord(const Keys& keys, const uint8_t nonce[12], uint32_t time, uint8_t* output)
{
    const uint32_t metaLength = static_cast<uint32_t>(keys.m_metaData.size());
    std::memcpy(output + 40, nonce, 12);
    std::memcpy(output + 52, keys.m_publicId, 32);
    std::memcpy(output + 84, keys.m_encryptedKey, 32);
    std::memset(output + 116, 0, 16);
    std::memcpy(output + 116, keys.m_buildId.data(), keys.m_buildId.size());
    PutBigEndian(output + 132, time);
    PutBigEndian(output + 136, metaLength);
    if (metaLength != 0)
        std::memcpy(output + c_recordSize, keys.m_metaData.data(), metaLength);
    PutBigEndian(output, 0);
    PutBigEndian(output + 4, c_recordSize + metaLength);
    Sha256 sha;
    sha.Init();
    sha.Update(keys.m_privateKey, 32);
    sha.Update(output + 40, c_recordSize - 40);
    sha.Update(output + c_recordSize, metaLength);
    sha.Update(output, 4);
    sha.Update(output + 4, 4);
    sha.Final(output + 8);
}

uint32_t PassLinkSystem::BuildPass(uint8_t* output, uint32_t capacity)
{
    Keys keys;
    if (!output || capacity == 0 || !LoadKeys(keys, false))
        return 0;
    const uint32_t recordLength = c_recordSize + static_cast<uint32_t>(keys.m_metaData.size());
    if (capacity < recordLength + 4)
        return 0;
    uint8_t nonce[12];
    FillRandomBytes(nonce, sizeof nonce);
    PutBigEndian(output, 1);
    BuildRecord(keys, nonce, static_cast<uint32_t>(GetDeviceTime()), output + 4);
    return recordLength + 4;
}

bool PassLinkSystem::FindRemoteRecord(const uint8_t* data, uint32_t length, uint32_t& offset, uint32_t& recordLength)
{
    if (!data || length < 4)
        return false;
    const uint32_t count = GetBigEndian(data);
    if (count > c_maxRecords)
        return false;
    uint32_t at = 4;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (length - at < 8)
            return false;
        const uint32_t type = GetBigEndian(data + at);
        const uint32_t size = GetBigEndian(data + at + 4);
        // A record shorter than its own header would never move the walk on.
        if (size < 8 || size > length - at)
            return false;
        if (type == 0)
        {
            if (size < c_recordSize || size != c_recordSize + GetBigEndian(data + at + 136))
                return false;
            offset = at;
            recordLength = size;
            return true;
        }
        at += size;
    }
    return false;
}

bool PassLinkSystem::OpenPassLink(const uint8_t* remote, uint32_t length)
{
    uint32_t remoteOffset = 0;
    uint32_t remoteLength = 0;
    if (!FindRemoteRecord(remote, length, remoteOffset, remoteLength))
        return false;
    Keys keys;
    if (!LoadKeys(keys, true))
        return false;
    // The service lets passes through only on a secure line: the URL carries both records.
    if (!IsSecureOrLoopbackUrl(keys.m_universe.c_str()))
        return false;
    std::vector<uint8_t> local(c_recordSize + keys.m_metaData.size());
    const uint8_t zeroNonce[12] = {};
    BuildRecord(keys, zeroNonce, static_cast<uint32_t>(GetDeviceTime()), local.data());

    uint8_t signature[Sha256::c_digestSize];
    Sha256 sha;
    sha.Init();
    sha.Update(keys.m_privateKey, 32);
    sha.Update(local.data() + 8, 32);
    sha.Update(remote + remoteOffset + 8, 32);
    sha.Final(signature);

    const std::string url = keys.m_universe + "aeriepass/pass?sig=" + Base64Url(signature, sizeof signature) +
                            "&local=" + Base64Url(local.data(), static_cast<uint32_t>(local.size())) +
                            "&remote=" + Base64Url(remote + remoteOffset, remoteLength);
    StrongPtr<IWebRequest> request =
        StrongPtr<IWebRequest>::Adopt(m_client->GetPlatform()->CreateWebRequest(url.c_str(), WEBREQUESTMODE_GET));
    if (!request)
        return false;
    request->Send(nullptr, 0);
    // The queue keeps the request until it ends, so the platform does not drop it half sent; the
    // answer is not read.
    if (RequestQueue* queue = m_client->GetRequestQueue())
        queue->Add(request.Get(), RequestHandler(), nullptr);
    return true;
}

bool PassLinkSystem::SetPassMetaData(const uint8_t* bytes, uint32_t length)
{
    JsonFile* state = m_client ? m_client->GetStateFile() : nullptr;
    if (!state)
        return false;
    IValue& member = state->GetDataObject()["passMetaData"];
    if (bytes)
        member.SetSizedString(reinterpret_cast<const char*>(bytes), length);
    else
        member.Assign(JsonValue());
    return state->Save();
}

} // namespace Aerie
