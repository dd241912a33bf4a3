// Orders survive a kill at any moment: the probe buys with real money one order after another,
// paying each as the platform store would, and is killed at random moments and started again.
// After every kill "Purchases.json" reads, and no order went back to a status before one it had
// reached; once the waiting receipts are finished, every paid order is valid on both sides and the
// service granted each one item exactly once.

#include "tests/online/probe_fixture.h"
#include "tools/online_data_tool/online_data_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using Plinth::Testing::MonotonicMicroseconds;
using Plinth::Testing::StartChild;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Reads the child's lines until the deadline (or until one arrived, when `first`), keeping the
// ids it printed as paid.
void ReadPaid(int output, std::string& pending, std::set<std::string>& paid, int64_t until, bool first)
{
    probe::ReadLinesUntil(output, pending, until, first,
                          [&](const std::string& line)
                          {
                              if (line.rfind("paid ", 0) != 0)
                                  return false;
                              paid.insert(line.substr(5));
                              return true;
                          });
}

// How far an order got; the service's verdicts all come last.
int Rank(const std::string& status)
{
    if (status == "CL_CREATED")
        return 0;
    if (status == "PENDING")
        return 1;
    if (status == "CL_FINISHING")
        return 2;
    return 3;
}

// Four sequences of fifty kills, each against its own service, so that they run side by side.
class PurchaseKillTest : public ::testing::TestWithParam<unsigned>
{
};

TEST_P(PurchaseKillTest, EveryPaidOrderEndsValidAndGrantedOnceWhateverMomentTheProbeDies)
{
    probe::KillPeer service;
    ASSERT_NO_FATAL_FAILURE(service.Start("online-purchase-kill", ONLINE_STATIC_SOURCES, ONLINE_TEST_KEYS));
    const auto& peer = service.m_peer;
    const fs::path& dir = service.m_dir;
    // The probe's store pays order N with "receipt-order-N"; the service knows those receipts.
    std::vector<std::string> receipts;
    for (int n = 1; n <= 5000; ++n)
        receipts.push_back("receipt-order-" + std::to_string(n));
    peer->IssueReceipts(receipts);

    std::mt19937 random(GetParam());
    std::uniform_int_distribution<int> delay(0, 60000);
    std::set<std::string> paid;
    std::map<std::string, int> reached;
    fs::path file;
    for (int kill = 0; kill < 50; ++kill)
    {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int output = -1;
        const pid_t child = StartChild(service.Command("purchase-loop"), output);
        ASSERT_GT(child, 0);
        std::string pending;
        const size_t before = paid.size();
        // Each kill waits for the purchases to be under way, so that it lands among them.
        ReadPaid(output, pending, paid, MonotonicMicroseconds() + 30000000, true);
        if (paid.size() == before)
        {
            probe::KillChild(child);
            close(output);
            FAIL() << "the probe paid for nothing; it wrote: " << pending;
        }
        ReadPaid(output, pending, paid, MonotonicMicroseconds() + delay(random), false);
        const int status = probe::KillChild(child);
        ASSERT_NE(status, -1);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the probe ended by itself with status " << status;
        ReadPaid(output, pending, paid, MonotonicMicroseconds(), false);
        close(output);

        if (file.empty())
        {
            for (const auto& entry : fs::recursive_directory_iterator(dir / "client"))
            {
                if (entry.path().filename() == "Purchases.json")
                    file = entry.path();
            }
        }
        ASSERT_FALSE(file.empty());
        std::string text;
        std::string error;
        ASSERT_TRUE(OnlineData::Unseal(ReadAll(file), OnlineData::DefaultFileKeys(), false, text, error))
            << error;
        Json::Value data;
        std::istringstream stream(text);
        Json::CharReaderBuilder builder;
        std::string errors;
        ASSERT_TRUE(Json::parseFromStream(builder, stream, &data, &errors)) << errors;
        for (const Json::Value& order : data["purchases"])
        {
            if (!order["orderId"].isString())
                continue;
            const std::string id = order["orderId"].asString();
            const int rank = Rank(order["status"].asString());
            EXPECT_GE(rank, reached[id]) << id << " went back to " << order["status"].asString();
            reached[id] = std::max(reached[id], rank);
        }
        for (const auto& [id, rank] : reached)
        {
            bool present = false;
            for (const Json::Value& order : data["purchases"])
                present = present || order["orderId"] == Json::Value(id);
            EXPECT_TRUE(present) << id << " was lost";
        }
    }

    const probe::ProbeRun drain = probe::RunProbe(service.Arguments("purchase-drain"));
    ASSERT_EQ(drain.m_status, 0) << drain.m_output;

    // Paid: printed as paid, or stored with its receipt before a kill took the print.
    for (const auto& [id, rank] : reached)
    {
        if (rank >= Rank("CL_FINISHING"))
            paid.insert(id);
    }
    const Json::Value orders = peer->Orders();
    int valid = 0;
    for (const std::string& id : orders.getMemberNames())
        valid += orders[id]["status"] == "VALID" ? 1 : 0;
    for (const std::string& id : paid)
        EXPECT_EQ(orders[id]["status"], "VALID") << id;
    EXPECT_EQ(valid, static_cast<int>(paid.size()));
    std::string sealed;
    std::string error;
    ASSERT_TRUE(OnlineData::Unseal(ReadAll(file), OnlineData::DefaultFileKeys(), false, sealed, error))
        << error;
    Json::Value data;
    std::istringstream stream(sealed);
    Json::CharReaderBuilder builder;
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(builder, stream, &data, &errors)) << errors;
    for (const Json::Value& order : data["purchases"])
    {
        if (paid.count(order["orderId"].asString()) != 0)
        {
            EXPECT_EQ(order["status"], "VALID") << order["orderId"];
        }
    }
    const std::vector<std::string> accounts = peer->AccountIds();
    ASSERT_EQ(accounts.size(), 1u);
    const int granted =
        peer->Account(accounts[0])["userData"]["inventory"]["gem_pack_small"]["count"].asInt();
    EXPECT_EQ(granted, valid);
    EXPECT_EQ(drain.m_output, "gems " + std::to_string(valid) + "\n");
    EXPECT_GT(paid.size(), 25u);
    service.Stop();
}

INSTANTIATE_TEST_SUITE_P(Seeds, PurchaseKillTest, ::testing::Values(20261230u, 7u, 1999u, 424242u));

} // namespace
