// Runs the built program headless with the Google provider: the installation's deep link, given by
// the sign-in sandbox's answers, reaches the deep-link callbacks at start-up marked as a Google
// request; a link of nothing whitelisted reaches nobody; a build without a client id keeps the
// provider out and says so.

#include "tests/program_bundle.h"
#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
class GoogleProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() /
                   ("grave_runner_google_" + std::to_string(getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string Run(const std::string& answers, const std::string& bundle = GRAVE_RUNNER_CONTENT_DIR)
    {
        const std::filesystem::path answersFile = m_folder / "answers.json";
        std::ofstream(answersFile) << answers;
        const std::vector<std::string> arguments = {
            GRAVE_RUNNER_PROGRAM, "--headless", "--frames", "30", "--bundle", bundle,
            "--platform-sandbox", answersFile.string(), "--documents", (m_folder / "documents").string(),
            "--caches", (m_folder / "caches").string()};
        const std::string output = (m_folder / "output.txt").string();
        EXPECT_EQ(RunProgram(arguments, nullptr, output.c_str()), 0);
        std::ifstream in(output);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path m_folder;
};

TEST_F(GoogleProgram, TheInstallationsDeepLinkReachesTheCallbacksAtStartUpAsAGoogleRequest)
{
    // "giveCurrency:gems,openScreen:store"
    const std::string output =
        Run(R"({"signin":{"deepLink":"Z2l2ZUN1cnJlbmN5OmdlbXMsb3BlblNjcmVlbjpzdG9yZQ=="}})");
    EXPECT_NE(output.find("Services: provider Provider_Google started"), std::string::npos) << output;
    EXPECT_NE(output.find("Provider_Google: a deep link with giveCurrency,openScreen,originalSource goes to"),
              std::string::npos)
        << output;
    // The values are the link author's: they stay out of the log.
    EXPECT_EQ(output.find("gems"), std::string::npos) << output;

    // "foo:1"
    const std::string none = Run(R"({"signin":{"deepLink":"Zm9vOjE="}})");
    EXPECT_EQ(none.find("Provider_Google: a deep link"), std::string::npos) << none;
}

TEST_F(GoogleProgram, ABuildWithoutAClientIdKeepsTheProviderOutAndSaysSo)
{
    const std::filesystem::path bundle = Testing::LinkedContent(GRAVE_RUNNER_CONTENT_DIR, m_folder / "bundle");
    std::ofstream(bundle / "xml/Services/Provider_Google.xml", std::ios::trunc)
        << "<provider><googleClientId/></provider>";
    const std::string output = Run(R"({"signin":{"deepLink":"Zm9vOjE="}})", bundle.string());
    EXPECT_NE(output.find("Provider_Google: \"googleClientId\" has no value; Google stays out"), std::string::npos)
        << output;
    EXPECT_EQ(output.find("Services: provider Provider_Google started"), std::string::npos) << output;
}
} // namespace
