#pragma once

// The JSON documents the client keeps on the device. Every file the library writes is an encrypted
// local file: the root's JSON text, zero-padded to whole blocks and encrypted with the file cipher,
// nothing else. Static data arrives signed: the wire-encrypted bytes exactly as the service sent
// them (an 8-byte size header and a zlib stream inside), with a detached RSA signature beside them
// in the same path plus ".sig". The library never writes a signed file.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/crypto/digest.h"
#include "online/client/json/json_value.h"

namespace Aerie
{

class Client;
class RsaPublicKey;

class JsonFile : public RefCounted
{
public:
    // The owner is not referenced: the client outlives every file it hands out.
    JsonFile(Client* owner, const char* path);

    // "data" becomes null and the file is saved; the save's result.
    virtual bool Clear();
    // False leaves the root as it was.
    virtual bool Load() = 0;
    // True when every byte reached the file; the root is kept in memory either way. A save whose bytes
    // are those this file last wrote or read, and still the file's, writes nothing.
    virtual bool Save();
    virtual IValue& GetData();
    virtual IValue& GetDataObject();
    virtual const char* GetPath() const;
    // Every string value under the root equal to `searched`, byte for byte, becomes `replacement`;
    // keys never change. Not saved.
    virtual void ReplaceString(const char* searched, const char* replacement);

    JsonValue& GetRoot() { return m_root; }

protected:
    // Remembers the bytes now on disk, so that saving them again can be skipped.
    void NoteStored(const std::string& bytes);

    Client* m_owner;
    JsonValue m_root;
    std::string m_path;

private:
    bool m_haveStored = false;
    uint32_t m_storedSize = 0;
    std::array<uint8_t, Sha512::c_digestSize> m_storedDigest{};
};

class EncryptedJsonFile : public JsonFile
{
public:
    // The root starts as an object holding only "+", a random number as decimal text, so that two
    // files with the same data never share a ciphertext.
    EncryptedJsonFile(Client* owner, const char* path);

    bool Load() override;
};

class SignedJsonFile : public EncryptedJsonFile
{
public:
    // The static-data key checks the signature unless another key is given (the key must outlive
    // the file).
    SignedJsonFile(Client* owner, const char* path, const RsaPublicKey* key = nullptr);

    // Signature, decryption, bounded inflation and parse; any failure leaves root and hash as they
    // were.
    bool Load() override;
    // Signed files come only from the service: never written here.
    bool Save() override;
    // SHA-1 of the inflated JSON text as 40 lower-case hex digits; empty before a successful Load.
    virtual const char* GetHash() const;

    // How many RSA operations signed-file loads have made in this process. Bytes already verified
    // are not verified again, so a reload of unchanged static data costs none.
    static uint32_t GetSignatureCheckCount();

private:
    const RsaPublicKey* m_key;
    std::string m_hash;
};

// Appends the pieces of name between dots. Empty pieces between dots and a leading empty piece are
// kept; a trailing empty piece (a name ending with a dot, or an empty name) is not.
void SplitPath(const char* name, std::vector<std::string>& pieces);

// Walks down the pieces of name, then lastKey (one more piece, not split) when given, with the
// object-forcing member access. The shared null when the start is null or a step reaches null.
IValue& GetValueByPath(IValue& value, const char* name, const char* lastKey);

// The signature check of a signed file on its own: true when signature (128 bytes) is key's
// PKCS#1 v1.5 signature with SHA-512 of data. Keys with an exponent below 3 verify nothing.
bool VerifyStaticDataSignature(const RsaPublicKey& key, const uint8_t* data, uint32_t length,
                               const uint8_t* signature, uint32_t signatureLength);

} // namespace Aerie
