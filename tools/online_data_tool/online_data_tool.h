#pragma once

// The online service's data formats, written and read the way the service does, over OpenSSL,
// zlib and jsoncpp and nothing of the client: the request and reply envelope, signed static-data
// files and their sets, the library's encrypted JSON files, and the RSA key pair that signs.
// Tests build their fixtures with it; the loopback peer signs and speaks through it.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace OnlineData
{
// A key and an IV of 16 characters each, the characters' bytes taken as they are.
struct CipherKeys
{
    std::string m_key;
    std::string m_iv;
};

// The build's settings: the wire cipher (envelopes, signed files) and the local-file cipher.
CipherKeys DefaultWireKeys();
CipherKeys DefaultFileKeys();

// Zero bytes up to the next whole block, then AES-128-CBC from the IV. Empty gives empty.
std::string Encrypt(const std::string& plain, const CipherKeys& keys);
// Whole blocks only: false for a length that is not a multiple of 16 or keys of the wrong size.
bool Decrypt(const std::string& cipher, const CipherKeys& keys, std::string& plain);

// [C][R] little-endian, the text through zlib at level 9, zero padding, encrypted. Envelopes and
// signed files share this layout.
std::string EncodeEnvelope(const std::string& text, const CipherKeys& keys);

struct DecodeLimits
{
    // Inflation stops at 1032 × C + 64 bytes: zlib cannot expand further, so more is a lie.
    bool m_exactRawLength = true; // R must be the inflated length (requests); a hint otherwise
    bool m_zeroPadding = true;    // the bytes after the stream must be zeros up to the next block
};
// The text of a body, or false and the reason in words ("body is not a multiple of 16 bytes" ...).
bool DecodeEnvelope(const std::string& body, const CipherKeys& keys, std::string& text, std::string& reason,
                    const DecodeLimits& limits = {});

std::string Sha1Hex(const std::string& bytes);
std::string Hex(const std::string& bytes);

// An RSA key pair in PEM, and the public half as the client's settings hold it: the modulus as
// bytes with a leading 00, the exponent as 3 bytes (more when it needs them), both hexadecimal.
struct KeyPair
{
    std::string m_privatePem;
    std::string m_publicPem;
    std::string m_modulusHex;
    std::string m_exponentHex;
};
bool GenerateKeyPair(int bits, unsigned long exponent, KeyPair& out, std::string& error);
// The public values of a PEM key (either half).
bool PublicValues(const std::string& pem, std::string& modulusHex, std::string& exponentHex, std::string& error);

// RSASSA-PKCS1-v1_5 with SHA-512.
bool Sign(const std::string& privatePem, const std::string& data, std::string& signature, std::string& error);
bool Verify(const std::string& pem, const std::string& data, const std::string& signature);

// A JSON text as the service stores it: parsed, then written compactly. False for text that is
// not JSON.
bool CompactJson(const std::string& text, std::string& compact, std::string& error);

// A signed static-data file and its ".sig" (over the file's stored bytes). The text is the whole
// document as the client reads it: its data is the root's "data" member.
bool Pack(const std::string& jsonText, const std::string& privatePem, const CipherKeys& keys, std::string& file,
          std::string& signature, std::string& error);
// The JSON text of a signed file whose signature holds, or false and why.
bool Unpack(const std::string& file, const std::string& signature, const std::string& pem, const CipherKeys& keys,
            std::string& jsonText, std::string& error);

// A whole static-data set: one signed file per source "<Kind>.json" of the source folder, each
// document packed as it stands ({"data": ...}), and the "OfflineInfo" document
// {"data": {"files": [members], "version": V}} listing them. File names are
// "<member>.<content hash>", or "<member>.offline" for the set the game ships.
struct PackedSet
{
    std::map<std::string, std::string> m_hashTable;     // member name → file name
    std::map<std::string, std::string> m_contentHashes; // member name → SHA-1 of its JSON text
    std::string m_hash;                                  // SHA-1 of the sorted content hashes
};
bool PackSet(const std::string& sourceDir, const std::string& destDir, const std::string& version,
             const std::string& privatePem, const CipherKeys& keys, bool offline, PackedSet& out, std::string& error);
// The member name of a kind, matched without regard to case ("PaymentProviders" → "paymentProviders");
// empty for an unknown kind.
std::string MemberName(const std::string& kind);
// The set hash of content hashes.
std::string SetHash(std::vector<std::string> contentHashes);

// The library's encrypted JSON file: {"+": random decimal text, "data": the value} under the file
// key; bare is the older form, the text itself encrypted.
bool Seal(const std::string& jsonText, const CipherKeys& keys, bool bare, std::string& out, std::string& error);
// The "data" member's text (the whole text when bare).
bool Unseal(const std::string& bytes, const CipherKeys& keys, bool bare, std::string& jsonText, std::string& error);

// The command line: "keygen", "pack", "pack-set", "unpack", "seal", "unseal", "envelope encode|decode".
// Returns 0 done, 1 refused input (reason on the error stream), 2 usage.
int RunCommand(const std::vector<std::string>& arguments, std::string& output, std::string& errors);
} // namespace OnlineData
