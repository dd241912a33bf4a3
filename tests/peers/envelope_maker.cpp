/*
 * Builds signed and encrypted test envelopes with OpenSSL, under an RSA key generated for each
 * maker and an AES key and IV given by the caller. A test usually encrypts or takes its data,
 * signs it, and passes both to one of the envelope builders, which only encode and arrange what
 * they get. Those builders don't check that signature and data belong together, so a mismatched
 * pair can be built as well. Failed key reads and signatures come back as empty bytes instead of
 * an error.
 */
#include "tests/peers/envelope_maker.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstdio>

namespace Peers
{
namespace
{
EVP_PKEY* Key(void* key)
{
    return static_cast<EVP_PKEY*>(key);
}

// Big-endian, with zeros in front up to the minimum: an exponent of 3 with a minimum of 3 gives 00
// 00 03, and 65537 gives 01 00 01. A longer number keeps its full length.
Bytes BigNumParam(EVP_PKEY* key, const char* name, size_t minimum)
{
    BIGNUM* number = nullptr;
    if (key == nullptr || EVP_PKEY_get_bn_param(key, name, &number) != 1)
        return {};
    const int length = BN_num_bytes(number);
    const size_t size = static_cast<size_t>(length) < minimum ? minimum : static_cast<size_t>(length);
    Bytes out(size, 0);
    BN_bn2binpad(number, out.data(), static_cast<int>(size));
    BN_free(number);
    return out;
}
} // namespace

EnvelopeMaker::EnvelopeMaker(unsigned long exponent, const std::string& aesKey, const std::string& aesIv)
    : m_aesKey(aesKey), m_aesIv(aesIv)
{
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    BIGNUM* e = BN_new();
    EVP_PKEY* key = nullptr;
    if (context != nullptr && e != nullptr && BN_set_word(e, exponent) == 1 && EVP_PKEY_keygen_init(context) == 1 &&
        EVP_PKEY_CTX_set_rsa_keygen_bits(context, 1024) == 1 &&
        EVP_PKEY_CTX_set1_rsa_keygen_pubexp(context, e) == 1 && EVP_PKEY_generate(context, &key) == 1)
        m_key = key;
    // The set1 call copied the exponent, so this one is still ours to free. Both frees accept
    // null, which covers a failure at any step above.
    BN_free(e);
    EVP_PKEY_CTX_free(context);
}

EnvelopeMaker::~EnvelopeMaker()
{
    EVP_PKEY_free(Key(m_key));
}

Bytes EnvelopeMaker::Modulus() const
{
    Bytes n = BigNumParam(Key(m_key), OSSL_PKEY_PARAM_RSA_N, 128);
    // A zero byte in front of the 128 makes 129 and keeps the number positive for a reader that
    // takes the top bit as a sign.
    n.insert(n.begin(), 0);
    return n;
}

Bytes EnvelopeMaker::Exponent() const
{
    return BigNumParam(Key(m_key), OSSL_PKEY_PARAM_RSA_E, 3);
}

Bytes EnvelopeMaker::Encrypt(const std::string& plain) const
{
    return Encrypt(Bytes(plain.begin(), plain.end()));
}

Bytes EnvelopeMaker::Encrypt(const Bytes& plain) const
{
    Bytes padded = plain;
    // Fills up to whole 16-byte blocks with zeros: 5 bytes become 16, and 16 stay 16. The padding
    // can't be told from zeros that end the plain text itself.
    padded.resize((plain.size() + 15) / 16 * 16, 0);
    if (padded.empty())
        return {};
    Bytes out(padded.size() + 16);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int written = 0, last = 0;
    // AES-128 reads 16 bytes from each of the key and the IV, so both strings have to be at least
    // that long.
    EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(m_aesKey.data()),
                       reinterpret_cast<const unsigned char*>(m_aesIv.data()));
    // OpenSSL's own padding would add a further block of 16 to data that is already whole blocks.
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_EncryptUpdate(context, out.data(), &written, padded.data(), static_cast<int>(padded.size()));
    EVP_EncryptFinal_ex(context, out.data() + written, &last);
    EVP_CIPHER_CTX_free(context);
    out.resize(static_cast<size_t>(written + last));
    return out;
}

