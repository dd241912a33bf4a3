/*
 * Checks folder resolution, folder creation, the stored device id and the locale and machine
 * facts. Tests that need a controlled environment fill g_environment and pass FakeEnvironment as
 * the reader, so the process's own variables don't affect them. The map outlives each test, so a
 * test assigns or clears it before reading. Tests that write files work below a TemporaryFolder,
 * which is deleted with its contents when the test ends.
 */
#include "engine/platform/linux/folders.h"
#include "engine/platform/linux/machine_facts.h"
#include "engine/platform/linux/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

using namespace Plinth::Linux;

namespace
{

// The environment the reader answers from, per test.
std::map<std::string, std::string> g_environment;

// The pointer leads into the map's own string, so it holds only until g_environment is next
// changed. A name not in the map gives null, as getenv does for an unset variable.
const char* FakeEnvironment(const char* name)
{
    const auto found = g_environment.find(name);
    return found != g_environment.end() ? found->second.c_str() : nullptr;
}

// Owns one fresh directory under /tmp for the length of a scope; the destructor also runs when a
// failed ASSERT returns early from the test.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        // A writable array rather than a pointer to a literal, because mkdtemp replaces the X
        // characters in place.
        char path[] = "/tmp/plinth_folders_XXXXXX";
        m_path = mkdtemp(path);
    }
    ~TemporaryFolder() { std::filesystem::remove_all(m_path); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

TEST(Folders, XdgVariablesAndTheirDefaults)
{
    struct Case
    {
        std::map<std::string, std::string> m_environment;
        const char* m_documents;
        const char* m_caches;
    };
    const Case cases[] = {
        {{{"HOME", "/home/ann"}}, "/home/ann/.local/share/grave-runner", "/home/ann/.cache/grave-runner"},
        {{{"HOME", "/home/ann/"}, {"XDG_DATA_HOME", "/data/"}, {"XDG_CACHE_HOME", "/fast/cache"}},
         "/data/grave-runner",
         "/fast/cache/grave-runner"},
        // Empty and relative values are ignored, as the base directory rules ask.
        {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", ""}, {"XDG_CACHE_HOME", "relative/cache"}},
         "/home/ann/.local/share/grave-runner",
         "/home/ann/.cache/grave-runner"},
    };
    for (const Case& testCase : cases)
    {
        g_environment = testCase.m_environment;
        const Folders folders = ResolveFolders(Options(), &FakeEnvironment);
        EXPECT_EQ(folders.m_documents, testCase.m_documents);
        EXPECT_EQ(folders.m_caches, testCase.m_caches);
        // An ASSERT, not an EXPECT: back() on an empty string is undefined, so the test must stop
        // here if the bundle path is empty.
        ASSERT_FALSE(folders.m_bundle.empty());
        EXPECT_NE(folders.m_bundle.back(), '/');
    }

    // Without HOME the password database supplies a home; either way the path is absolute.
    g_environment.clear();
    // The home now depends on the account running the test, so only the leading slash and the
    // fixed tail of the path are compared.
    const Folders folders = ResolveFolders(Options(), &FakeEnvironment);
    EXPECT_EQ(folders.m_documents.front(), '/');
    EXPECT_NE(folders.m_documents.find("/.local/share/grave-runner"), std::string::npos);
}

TEST(Folders, OptionsOverrideEverything)
{
    // Every variable is set to a usable value, so a path that wrongly came from the environment
    // would show up below.
    g_environment = {{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/data"}, {"XDG_CACHE_HOME", "/cache"}};
    Options options;
    options.m_bundlePath = "/opt/content/";
    options.m_documentsPath = "/tmp/docs";
    options.m_cachesPath = "/tmp/caches//";
    const Folders folders = ResolveFolders(options, &FakeEnvironment);
    EXPECT_EQ(folders.m_bundle, "/opt/content");
    EXPECT_EQ(folders.m_documents, "/tmp/docs");
    EXPECT_EQ(folders.m_caches, "/tmp/caches");
}

TEST(Folders, EnsureFolderMakesParentsAndRefusesFiles)
{
    TemporaryFolder root;
    // None of a, b and c exists yet, so one call has to make three levels.
    const std::string nested = root.Path() + "/a/b/c";
    EXPECT_TRUE(EnsureFolder(nested));
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    EXPECT_TRUE(EnsureFolder(nested)) << "an existing folder is fine";
    std::ofstream(root.Path() + "/file") << "x";
    // Here mkdir reports EEXIST, which is tolerated, and the directory check then refuses the
    // file. For the path below it, mkdir itself fails because a parent is not a directory.
    EXPECT_FALSE(EnsureFolder(root.Path() + "/file"));
    EXPECT_FALSE(EnsureFolder(root.Path() + "/file/below"));
    EXPECT_FALSE(EnsureFolder(""));
}

TEST(Folders, DeviceIdIsMadeOnceAndKept)
{
    TemporaryFolder root;
    const std::string documents = root.Path() + "/documents";
    std::string first;
    // The documents folder has not been made at this point, so the call must manage without it.
    ASSERT_TRUE(ReadOrCreateDeviceId(documents, first));
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    std::string second;
    ASSERT_TRUE(ReadOrCreateDeviceId(documents, second));
    EXPECT_EQ(first, second);
    EXPECT_FALSE(std::filesystem::exists(documents + "/device-idtmp"));

    // A damaged file is replaced rather than trusted.
    std::ofstream(documents + "/device-id") << "not an id\n";
    // The unnamed stream above is closed at the end of its statement, so the damaged text is in
    // the file before this read.
    std::string third;
    ASSERT_TRUE(ReadOrCreateDeviceId(documents, third));
    EXPECT_NE(third, first);
    EXPECT_EQ(third.size(), 32u);

    // A new one asked for replaces the kept one, and is what the next read finds.
    std::string fresh;
    ASSERT_TRUE(CreateDeviceId(documents, fresh));
    EXPECT_NE(fresh, third);
    std::string reread;
    ASSERT_TRUE(ReadOrCreateDeviceId(documents, reread));
    EXPECT_EQ(reread, fresh);

    // An empty documents path must fail in both functions.
    std::string none;
    EXPECT_FALSE(ReadOrCreateDeviceId("", none));
    EXPECT_FALSE(CreateDeviceId("", none));
}

TEST(MachineFacts, LocaleNamesSplit)
{
    struct Case
    {
        const char* m_name;
        const char* m_language;
        const char* m_country;
        const char* m_locale;
    };
    // The rows cover a dropped encoding or modifier, a country raised to capitals ("pt_br" gives
    // "BR"), a numeric region, and names that leave all three results empty.
    const Case cases[] = {
        {"en_GB.UTF-8", "en", "GB", "en_GB"},
        {"de_DE@euro", "de", "DE", "de_DE"},
        {"fr", "fr", "", "fr"},
        {"pt_br", "pt", "BR", "pt_BR"},
        {"C", "", "", ""},
        {"POSIX", "", "", ""},
        {"C.UTF-8", "", "", ""},
        {"", "", "", ""},
        {"../etc", "", "", ""},
        {"es_419", "es", "419", "es_419"},
    };
    for (const Case& testCase : cases)
    {
        // Filled beforehand so that a result left untouched fails: for "C" the outputs must be
        // cleared, not merely skipped.
        std::string language = "stale";
        std::string country = "stale";
        std::string locale = "stale";
        SplitLocaleName(testCase.m_name, language, country, locale);
        EXPECT_EQ(language, testCase.m_language) << testCase.m_name;
        EXPECT_EQ(country, testCase.m_country) << testCase.m_name;
        EXPECT_EQ(locale, testCase.m_locale) << testCase.m_name;
    }
}

TEST(MachineFacts, LanguageFollowsTheCLibrarysOrder)
{
    // Variables are added one at a time, each expected to beat those before it: LC_ALL over
    // LC_MESSAGES over LANG.
    g_environment = {{"LANG", "de_DE.UTF-8"}};
    EXPECT_EQ(ReadMachineFacts(&FakeEnvironment).m_language, "de");
    g_environment = {{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR"}};
    EXPECT_EQ(ReadMachineFacts(&FakeEnvironment).m_language, "fr");
    g_environment = {{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LC_ALL", "ja_JP.UTF-8"}};
    const MachineFacts facts = ReadMachineFacts(&FakeEnvironment);
    EXPECT_EQ(facts.m_language, "ja");
    EXPECT_EQ(facts.m_country, "JP");
    EXPECT_EQ(facts.m_locale, "ja_JP");
    g_environment = {{"LC_ALL", ""}, {"LANG", "it_IT"}};
    EXPECT_EQ(ReadMachineFacts(&FakeEnvironment).m_language, "it") << "an empty variable is skipped";
    g_environment.clear();
    EXPECT_EQ(ReadMachineFacts(&FakeEnvironment).m_language, "");
}

TEST(MachineFacts, ComeFromTheMachine)
{
    // Uses the default reader and the real machine, so the checks are limited to what holds on any
    // Linux host.
    const MachineFacts facts = ReadMachineFacts();
    EXPECT_EQ(facts.m_systemName, "Linux");
    EXPECT_FALSE(facts.m_systemVersion.empty());
    EXPECT_FALSE(facts.m_machine.empty());
    EXPECT_GT(facts.m_physicalMemoryBytes, 0u);
    // A machine with no IPv4 address passes, as the loop then has nothing to check.
    for (const std::string& address : facts.m_ipv4Addresses)
        EXPECT_EQ(address.find_first_not_of("0123456789."), std::string::npos) << address;
}

} // namespace
