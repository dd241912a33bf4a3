// The program against the loopback online service: a scripted classic run with a universe given
// for the run, then a start without the profile. The guest logs in once, its run's coins reach the
// service by the next synchronisation, and nothing logs in again at the next start. A set the
// service announces, with another name for the ladder's first event, is what the menu shows. What
// the store sells, for money or gems, reaches the account. The dashboard's page signs in through
// Facebook and Google, the latter's consent also inside the game when the remote switch says so.

#include "engine/platform/key_store.h"
#include "engine/platform/kits/views/view.h"
#include "engine/services/providers/google/google.h"
#include "engine/services/providers/google/google_sign_in_url_opener.h"
#include "engine/services/providers/google/provider_google.h"
#include "engine/services/remote_configuration.h"
#include "engine/services/service_configuration.h"
#include "engine/services/service_manager.h"
#include "engine/shell/run_game.h"
#include "game/grave_runner_game.h"
#include "game/screens/main_menu.h"
#include "online/adapters/aerie/provider_aerie.h"
#include "engine/platform/kits/social/social_sandbox.h"
#include "engine/platform/linux/frame_capture.h"
#include "engine/platform/linux/overlay_panels.h"
#include "tests/golden_frame.h"
#include "tests/online/program_peer_support.h"
#include "tests/peers/envelope_maker.h"
#include "tests/peers/http_peer.h"
#include "tests/peers/online/online_peer.h"
#include "tests/peers/social_peer.h"
#include "tests/program_bundle.h"
#include "tests/run_program.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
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

int Calls(const Peers::OnlinePeer& peer, const char* service, const char* method)
{
    int count = 0;
    for (const Json::Value& entry : peer.Log())
        count += entry["service"].asString() == service && entry["method"].asString() == method ? 1 : 0;
    return count;
}

