#include "online/client/files/json_file.h"

#include <array>
#include <cstdio>
#include <cstring>

#include <zlib.h>

#include "online/client/client.h"
#include "online/client/core/log.h"
#include "online/client/crypto/cipher.h"
#include "online/client/crypto/digest.h"
#include "online/client/crypto/random.h"
#include "online/client/crypto/rsa.h"
#include "online/client/json/istring.h"
#include "online/client/platform/platform.h"
#include "online/client/transport/envelope.h"

namespace Aerie
{

namespace
{

constexpr uint32_t c_signatureSize = 128;
constexpr uint32_t c_headerSize = 8;

// DER of DigestInfo { sha512, NULL } ahead of the 64 digest bytes in a PKCS#1 v1.5 block.
constexpr uint8_t c_sha512DigestInfo[] = {0x30, 0x51, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                          0x65, 0x03, 0x04, 0x02, 0x03, 0x05, 0x00, 0x04, 0x40};

uint32_t s_signatureChecks = 0;

// Digests of data whose signature held, each with the key that checked it: the same bytes under
// another key prove nothing.
struct VerifiedEntry
{
    std::array<uint8_t, Sha512::c_digestSize> m_data;
    std::array<uint8_t, Sha512::c_digestSize> m_key;
};

std::vector<VerifiedEntry>& VerifiedCache()
{
    static std::vector<VerifiedEntry> s_cache;
    return s_cache;
}

std::array<uint8_t, Sha512::c_digestSize> KeyFingerprint(const RsaPublicKey& key)
{
    std::vector<uint8_t> bytes(key.GetModulus().ByteCount() + key.GetExponent().ByteCount() + 1);
    key.GetModulus().ToBytes(bytes.data());
    // A separator so that moving a byte between modulus and exponent changes the fingerprint.
    bytes[key.GetModulus().ByteCount()] = 0xff;
    key.GetExponent().ToBytes(bytes.data() + key.GetModulus().ByteCount() + 1);
    std::array<uint8_t, Sha512::c_digestSize> out;
    Sha512::GetHash(bytes.data(), static_cast<uint32_t>(bytes.size()), out.data());
    return out;
}

uint32_t GetUint32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// zlib inflation into a buffer that starts at the header's raw length and doubles while zlib asks
// for more, never past what the stream could hold: a forged length or a compressed bomb is refused
// instead of taking the memory.
bool InflateBounded(const uint8_t* stream, uint32_t compressed, uint32_t raw, std::string& text)
{
    const uint32_t limit = MaxInflatedSize(compressed);
    if (raw > limit)
        return false;
    uLongf size = std::max<uint32_t>(raw, 64u);
    size = std::min<uLongf>(size, limit);
    for (;;)
    {
        text.resize(size);
        uLongf produced = size;
        const int status = uncompress(reinterpret_cast<Bytef*>(text.data()), &produced, stream, compressed);
        if (status == Z_OK)
        {
            text.resize(produced);
            return true;
        }
        if (status != Z_BUF_ERROR || size >= limit)
            return false;
        size = std::min<uLongf>(size * 2, limit);
    }
}

// The text replaces the root whole: parsing into a value that already holds members would keep
// some of them, and parsing into a copy would cost a second tree. The root is emptied, the text
// built straight into it, and the old root (usually only "+") put back when the text is refused.
bool ParseInto(JsonValue& root, const char* text)
{
    const JsonValue previous(root);
    root.Assign(JsonValue());
    if (root.Parse(text))
        return true;
    root.Assign(previous);
    return false;
}

void ReplaceIn(IValue& container, const char* searched, uint32_t searchedLength, const char* replacement)
{
    const uint32_t count = container.Size();
    for (uint32_t position = 0; position < count; ++position)
    {
        IValue* element = container.IsArray() ? container.GetAt(position) : container.GetMemberAt(position);
        if (element == nullptr)
            continue;
        if (element->IsString())
        {
            uint32_t length = 0;
            const char* text = element->AsSizedString(&length);
            if (length == searchedLength && std::memcmp(text, searched, length) == 0)
                *element = replacement;
        }
        else if (element->IsArray() || element->IsObject())
        {
            ReplaceIn(*element, searched, searchedLength, replacement);
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// JsonFile

JsonFile::JsonFile(Client* owner, const char* path)
    : m_owner(owner)
    , m_path(path != nullptr ? path : "")
{
}

bool JsonFile::Clear()
{
    const JsonValue null;
    m_root["data"].Assign(null);
    return Save();
}

bool JsonFile::Save()
{
    StrongPtr<IString> text = StrongPtr<IString>::Adopt(m_root.ToString());
    uint32_t length = 0;
    const char* bytes = text->GetSizedString(&length);
    std::string encrypted;
    GetFileCipher().EncryptPadded(bytes, length, encrypted);

    IPlatform* platform = m_owner->GetPlatform();
    const uint32_t size = static_cast<uint32_t>(encrypted.size());
    std::array<uint8_t, Sha512::c_digestSize> digest;
    Sha512::GetHash(encrypted.data(), size, digest.data());
    // The same bytes again would cost a whole replace for nothing. The file is read back before the
    // save is skipped: another writer of the path, or a deletion, since this file's last write or
    // read is written over.
    std::string onDisk;
    if (m_haveStored && m_storedSize == size && m_storedDigest == digest &&
        ReadWholeFile(*platform, m_path.c_str(), onDisk) && onDisk == encrypted)
        return true;
    m_haveStored = false;
    StrongPtr<IPlatformFile> file =
        StrongPtr<IPlatformFile>::Adopt(platform->OpenFile(m_path.c_str(), FILEMODE_REPLACE));
    if (!file)
        return false;
    const uint32_t written = file->Write(size, encrypted.data());
    // The new content replaces the old only when the file closes; a short write must not.
    if (written != size || !file->Close())
        return false;
    m_haveStored = true;
    m_storedSize = size;
    m_storedDigest = digest;
    return true;
}

void JsonFile::NoteStored(const std::string& bytes)
{
    m_storedSize = static_cast<uint32_t>(bytes.size());
    Sha512::GetHash(bytes.data(), m_storedSize, m_storedDigest.data());
    m_haveStored = true;
}

IValue& JsonFile::GetData()
{
    return m_root["data"];
}

IValue& JsonFile::GetDataObject()
{
    return *m_root.GetObjectMember("data");
}

const char* JsonFile::GetPath() const
{
    return m_path.c_str();
}

void JsonFile::ReplaceString(const char* searched, const char* replacement)
{
    if (searched == nullptr || replacement == nullptr || !(m_root.IsArray() || m_root.IsObject()))
        return;
    ReplaceIn(m_root, searched, static_cast<uint32_t>(std::strlen(searched)), replacement);
}

// ---------------------------------------------------------------------------------------------------
// EncryptedJsonFile

EncryptedJsonFile::EncryptedJsonFile(Client* owner, const char* path)
    : JsonFile(owner, path)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%u", RandomNext());
    m_root["+"] = digits;
}

bool EncryptedJsonFile::Load()
{
    IPlatform* platform = m_owner->GetPlatform();
    std::string bytes;
    if (!ReadWholeFile(*platform, m_path.c_str(), bytes))
        return false;
    std::string text;
    GetFileCipher().DecryptPadded(bytes.data(), static_cast<uint32_t>(bytes.size()), text);
    // The padding's zero bytes end the text.
    if (!ParseInto(m_root, text.c_str()))
        return false;
    NoteStored(bytes);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// SignedJsonFile

SignedJsonFile::SignedJsonFile(Client* owner, const char* path, const RsaPublicKey* key)
    : EncryptedJsonFile(owner, path)
    , m_key(key)
{
}

bool SignedJsonFile::Load()
{
    IPlatform* platform = m_owner->GetPlatform();
    std::string data;
    if (!ReadWholeFile(*platform, m_path.c_str(), data))
        return false;
    std::string signature;
    if (!ReadWholeFile(*platform, (m_path + ".sig").c_str(), signature) || signature.size() != c_signatureSize)
        return false;

    const RsaPublicKey* key = m_key != nullptr ? m_key : GetStaticDataPublicKey();
    if (key == nullptr)
        return false;
    const uint8_t* stored = reinterpret_cast<const uint8_t*>(data.data());
    const uint32_t length = static_cast<uint32_t>(data.size());
    VerifiedEntry entry;
    Sha512::GetHash(stored, length, entry.m_data.data());
    entry.m_key = KeyFingerprint(*key);
    std::vector<VerifiedEntry>& cache = VerifiedCache();
    bool verified = false;
    for (const VerifiedEntry& known : cache)
    {
        if (known.m_data == entry.m_data && known.m_key == entry.m_key)
        {
            verified = true;
            break;
        }
    }
    if (!verified)
    {
        if (!VerifyStaticDataSignature(*key, stored, length, reinterpret_cast<const uint8_t*>(signature.data()),
                                       c_signatureSize))
            return false;
        cache.push_back(entry);
    }

    if (length < c_headerSize)
        return false;
    std::string plain(length, '\0');
    // A partial last block stays zeros; M must fit inside what is there either way.
    GetWireCipher().DecryptBlocks(stored, length, plain.data());
    const uint8_t* header = reinterpret_cast<const uint8_t*>(plain.data());
    const uint32_t compressed = GetUint32(header);
    const uint32_t raw = GetUint32(header + 4);
    if (compressed > length - c_headerSize)
        return false;
    std::string text;
    if (!InflateBounded(header + c_headerSize, compressed, raw, text))
        return false;

    uint8_t digest[Sha1::c_digestSize];
    Sha1 sha;
    sha.Init();
    sha.Update(text.data(), static_cast<uint32_t>(text.size()));
    sha.Final(digest);
    if (!ParseInto(m_root, text.c_str()))
        return false;
    static const char c_hex[] = "0123456789abcdef";
    m_hash.resize(2 * Sha1::c_digestSize);
    for (uint32_t i = 0; i < Sha1::c_digestSize; ++i)
    {
        m_hash[2 * i] = c_hex[digest[i] >> 4];
        m_hash[2 * i + 1] = c_hex[digest[i] & 15];
    }
    return true;
}

bool SignedJsonFile::Save()
{
    return false;
}

const char* SignedJsonFile::GetHash() const
{
    return m_hash.c_str();
}

uint32_t SignedJsonFile::GetSignatureCheckCount()
{
    return s_signatureChecks;
}

bool VerifyStaticDataSignature(const RsaPublicKey& key, const uint8_t* data, uint32_t length,
                               const uint8_t* signature, uint32_t signatureLength)
{
    // With e of 1 every block is its own signature, and 0 or 2 are no RSA keys at all.
    if (BigUnsigned::Compare(key.GetExponent(), BigUnsigned(3)) < 0)
    {
        Log("static-data key refused: its exponent is below 3, so no signature can be trusted");
        return false;
    }
    const uint32_t modulusSize = key.GetModulus().ByteCount();
    if (signatureLength != c_signatureSize || modulusSize != c_signatureSize)
        return false;
    // A signature at or above the modulus is not one the key made (RFC 8017's s < n).
    if (BigUnsigned::Compare(BigUnsigned::FromBytes(signature, signatureLength), key.GetModulus()) >= 0)
        return false;

    // The whole block must be right, not only its digest: partial checks are how signatures under
    // small exponents get forged. Big-endian without its leading zero it is 01, FF padding, 00, the
    // DigestInfo and the digest, one byte shorter than the modulus.
    uint8_t expected[c_signatureSize - 1];
    const uint32_t digestAt = sizeof expected - Sha512::c_digestSize;
    const uint32_t infoAt = digestAt - sizeof c_sha512DigestInfo;
    expected[0] = 0x01;
    std::memset(expected + 1, 0xff, infoAt - 2);
    expected[infoAt - 1] = 0x00;
    std::memcpy(expected + infoAt, c_sha512DigestInfo, sizeof c_sha512DigestInfo);
    Sha512::GetHash(data, length, expected + digestAt);

    uint8_t recovered[c_signatureSize];
    ++s_signatureChecks;
    const uint32_t produced = key.Crypt(signature, signatureLength, recovered, sizeof recovered);
    return produced == sizeof expected && std::memcmp(recovered, expected, sizeof expected) == 0;
}

// ---------------------------------------------------------------------------------------------------
// Value paths

void SplitPath(const char* name, std::vector<std::string>& pieces)
{
    if (name == nullptr)
        return;
    const char* start = name;
    for (const char* at = name;; ++at)
    {
        if (*at == '.' || *at == '\0')
        {
            if (*at == '\0' && at == start)
                return;
            pieces.emplace_back(start, static_cast<size_t>(at - start));
            if (*at == '\0')
                return;
            start = at + 1;
        }
    }
}

IValue& GetValueByPath(IValue& value, const char* name, const char* lastKey)
{
    IValue& null = *value.Null();
    if (value.IsNull())
        return null;
    std::vector<std::string> pieces;
    SplitPath(name, pieces);
    if (lastKey != nullptr)
        pieces.emplace_back(lastKey);
    IValue* at = &value;
    for (const std::string& piece : pieces)
    {
        at = at->GetObjectMember(piece.c_str());
        if (at == nullptr || at->IsNull())
            return null;
    }
    return *at;
}

} // namespace Aerie
