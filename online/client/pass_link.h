#pragma once

// Passes: small binary records that prove which service account this installation holds, for the
// host to carry to another installation; and the pass link, which joins a pass from elsewhere with
// a fresh one of ours so that the service can tie the two accounts together.
//
// Record (big-endian 32-bit integers): [0] type 0, [4] length L = 140 + M, [8] digest (32),
// [40] nonce (12), [52] public id (32), [84] encrypted private key (32), [116] build id (16, zero
// filled), [132] time, [136] M, [140] M metadata bytes. The digest is SHA-256 over the 32-byte
// private key, bytes 40..139, the metadata, bytes 0..3 and bytes 4..7: the service checks exactly
// this. A container is a record count (at most 255) followed by the records.

#include <cstdint>
#include <string>
#include <vector>

#include "online/client/core/ref_counted.h"

namespace Aerie
{

class Client;

class PassLinkSystem : public RefCounted
{
public:
    static constexpr uint32_t c_recordSize = 140;
    static constexpr uint32_t c_maxMetaData = 1024;
    static constexpr uint32_t c_maxRecords = 255;

    explicit PassLinkSystem(Client* client);
    ~PassLinkSystem() override;
    PassLinkSystem(const PassLinkSystem&) = delete;
    PassLinkSystem& operator=(const PassLinkSystem&) = delete;

    void SetUserData(void* data) { m_userData = data; }
    void* GetUserData() const { return m_userData; }
    void Update() {}
    void Initialise() {}

    // A container of one record with a fresh nonce; the bytes written, or 0 when a key, the build
    // id or the room is missing (the room needed is 144 + the metadata's length).
    uint32_t BuildPass(uint8_t* output, uint32_t capacity);
    // Requests the service's pass URL with the link signature, a fresh local record and the
    // remote record; false, sending nothing, for a malformed container or a missing key.
    bool OpenPassLink(const uint8_t* remote, uint32_t length);
    // Stored as the state file's "passMetaData" (null without bytes) and saved; whether it saved.
    bool SetPassMetaData(const uint8_t* bytes, uint32_t length);

    // The remote record of a container: the first of type 0, checked; false when there is none or
    // the container is malformed.
    static bool FindRemoteRecord(const uint8_t* data, uint32_t length, uint32_t& offset, uint32_t& recordLength);

private:
    struct Keys
    {
        uint8_t m_privateKey[32];
        uint8_t m_publicId[32];
        uint8_t m_encryptedKey[32];
        std::string m_buildId;
        std::string m_universe;
        std::string m_metaData;
    };
    bool LoadKeys(Keys& keys, bool needUniverse);
    // Writes one record at output (room for 140 + M bytes checked by the caller) and its digest.
    static void BuildRecord(const Keys& keys, const uint8_t nonce[12], uint32_t time, uint8_t* output);

    void* m_userData = nullptr;
    Client* m_client;
};

} // namespace Aerie
