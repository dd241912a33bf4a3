// The program against the loopback online service: a scripted classic run with a universe given
// for the run, then a start without the profile. The guest logs in once, its run's coins reach the
// service by the next synchronisation, and nothing logs in again at the next start. A set the
// service announces, with another name for the ladder's first event, is what the menu shows.

#include "engine/platform/linux/frame_capture.h"
#include "tests/golden_frame.h"
#include "tests/peers/online/online_peer.h"
#include "tests/run_program.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The id the provider logged for the guest's account; empty when none.
std::string GuestAccount(const std::string& output)
{
    const std::string marker = "Provider_Aerie: guest ";
    const size_t at = output.find(marker);
    if (at == std::string::npos)
        return {};
    const size_t start = at + marker.size();
    return output.substr(start, output.find(' ', start) - start);
}

int Calls(const Peers::OnlinePeer& peer, const char* service, const char* method)
{
    int count = 0;
    for (const Json::Value& entry : peer.Log())
        count += entry["service"].asString() == service && entry["method"].asString() == method ? 1 : 0;
    return count;
}

TEST(ProgramOnline, AClassicRunsCoinsReachTheServiceAndTheGuestLogsInOnce)
{
    const fs::path folder = fs::temp_directory_path() / ("program-online-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    Peers::OnlinePeerOptions options;
    options.m_stateDir = (folder / "peer").string();
    options.m_signingKeyPem = ReadAll(AERIE_SIGNING_KEY);
    options.m_lifetime = std::chrono::seconds(600);
    // The game's own set: the service knows its currencies and gives a new account its gifts.
    options.m_staticSource = (fs::path(PLINTH_SOURCE_DIR) / "content/aerie").string();
    Peers::OnlinePeer peer(options);
    ASSERT_TRUE(peer.IsReady()) << peer.Error();

    const fs::path data = fs::path(PLINTH_SOURCE_DIR) / "tests/testdata/classic_run";
    const std::vector<std::string> common = {"--headless", "--documents", (folder / "documents").string(),
                                             "--caches", (folder / "caches").string(), "--universe",
                                             peer.UniverseUrl()};
    std::vector<std::string> run = {GRAVE_RUNNER_PROGRAM, "--classic-run", "--frames", "12000",
                                    "--run-touches", (data / "touches.txt").string(),
                                    "--run-profile", (data / "profile.json").string(),
                                    "--run-trace", (folder / "trace.txt").string()};
    run.insert(run.end(), common.begin(), common.end());
    ASSERT_EQ(RunProgram(run, nullptr, (folder / "run.txt").c_str()), 0) << ReadAll(folder / "run.txt");
    const std::string first = ReadAll(folder / "run.txt");
    const std::string account = GuestAccount(first);
    ASSERT_FALSE(account.empty()) << first;
    EXPECT_NE(ReadAll(folder / "trace.txt").find("record bank coins 52"), std::string::npos);
    EXPECT_EQ(Calls(peer, "auth", "guest"), 1);

    std::vector<std::string> again = {GRAVE_RUNNER_PROGRAM, "--frames", "600", "--frame-interval", "0.016666"};
    again.insert(again.end(), common.begin(), common.end());
    ASSERT_EQ(RunProgram(again, nullptr, (folder / "again.txt").c_str()), 0) << ReadAll(folder / "again.txt");
    EXPECT_EQ(Calls(peer, "auth", "guest"), 1) << ReadAll(folder / "again.txt");
    EXPECT_GE(Calls(peer, "game", "sync"), 1);
    // The login came before any synchronisation.
    const std::vector<Json::Value> log = peer.Log();
    for (const Json::Value& entry : log)
    {
        if (entry["service"].asString() == "game" && entry["method"].asString() == "sync")
            break;
        EXPECT_FALSE(entry["service"].asString() == "auth" && entry["method"].asString() != "guest")
            << entry.toStyledString();
    }
    EXPECT_EQ(peer.Account(account)["userData"]["bank"]["coins"]["qty"].asDouble(), 52.0)
        << peer.Account(account).toStyledString();
    if (!::testing::Test::HasFailure())
        fs::remove_all(folder);
}

// The shipped set's sources, with the settings the build adds and the ladder's first event renamed.
bool WriteRenamedEventSet(const fs::path& to, const std::string& displayName)
{
    const fs::path content = fs::path(PLINTH_SOURCE_DIR) / "content";
    std::error_code failure;
    fs::create_directories(to, failure);
    fs::copy(content / "aerie", to, fs::copy_options::recursive | fs::copy_options::overwrite_existing,
             failure);
    if (failure)
        return false;
    Json::Value settings;
    std::istringstream text(ReadAll(content / "xml/online_settings.json"));
    Json::CharReaderBuilder reader;
    std::string error;
    if (!Json::parseFromStream(reader, text, &settings, &error) || !settings["events230"]["ev01"].isObject())
        return false;
    settings["events230"]["ev01"]["displayName"] = displayName;
    Json::Value document(Json::objectValue);
    document["data"] = settings;
    std::ofstream(to / "Settings.json", std::ios::trunc)
        << Json::writeString(Json::StreamWriterBuilder(), document);
    return true;
}

TEST(ProgramOnline, TheMenuShowsTheEventNameOfTheSetTheServiceAnnounces)
{
    const fs::path folder = fs::temp_directory_path() / ("program-online-set-" + std::to_string(getpid()));
    fs::remove_all(folder);
    ASSERT_TRUE(WriteRenamedEventSet(folder / "set", "Grave Gallop"));
    Peers::OnlinePeerOptions options;
    options.m_stateDir = (folder / "peer").string();
    options.m_signingKeyPem = ReadAll(AERIE_SIGNING_KEY);
    options.m_lifetime = std::chrono::seconds(600);
    options.m_staticSource = (folder / "set").string();
    Peers::OnlinePeer peer(options);
    ASSERT_TRUE(peer.IsReady()) << peer.Error();

    // The first start lives until it has applied the set the login's reply announces: the
    // client keeps its record of the current set after the set's last file has arrived. The
    // second start begins from that set.
    const std::vector<std::string> common = {GRAVE_RUNNER_PROGRAM, "--headless", "--no-menu-lessons",
                                             "--layout", "480x320", "--frame-interval", "0.016666",
                                             "--documents", (folder / "documents").string(),
                                             "--caches", (folder / "caches").string(),
                                             "--universe", peer.UniverseUrl()};
    std::vector<std::string> fetch = common;
    fetch.insert(fetch.end(), {"--frames", "1000000"});
    const pid_t child = StartProgram(fetch, (folder / "fetch.txt").c_str());
    ASSERT_GT(child, 0);
    const Json::Value files = peer.StaticDataHashTable();
    const fs::path save = folder / "documents/save";
    const auto applied = [&]
    {
        std::error_code failure;
        const fs::file_time_type recorded = fs::last_write_time(save / "StaticData.json", failure);
        if (failure || files.empty())
            return false;
        for (const std::string& member : files.getMemberNames())
        {
            for (const std::string& suffix : {std::string(), std::string(".sig")})
            {
                const fs::path file = save / "ota" / (files[member].asString() + suffix);
                const fs::file_time_type written = fs::last_write_time(file, failure);
                if (failure || written > recorded)
                    return false;
            }
        }
        return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!applied() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(child, SIGTERM);
    ASSERT_EQ(WaitForProgram(child), 0) << ReadAll(folder / "fetch.txt");
    ASSERT_TRUE(applied()) << "the announced set was not applied\n" << ReadAll(folder / "fetch.txt");

    // A tap on the title once the splash has ended opens the menu.
    std::ofstream(folder / "timeline.txt", std::ios::trunc)
        << "250 touch down 0 0.3125 0.5\n252 touch up 0\n";
    const fs::path shot = folder / "menu.png";
    std::vector<std::string> menu = common;
    menu.insert(menu.end(), {"--frames", "300", "--timeline", (folder / "timeline.txt").string(),
                             "--save-frame", "290:" + shot.string()});
    ASSERT_EQ(RunProgram(menu, nullptr, (folder / "menu.txt").c_str()), 0) << ReadAll(folder / "menu.txt");
    Frame frame;
    std::string error;
    ASSERT_TRUE(Plinth::Linux::ReadPngRGBA(shot.string(), frame.rgba, frame.width, frame.height, &error))
        << error;
    ASSERT_EQ(frame.width, 480);
    ASSERT_EQ(frame.height, 320);
    EXPECT_EQ(Compare(frame, "online_set_event_name_menu"), "");
    if (!::testing::Test::HasFailure())
        fs::remove_all(folder);
}
} // namespace
