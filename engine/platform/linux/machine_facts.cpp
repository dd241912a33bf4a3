/*
 * Collects descriptive facts about the machine (system names, locale, memory, IPv4 addresses) and
 * keeps a random device id in a file in the documents folder. ReadMachineFacts gathers the facts
 * in one pass, and a source that fails leaves its own fields unfilled without stopping the rest.
 * The id functions work apart from that: ReadOrCreateDeviceId prefers the stored id and falls back
 * to CreateDeviceId, which stores an id before handing it out. Nothing is cached between calls, so
 * each call asks the system or the disk again.
 */
#include "engine/platform/linux/machine_facts.h"

#include "engine/platform/linux/folders.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace Plinth
{
namespace Linux
{

namespace
{

const char c_deviceIdFile[] = "device-id";
constexpr size_t c_deviceIdBytes = 16;

const char* ReadEnvironment(EnvironmentReader environment, const char* name)
{
    return environment != nullptr ? environment(name) : std::getenv(name);
}

// Lower case only, matching the digits CreateDeviceId writes; an id stored with "A" to "F" counts
// as malformed.
bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool IsWellFormedDeviceId(const std::string& id)
{
    if (id.size() != c_deviceIdBytes * 2)
        return false;
    for (char c : id)
    {
        if (!IsHexDigit(c))
            return false;
    }
    return true;
}

bool ReadDeviceIdFile(const std::string& path, std::string& id)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    // Room for the 32 digits and a two-byte line end. A file of 40 digits fills all 34 bytes and
    // then fails the length check instead of being cut to a valid id.
    char buffer[c_deviceIdBytes * 2 + 2] = {};
    const size_t got = std::fread(buffer, 1, sizeof(buffer), file);
    std::fclose(file);
    std::string text(buffer, got);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (!IsWellFormedDeviceId(text))
        return false;
    id = text;
    return true;
}

bool FillRandom(unsigned char* bytes, size_t count)
{
    size_t filled = 0;
    // getrandom only returns short for huge requests or signals; a few tries are plenty.
    for (int attempt = 0; attempt < 16 && filled < count; ++attempt)
    {
        // A failed call returns -1 and only uses up an attempt; a short one continues behind the
        // bytes already filled.
        const ssize_t got = getrandom(bytes + filled, count - filled, 0);
        if (got > 0)
            filled += static_cast<size_t>(got);
    }
    return filled == count;
}

} // namespace

// Splits "pt_BR.UTF-8" into "pt", "BR" and "pt_BR". The codeset goes first, so "C.UTF-8" is
// recognised as "C" and leaves all three empty, as a null name does.
void SplitLocaleName(const char* name, std::string& language, std::string& country, std::string& locale)
{
    language.clear();
    country.clear();
    locale.clear();
    if (name == nullptr)
        return;
    // "ll_CC.codeset@modifier": the codeset and modifier say nothing about the language.
    std::string text(name);
    const size_t cut = text.find_first_of(".@");
    if (cut != std::string::npos)
        text.resize(cut);
    if (text.empty() || text == "C" || text == "POSIX")
        return;
    const size_t underscore = text.find('_');
    // Without an underscore the position is npos, and substr then takes the whole text.
    language = text.substr(0, underscore);
    for (char c : language)
    {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
        {
            language.clear();
            return;
        }
    }
    for (char& c : language)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (language.empty())
        return;
    if (underscore != std::string::npos)
    {
        country = text.substr(underscore + 1);
        for (char c : country)
        {
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            {
                // A bad country costs only the country: "en_U-S" still gives language "en" and
                // locale "en".
                country.clear();
                break;
            }
        }
        for (char& c : country)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    locale = country.empty() ? language : language + "_" + country;
}

std::vector<std::string> ReadNetworkAddresses()
{
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return addresses;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        // An interface without an address has a null ifa_addr, so that test must come before the
        // family is read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)) != nullptr)
            addresses.emplace_back(text);
    }
    freeifaddrs(list);
    return addresses;
}

MachineFacts ReadMachineFacts(EnvironmentReader environment)
{
    MachineFacts facts;
    utsname names{};
    if (uname(&names) == 0)
    {
        facts.m_systemName = names.sysname;
        facts.m_systemVersion = names.release;
        facts.m_machine = names.machine;
        facts.m_nodeName = names.nodename;
    }

    // The order the C library itself consults for messages: LC_ALL, then LC_MESSAGES, then LANG.
    const char* localeName = nullptr;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = ReadEnvironment(environment, variable);
        // An empty variable counts as unset, but "C" does not: LC_ALL=C hides LANG=de_DE and
        // leaves the language empty.
        if (value != nullptr && value[0] != '\0')
        {
            localeName = value;
            break;
        }
    }
    SplitLocaleName(localeName, facts.m_language, facts.m_country, facts.m_locale);

    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf reports failure as -1, which must not reach the unsigned casts. 4194304 pages of
    // 4096 bytes give 17179869184.
    if (pages > 0 && pageSize > 0)
        facts.m_physicalMemoryBytes = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);

    facts.m_ipv4Addresses = ReadNetworkAddresses();
    return facts;
}

bool ReadOrCreateDeviceId(const std::string& documentsFolder, std::string& id)
{
    if (documentsFolder.empty())
        return false;
    // A malformed file is treated like a missing one, so a new id replaces it.
    if (ReadDeviceIdFile(documentsFolder + "/" + c_deviceIdFile, id))
        return true;
    return CreateDeviceId(documentsFolder, id);
}

// Makes a new id even when one is stored, and sets the caller's string only once the rename has
// succeeded.
bool CreateDeviceId(const std::string& documentsFolder, std::string& id)
{
    if (documentsFolder.empty())
        return false;
    const std::string path = documentsFolder + "/" + c_deviceIdFile;
    unsigned char bytes[c_deviceIdBytes];
    if (!FillRandom(bytes, sizeof(bytes)))
        return false;
    static const char c_hex[] = "0123456789abcdef";
    std::string created;
    for (unsigned char byte : bytes)
    {
        // High half first, so the byte 0xA7 becomes "a7".
        created.push_back(c_hex[byte >> 4]);
        created.push_back(c_hex[byte & 15]);
    }

    // Written beside the target and renamed over it, so a crash never leaves half an id.
    if (!EnsureFolder(documentsFolder))
        return false;
    const std::string temporary = path + "tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return false;
    const std::string line = created + "\n";
    const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    // Closed even after a short write; fclose flushes the buffer, so a full disk may only show up
    // here.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return false;
    }
    id = created;
    return true;
}

} // namespace Linux
} // namespace Plinth
