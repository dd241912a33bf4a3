/*
 * Picks the first usable IPv4 server out of resolver configuration text, scanning line by line
 * without changing the input. The file reader only loads the text and leaves the parsing to the
 * scanner, so both give the same answer for the same text.
 */
#include "engine/platform/linux/resolv_conf.h"

#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>

namespace Plinth
{
namespace Linux
{

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

} // namespace

bool FindFirstIPv4Nameserver(std::string_view configText, std::string& address)
{
    static constexpr std::string_view keyword = "nameserver";
    std::size_t lineStart = 0;
    while (lineStart < configText.size())
    {
        std::size_t lineEnd = configText.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = configText.size();
        std::string_view line = configText.substr(lineStart, lineEnd - lineStart);
        // Moved on before the checks below, so that each continue goes to the next line instead of
        // repeating this one.
        lineStart = lineEnd + 1;

        std::size_t at = 0;
        while (at < line.size() && IsBlank(line[at]))
            ++at;
        if (line.substr(at, keyword.size()) != keyword)
            continue;
        at += keyword.size();
        if (at >= line.size() || !IsBlank(line[at]))
            continue;
        while (at < line.size() && IsBlank(line[at]))
            ++at;
        std::size_t end = at;
        while (end < line.size() && !IsBlank(line[end]) && line[end] != '#' && line[end] != ';')
            ++end;
        std::string candidate(line.substr(at, end - at));
        in_addr parsed{};
        // An IPv6 address such as "::1" fails to parse as AF_INET, and the loop carries on with
        // the next line.
        if (inet_pton(AF_INET, candidate.c_str(), &parsed) == 1)
        {
            address = candidate;
            return true;
        }
    }
    return false;
}

bool ReadFirstIPv4Nameserver(const char* path, std::string& address)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    // A resolver configuration is a few lines; anything past this is not worth reading.
    std::string text;
    char chunk[4096];
    std::size_t got = 0;
    while (text.size() < 65536 && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    std::fclose(file);
    return FindFirstIPv4Nameserver(text, address);
}

} // namespace Linux
} // namespace Plinth
