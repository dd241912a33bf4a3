#pragma once

// Makes remote configuration envelopes the way the publisher does, with OpenSSL and nothing of the
// engine: an RSA-1024 key made when the maker is built, RSASSA-PKCS1-v1_5 with SHA-512 over the
// ciphertext, and AES-128-CBC (zero padding to whole blocks) under a 16-character key and IV.

#include <cstdint>
#include <string>
#include <vector>

namespace Peers
{
using Bytes = std::vector<unsigned char>;

class EnvelopeMaker
{
public:
    // A fresh key with the given public exponent (3 or 65537; OpenSSL makes no others here).
    explicit EnvelopeMaker(unsigned long exponent = 65537, const std::string& aesKey = "E4F29A0C7B3D6E15",
                           const std::string& aesIv = "3F0E6C2B9D4A7E60");
    ~EnvelopeMaker();
    EnvelopeMaker(const EnvelopeMaker&) = delete;
    EnvelopeMaker& operator=(const EnvelopeMaker&) = delete;

    bool IsReady() const { return m_key != nullptr; }

    // The public key as the build carries it: a 129-byte modulus (a zero byte, then 128) and a
    // 3-byte exponent (more bytes when the exponent needs them), both big-endian.
    Bytes Modulus() const;
    Bytes Exponent() const;

    // Zero bytes up to the next whole block, then AES-128-CBC. An empty text gives no bytes.
    Bytes Encrypt(const std::string& plain) const;
    Bytes Encrypt(const Bytes& plain) const;
    // The PKCS#1 v1.5 SHA-512 signature of the bytes (128 bytes).
    Bytes Sign(const Bytes& data) const;
    // The private operation on a 128-byte block of the caller's, with no padding: for forged blocks.
    Bytes SignRawBlock(const Bytes& block) const;

    // The CDN's JSON file: {"signature": ..., "data": ..., "expire": <expire text as given>}.
    static std::string CdnEnvelope(const Bytes& signature, const Bytes& data, const std::string& expire);
    // The key-store override: {"signature": ..., "data": ...}.
    static std::string OverrideEnvelope(const Bytes& signature, const Bytes& data);

    static std::string Base64(const Bytes& bytes);
    static Bytes Sha512(const Bytes& bytes);
    // 00 01 FF.. 00, the SHA-512 DigestInfo and the digest of the data: 128 bytes.
    static Bytes Pkcs1Block(const Bytes& data);

    // The DNS layout of one envelope at an address ending with ".": the main record
    // "<partName>;<count in hex>;<first piece>", the signature under the part name and the
    // remaining Base64 pieces under "0.<partName>", "1.<partName>", ...
    struct TxtRecord
    {
        std::string m_name;
        std::string m_text;
    };
    static std::vector<TxtRecord> DnsRecords(const std::string& address, const std::string& partName,
                                             const Bytes& signature, const Bytes& data, size_t pieceLength = 200);

private:
    void* m_key = nullptr; // EVP_PKEY
    std::string m_aesKey;
    std::string m_aesIv;
};
} // namespace Peers
