#include "tools/online_data_tool/online_data_tool.h"

#include <json/json.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace OnlineData
{
namespace
{
namespace fs = std::filesystem;

const unsigned char* Bytes(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

void PutU32(std::string& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t GetU32(const std::string& in, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[at + static_cast<size_t>(i)]);
    return value;
}

bool Crypt(bool encrypt, const std::string& in, const CipherKeys& keys, std::string& out)
{
    if (keys.m_key.size() != 16 || keys.m_iv.size() != 16 || in.size() % 16 != 0)
        return false;
    out.assign(in.size(), '\0');
    if (in.empty())
        return true;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int written = 0;
    int last = 0;
    return context && EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, Bytes(keys.m_key), Bytes(keys.m_iv),
                                        encrypt ? 1 : 0) == 1 &&
           EVP_CIPHER_CTX_set_padding(context.get(), 0) == 1 &&
           EVP_CipherUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &written, Bytes(in),
                            static_cast<int>(in.size())) == 1 &&
           EVP_CipherFinal_ex(context.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &last) == 1 &&
           static_cast<size_t>(written + last) == in.size();
}

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

KeyPtr ReadKey(const std::string& pem, bool wantPrivate)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    EVP_PKEY* key = nullptr;
    if (bio)
    {
        if (pem.find("PRIVATE KEY") != std::string::npos)
            key = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
        else if (!wantPrivate)
            key = PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr);
    }
    return KeyPtr(key, EVP_PKEY_free);
}

std::string BigNumHex(EVP_PKEY* key, const char* name, size_t minimum, bool leadingZero)
{
    BIGNUM* number = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &number) != 1)
        return {};
    const size_t length = std::max(static_cast<size_t>(BN_num_bytes(number)), minimum);
    std::string bytes(length, '\0');
    BN_bn2binpad(number, reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(length));
    BN_free(number);
    return Hex((leadingZero ? std::string(1, '\0') : std::string()) + bytes);
}