// Runs the program until `done` holds, or two minutes have passed, then ends it as a polite kill
// does; the program's status. What these runs wait for (a login, a call, a page) arrives in the
// machine's time, not the fixed clock's frames: a fixed number of frames raced it on a loaded
// machine.
template <typename Done>
int RunUntil(std::vector<std::string> arguments, const fs::path& output, const Done& done)
{
    arguments.insert(arguments.end(), {"--frames", "1000000"});
    const pid_t child = StartProgram(arguments, output.c_str());
    if (child <= 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(child, SIGTERM);
    return WaitForProgram(child);
}

TEST(ProgramOnline, AClassicRunsCoinsReachTheServiceAndTheGuestLogsInOnce)
{
    const fs::path folder = fs::temp_directory_path() / ("program-online-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The game's own set: the service knows its currencies and gives a new account its gifts.
    Peers::OnlinePeer peer(PeerOptions(folder, fs::path(PLINTH_SOURCE_DIR) / "content/aerie"));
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
    Peers::OnlinePeer peer(PeerOptions(folder, folder / "set"));
    ASSERT_TRUE(peer.IsReady()) << peer.Error();

    // The first start lives until it has applied the set the login's reply announces: the
    // client keeps its record of the current set after the set's last file has arrived. The
    // second start begins from that set.
    const std::vector<std::string> common = {GRAVE_RUNNER_PROGRAM, "--headless", "--no-menu-lessons",
                                             "--layout", "480x320", "--frame-interval", "0.016666",
                                             "--documents", (folder / "documents").string(),
                                             "--caches", (folder / "caches").string(),
                                             "--universe", peer.UniverseUrl()};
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
    ASSERT_EQ(RunUntil(common, folder / "fetch.txt", applied), 0) << ReadAll(folder / "fetch.txt");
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
// A guest is not signed in: whatever friends its account has on the service, its leaderboard is
// its own row, named "You", and it asks the service for no friends' board (which would refuse a
// guest). Friends with scores are planned for the guest's account after its first start.
TEST(ProgramOnline, TheGuestsLeaderboardIsItsOwnRowNamedYou)
{
    const fs::path folder = fs::temp_directory_path() / ("program-online-board-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    Peers::OnlinePeer peer(PeerOptions(folder, fs::path(PLINTH_SOURCE_DIR) / "content/aerie"));
    ASSERT_TRUE(peer.IsReady()) << peer.Error();
    const std::vector<std::string> common = {GRAVE_RUNNER_PROGRAM, "--headless",
                                             "--no-menu-lessons",  "--reachable",
                                             "--layout",           "480x320",
                                             "--frame-interval",   "0.016666",
                                             "--documents",        (folder / "documents").string(),
                                             "--caches",           (folder / "caches").string(),
                                             "--universe",         peer.UniverseUrl()};
    std::vector<std::string> first = common;
    first.insert(first.end(), {"--frames", "600"});
    ASSERT_EQ(RunProgram(first, nullptr, (folder / "first.txt").c_str()), 0) << ReadAll(folder / "first.txt");
    const std::string account = GuestAccount(ReadAll(folder / "first.txt"));
    ASSERT_FALSE(account.empty()) << ReadAll(folder / "first.txt");
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    for (const auto& [name, score] : {std::pair<const char*, int>{"Wraith", 900}, {"Gallop", 400}})
    {
        const std::string friendId = peer.CreateAccount();
        Json::Value profile(Json::objectValue);
        profile["displayName"] = name;
        peer.SetProfile(friendId, profile);
        peer.AddScore(friendId, "ClassicSprint", score, now);
        peer.MakeFriends(account, friendId);
    }

    // The title tapped away, the menu's leaderboard button.
    std::ofstream(folder / "timeline.txt", std::ios::trunc)
        << "250 touch down 0 0.3125 0.5\n252 touch up 0\n320 touch down 0 0.8125 0.8938\n322 touch up 0\n";
    const fs::path shot = folder / "board.png";
    std::vector<std::string> board = common;
    board.insert(board.end(),
                 {"--frames", "420", "--timeline", (folder / "timeline.txt").string(), "--save-frame",
                  "410:" + shot.string(), "--screen-trace", (folder / "trace.txt").string()});
    ASSERT_EQ(RunProgram(board, nullptr, (folder / "board.txt").c_str()), 0) << ReadAll(folder / "board.txt");
    EXPECT_NE(ReadAll(folder / "trace.txt").find(" show Leaderboards"), std::string::npos)
        << ReadAll(folder / "trace.txt");
    EXPECT_EQ(Calls(peer, "leaderboards", "getFriendLeaderboard"), 0);
    Frame frame;
    std::string error;
    ASSERT_TRUE(Plinth::Linux::ReadPngRGBA(shot.string(), frame.rgba, frame.width, frame.height, &error))
        << error;
    EXPECT_EQ(Compare(frame, "online_guest_leaderboard"), "");
    if (!::testing::Test::HasFailure())
        fs::remove_all(folder);
}

// The built content, each top-level entry linked, with the services' folder a copy whose files the
// test may rewrite: the build's empty addresses become the test's peers'.
fs::path LinkedContent(const fs::path& to)
{
    return Testing::LinkedContent(GRAVE_RUNNER_CONTENT_DIR, to);
}

void ReplaceAttribute(const fs::path& file, const std::string& name, const std::string& value)
{
    std::string text = ReadAll(file);
    const std::string start = name + "=\"";
    const size_t at = text.find(start);
    ASSERT_NE(at, std::string::npos) << file;
    const size_t end = text.find('"', at + start.size());
    text.replace(at + start.size(), end - at - start.size(), value);
    std::ofstream(file, std::ios::trunc) << text;
}

// The settings' SUPPORT opens a mail to the build's address, handed to a stand-in for the desktop's
// opener that writes down what it was given; a build with a dashboard asks for its sign-in page as
// the title goes, and for the page of the game's prompt when the settings' ACCOUNT is tapped.
TEST(ProgramOnline, SupportOpensAMailAndTheTitlesEndFetchesTheDashboardsSignInPage)
{
    const fs::path folder = fs::temp_directory_path() / ("program-online-account-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "bin");
    Peers::OnlinePeer peer(PeerOptions(folder, fs::path(PLINTH_SOURCE_DIR) / "content/aerie"));
    ASSERT_TRUE(peer.IsReady()) << peer.Error();
    Peers::HttpPeer pages;
    pages.SetFile("/dashboard", "<html>dashboard</html>", "text/html");

    const fs::path opened = folder / "opened.txt";
    {
        std::ofstream opener(folder / "bin/xdg-open");
        opener << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.string() << "'\n";
    }
    fs::permissions(folder / "bin/xdg-open", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", ((folder / "bin").string() + ":" + path).c_str(), 1);
    // Each run from its own content and folders, along its taps; its screen trace. With `done`, the
    // run lasts until it holds instead of a fixed number of frames.
    const auto play = [&](const std::string& name, const std::string& pageUrl, const std::string& taps,
                          const std::function<bool()>& done = nullptr)
    {
        const fs::path bundle = LinkedContent(folder / name / "bundle");
        ReplaceAttribute(bundle / "xml/Services/Provider_AerieWebview.xml", "pageUrl", pageUrl);
        ReplaceAttribute(bundle / "xml/Services/Provider_Aerie.xml", "supportEmail", "support@grave-runner.example");
        std::ofstream(folder / name / "timeline.txt", std::ios::trunc) << taps;
        const std::vector<std::string> run = {
            GRAVE_RUNNER_PROGRAM, "--headless", "--no-menu-lessons", "--reachable", "--layout", "480x320",
            "--frame-interval", "0.016666", "--bundle", bundle.string(), "--timeline",
            (folder / name / "timeline.txt").string(), "--screen-trace", (folder / name / "trace.txt").string(),
            "--documents", (folder / name / "documents").string(), "--caches", (folder / name / "caches").string(),
            "--universe", peer.UniverseUrl()};
        std::vector<std::string> fixed = run;
        fixed.insert(fixed.end(), {"--frames", "420"});
        const int status = done ? RunUntil(run, folder / name / "output.txt", done)
                                : RunProgram(fixed, nullptr, (folder / name / "output.txt").c_str());
        EXPECT_EQ(status, 0) << ReadAll(folder / name / "output.txt");
        return ReadAll(folder / name / "trace.txt");
    };

    // Without a dashboard nothing covers the settings: opened from the title, SUPPORT pressed.
    const std::string support =
        play("support", "", "250 touch down 0 0.9292 0.8938\n252 touch up 0\n320 touch down 0 0.6979 0.5938\n322 touch up 0\n");
    EXPECT_NE(support.find("trigger SupportPressed"), std::string::npos) << support;
    const std::string mail = ReadAll(opened);
    EXPECT_EQ(mail.rfind("mailto:support@grave-runner.example?", 0), 0u) << mail;
    EXPECT_EQ(std::count(mail.begin(), mail.end(), '\n'), 1) << mail;
    EXPECT_TRUE(pages.Seen().empty());

    // With one, the title tapped away asks for its page at the sign-in screen (in the machine's time,
    // so the run lasts until it has asked).
    const std::string title = play("dashboard", pages.Url("/dashboard"), "250 touch down 0 0.3125 0.5\n252 touch up 0\n",
                                   [&] { return !pages.Seen().empty(); });
    EXPECT_NE(title.find("remove TitleScreen"), std::string::npos) << title;
    std::vector<std::string> gets;
    for (const Peers::HttpSeenRequest& seen : pages.Seen())
        gets.push_back(seen.m_method + " " + seen.m_path);
    EXPECT_EQ(gets, (std::vector<std::string>{"GET /dashboard?screen=SignIn&trigger=&lang=en"}));

#if !defined(__SANITIZE_THREAD__)
    // (Not in the thread sanitizer's build: the sign-in page's refusal must arrive, in real time,
    // before the frame of the ACCOUNT tap, and that build runs too slowly for it.)
    // The settings opened from the title, ACCOUNT asks for the page the game's prompt names. The
    // sign-in page the title's end asks for is missing this time, so it closes and leaves the
    // settings to the taps.
    pages.SetHandler(
        [](Peers::HttpPeer::Exchange& exchange)
        {
            if (exchange.Request().m_path.find("screen=SignIn") == std::string::npos)
                return false;
            exchange.Reply(404, "", "");
            return true;
        });
    const std::string account = play(
        "account", pages.Url("/dashboard"),
        "250 touch down 0 0.9292 0.8938\n252 touch up 0\n320 touch down 0 0.6979 0.2813\n322 touch up 0\n");
    EXPECT_NE(account.find("trigger AccountPressed"), std::string::npos) << account;
    gets.clear();
    for (const Peers::HttpSeenRequest& seen : pages.Seen())
        gets.push_back(seen.m_method + " " + seen.m_path);
    EXPECT_EQ(gets, (std::vector<std::string>{"GET /dashboard?screen=SignIn&trigger=&lang=en",
                                              "GET /dashboard?screen=SignIn&trigger=&lang=en",
                                              "GET /dashboard?screen=&trigger=prompted_game_start&lang=en"}));
#endif
    setenv("PATH", path.c_str(), 1);
    pages.Stop();
    if (!::testing::Test::HasFailure())
        fs::remove_all(folder);
}

// A Facebook request notification opening the game: with no Facebook token yet, the dashboard's
// social log-in page comes up for it, asked for with the request's trigger.
TEST(ProgramOnline, AFacebookRequestLinkWithoutATokenOpensTheSocialLogInPage)
{
    const fs::path folder = fs::temp_directory_path() / ("program-online-facebook-" + std::to_string(getpid()));
    fs::remove_all(folder);
    Peers::OnlinePeer peer(PeerOptions(folder, fs::path(PLINTH_SOURCE_DIR) / "content/aerie"));
    ASSERT_TRUE(peer.IsReady()) << peer.Error();
    Peers::HttpPeer pages;
    pages.SetFile("/dashboard", "<html>dashboard</html>", "text/html");
    const fs::path bundle = LinkedContent(folder / "bundle");
    ReplaceAttribute(bundle / "xml/Services/Provider_AerieWebview.xml", "pageUrl", pages.Url("/dashboard"));
    std::ofstream(folder / "timeline.txt", std::ios::trunc)
        << "200 open-url fbsandbox://authorize?ref=notif&request_ids=11,22\n";
    // The run lasts until the page has been asked for.
    const std::vector<std::string> run = {
        GRAVE_RUNNER_PROGRAM, "--headless", "--no-menu-lessons", "--reachable", "--layout", "480x320",
        "--frame-interval", "0.016666", "--bundle", bundle.string(), "--timeline",
        (folder / "timeline.txt").string(), "--documents", (folder / "documents").string(), "--caches",
        (folder / "caches").string(), "--universe", peer.UniverseUrl()};
    const std::string page = "GET /dashboard?screen=social-log-in&trigger=facebookRequest&lang=en";
    const auto gets = [&pages]
    {
        std::vector<std::string> seen;
        for (const Peers::HttpSeenRequest& request : pages.Seen())
            seen.push_back(request.m_method + " " + request.m_path);
        return seen;
    };
    const auto asked = [&]
    {
        const std::vector<std::string> seen = gets();
        return std::find(seen.begin(), seen.end(), page) != seen.end();
    };
    const int status = RunUntil(run, folder / "output.txt", asked);
    const std::string output = ReadAll(folder / "output.txt");
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("Services: provider Provider_Facebook started"), std::string::npos) << output;
    EXPECT_TRUE(asked()) << ::testing::PrintToString(gets());
    EXPECT_EQ(Calls(peer, "user", "processNotifications"), 0);
    pages.Stop();
    if (!::testing::Test::HasFailure())
        fs::remove_all(folder);
}

#if !defined(__SANITIZE_THREAD__)
// (Not in the thread sanitizer's build: the page, the sign-in and the boards arrive in real time
// between the frames of the taps, and that build runs too slowly for them.)

// The folders and the universe of the dashboard's sign-in rows.
std::vector<std::string> DashboardFolders(const fs::path& folder, const Peers::OnlinePeer& peer)
{
    return {"--documents", (folder / "documents").string(), "--caches", (folder / "caches").string(),
            "--universe", peer.UniverseUrl()};
}

// A first start makes the guest's account, which a row then links to a network's credential; its
// output goes to "first.txt". Empty when the program logged no guest.
std::string FirstStartsAccount(const fs::path& folder, const std::vector<std::string>& folders)
{
    std::vector<std::string> first = {GRAVE_RUNNER_PROGRAM, "--headless", "--no-menu-lessons", "--reachable",
                                      "--layout", "480x320", "--frame-interval", "0.016666", "--frames", "300"};
    first.insert(first.end(), folders.begin(), folders.end());
    EXPECT_EQ(RunProgram(first, nullptr, (folder / "first.txt").c_str()), 0) << ReadAll(folder / "first.txt");
    return GuestAccount(ReadAll(folder / "first.txt"));
}

// The first start's guest account, which the service then holds for the network's token, as a link
// made on another device leaves it; empty when the program logged no guest.
std::string AccountLinkedTo(Peers::OnlinePeer& peer, const fs::path& folder, const std::vector<std::string>& folders,
                            const std::string& network, const std::string& token)
{
    const std::string account = FirstStartsAccount(folder, folders);
    if (account.empty())
        return account;
    peer.RegisterProvider(network, token, account);
    Json::Value profile(Json::objectValue);
    profile["displayName"] = "Sandbox Player";
    profile["isMember"] = true;
    profile["linkedAccounts"][network] = 1;
    peer.SetProfile(account, profile);
    return account;
}

// The service's logins that came with the token.
int LoginsWith(const Peers::OnlinePeer& peer, const std::string& token)
{
    int logins = 0;
    for (const Json::Value& entry : peer.Log())
    {
        const bool withToken = entry.toStyledString().find(token) != std::string::npos;
        logins += entry["service"].asString() == "auth" && entry["method"].asString() == "login" && withToken;
    }
    return logins;
}

// The content with the dashboard's page served by the peer. The title's sign-in page is missing,
// so it closes and leaves the settings to the taps.
fs::path DashboardBundle(const fs::path& folder, Peers::HttpPeer& pages)
{
    pages.SetFile("/dashboard", "<html>dashboard</html>", "text/html");
    pages.SetHandler(
        [](Peers::HttpPeer::Exchange& exchange)
        {
            if (exchange.Request().m_path.find("screen=SignIn") == std::string::npos)
                return false;
            exchange.Reply(404, "", "");
            return true;
        });
    const fs::path bundle = LinkedContent(folder / "bundle");
    ReplaceAttribute(bundle / "xml/Services/Provider_AerieWebview.xml", "pageUrl", pages.Url("/dashboard"));
    return bundle;
}

// The frames of the settings from the title, ACCOUNT and the page's link to PROVIDER.
std::string DashboardLogInTaps(const std::string& provider)
{
    return "250 touch down 0 0.9292 0.8938\n252 touch up 0\n"
           "320 touch down 0 0.6979 0.2813\n322 touch up 0\n"
           "380 page-link aerie-bridge:log-in?provider=" +
           provider + "\n";
}

// Those, then the dialog's second button, the page closed, and the settings closed and opened again.
std::string DashboardSignInTaps(const std::string& provider)
{
    return DashboardLogInTaps(provider) +
           "400 dialog-answer 1\n"
           "480 page-link aerie-bridge:close\n"
           "500 touch down 0 0.9292 0.1063\n502 touch up 0\n"
           "560 touch down 0 0.9292 0.8938\n562 touch up 0\n";
}

// The settings' ACCOUNT opens the dashboard; its page's Facebook link puts up the log-in panel,
// and Log In signs the player in with the account the service holds for that Facebook token: the
// page hears how it went and closes itself, the settings then offer to manage the account, and the
// menu's leaderboard shows the account's friend.
TEST(ProgramOnline, ChoosingFacebookOnTheDashboardSignsInAndTheBoardShowsAFriend)
{
    const fs::path folder = fs::temp_directory_path() / ("program-online-fbrow-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    Peers::OnlinePeer peer(PeerOptions(folder, fs::path(PLINTH_SOURCE_DIR) / "content/aerie"));
    ASSERT_TRUE(peer.IsReady()) << peer.Error();
    // The service knows the guest's account as the account of the sandbox's Facebook token, as a
    // link made on another device leaves it, with a friend.
    const std::vector<std::string> folders = DashboardFolders(folder, peer);
    const std::string account = AccountLinkedTo(peer, folder, folders, "facebook", "sandbox-token");
    ASSERT_FALSE(account.empty()) << ReadAll(folder / "first.txt");
    const std::string friendId = peer.CreateAccount();
    Json::Value friendProfile(Json::objectValue);
    friendProfile["displayName"] = "Wraith";
    friendProfile["isMember"] = true;
    peer.SetProfile(friendId, friendProfile);
    peer.AddScore(friendId, "ClassicSprint", 900, static_cast<int64_t>(std::time(nullptr)));
    peer.MakeFriends(account, friendId);

    Peers::HttpPeer pages;
    const fs::path bundle = DashboardBundle(folder, pages);
    // The settings from the title, ACCOUNT; the page's Facebook link, Log In; the page closes; the
    // settings closed and opened again; then the menu and its leaderboard.
    std::ofstream(folder / "timeline.txt", std::ios::trunc)
        << DashboardSignInTaps("Provider_Facebook") << "640 touch down 0 0.9292 0.1063\n642 touch up 0\n"
           "700 touch down 0 0.3125 0.5\n702 touch up 0\n"
           "770 touch down 0 0.8125 0.8938\n772 touch up 0\n";
    const fs::path settings = folder / "settings.png";
    const fs::path board = folder / "board.png";
    std::vector<std::string> run = {
        GRAVE_RUNNER_PROGRAM, "--headless", "--no-menu-lessons", "--reachable", "--layout", "480x320",
        "--frame-interval", "0.016666", "--frames", "1000", "--bundle", bundle.string(), "--timeline",
        (folder / "timeline.txt").string(), "--screen-trace", (folder / "trace.txt").string(),
        "--save-frame", "620:" + settings.string(), "--save-frame", "990:" + board.string()};
    run.insert(run.end(), folders.begin(), folders.end());
    const int status = RunProgram(run, nullptr, (folder / "output.txt").c_str());
    const std::string output = ReadAll(folder / "output.txt");
    EXPECT_EQ(status, 0) << output;
    std::vector<std::string> gets;
    for (const Peers::HttpSeenRequest& seen : pages.Seen())
        gets.push_back(seen.m_method + " " + seen.m_path);
    EXPECT_NE(std::find(gets.begin(), gets.end(), "GET /dashboard?screen=&trigger=prompted_game_start&lang=en"),
              gets.end())
        << ::testing::PrintToString(gets);
    EXPECT_NE(output.find("Provider_AerieWebview: signing the default user in with Provider_Facebook"),
              std::string::npos)
        << output;
    // The log-in panel: the player is asked while the game is away, as the network's own app would.
    EXPECT_NE(output.find("dialog \"Facebook\""), std::string::npos) << output;
    // The online service saw the Facebook login with the sandbox's token.
    EXPECT_EQ(LoginsWith(peer, "sandbox-token"), 1) << output;
    EXPECT_EQ(output.find("sandbox-token"), std::string::npos) << "the token is never logged";
    const std::string trace = ReadAll(folder / "trace.txt");
    EXPECT_NE(trace.find(" show Leaderboards"), std::string::npos) << trace;
    EXPECT_GE(Calls(peer, "leaderboards", "getFriendLeaderboard"), 1) << output;
    for (const auto& [shot, golden] : {std::pair<fs::path, const char*>{settings, "online_facebook_manage_account"},
                                      {board, "online_facebook_friends_board"}})
    {
        Frame frame;
        std::string error;
        ASSERT_TRUE(Plinth::Linux::ReadPngRGBA(shot.string(), frame.rgba, frame.width, frame.height, &error))
            << error;
        EXPECT_EQ(Compare(frame, golden), "") << golden;
    }
    pages.Stop();
    if (!::testing::Test::HasFailure())
        fs::remove_all(folder);
}
// The same page's Google link: the sandbox's browser asks for consent while the game is away, and
// Allow signs the player in with the account the service holds for that Google token, after which
// the settings offer to manage the account.
TEST(ProgramOnline, ChoosingGoogleOnTheDashboardShowsTheConsentAndThenManageAccount)
{
    const fs::path folder = fs::temp_directory_path() / ("program-online-googlerow-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    Peers::OnlinePeer peer(PeerOptions(folder, fs::path(PLINTH_SOURCE_DIR) / "content/aerie"));
    ASSERT_TRUE(peer.IsReady()) << peer.Error();
    const std::vector<std::string> folders = DashboardFolders(folder, peer);
    ASSERT_FALSE(AccountLinkedTo(peer, folder, folders, "google", "sandbox-google-token").empty())
        << ReadAll(folder / "first.txt");
    // Google's own pages: the player's name is asked there once signed in.
    Peers::SocialPeer google;
    google.AddPerson("sandbox-google-token", Peers::SocialPeer::PeopleBody("Sandbox Player"));

    Peers::HttpPeer pages;
    const fs::path bundle = DashboardBundle(folder, pages);
    std::ofstream(bundle / "xml/Services/Provider_Google.xml", std::ios::trunc)
        << "<provider><googleClientId value=\"sandbox\"/><apiBaseUrl value=\"" << google.BaseUrl()
        << "\"/><accountsBaseUrl value=\"" << google.BaseUrl() << "\"/><shareBaseUrl value=\"" << google.BaseUrl()
        << "\"/></provider>";
    std::ofstream(folder / "timeline.txt", std::ios::trunc) << DashboardSignInTaps("Provider_Google");
    const fs::path settings = folder / "settings.png";
    std::vector<std::string> run = {
        GRAVE_RUNNER_PROGRAM, "--headless", "--no-menu-lessons", "--reachable", "--layout", "480x320",
        "--frame-interval", "0.016666", "--frames", "640", "--bundle", bundle.string(), "--timeline",
        (folder / "timeline.txt").string(), "--save-frame", "620:" + settings.string()};
    run.insert(run.end(), folders.begin(), folders.end());
    const int status = RunProgram(run, nullptr, (folder / "output.txt").c_str());
    const std::string output = ReadAll(folder / "output.txt");
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("Provider_AerieWebview: signing the default user in with Provider_Google"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("dialog \"Google\""), std::string::npos) << output;
    EXPECT_EQ(LoginsWith(peer, "sandbox-google-token"), 1) << output;
    EXPECT_EQ(output.find("sandbox-google-token"), std::string::npos) << "the token is never logged";
    // The settings read as the Facebook row's do once signed in.
    Frame frame;
    std::string error;
    ASSERT_TRUE(Plinth::Linux::ReadPngRGBA(settings.string(), frame.rgba, frame.width, frame.height, &error))
        << error;
    EXPECT_EQ(Compare(frame, "online_facebook_manage_account"), "");
    pages.Stop();
    google.Stop();
    if (!::testing::Test::HasFailure())
        fs::remove_all(folder);
}

// A key and cipher of the test's own sign the remote configuration that switches the in-game
// consent page on: no shipped configuration holds the switch.
const char c_remoteKey[] = "GoogleKey-01234!";
const char c_remoteIv[] = "GoogleIv-abcdef!";
const char c_remoteAddress[] = "remote.test.invalid";

// What the game in this process showed of Google's sign-in; the program deletes its game.
struct GoogleSeen
{
    bool remoteConfig = false;
    bool panelShown = false;
    bool hasToken = false;
    Plinth::Kits::Rect closeFrame{};
    Plinth::Linux::OverlayPanelLook closeLook;
    std::vector<std::string> finished;
};
GoogleSeen g_google;

// The game in this process, with the switch's configuration in place as a verified cache leaves
// it, watched after each update: what the Google sign-ins ended with, and the in-game page.
class GoogleWatchedGame : public GraveRunnerGame
{
public:
    void GameInit(int argc, const char** argv) override
    {
        GraveRunnerGame::GameInit(argc, argv);
        Peers::EnvelopeMaker& maker = Maker();
        const Peers::Bytes data = maker.Encrypt(R"({"gpAuthHack": {"on": true}})");
        const Peers::Bytes signature = maker.Sign(data);
        Plinth::ServiceConfiguration::SaveRemoteConfigCache(c_remoteAddress, signature.data(),
                                                            static_cast<unsigned int>(signature.size()),
                                                            data.data(), static_cast<unsigned int>(data.size()));
        Plinth::ServiceConfiguration* configuration = Plinth::ServiceManager::GetInstance()->GetConfiguration();
        if (configuration != nullptr)
        {
            configuration->LoadRemoteConfigCache(c_remoteAddress);
            g_google.remoteConfig = configuration->HasRemoteConfig();
        }
        Plinth::Provider_Google* provider = Plinth::ServiceManager::GetInstance()->GetProvider<Plinth::Provider_Google>();
        if (provider != nullptr && provider->GetGoogle() != nullptr)
            provider->GetGoogle()->AddLoginCallback(
                Plinth::ISocialLogin::LoginCallback(this, &GoogleWatchedGame::Finished));
    }
    void Update(float dt) override
    {
        GraveRunnerGame::Update(dt);
        Plinth::Provider_Google* provider = Plinth::ServiceManager::GetInstance()->GetProvider<Plinth::Provider_Google>();
        if (provider == nullptr || provider->GetUrlOpener() == nullptr)
            return;
        const Plinth::Kits::Button* button = provider->GetUrlOpener()->GetCloseButton();
        if (button != nullptr && provider->GetUrlOpener()->GetSession() != nullptr)
        {
            g_google.panelShown = true;
            g_google.closeFrame = button->GetScreenFrame();
            Plinth::Linux::GetOverlayPanelLook(button->GetPanel(), g_google.closeLook);
        }
        g_google.hasToken = provider->GetGoogle() != nullptr && provider->GetGoogle()->HasToken();
    }
    void Finished(unsigned int, const char* message)
    {
        g_google.finished.push_back(message != nullptr ? message : "(null)");
    }

    static Peers::EnvelopeMaker& Maker()
    {
        static Peers::EnvelopeMaker s_maker(65537, c_remoteKey, c_remoteIv);
        return s_maker;
    }
};

// With the switch on, the page's Google link puts the consent page up as a panel inside the game
// with its close button; a tap on the button ends the sign-in as cancelled, and nobody is signed in.
TEST(ProgramOnline, WithTheSwitchOnGooglesConsentIsAPanelInTheGameThatItsCloseButtonCancels)
{
    const fs::path folder = fs::temp_directory_path() / ("program-online-googlepanel-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    ASSERT_TRUE(GoogleWatchedGame::Maker().IsReady());
    const Peers::Bytes modulus = GoogleWatchedGame::Maker().Modulus();
    const Peers::Bytes exponent = GoogleWatchedGame::Maker().Exponent();
    Plinth::RemoteConfigEnvelope::OverrideRSAKey(modulus.data(), static_cast<unsigned int>(modulus.size()),
                                                 exponent.data(), static_cast<unsigned int>(exponent.size()));
    Plinth::RemoteConfigEnvelope::OverrideCipher(c_remoteKey, c_remoteIv);
    Peers::OnlinePeer peer(PeerOptions(folder, fs::path(PLINTH_SOURCE_DIR) / "content/aerie"));
    ASSERT_TRUE(peer.IsReady()) << peer.Error();
    // The consent page stays up: it never sends the player back on its own.
    Peers::HttpPeer consent;
    consent.SetHandler(
        [](Peers::HttpPeer::Exchange& exchange)
        {
            if (exchange.Request().m_path.rfind("/o/oauth2/auth", 0) != 0)
                return false;
            exchange.Reply(200, "Content-Type: text/html\r\n", "<html>consent</html>");
            return true;
        });
    Peers::HttpPeer pages;
    const fs::path bundle = DashboardBundle(folder, pages);
    std::ofstream(bundle / "xml/Services/Provider_Google.xml", std::ios::trunc)
        << "<provider><googleClientId value=\"sandbox\"/><apiBaseUrl value=\"" << consent.Url("")
        << "\"/><accountsBaseUrl value=\"" << consent.Url("") << "\"/><shareBaseUrl value=\"" << consent.Url("")
        << "\"/></provider>";
    // Up to the page's Google link as in the rows above; then the close button's corner that lies
    // over the page, once the page has loaded.
    std::ofstream(folder / "timeline.txt", std::ios::trunc)
        << DashboardLogInTaps("Provider_Google") << "460 touch down 0 0.9271 0.0781\n462 touch up 0\n";
    const fs::path panel = folder / "panel.png";
    const fs::path after = folder / "after.png";
    std::vector<std::string> arguments = {
        "grave-runner", "--headless", "--reachable", "--layout", "480x320",
        "--frame-interval", "0.016666", "--frames", "520", "--bundle", bundle.string(), "--timeline",
        (folder / "timeline.txt").string(), "--save-frame", "440:" + panel.string(), "--save-frame",
        "500:" + after.string()};
    arguments.insert(arguments.end(), {"--documents", (folder / "documents").string(), "--caches",
                                       (folder / "caches").string()});
    // What the program's own options make of the road, the menu's lessons and the universe.
    SetDemonstration(Demonstration::Road);
    MainMenu::menuLessons = false;
    Plinth::Provider_Aerie::SetUniverseOverride(peer.UniverseUrl());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int status = Plinth::RunGame(new GoogleWatchedGame(), static_cast<int>(argv.size()) - 1, argv.data());
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(g_google.remoteConfig);
    EXPECT_TRUE(g_google.panelShown);
    // The button at the panel's top right corner, where the timeline tapped.
    EXPECT_FLOAT_EQ(g_google.closeFrame.x, 440.0f);
    EXPECT_FLOAT_EQ(g_google.closeFrame.y, 0.0f);
    // It draws its picture, not a panel's play mark.
    EXPECT_EQ(g_google.closeLook.m_mark, Plinth::Linux::OverlayMark::None);
    EXPECT_EQ(g_google.closeLook.m_pictureWidth, 32);
    EXPECT_EQ(g_google.closeLook.m_pictureHeight, 32);
    EXPECT_EQ(g_google.finished, (std::vector<std::string>{"user cancelled"}));
    EXPECT_FALSE(g_google.hasToken);
    Plinth::RemoteConfigEnvelope::RestoreBuildRSAKey();
    Plinth::RemoteConfigEnvelope::RestoreBuildCipher();
    pages.Stop();
    consent.Stop();
    if (!::testing::Test::HasFailure())
        fs::remove_all(folder);
}
#endif

// The same link at a launch that finds the token an earlier Facebook sign-in cached: its ids go to
// the online service with that token.
TEST(ProgramOnline, AFacebookRequestLinkWithACachedTokenReachesTheOnlineService)
{
    const fs::path folder = fs::temp_directory_path() / ("program-online-facebook-token-" + std::to_string(getpid()));
    fs::remove_all(folder);
    Peers::OnlinePeer peer(PeerOptions(folder, fs::path(PLINTH_SOURCE_DIR) / "content/aerie"));
    ASSERT_TRUE(peer.IsReady()) << peer.Error();
    fs::create_directories(folder / "documents");
    Plinth::KeyStoreHost::SetDocumentsFolder((folder / "documents").c_str());
    ASSERT_TRUE(Plinth::KeyStore::SetValue(
        "SocialSessionToken", Plinth::Kits::Social::WriteTokenCache("cached-token", 4102444800).c_str()));
    Plinth::KeyStoreHost::SetDocumentsFolder(nullptr);
    std::ofstream(folder / "timeline.txt", std::ios::trunc)
        << "300 open-url fbsandbox://authorize?ref=notif&request_ids=11,22\n";
    // The ids wait for the guest's login and the calls before it: the run lasts until the call has
    // reached the service.
    const std::vector<std::string> run = {
        GRAVE_RUNNER_PROGRAM, "--headless", "--no-menu-lessons", "--reachable", "--layout", "480x320",
        "--frame-interval", "0.016666", "--timeline", (folder / "timeline.txt").string(),
        "--documents", (folder / "documents").string(), "--caches", (folder / "caches").string(), "--universe",
        peer.UniverseUrl()};
    const int status =
        RunUntil(run, folder / "output.txt", [&] { return Calls(peer, "user", "processNotifications") != 0; });
    const std::string output = ReadAll(folder / "output.txt");
    EXPECT_EQ(status, 0) << output;
    ASSERT_EQ(Calls(peer, "user", "processNotifications"), 1) << output;
    for (const Json::Value& entry : peer.Log())
    {
        if (entry["method"].asString() != "processNotifications")
            continue;
        const Json::Value& sent = entry["params"][3];
        EXPECT_EQ(sent["provider"].asString(), "facebook");
        EXPECT_EQ(sent["accessToken"].asString(), "cached-token");
        EXPECT_EQ(sent["notifications"].size(), 2u);
    }
    EXPECT_EQ(output.find("cached-token"), std::string::npos) << "the token is never logged";
    if (!::testing::Test::HasFailure())
        fs::remove_all(folder);
}
} // namespace

// The menu's play screen, its gem bucket, the store on its gems, the smallest pack bought through the
// sandbox store's dialog and its thanks closed; then the coins' page, the purse bought with gems, and
// the store closed: the service finishes the order once, and the account holds what was bought.
TEST(ProgramOnline, AGemPackAndACoinPackBoughtInTheStoreReachTheAccount)
{
    const fs::path folder = fs::temp_directory_path() / ("program-online-store-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    Peers::OnlinePeer peer(PeerOptions(folder, fs::path(PLINTH_SOURCE_DIR) / "content/aerie"));
    ASSERT_TRUE(peer.IsReady()) << peer.Error();
    // The sandbox store's receipt of a fresh folder's first purchase, the small pack:
    // {"inApp":[{"productIdentifier":"gems_small","quantity":1,"transactionIdentifier":"1000000001"}],"receipt":"sandbox"}
    peer.IssueReceipt(
        "eyJpbkFwcCI6W3sicHJvZHVjdElkZW50aWZpZXIiOiJnZW1zX3NtYWxsIiwicXVhbnRpdHkiOjEsInRyYW5zYWN0aW9uSWRl"
        "bnRpZmllciI6IjEwMDAwMDAwMDEifV0sInJlY2VpcHQiOiJzYW5kYm94In0=");
    std::ofstream(folder / "sandbox.json") << R"({"store": {"purchase": "ask"}})";
    // At 568x320: the title, the classic badge, the play screen's gem bucket, the first pack's BUY;
    // the dialog asks once the service has the order.
    std::ofstream(folder / "timeline.txt") << "250 touch down 0 0.3125 0.5\n252 touch up 0\n"
                                              "320 touch down 0 0.746 0.47\n322 touch up 0\n"
                                              "420 touch down 0 0.599 0.0625\n422 touch up 0\n"
                                              "480 touch down 0 0.352 0.506\n482 touch up 0\n"
                                              "560 dialog-answer 1\n"
                                              "620 touch down 0 0.5 0.66\n622 touch up 0\n"
                                              "680 touch down 0 0.264 0.0625\n682 touch up 0\n"
                                              "740 touch down 0 0.352 0.506\n742 touch up 0\n"
                                              "800 touch down 0 0.5 0.66\n802 touch up 0\n"
                                              "880 touch down 0 0.875 0.2\n882 touch up 0\n";
    const std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM,
                                                "--headless",
                                                "--no-menu-lessons",
                                                "--layout",
                                                "568x320",
                                                "--frames",
                                                "980",
                                                "--frame-interval",
                                                "0.016666",
                                                "--documents",
                                                (folder / "documents").string(),
                                                "--caches",
                                                (folder / "caches").string(),
                                                "--universe",
                                                peer.UniverseUrl(),
                                                "--timeline",
                                                (folder / "timeline.txt").string(),
                                                "--platform-sandbox",
                                                (folder / "sandbox.json").string(),
                                                "--screen-trace",
                                                (folder / "screens.txt").string()};
    ASSERT_EQ(RunProgram(arguments, nullptr, (folder / "run.txt").c_str()), 0) << ReadAll(folder / "run.txt");
    const std::string output = ReadAll(folder / "run.txt");
    const std::string account = GuestAccount(output);
    ASSERT_FALSE(account.empty()) << output;
    EXPECT_NE(ReadAll(folder / "screens.txt").find("show Store"), std::string::npos)
        << ReadAll(folder / "screens.txt");
    EXPECT_NE(output.find("\"Small Gem Pack for $0.99\""), std::string::npos) << output;
    EXPECT_EQ(Calls(peer, "order", "create"), 1);
    EXPECT_EQ(Calls(peer, "order", "finish"), 1);
    // The five a new account starts with, the handful's twenty, less the coin purse's ten.
    EXPECT_EQ(peer.Account(account)["userData"]["bank"]["gems"]["qty"].asDouble(), 15.0)
        << peer.Account(account).toStyledString();
    EXPECT_EQ(peer.Account(account)["userData"]["bank"]["coins"]["qty"].asDouble(), 1000.0);
    EXPECT_NE(ReadAll(folder / "screens.txt").find("remove Store"), std::string::npos)
        << ReadAll(folder / "screens.txt");
    EXPECT_EQ(peer.Account(account)["userData"]["inventory"]["GemPack1"]["count"].asInt(), 1);
    if (!::testing::Test::HasFailure())
        fs::remove_all(folder);
}

// A device whose store sold the Wraithwarden pack earlier, the game on it started afresh (its
// documents gone but for the store's own folder), and the settings' RESTORE pressed: the store
// replays the pack, the service settles its receipt and the new account holds the pack again.
TEST(ProgramOnline, TheSettingsRestoreBringsBackTheWraithwardenPackOnAFreshStart)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "known lock-order inversion between the display and the fonts";
#endif
    const fs::path folder =
        fs::temp_directory_path() / ("program-online-restore-" + std::to_string(getpid()));
    fs::remove_all(folder);
    const fs::path sandbox = folder / "documents" / "sandbox";
    fs::create_directories(sandbox);
    fs::permissions(sandbox, fs::perms::owner_all);
    Peers::OnlinePeer peer(PeerOptions(folder, fs::path(PLINTH_SOURCE_DIR) / "content/aerie"));
    ASSERT_TRUE(peer.IsReady()) << peer.Error();
    // What the sandbox store keeps of the pack it sold, and the application's receipt of it.
    const std::string record =
        R"({"productIdentifier":"wraithwarden_pack1","quantity":1,"transactionIdentifier":"1000000001"})";
    std::ofstream(sandbox / "store.json")
        << R"({"nextIdentifier":1000000002,"owned":[)" << record << R"(],"unfinished":[]})";
    std::ofstream(sandbox / "app_receipt") << R"({"inApp":[)" << record << R"(],"receipt":"sandbox"})";
    for (const char* file : {"store.json", "app_receipt"})
        fs::permissions(sandbox / file, fs::perms::owner_read | fs::perms::owner_write);
    // That receipt, as the store hands it on.
    peer.IssueReceipt(
        "eyJpbkFwcCI6W3sicHJvZHVjdElkZW50aWZpZXIiOiJ3cmFpdGh3YXJkZW5fcGFjazEiLCJxdWFudGl0eSI6MSwidHJh"
        "bnNhY3Rpb25JZGVudGlmaWVyIjoiMTAwMDAwMDAwMSJ9XSwicmVjZWlwdCI6InNhbmRib3gifQ==");
    std::ofstream(folder / "sandbox.json") << R"({"store": {"purchase": "ask"}})";
    // The title, the settings, RESTORE.
    std::ofstream(folder / "timeline.txt") << "250 touch down 0 0.3125 0.5\n252 touch up 0\n"
                                              "300 touch down 0 0.929 0.894\n302 touch up 0\n"
                                              "360 touch down 0 0.302 0.75\n362 touch up 0\n";
    const std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM,
                                                "--headless",
                                                "--no-menu-lessons",
                                                "--layout",
                                                "480x320",
                                                "--frame-interval",
                                                "0.016666",
                                                "--frames",
                                                "560",
                                                "--timeline",
                                                (folder / "timeline.txt").string(),
                                                "--screen-trace",
                                                (folder / "screens.txt").string(),
                                                "--documents",
                                                (folder / "documents").string(),
                                                "--caches",
                                                (folder / "caches").string(),
                                                "--universe",
                                                peer.UniverseUrl(),
                                                "--platform-sandbox",
                                                (folder / "sandbox.json").string()};
    ASSERT_EQ(RunProgram(arguments, nullptr, (folder / "run.txt").c_str()), 0) << ReadAll(folder / "run.txt");
    const std::string output = ReadAll(folder / "run.txt");
    const std::string trace = ReadAll(folder / "screens.txt");
    EXPECT_NE(trace.find("trigger RestorePressed"), std::string::npos) << trace;
    const std::string account = GuestAccount(output);
    ASSERT_FALSE(account.empty()) << output;
    // The restore's outcome in the store's dialog; the replayed pack settled once by the service and
    // then finished in the device's store, which still owns it.
    EXPECT_NE(trace.find("show PurchaseConfirmation", trace.find("trigger RestorePressed")),
              std::string::npos)
        << trace;
    EXPECT_EQ(Calls(peer, "order", "finish"), 1);
    const std::string kept = ReadAll(sandbox / "store.json");
    EXPECT_NE(kept.find(R"("owned":[{"productIdentifier":"wraithwarden_pack1")"), std::string::npos) << kept;
    EXPECT_NE(kept.find(R"("unfinished":[])"), std::string::npos) << kept;
    EXPECT_EQ(peer.Account(account)["userData"]["inventory"]["WraithwardenPack1"]["count"].asInt(), 1)
        << peer.Account(account).toStyledString();
    if (!::testing::Test::HasFailure())
        fs::remove_all(folder);
}
