/*
 * Turns the argument list into an Options value in one pass and holds the fixed texts for usage
 * and version. ParseOptions splits each argument into a name and an optional inline value, then
 * picks a branch by name; small lambdas that share the loop's state fetch the value or refuse one.
 * Results gather in a local Options that replaces the caller's only after the last argument has
 * passed. The first failure ends the pass with its message in error.
 */
#include "engine/platform/linux/options.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <string_view>

#ifndef PLINTH_APPLICATION_VERSION
// Must be a string literal, because c_version joins it to the program name by literal
// concatenation.
#define PLINTH_APPLICATION_VERSION "0.0.0"
#endif

namespace Plinth
{
namespace Linux
{

namespace
{

// Kept by hand beside the branches of ParseOptions: a new option needs a line here as well as a
// branch there.
const char c_usage[] =
    "Usage: grave-runner [options]\n"
    "\n"
    "  --help                 print this text and exit\n"
    "  --version              print the version and exit\n"
    "  --headless             run without a window (also chosen when there is no display)\n"
    "  --frames N             run N frames, then terminate\n"
    "  --frame-interval S     advance the clock by exactly S seconds per frame\n"
    "  --timeline FILE        events by frame number (headless and windowed)\n"
    "  --save-frame N:PATH    save frame N (0-based) as a PNG file; repeatable\n"
    "  --stats                print per-frame CPU times of update and draw, draw calls, GL state\n"
    "                         changes and heap allocations, and the median and worst frame\n"
    "  --bundle DIR           the content folder (default: the built content folder)\n"
    "  --documents DIR        the documents folder (default: $XDG_DATA_HOME/grave-runner)\n"
    "  --caches DIR           the caches folder (default: $XDG_CACHE_HOME/grave-runner)\n"
    "  --layout WxH           the view in points: 480x320 (default), 568x320 or 1024x768\n"
    "  --audio-wav FILE       write the sound output to a WAV file instead of a sound device\n"
    "  --launch-notification JSON\n"
    "                         launch as if from a remote notification with this payload\n"
    "  --dns-resolver IP:PORT send DNS queries to this resolver (an IPv4 address and port)\n"
    "  --reachable            count the network as reachable\n";

const char c_version[] = "grave-runner " PLINTH_APPLICATION_VERSION;

struct Layout
{
    const char* m_name;
    int m_width;
    int m_height;
};
// Names are matched exactly, so "0480x320" or "480X320" is refused. The usage text and the
// --layout error message spell out the same three sizes and must change together with this table.
const Layout c_layouts[] = {{"480x320", 480, 320}, {"568x320", 568, 320}, {"1024x768", 1024, 768}};

// Frame limits and frame numbers stay far below anything that could overflow a frame counter.
constexpr uint64_t c_maxFrames = 1000000000ull;
// An hour per frame is already absurd; beyond it the clock arithmetic would lose its meaning.
constexpr double c_maxFrameInterval = 3600.0;

// Accepts the text only when the number uses all of it: "12x" stops at the x and fails. Parsing
// into an unsigned type refuses "-3", and a number too large for 64 bits comes back as an
// out-of-range error instead of wrapping.
bool ParseCount(std::string_view text, uint64_t& value)
{
    if (text.empty())
        return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool ParseSeconds(std::string_view text, double& value)
{
    if (text.empty())
        return false;
    const auto result =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // from_chars reads "nan" and "inf" as valid numbers, so they have to be refused separately. A
    // NaN would otherwise slip through the caller's range test, since every comparison with it is
    // false.
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

} // namespace

const char* GetUsageText()
{
    return c_usage;
}

const char* GetVersionText()
{
    return c_version;
}

const char* GetBundleVersion()
{
    return PLINTH_APPLICATION_VERSION;
}

bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error)
{
    // Starts from the defaults on every call, so nothing from an earlier parse into the same
    // Options carries over.
    Options parsed;
    for (int i = 1; i < argc; ++i)
    {
        // A null entry becomes an empty argument and ends as an unknown option. The views point
        // into argv, so whatever outlives the call is copied into strings.
        const std::string_view argument = argv[i] != nullptr ? argv[i] : "";
        std::string_view name = argument;
        std::string_view value;
        bool hasValue = false;
        // Only the first equals sign splits, so "--bundle=a=b" gives the value "a=b". Without the
        // leading "--" the argument stays whole.
        const size_t equals = argument.find('=');
        if (argument.rfind("--", 0) == 0 && equals != std::string_view::npos)
        {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            hasValue = true;
        }

        // For options that are switched on by name alone; an inline value, even an empty one as in
        // "--stats=", is an error.
        const auto flag = [&](bool& target)
        {
            if (hasValue)
            {
                error = std::string(name) + " takes no value";
                return false;
            }
            target = true;
            return true;
        };
        // Takes the option's value from "=value" or the next argument.
        const auto takeValue = [&]()
        {
            if (hasValue)
                return true;
            if (i + 1 >= argc || argv[i + 1] == nullptr)
            {
                error = std::string(name) + " needs a value";
                return false;
            }
            // Advancing the loop's own index consumes the next argument, so the loop does not go
            // on to read it as an option.
            value = argv[++i];
            hasValue = true;
            return true;
        };
        const auto takePath = [&](std::string& target)
        {
            if (!takeValue())
                return false;
            // Reached by "--bundle=" or by an empty next argument. An empty path in Options means
            // the default folder, so it cannot also be a given value.
            if (value.empty())
            {
                error = std::string(name) + " needs a non-empty path";
                return false;
            }
            target.assign(value.data(), value.size());
            return true;
        };

        bool ok = true;
        if (name == "--help" || name == "-h")
            ok = flag(parsed.m_help);
        else if (name == "--version")
            ok = flag(parsed.m_version);
        else if (name == "--headless")
            ok = flag(parsed.m_headless);
        else if (name == "--stats")
            ok = flag(parsed.m_stats);
        else if (name == "--frames")
        {
            ok = takeValue();
            // Zero is refused because a frame limit of 0 in Options stands for no limit.
            if (ok && (!ParseCount(value, parsed.m_frameLimit) || parsed.m_frameLimit == 0 ||
                       parsed.m_frameLimit > c_maxFrames))
            {
                error = "--frames needs a whole number from 1 to " + std::to_string(c_maxFrames) +
                        ", not \"" + std::string(value) + "\"";
                ok = false;
            }
        }
        else if (name == "--frame-interval")
        {
            ok = takeValue();
            // Zero is refused because it selects the real clock. The message repeats
            // c_maxFrameInterval as a literal 3600, so change both together.
            if (ok && (!ParseSeconds(value, parsed.m_frameInterval) || parsed.m_frameInterval <= 0.0 ||
                       parsed.m_frameInterval > c_maxFrameInterval))
            {
                error = "--frame-interval needs seconds above 0 and at most 3600, not \"" +
                        std::string(value) + "\"";
                ok = false;
            }
        }
        else if (name == "--timeline")
            ok = takePath(parsed.m_timelinePath);
        else if (name == "--audio-wav")
            ok = takePath(parsed.m_audioWavPath);
        else if (name == "--launch-notification")
        {
            ok = takeValue();
            // Looks only at the first character, which must be the opening brace with no blank
            // before it; the rest of the JSON is not parsed here.
            if (ok && (value.empty() || value.front() != '{'))
            {
                error = "--launch-notification needs a JSON object, not \"" + std::string(value) + "\"";
                ok = false;
            }
            if (ok)
                parsed.m_launchNotificationJson.assign(value.data(), value.size());
        }
        else if (name == "--bundle")
            ok = takePath(parsed.m_bundlePath);
        else if (name == "--documents")
            ok = takePath(parsed.m_documentsPath);
        else if (name == "--caches")
            ok = takePath(parsed.m_cachesPath);
        else if (name == "--save-frame")
        {
            ok = takeValue();
            if (ok)
            {
                const size_t colon = value.find(':');
                FrameSave save;
                // Frames count from 0, so the highest one accepted is c_maxFrames - 1. An empty
                // number, as in ":x.png", fails in ParseCount, and the last test catches an empty
                // path, as in "12:".
                if (colon == std::string_view::npos || !ParseCount(value.substr(0, colon), save.m_frame) ||
                    save.m_frame >= c_maxFrames || colon + 1 == value.size())
                {
                    error = "--save-frame needs FRAME:PATH, not \"" + std::string(value) + "\"";
                    ok = false;
                }
                else
                {
                    save.m_path.assign(value.substr(colon + 1));
                    parsed.m_saveFrames.push_back(std::move(save));
                }
            }
        }
        else if (name == "--layout")
        {
            ok = takeValue();
            if (ok)
            {
                // Assumes failure until a table entry matches.
                ok = false;
                for (const Layout& layout : c_layouts)
                {
                    if (value == layout.m_name)
                    {
                        parsed.m_layoutWidth = layout.m_width;
                        parsed.m_layoutHeight = layout.m_height;
                        ok = true;
                    }
                }
                if (!ok)
                    error = "--layout is one of 480x320, 568x320 and 1024x768, not \"" + std::string(value) +
                            "\"";
            }
        }
        else if (name == "--dns-resolver")
        {
            ok = takeValue();
            if (ok)
            {
                // strtoul and inet_pton need null-terminated text, which a string_view does not
                // promise.
                const std::string text(value);
                const size_t colon = text.rfind(':');
                in_addr address{};
                char* end = nullptr;
                const unsigned long port =
                    colon == std::string::npos ? 0 : std::strtoul(text.c_str() + colon + 1, &end, 10);
                ok = colon != std::string::npos && colon + 1 < text.size() && end != nullptr && *end == '\0' &&
                     port >= 1 && port <= 65535 && inet_pton(AF_INET, text.substr(0, colon).c_str(), &address) == 1;
                if (ok)
                {
                    parsed.m_dnsResolverAddress = text.substr(0, colon);
                    // The cast loses nothing, as the port has been checked to be at most 65535.
                    parsed.m_dnsResolverPort = static_cast<uint16_t>(port);
                }
                else
                    error = "--dns-resolver needs IPV4:PORT, not \"" + text + "\"";
            }
        }
        else if (name == "--reachable")
            ok = flag(parsed.m_reachable);
        else
        {
            // Quotes the whole argument, with any "=value" part, as the user typed it.
            error = "unknown option \"" + std::string(argument) + "\"";
            ok = false;
        }
        if (!ok)
            return false;
    }
    // Reached only when every argument was accepted. --help and --version do not cut the pass
    // short: a bad option after them still fails.
    options = std::move(parsed);
    return true;
}

} // namespace Linux
} // namespace Plinth