bool ReadFile(const fs::path& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

bool WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string WriteCompact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

bool ParseJson(const std::string& text, Json::Value& value, std::string& error)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["failIfExtra"] = true;
    builder["rejectDupKeys"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
    {
        error = "not JSON: " + errors.substr(0, errors.find('\n'));
        return false;
    }
    return true;
}

const char* const c_kinds[] = {"Catalogue",  "Items",        "Categories",   "Scripts",      "Currencies",
                               "PaymentProviders", "Achievements", "Leaderboards", "Settings", "OfflineInfo",
                               "ItemGroups", "CloudObjects", "Challenges",   "Actions",      "ObjectSets",
                               "System",     "OtaPackages"};

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

CipherKeys DefaultWireKeys()
{
    return {AERIE_WIRE_KEY, AERIE_WIRE_IV};
}

CipherKeys DefaultFileKeys()
{
    return {AERIE_FILE_KEY, AERIE_FILE_IV};
}

std::string Encrypt(const std::string& plain, const CipherKeys& keys)
{
    std::string padded = plain;
    padded.resize((plain.size() + 15) / 16 * 16, '\0');
    std::string out;
    Crypt(true, padded, keys, out);
    return out;
}

bool Decrypt(const std::string& cipher, const CipherKeys& keys, std::string& plain)
{
    return Crypt(false, cipher, keys, plain);
}

std::string EncodeEnvelope(const std::string& text, const CipherKeys& keys)
{
    uLongf compressed = compressBound(static_cast<uLong>(text.size()));
    std::string body(8 + compressed, '\0');
    if (compress2(reinterpret_cast<Bytef*>(body.data() + 8), &compressed, Bytes(text), static_cast<uLong>(text.size()),
                  9) != Z_OK)
        return {};
    body.resize(8 + compressed);
    PutU32(body, 0, static_cast<uint32_t>(compressed));
    PutU32(body, 4, static_cast<uint32_t>(text.size()));
    return Encrypt(body, keys);
}

bool DecodeEnvelope(const std::string& body, const CipherKeys& keys, std::string& text, std::string& reason,
                    const DecodeLimits& limits)
{
    if (body.empty())
    {
        reason = "body is empty";
        return false;
    }
    std::string plain;
    if (body.size() % 16 != 0 || !Decrypt(body, keys, plain))
    {
        reason = "body is not a multiple of 16 bytes";
        return false;
    }
    const uint64_t c = GetU32(plain, 0);
    const uint64_t r = GetU32(plain, 4);
    if (c > plain.size() - 8)
    {
        reason = "compressed length larger than the body";
        return false;
    }
    if (limits.m_zeroPadding)
    {
        const size_t end = static_cast<size_t>(8 + c);
        if ((end + 15) / 16 * 16 != plain.size() ||
            std::any_of(plain.begin() + static_cast<std::ptrdiff_t>(end), plain.end(), [](char b) { return b != 0; }))
        {
            reason = "padding is not zeros up to the next block";
            return false;
        }
    }
    const uint64_t cap = 1032 * c + 64;
    if (limits.m_exactRawLength && r > cap)
    {
        reason = "raw length larger than the stream can give";
        return false;
    }
    // Inflate into at most R bytes (or the cap); one byte more tells a stream that gives too much.
    const uint64_t room = (limits.m_exactRawLength ? r : cap) + 1;
    std::string out(static_cast<size_t>(room), '\0');
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
    {
        reason = "inflation failed";
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(plain.data() + 8);
    stream.avail_in = static_cast<uInt>(c);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(room);
    const int result = inflate(&stream, Z_FINISH);
    const uint64_t produced = stream.total_out;
    const bool consumedAll = stream.avail_in == 0;
    const bool filled = stream.avail_out == 0;
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
    {
        if (filled)
            reason = limits.m_exactRawLength ? "raw length too small" : "inflated size over the limit";
        else
            reason = "inflation failed";
        return false;
    }
    if (!consumedAll)
    {
        reason = "compressed length does not match the stream";
        return false;
    }
    if (limits.m_exactRawLength && produced != r)
    {
        reason = produced > r ? "raw length too small" : "raw length does not match";
        return false;
    }
    out.resize(static_cast<size_t>(produced));
    text = std::move(out);
    return true;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes)
    {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string Sha1Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr);
    return Hex(std::string(reinterpret_cast<char*>(digest), length));
}

bool GenerateKeyPair(int bits, unsigned long exponent, KeyPair& out, std::string& error)
{
    if (bits < 512 || bits > 8192 || (exponent != 3 && exponent != 65537))
    {
        error = "the key needs 512 to 8192 bits and the exponent 3 or 65537";
        return false;
    }
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr),
                                                                        EVP_PKEY_CTX_free);
    std::unique_ptr<BIGNUM, decltype(&BN_free)> e(BN_new(), BN_free);
    EVP_PKEY* raw = nullptr;
    if (!context || !e || BN_set_word(e.get(), exponent) != 1 || EVP_PKEY_keygen_init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), bits) != 1 ||
        EVP_PKEY_CTX_set1_rsa_keygen_pubexp(context.get(), e.get()) != 1 || EVP_PKEY_generate(context.get(), &raw) != 1)
    {
        error = "key generation failed";
        return false;
    }
    KeyPtr key(raw, EVP_PKEY_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> privateBio(BIO_new(BIO_s_mem()), BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> publicBio(BIO_new(BIO_s_mem()), BIO_free);
    if (PEM_write_bio_PrivateKey(privateBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_bio_PUBKEY(publicBio.get(), key.get()) != 1)
    {
        error = "the key could not be written";
        return false;
    }
    char* data = nullptr;
    long length = BIO_get_mem_data(privateBio.get(), &data);
    out.m_privatePem.assign(data, static_cast<size_t>(length));
    length = BIO_get_mem_data(publicBio.get(), &data);
    out.m_publicPem.assign(data, static_cast<size_t>(length));
    return PublicValues(out.m_publicPem, out.m_modulusHex, out.m_exponentHex, error);
}

bool PublicValues(const std::string& pem, std::string& modulusHex, std::string& exponentHex, std::string& error)
{
    KeyPtr key = ReadKey(pem, false);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
    {
        error = "not an RSA key in PEM";
        return false;
    }
    const size_t bytes = static_cast<size_t>(EVP_PKEY_get_size(key.get()));
    modulusHex = BigNumHex(key.get(), OSSL_PKEY_PARAM_RSA_N, bytes, true);
    exponentHex = BigNumHex(key.get(), OSSL_PKEY_PARAM_RSA_E, 3, false);
    return !modulusHex.empty() && !exponentHex.empty();
}

bool Sign(const std::string& privatePem, const std::string& data, std::string& signature, std::string& error)
{
    KeyPtr key = ReadKey(privatePem, true);
    if (!key)
    {
        error = "not a private key in PEM";
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    size_t length = 0;
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha512(), nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &length, Bytes(data), data.size()) != 1)
    {
        error = "signing failed";
        return false;
    }
    signature.assign(length, '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, Bytes(data),
                       data.size()) != 1)
    {
        error = "signing failed";
        return false;
    }
    signature.resize(length);
    return true;
}

