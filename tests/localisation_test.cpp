// The built program picks its texts in the device's language as the locale data matches it, from
// string tables that exist only inside the password-protected asset archive.

#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
std::string RunWithLanguage(const std::string& folder, const char* language)
{
    setenv("LANG", language, 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    const std::string log = folder + "/log.txt";
    const int status = RunProgram({GRAVE_RUNNER_PROGRAM, "--headless", "--frames", "2", "--documents",
                                   folder + "/documents", "--caches", folder + "/caches"},
                                  nullptr, log.c_str());
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return status == 0 ? text.str() : "exit status " + std::to_string(status) + "\n" + text.str();
}
} // namespace

TEST(Localisation, ADeviceInCanadianFrenchReadsTheFrenchTextsFromTheArchive)
{
    char folderTemplate[] = "/tmp/grave_runner_texts_XXXXXX";
    const char* made = mkdtemp(folderTemplate);
    ASSERT_NE(made, nullptr);
    const std::string folder = made;
    const struct
    {
        const char* locale;
        const char* expected;
    } cases[] = {
        {"fr_CA.UTF-8", "game texts in fr\n"}, // no Canadian table: the registry matches it to French
        {"de_DE.UTF-8", "game texts in de\n"},
        {"ja_JP.UTF-8", "game texts in en\n"}, // no match: the English fallback
    };
    for (const auto& c : cases)
    {
        const std::string log = RunWithLanguage(folder, c.locale);
        EXPECT_NE(log.find(c.expected), std::string::npos) << c.locale << ":\n" << log;
        EXPECT_EQ(log.find("asset archive"), std::string::npos) << log;
    }
    EXPECT_EQ(std::system(("rm -rf " + folder).c_str()), 0);
}
