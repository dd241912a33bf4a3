#pragma once

// The facts of the machine behind the device facts. Facts the machine does not have are empty.

#include "engine/platform/linux/environment.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Plinth
{
namespace Linux
{

struct MachineFacts
{
    std::string m_systemName;    // uname sysname, "Linux"
    std::string m_systemVersion; // uname release, "6.1.0-18-amd64"
    std::string m_machine;       // uname machine, "x86_64"
    std::string m_nodeName;      // uname nodename
    std::string m_language;      // from LC_ALL, then LC_MESSAGES, then LANG: "en" of "en_GB.UTF-8"
    std::string m_country;       // "GB" of "en_GB.UTF-8"
    std::string m_locale;        // "en_GB" of "en_GB.UTF-8"
    uint64_t m_physicalMemoryBytes = 0;
    std::vector<std::string> m_ipv4Addresses; // numeric, in the system's interface order
};

MachineFacts ReadMachineFacts(EnvironmentReader environment = nullptr);
// The numeric text of every IPv4 address of the network interfaces; empty when they cannot be
// listed.
std::vector<std::string> ReadNetworkAddresses();
// Splits a POSIX locale name ("en_GB.UTF-8@euro") into language, country and "ll_CC"; "C" and
// "POSIX" give empty facts.
void SplitLocaleName(const char* name, std::string& language, std::string& country, std::string& locale);
// The machine's device identifier: read from "device-id" in the documents folder, or generated
// (32 lower-case hexadecimal digits from the system's random source) and written there on first
// use. False when it can be neither read nor written.
bool ReadOrCreateDeviceId(const std::string& documentsFolder, std::string& id);
// A new identifier written over the one kept there, when the online service asks the device for
// another; id is left unchanged when it cannot be written.
bool CreateDeviceId(const std::string& documentsFolder, std::string& id);

} // namespace Linux
} // namespace Plinth