bool Verify(const std::string& pem, const std::string& data, const std::string& signature)
{
    KeyPtr key = ReadKey(pem, false);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    return key && context && EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha512(), nullptr, key.get()) == 1 &&
           EVP_DigestVerify(context.get(), Bytes(signature), signature.size(), Bytes(data), data.size()) == 1;
}

bool CompactJson(const std::string& text, std::string& compact, std::string& error)
{
    Json::Value value;
    if (!ParseJson(text, value, error))
        return false;
    compact = WriteCompact(value);
    return true;
}

bool Pack(const std::string& jsonText, const std::string& privatePem, const CipherKeys& keys, std::string& file,
          std::string& signature, std::string& error)
{
    std::string compact;
    if (!CompactJson(jsonText, compact, error))
        return false;
    file = EncodeEnvelope(compact, keys);
    if (file.empty())
    {
        error = "the wire key and IV need 16 characters each";
        return false;
    }
    return Sign(privatePem, file, signature, error);
}

bool Unpack(const std::string& file, const std::string& signature, const std::string& pem, const CipherKeys& keys,
            std::string& jsonText, std::string& error)
{
    if (signature.size() != 128)
    {
        error = "the signature is not 128 bytes";
        return false;
    }
    if (!Verify(pem, file, signature))
    {
        error = "the signature does not match";
        return false;
    }
    DecodeLimits limits;
    limits.m_exactRawLength = false;
    limits.m_zeroPadding = false;
    std::string text;
    if (!DecodeEnvelope(file, keys, text, error, limits))
        return false;
    Json::Value value;
    if (!ParseJson(text, value, error))
        return false;
    jsonText = text;
    return true;
}

std::string MemberName(const std::string& kind)
{
    for (const char* name : c_kinds)
        if (Lower(name) == Lower(kind))
        {
            std::string member = name;
            member[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(member[0])));
            return member;
        }
    return {};
}

std::string SetHash(std::vector<std::string> contentHashes)
{
    std::sort(contentHashes.begin(), contentHashes.end());
    std::string joined;
    for (const std::string& hash : contentHashes)
        joined += hash;
    return Sha1Hex(joined);
}

bool PackSet(const std::string& sourceDir, const std::string& destDir, const std::string& version,
             const std::string& privatePem, const CipherKeys& keys, bool offline, PackedSet& out, std::string& error)
{
    std::error_code failure;
    if (!fs::is_directory(sourceDir, failure))
    {
        error = "no source folder " + sourceDir;
        return false;
    }
    std::map<std::string, std::string> texts; // member → compact text
    for (const fs::directory_entry& entry : fs::directory_iterator(sourceDir, failure))
    {
        if (!entry.is_regular_file() || entry.path().extension() != ".json")
            continue;
        const std::string kind = entry.path().stem().string();
        const std::string member = MemberName(kind);
        if (member.empty())
        {
            error = "unknown kind " + kind;
            return false;
        }
        if (member == "offlineInfo")
        {
            error = "OfflineInfo is made from the other files, not packed from a source";
            return false;
        }
        std::string text;
        if (!ReadFile(entry.path(), text) || !CompactJson(text, texts[member], error))
        {
            error = entry.path().filename().string() + ": " + (error.empty() ? "unreadable" : error);
            return false;
        }
    }
    Json::Value info(Json::objectValue);
    Json::Value& listed = info["data"];
    listed["files"] = Json::Value(Json::arrayValue);
    for (const auto& [member, text] : texts)
        listed["files"].append(member);
    listed["version"] = version;
    texts["offlineInfo"] = WriteCompact(info);

    fs::create_directories(destDir, failure);
    out = PackedSet{};
    std::vector<std::string> hashes;
    for (const auto& [member, text] : texts)
    {
        const std::string contentHash = Sha1Hex(text);
        const std::string name = offline ? member + ".offline" : member + "." + contentHash;
        std::string file;
        std::string signature;
        if (!Pack(text, privatePem, keys, file, signature, error))
            return false;
        if (!WriteFile(fs::path(destDir) / name, file) || !WriteFile(fs::path(destDir) / (name + ".sig"), signature))
        {
            error = "cannot write " + (fs::path(destDir) / name).string();
            return false;
        }
        out.m_hashTable[member] = name;
        out.m_contentHashes[member] = contentHash;
        hashes.push_back(contentHash);
    }
    out.m_hash = SetHash(hashes);
    return true;
}

