// The carry-over survives a kill at any moment of the start-up that makes it: a child program
// starts the real provider over a store not yet carried and is killed at a random moment; the next
// start then ends with exactly the store's values and one mark, never with the amounts twice.

#include "engine/core/test_child_process.h"
#include "engine/core/test_temp_folder.h"
#include "online/adapters/aerie/aerie_test_support.h"
#include "online/adapters/local/local_store.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace Plinth
{
namespace Testing
{
namespace
{

struct GuestState
{
    std::string guid;
    long long coins = -1;
    long long energy = -1;
    int magnet = -1;
    std::string mark;
    size_t batches = 0;
};

// Runs the child to its end and reads the state it prints; false when it printed none.
bool RunOnce(const std::filesystem::path& content, const std::filesystem::path& documents, GuestState& state)
{
    int output = -1;
    const pid_t child = StartChild({AERIE_CARRY_CHILD, content.string(), documents.string(), "once"}, output);
    if (child <= 0)
        return false;
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = read(output, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(count));
    close(output);
    int status = 0;
    waitpid(child, &status, 0);
    std::istringstream line(text);
    std::string word;
    return line >> word >> state.guid >> state.coins >> state.energy >> state.magnet >> state.mark >> state.batches &&
           word == "state" && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void CopyFolder(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::filesystem::remove_all(to);
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
}

class AerieCarryOverKillTest : public ::testing::TestWithParam<unsigned>
{
};

TEST_P(AerieCarryOverKillTest, EachStartAfterAKillEndsWithTheStoresValuesAndOneMark)
{
    TempFolder content("carry-kill-content");
    TempFolder documents("carry-kill-documents");
    TempFolder saved("carry-kill-saved");
    WriteFile(content.Path() / "xml/Services/Provider_Aerie.xml",
              ReadText(std::string(AERIE_SHIPPED_SERVICES) + "Provider_Aerie.xml"));
    CopyShippedAerieSet(content.Path() / "aerie");

    // A first start makes the guest; then the local provider's store of it appears.
    GuestState fresh;
    ASSERT_TRUE(RunOnce(content.Path(), documents.Path(), fresh));
    LocalUserStates users;
    users[fresh.guid].bank = {{"coins", 1234}, {"energy", 4500}};
    users[fresh.guid].inventory = {{"magnet", 3}};
    const std::string store = LocalStore::Write(users);
    WriteFile(documents.Path() / LocalStore::c_fileName, store);
    const std::filesystem::path before = saved.Path() / "before";
    CopyFolder(documents.Path(), before);

    // How long a start takes here, so that the kills spread over all of it.
    int64_t startTime = 0;
    for (int run = 0; run < 3; ++run)
    {
        CopyFolder(before, documents.Path());
        const int64_t started = MonotonicMicroseconds();
        GuestState carried;
        ASSERT_TRUE(RunOnce(content.Path(), documents.Path(), carried));
        startTime = std::max(startTime, MonotonicMicroseconds() - started);
    }

    std::mt19937 random(GetParam());
    std::uniform_int_distribution<int64_t> delay(0, startTime + startTime / 5);
    const std::string mark = OnlineData::Sha1Hex(store);
    for (int kill = 0; kill < 100; ++kill)
    {
        SCOPED_TRACE("kill " + std::to_string(kill));
        CopyFolder(before, documents.Path());
        int output = -1;
        const pid_t child = StartChild({AERIE_CARRY_CHILD, content.Path().string(), documents.Path().string()}, output);
        ASSERT_GT(child, 0);
        std::string pending;
        long long unused = 0;
        DrainSteps(output, pending, unused, MonotonicMicroseconds() + delay(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(output);

        GuestState next;
        ASSERT_TRUE(RunOnce(content.Path(), documents.Path(), next)) << "the start after the kill failed";
        EXPECT_EQ(next.guid, fresh.guid);
        EXPECT_EQ(next.coins, 1234);
        EXPECT_EQ(next.energy, 4500);
        EXPECT_EQ(next.magnet, 3);
        EXPECT_EQ(next.mark, mark);
        // One batch more than before the carry: the amounts and the mark went in together, once.
        EXPECT_EQ(next.batches, fresh.batches + 1);
        if (HasFailure())
            return;
    }
}

// Three entries of a hundred kills each.
INSTANTIATE_TEST_SUITE_P(Seeds, AerieCarryOverKillTest, ::testing::Values(20261230u, 7u, 1913u));

} // namespace
} // namespace Testing
} // namespace Plinth
