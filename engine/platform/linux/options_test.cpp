/*
 * Exercises ParseOptions through a small helper that supplies the program name, covering the
 * defaults, accepted spellings, refused input and the help text. Accepted input is checked field
 * by field in the resulting Options; refused input is checked by part of its message and by the
 * caller's Options staying as they were. A new option needs an entry in the accepted, refused and
 * help lists to be covered fully.
 */
#include "engine/platform/linux/options.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Plinth::Linux;

namespace
{

// Takes the list by value so it can put a program name in front. ParseOptions starts at index 1,
// and without that entry the first real argument would be skipped.
bool Parse(std::vector<const char*> arguments, Options& options, std::string& error)
{
    arguments.insert(arguments.begin(), "grave-runner");
    return ParseOptions(static_cast<int>(arguments.size()), arguments.data(), options, error);
}

TEST(Options, DefaultsWithoutArguments)
{
    Options options;
    std::string error;
    // ASSERT stops the test here on failure, since the checks below mean nothing after a refused
    // parse.
    ASSERT_TRUE(Parse({}, options, error));
    EXPECT_FALSE(options.m_headless);
    EXPECT_EQ(options.m_frameLimit, 0u);
    EXPECT_EQ(options.m_frameInterval, 0.0);
    EXPECT_EQ(options.m_layoutWidth, 480);
    EXPECT_EQ(options.m_layoutHeight, 320);
    EXPECT_TRUE(options.m_saveFrames.empty());
    EXPECT_TRUE(options.m_bundlePath.empty());
}

TEST(Options, EveryOptionInBothSpellings)
{
    Options options;
    std::string error;
    // Mixes "--name value" with "--name=value" in one command line. Values differ from the
    // defaults, so a branch that stored nothing would show up below.
    ASSERT_TRUE(Parse({"--headless", "--frames", "180", "--frame-interval=0.016666", "--timeline", "t.txt",
                       "--save-frame", "179:out.png", "--save-frame=0:/tmp/a:b.png", "--bundle=/b/",
                       "--documents", "/d", "--caches", "/c", "--layout", "1024x768", "--stats",
                       "--launch-notification={\"p\": \"7\"}", "--audio-wav", "out.wav", "--dns-resolver",
                       "127.0.0.1:5353", "--reachable"},
                      options, error))
        << error;
    EXPECT_EQ(options.m_launchNotificationJson, "{\"p\": \"7\"}");
    EXPECT_EQ(options.m_audioWavPath, "out.wav");
    EXPECT_EQ(options.m_dnsResolverAddress, "127.0.0.1");
    EXPECT_EQ(options.m_dnsResolverPort, 5353);
    EXPECT_TRUE(options.m_reachable);
    EXPECT_TRUE(options.m_headless);
    EXPECT_TRUE(options.m_stats);
    EXPECT_EQ(options.m_frameLimit, 180u);
    // 0.016666 has no exact binary form, so the comparison allows a few units of rounding.
    EXPECT_DOUBLE_EQ(options.m_frameInterval, 0.016666);
    EXPECT_EQ(options.m_timelinePath, "t.txt");
    // Asserted, not merely expected, because the lines below index the list.
    ASSERT_EQ(options.m_saveFrames.size(), 2u);
    EXPECT_EQ(options.m_saveFrames[0].m_frame, 179u);
    EXPECT_EQ(options.m_saveFrames[0].m_path, "out.png");
    // Only the first colon separates: the path may hold more.
    EXPECT_EQ(options.m_saveFrames[1].m_frame, 0u);
    EXPECT_EQ(options.m_saveFrames[1].m_path, "/tmp/a:b.png");
    EXPECT_EQ(options.m_bundlePath, "/b/");
    EXPECT_EQ(options.m_documentsPath, "/d");
    EXPECT_EQ(options.m_cachesPath, "/c");
    EXPECT_EQ(options.m_layoutWidth, 1024);
    EXPECT_EQ(options.m_layoutHeight, 768);

    // Parses again into the same Options. Each successful parse replaces the whole value, so the
    // checks from here on concern only the latest command line.
    ASSERT_TRUE(Parse({"--layout=568x320"}, options, error));
    EXPECT_EQ(options.m_layoutWidth, 568);
    EXPECT_EQ(options.m_layoutHeight, 320);
    ASSERT_TRUE(Parse({"--help"}, options, error));
    EXPECT_TRUE(options.m_help);
    ASSERT_TRUE(Parse({"--version"}, options, error));
    EXPECT_TRUE(options.m_version);
}

TEST(Options, RefusesBadInputWithAMessageAndLeavesOptionsAlone)
{
    struct Case
    {
        std::vector<const char*> m_arguments;
        // Only a part of the message, so the wording around it may change without breaking the
        // test.
        const char* m_messagePart;
    };
    // Each row aims at one refusal. "99999999999999999999999" overflows 64 bits, "nan" and "inf"
    // are numbers to from_chars and fall to the finite check, and "320x480" shows that a layout
    // cannot be turned on its side. "--bundle=" has a value, but an empty one, while "--timeline"
    // at the end has none, so their messages differ.
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option \"--frobnicate\""},
        {{"headless"}, "unknown option"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "0"}, "--frames needs a whole number"},
        {{"--frames", "-3"}, "--frames needs a whole number"},
        {{"--frames", "12x"}, "--frames needs a whole number"},
        {{"--frames", "99999999999999999999999"}, "--frames needs a whole number"},
        {{"--frame-interval", "0"}, "--frame-interval needs seconds"},
        {{"--frame-interval", "nan"}, "--frame-interval needs seconds"},
        {{"--frame-interval", "inf"}, "--frame-interval needs seconds"},
        {{"--frame-interval", "-0.1"}, "--frame-interval needs seconds"},
        {{"--save-frame", "12"}, "--save-frame needs FRAME:PATH"},
        {{"--save-frame", "12:"}, "--save-frame needs FRAME:PATH"},
        {{"--save-frame", ":x.png"}, "--save-frame needs FRAME:PATH"},
        {{"--save-frame", "a:x.png"}, "--save-frame needs FRAME:PATH"},
        {{"--layout", "800x600"}, "--layout is one of"},
        {{"--layout", "320x480"}, "--layout is one of"},
        {{"--bundle="}, "--bundle needs a non-empty path"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--timeline"}, "--timeline needs a value"},
        {{"--launch-notification", "alert"}, "--launch-notification needs a JSON object"},
        {{"--dns-resolver", "127.0.0.1"}, "--dns-resolver needs IPV4:PORT"},
        {{"--dns-resolver", "127.0.0.1:0"}, "--dns-resolver needs IPV4:PORT"},
        {{"--dns-resolver", "127.0.0.1:70000"}, "--dns-resolver needs IPV4:PORT"},
        {{"--dns-resolver", "localhost:53"}, "--dns-resolver needs IPV4:PORT"},
        {{"--dns-resolver", "127.0.0.1:53x"}, "--dns-resolver needs IPV4:PORT"},
        {{"--reachable=yes"}, "--reachable takes no value"},
    };
    for (const Case& testCase : cases)
    {
        Options options;
        // Differs from the default of 0, so the last check fails both if a refused parse writes
        // its partial result and if it resets the options.
        options.m_frameLimit = 7;
        std::string error;
        // Prints the first argument on failure, to tell which row was accepted.
        EXPECT_FALSE(Parse(testCase.m_arguments, options, error)) << testCase.m_arguments[0];
        EXPECT_NE(error.find(testCase.m_messagePart), std::string::npos) << error;
        EXPECT_EQ(options.m_frameLimit, 7u) << "a refused parse must not change the options";
    }
}

TEST(Options, HelpNamesEveryOption)
{
    const std::string usage = GetUsageText();
    // A list kept by hand: an option missing from both this list and the usage text goes
    // unnoticed. The search is for a substring, so it shows that the name appears, not that its
    // description is right.
    for (const char* name :
         {"--help", "--version", "--headless", "--frames", "--frame-interval", "--timeline", "--save-frame",
          "--bundle", "--documents", "--caches", "--layout", "--stats", "--launch-notification", "--audio-wav",
          "--dns-resolver", "--reachable"})
        EXPECT_NE(usage.find(name), std::string::npos) << name;
    // Compares the two texts with each other instead of with a fixed number, so the test holds for
    // whichever version is built in.
    EXPECT_EQ(std::string(GetVersionText()), std::string("grave-runner ") + GetBundleVersion());
}

} // namespace