bool Seal(const std::string& jsonText, const CipherKeys& keys, bool bare, std::string& out, std::string& error)
{
    Json::Value value;
    if (!ParseJson(jsonText, value, error))
        return false;
    if (keys.m_key.size() != 16 || keys.m_iv.size() != 16)
    {
        error = "the file key and IV need 16 characters each";
        return false;
    }
    if (bare)
    {
        out = Encrypt(WriteCompact(value), keys);
        return true;
    }
    uint32_t random = 0;
    RAND_bytes(reinterpret_cast<unsigned char*>(&random), sizeof random);
    Json::Value root(Json::objectValue);
    root["+"] = std::to_string(random);
    root["data"] = value;
    out = Encrypt(WriteCompact(root), keys);
    return true;
}

bool Unseal(const std::string& bytes, const CipherKeys& keys, bool bare, std::string& jsonText, std::string& error)
{
    std::string plain;
    if (!Decrypt(bytes, keys, plain))
    {
        error = "not whole blocks under a 16-character key";
        return false;
    }
    // The text ends at the first zero byte: the padding.
    plain.resize(std::min(plain.find('\0'), plain.size()));
    Json::Value value;
    if (!ParseJson(plain, value, error))
        return false;
    if (bare)
    {
        jsonText = WriteCompact(value);
        return true;
    }
    if (!value.isObject() || !value.isMember("+") || !value.isMember("data"))
    {
        error = "not a container with \"+\" and \"data\"";
        return false;
    }
    jsonText = WriteCompact(value["data"]);
    return true;
}

namespace
{
struct Arguments
{
    std::vector<std::string> m_positional;
    std::map<std::string, std::string> m_options;
    bool Has(const std::string& flag) const { return m_options.count(flag) != 0; }
    std::string Get(const std::string& name, const std::string& fallback = {}) const
    {
        const auto found = m_options.find(name);
        return found == m_options.end() ? fallback : found->second;
    }
};

bool ParseArguments(const std::vector<std::string>& in, size_t from, Arguments& out)
{
    for (size_t i = from; i < in.size(); ++i)
    {
        const std::string& word = in[i];
        if (word == "--offline" || word == "--bare")
            out.m_options[word] = "1";
        else if (word.rfind("--", 0) == 0)
        {
            if (i + 1 >= in.size())
                return false;
            out.m_options[word] = in[++i];
        }
        else
            out.m_positional.push_back(word);
    }
    return true;
}

CipherKeys KeysFrom(const Arguments& arguments, const std::string& prefix, const CipherKeys& fallback)
{
    return {arguments.Get("--" + prefix + "-key", fallback.m_key), arguments.Get("--" + prefix + "-iv", fallback.m_iv)};
}

const char* const c_usage =
    "usage: online-data-tool keygen --bits 1024 --exponent 3|65537 --out DIR\n"
    "       online-data-tool pack --key PRIVATE.pem IN.json OUT\n"
    "       online-data-tool pack-set --key PRIVATE.pem --version V SRC DEST [--offline]\n"
    "       online-data-tool unpack --key PUBLIC.pem IN [IN.sig]\n"
    "       online-data-tool seal [--bare] IN.json OUT\n"
    "       online-data-tool unseal [--bare] IN\n"
    "       online-data-tool envelope encode IN.json OUT | envelope decode IN\n"
    "options: --wire-key, --wire-iv (pack, pack-set, unpack, envelope), --file-key, --file-iv (seal, unseal)\n";
} // namespace

