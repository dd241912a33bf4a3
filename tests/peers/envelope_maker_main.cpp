// The envelope maker as a command, for a run against any resolver or web server: makes a key,
// encrypts and signs one configuration, and writes what each route serves plus the public key a
// build needs to verify it.
//
//   envelope-maker <address ending with "."> <configuration.json> <output folder> [key] [iv]
//
// Writes "<address>json" (the CDN file), "zone.txt" (the TXT records, one per line as
// name TTL IN TXT "text") and "public-key.txt" (the modulus and exponent settings, hexadecimal).

#include "tests/peers/envelope_maker.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
std::string Hex(const Peers::Bytes& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes)
    {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf(stderr, "usage: %s <address.> <configuration.json> <output folder> [key] [iv]\n", argv[0]);
        return 2;
    }
    const std::string address = argv[1];
    if (address.empty() || address.back() != '.')
    {
        std::fprintf(stderr, "the address must end with \".\"\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    const std::string folder = std::string(argv[3]) + "/";
    Peers::EnvelopeMaker maker(65537, argc > 4 ? argv[4] : "E4F29A0C7B3D6E15", argc > 5 ? argv[5] : "3F0E6C2B9D4A7E60");
    if (!maker.IsReady())
    {
        std::fprintf(stderr, "no key could be made\n");
        return 1;
    }
    const Peers::Bytes data = maker.Encrypt(text.str());
    const Peers::Bytes signature = maker.Sign(data);
    std::ofstream(folder + address + "json") << Peers::EnvelopeMaker::CdnEnvelope(signature, data, "600") << "\n";
    std::ofstream zone(folder + "zone.txt");
    for (const auto& record : Peers::EnvelopeMaker::DnsRecords(address, "part." + address, signature, data))
        zone << record.m_name << " 600 IN TXT \"" << record.m_text << "\"\n";
    std::ofstream(folder + "public-key.txt") << "PLINTH_REMOTE_CONFIG_RSA_MODULUS=" << Hex(maker.Modulus()) << "\n"
                                             << "PLINTH_REMOTE_CONFIG_RSA_EXPONENT=" << Hex(maker.Exponent()) << "\n";
    return 0;
}