Bytes EnvelopeMaker::Sign(const Bytes& data) const
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    Bytes out(512);
    // Goes in as the room available and comes back as the signature's size, 128 bytes for this
    // 1024-bit key.
    size_t length = out.size();
    const bool signedOk = EVP_DigestSignInit(context, nullptr, EVP_sha512(), nullptr, Key(m_key)) == 1 &&
                          EVP_DigestSign(context, out.data(), &length, data.data(), data.size()) == 1;
    EVP_MD_CTX_free(context);
    out.resize(signedOk ? length : 0);
    return out;
}

// RSA is applied to the block as it stands, with no hashing or padding, so it has to be as long as
// the modulus, 128 bytes, the size Pkcs1Block makes. Another length gives an empty result.
Bytes EnvelopeMaker::SignRawBlock(const Bytes& block) const
{
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(Key(m_key), nullptr);
    Bytes out(512);
    size_t length = out.size();
    const bool signedOk = context != nullptr && EVP_PKEY_sign_init(context) == 1 &&
                          EVP_PKEY_CTX_set_rsa_padding(context, RSA_NO_PADDING) == 1 &&
                          EVP_PKEY_sign(context, out.data(), &length, block.data(), block.size()) == 1;
    EVP_PKEY_CTX_free(context);
    out.resize(signedOk ? length : 0);
    return out;
}

std::string EnvelopeMaker::Base64(const Bytes& bytes)
{
    // The extra byte is for the terminating zero EVP_EncodeBlock writes: 5 bytes need 8 characters
    // and 1 more, and the resize drops it again.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                       static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(length));
    return out;
}

Bytes EnvelopeMaker::Sha512(const Bytes& bytes)
{
    Bytes digest(64);
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha512(), nullptr);
    digest.resize(length);
    return digest;
}

Bytes EnvelopeMaker::Pkcs1Block(const Bytes& data)
{
    static const unsigned char prefix[19] = {0x30, 0x51, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                             0x65, 0x03, 0x04, 0x02, 0x03, 0x05, 0x00, 0x04, 0x40};
    Bytes block = {0x00, 0x01};
    // Brings the block to 44 bytes including the first two; the zero, the 19 prefix bytes and the
    // 64 of the digest then make 128.
    block.resize(128 - 64 - sizeof prefix - 1, 0xFF);
    block.push_back(0x00);
    block.insert(block.end(), prefix, prefix + sizeof prefix);
    const Bytes digest = Sha512(data);
    block.insert(block.end(), digest.begin(), digest.end());
    return block;
}

// expire is inserted without quotes, so it has to be valid JSON by itself, such as a number or an
// already quoted string.
std::string EnvelopeMaker::CdnEnvelope(const Bytes& signature, const Bytes& data, const std::string& expire)
{
    return "{\"signature\": \"" + Base64(signature) + "\", \"data\": \"" + Base64(data) + "\", \"expire\": " + expire +
           "}";
}

std::string EnvelopeMaker::OverrideEnvelope(const Bytes& signature, const Bytes& data)
{
    return "{\"signature\": \"" + Base64(signature) + "\", \"data\": \"" + Base64(data) + "\"}";
}

// Twelve Base64 characters in pieces of 5 give three pieces: the address record holds the part
// name, "2" and the first piece, the part name's record holds the signature, and "0." and "1."
// before the part name hold the rest. pieceLength has to be above zero, since the loop advances by
// it.
std::vector<EnvelopeMaker::TxtRecord> EnvelopeMaker::DnsRecords(const std::string& address,
                                                                 const std::string& partName,
                                                                 const Bytes& signature, const Bytes& data,
                                                                 size_t pieceLength)
{
    const std::string text = Base64(data);
    std::vector<std::string> pieces;
    for (size_t at = 0; at < text.size(); at += pieceLength)
        pieces.push_back(text.substr(at, pieceLength));
    // Empty data still needs a first piece, as the address record below reads pieces[0].
    if (pieces.empty())
        pieces.push_back("");
    char count[8];
    // Counts the pieces after the first, in hexadecimal, while the record names number them in
    // decimal: 12 pieces give "b" and names from 0 to 10.
    std::snprintf(count, sizeof count, "%x", static_cast<unsigned int>(pieces.size() - 1));
    std::vector<TxtRecord> records;
    records.push_back({address, partName + ";" + count + ";" + pieces[0]});
    records.push_back({partName, Base64(signature)});
    for (size_t i = 1; i < pieces.size(); ++i)
        records.push_back({std::to_string(i - 1) + "." + partName, pieces[i]});
    return records;
}
} // namespace Peers