int RunCommand(const std::vector<std::string>& arguments, std::string& output, std::string& errors)
{
    const auto usage = [&] {
        errors += c_usage;
        return 2;
    };
    const auto refuse = [&](const std::string& reason) {
        errors += reason + "\n";
        return 1;
    };
    if (arguments.empty())
        return usage();
    std::string command = arguments[0];
    size_t from = 1;
    if (command == "envelope")
    {
        if (arguments.size() < 2)
            return usage();
        command += " " + arguments[1];
        from = 2;
    }
    Arguments a;
    if (!ParseArguments(arguments, from, a))
        return usage();
    const std::vector<std::string>& p = a.m_positional;
    const CipherKeys wire = KeysFrom(a, "wire", DefaultWireKeys());
    const CipherKeys file = KeysFrom(a, "file", DefaultFileKeys());
    std::string error;

    if (command == "keygen")
    {
        if (!p.empty() || !a.Has("--out"))
            return usage();
        char* end = nullptr;
        const std::string bitsText = a.Get("--bits", "1024");
        const std::string exponentText = a.Get("--exponent", "65537");
        const long bits = std::strtol(bitsText.c_str(), &end, 10);
        if (*end != '\0')
            return usage();
        const unsigned long exponent = std::strtoul(exponentText.c_str(), &end, 10);
        if (*end != '\0')
            return usage();
        KeyPair pair;
        if (!GenerateKeyPair(static_cast<int>(bits), exponent, pair, error))
            return refuse(error);
        const fs::path out = a.Get("--out");
        std::error_code failure;
        fs::create_directories(out, failure);
        if (!WriteFile(out / "private.pem", pair.m_privatePem) || !WriteFile(out / "public.pem", pair.m_publicPem) ||
            !WriteFile(out / "modulus.hex", pair.m_modulusHex + "\n") ||
            !WriteFile(out / "exponent.hex", pair.m_exponentHex + "\n"))
            return refuse("cannot write into " + out.string());
        fs::permissions(out / "private.pem", fs::perms::owner_read | fs::perms::owner_write, failure);
        output += "modulus " + pair.m_modulusHex + "\nexponent " + pair.m_exponentHex + "\n";
        return 0;
    }
    if (command == "pack" || command == "pack-set" || command == "unpack")
    {
        std::string key;
        if (!a.Has("--key"))
            return usage();
        if (!ReadFile(a.Get("--key"), key))
            return refuse("cannot read the key " + a.Get("--key"));
        if (command == "pack")
        {
            if (p.size() != 2)
                return usage();
            std::string text, packed, signature;
            if (!ReadFile(p[0], text))
                return refuse("cannot read " + p[0]);
            if (!Pack(text, key, wire, packed, signature, error))
                return refuse(p[0] + ": " + error);
            if (!WriteFile(p[1], packed) || !WriteFile(p[1] + ".sig", signature))
                return refuse("cannot write " + p[1]);
            return 0;
        }
        if (command == "pack-set")
        {
            if (p.size() != 2 || !a.Has("--version"))
                return usage();
            PackedSet set;
            if (!PackSet(p[0], p[1], a.Get("--version"), key, wire, a.Has("--offline"), set, error))
                return refuse(error);
            if (!a.Has("--offline"))
            {
                Json::Value table(Json::objectValue);
                for (const auto& [member, name] : set.m_hashTable)
                    table[member] = name;
                Json::Value printed(Json::objectValue);
                printed["hash"] = set.m_hash;
                printed["hashTable"] = table;
                output += WriteCompact(printed) + "\n";
            }
            return 0;
        }
        if (p.empty() || p.size() > 2)
            return usage();
        std::string packed, signature, text;
        if (!ReadFile(p[0], packed))
            return refuse("cannot read " + p[0]);
        const std::string signaturePath = p.size() == 2 ? p[1] : p[0] + ".sig";
        if (!ReadFile(signaturePath, signature))
            return refuse("cannot read " + signaturePath);
        if (!Unpack(packed, signature, key, wire, text, error))
            return refuse(p[0] + ": " + error);
        output += text + "\n";
        return 0;
    }
    if (command == "seal" || command == "envelope encode")
    {
        if (p.size() != 2)
            return usage();
        std::string text, out;
        if (!ReadFile(p[0], text))
            return refuse("cannot read " + p[0]);
        if (command == "seal")
        {
            if (!Seal(text, file, a.Has("--bare"), out, error))
                return refuse(p[0] + ": " + error);
        }
        else
        {
            // Sent as it stands: a request's exact text is what the tests compare.
            if (wire.m_key.size() != 16 || wire.m_iv.size() != 16)
                return refuse("the wire key and IV need 16 characters each");
            out = EncodeEnvelope(text, wire);
        }
        if (!WriteFile(p[1], out))
            return refuse("cannot write " + p[1]);
        return 0;
    }
    if (command == "unseal" || command == "envelope decode")
    {
        if (p.size() != 1)
            return usage();
        std::string bytes, text;
        if (!ReadFile(p[0], bytes))
            return refuse("cannot read " + p[0]);
        if (command == "unseal" ? !Unseal(bytes, file, a.Has("--bare"), text, error)
                                : !DecodeEnvelope(bytes, wire, text, error))
            return refuse(p[0] + ": " + error);
        output += text + "\n";
        return 0;
    }
    return usage();
}
} // namespace OnlineData
