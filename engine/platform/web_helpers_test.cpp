/*
 * URL opening, mail composing and the start of crash reporting are tested from the outside. For
 * the opener tests the fixture installs a small script in a fresh temporary folder; the script
 * records its arguments in a file, and WaitForArguments polls for that file because the opener
 * runs as a process of its own. TearDown waits for those processes before it deletes the folder
 * they write to. The crash-report tests use captured log output and a temporary XML file instead.
 */
#include "engine/platform/linux/open_url.h"
#include "engine/platform/web_helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Plinth;

namespace
{

// The scheme is matched whole and in any case: "HTTPS" passes, "httpx" does not. A bare "http:" is
// refused, and so is an otherwise good URL that holds a blank, a line break or the control
// character 0x7f.
TEST(WebHelpers, OnlyWebAndMailUrlsAreOpenable)
{
    struct Case
    {
        const char* m_url;
        bool m_openable;
    };
    const Case cases[] = {
        {"http://example.invalid/", true},
        {"https://example.invalid/a?b=c&d=e", true},
        {"HTTPS://example.invalid/", true},
        {"mailto:someone@example.invalid?subject=Hi", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.invalid/", false},
        {"httpx://example.invalid/", false},
        {"/usr/bin/xterm", false},
        {"--help", false},
        {"http:", false},
        {"", false},
        {nullptr, false},
        {"https://example.invalid/a b", false},
        {"https://example.invalid/\na", false},
        {"https://example.invalid/\x7f", false},
    };
    // A null char pointer must not be streamed, so the message names it in words.
    for (const Case& c : cases)
        EXPECT_EQ(Linux::IsOpenableUrl(c.m_url), c.m_openable) << (c.m_url != nullptr ? c.m_url : "(null)");
}

// The opener is replaced by a script of the test's own that writes its arguments, one per line,
// with their count first, into a file.
class OpenUrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/plinth_open_url_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        m_output = m_folder + "/args.txt";
        const std::string script = m_folder + "/opener";
        // The script writes to a ".tmp" file and renames it when complete. WaitForArguments takes
        // the existence of the output file as the sign that it is finished, and without the rename
        // could read half of it.
        std::ofstream(script) << "#!/bin/sh\n"
                                 "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '"
                              << m_output << ".tmp'\nmv '" << m_output << ".tmp' '" << m_output << "'\n";
        // The stream above was a temporary and is already closed, so the script is complete; it
        // still needs the execute bit to be started.
        chmod(script.c_str(), 0700);
        Linux::SetUrlOpenerProgram(script);
    }
    void TearDown() override
    {
        // Gives running openers up to 200 * 10 ms, two seconds, to end before their folder is
        // removed.
        for (int i = 0; i < 200 && Linux::ReapUrlOpeners() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Linux::SetUrlOpenerProgram("");
        std::filesystem::remove_all(m_folder);
    }

    // The opener's recorded arguments; empty when it wrote none within two seconds.
    std::string WaitForArguments()
    {
        for (int i = 0; i < 200; ++i)
        {
            std::ifstream in(m_output);
            if (in)
            {
                std::stringstream text;
                text << in.rdbuf();
                return text.str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "";
    }

    std::string m_folder;
    std::string m_output;
};

TEST_F(OpenUrlTest, TheUrlIsTheOpenersOnlyArgumentAndNoShellReadsIt)
{
    // Quotes, ";", "&", "|", "`" and "$(...)" would all do something in a shell.
    const std::string url = "https://example.invalid/a?x=1&y=$(touch%20" + m_folder + "/pwned);z='q'|`id`\"";
    ASSERT_TRUE(Web::OpenUrl(url.c_str()));
    // The leading 1 is the script's argument count: it shows that the URL arrived as one argument,
    // not split.
    EXPECT_EQ(WaitForArguments(), "1\n" + url + "\n");
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/pwned"));
}

TEST_F(OpenUrlTest, RefusedUrlsStartNothing)
{
    for (const char* url : {"file:///etc/passwd", "-e", "javascript:x"})
        EXPECT_FALSE(Web::OpenUrl(url)) << url;
    // An opener started by mistake would need a moment to write its file; checking at once could
    // miss it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(std::filesystem::exists(m_output));
}

TEST_F(OpenUrlTest, AnOpenerThatCannotStartAnswersFalse)
{
    // Nothing exists at this path, so the failure to start has to come back through OpenUrl's own
    // result.
    Linux::SetUrlOpenerProgram(m_folder + "/missing");
    EXPECT_FALSE(Web::OpenUrl("https://example.invalid/"));
}

TEST_F(OpenUrlTest, ComposedMailKeepsSubjectAndBodyInsideTheirValues)
{
    ASSERT_TRUE(Email::ComposeEmail("rufus@example.invalid", "Hello there", "fish & chips=yes"));
    // A blank becomes "%20"; "&" and "=" are encoded too, so the body cannot add parameters.
    EXPECT_EQ(WaitForArguments(),
              "1\nmailto:rufus@example.invalid?subject=Hello%20there&body=fish%20%26%20chips%3Dyes\n");
}

TEST(CrashReport, StartsOnceAndOnlyInARunningApplication)
{
    // Both calls fall inside the capture, so finding exactly one line shows that the second did
    // nothing. The test relies on no application running in this process.
    testing::internal::CaptureStderr();
    CrashReportStartup::StartCrashReporting();
    CrashReportStartup::StartCrashReporting();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "grave-runner: crash reports are off (no application is running)\n");
}

TEST(CrashReport, TweaksGiveTheEmailAndUserNameOfTopLevelElementsInAnyCase)
{
    // The process id keeps test runs at the same time from sharing a file.
    const std::string path = testing::TempDir() + "tweaks_" + std::to_string(getpid()) + ".xml";
    // The nested e-mail must be passed over, and the last element, a username without a value,
    // must not clear the name already found.
    std::ofstream(path) << "<EMAIL value=\"dev@example.com\"/>\n<UserName value=\"rufus\"/>\n"
                           "<group><email value=\"nested@example.com\"/></group>\n<username/>\n";
    std::string email;
    std::string user;
    EXPECT_TRUE(CrashReportStartup::ReadTweaks(path.c_str(), email, user));
    EXPECT_EQ(email, "dev@example.com");
    EXPECT_EQ(user, "rufus");
    std::remove(path.c_str());
    EXPECT_FALSE(CrashReportStartup::ReadTweaks(path.c_str(), email, user));
}

} // namespace
