/*
 * Holds the process-wide settings of the ads sandbox for the length of one test, so only one scope
 * should be alive at a time. The constructor points the kit at folders under a single temporary
 * folder, resets it, then installs short delays and a URL opener script. A test then sets its
 * house ads, calls the kit and steps the clock with Pump, which is what lets answers arrive.
 * Outcomes are read back from files: LogLines reads the kit's log and OpenedUrls what the script
 * wrote.
 */
#pragma once

// What the ads kit's tests and its users' tests share: temporary sandbox folders, a screen, the
// kit's state forgotten between tests, house ads set in-process, frames pumped on the frame clock,
// the ads log read back, and a stand-in URL opener that records each URL it is handed.

#include "engine/core/test_temp_folder.h"
#include "engine/core/timing.h"
#include "engine/platform/kits/ads/ads_sandbox.h"
#include "engine/platform/kits/ads/interstitial_controller.h"
#include "engine/platform/kits/ads/rewarded_video_client.h"
#include "engine/platform/kits/sandbox/device.h"
#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/kits/sandbox/sandbox_folders.h"
#include "engine/platform/linux/frame_capture.h"
#include "engine/platform/linux/open_url.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace Plinth
{
namespace Testing
{
class AdsSandboxScope
{
public:
    explicit AdsSandboxScope(float width = 568.0f, float height = 320.0f)
    {
        std::filesystem::create_directories(m_folder.Path() / "caches");
        std::filesystem::create_directories(m_folder.Path() / "documents");
        Kits::SetSandboxFolders((m_folder.Path() / "documents").string(), (m_folder.Path() / "caches").string());
        Kits::Device::SetScreenSizeForTesting(width, height);
        // Comes before the answers are set below, so that resetting the sandbox cannot undo them.
        Forget();
        std::filesystem::create_directories(m_folder.Path() / "bundle" / "ads");
        Kits::Ads::SetHouseBundleFolder((m_folder.Path() / "bundle").string());
        Kits::Ads::AdsAnswers answers;
        answers.delayFrames = 2;
        answers.videoFrames = 5;
        Kits::Ads::AdsSandbox::Get().SetAnswers(answers);
        m_opened = (m_folder.Path() / "opened.txt").string();
        const std::string script = (m_folder.Path() / "opener").string();
        // The script appends its first argument as one line; printf with %s keeps percent signs in
        // a URL literal. The unnamed stream closes the file at the end of this statement, which
        // matters because Linux refuses to execute a file still open for writing.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << m_opened << "'\n";
        ::chmod(script.c_str(), 0700);
        Linux::SetUrlOpenerProgram(script);
    }
    ~AdsSandboxScope()
    {
        // Gives running openers up to two seconds (200 waits of 10 ms), because the script and its
        // output lie in m_folder, which is destroyed right after this body.
        for (int i = 0; i < 200 && Linux::ReapUrlOpeners() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Linux::SetUrlOpenerProgram("");
        Forget();
        Kits::Ads::SetHouseBundleFolder("");
        Kits::SandboxAnswers::Get().Clear();
        Kits::Device::SetScreenSizeForTesting(0.0f, 0.0f);
        Kits::SetSandboxFolders("", "");
    }
    // A copy's destructor would undo the global settings while the other scope still relied on
    // them.
    AdsSandboxScope(const AdsSandboxScope&) = delete;
    AdsSandboxScope& operator=(const AdsSandboxScope&) = delete;

    static Kits::Ads::HouseAd Ad(const char* unit, Kits::Ads::AdKind kind, const char* link = "")
    {
        Kits::Ads::HouseAd ad;
        ad.unit = unit;
        ad.kind = kind;
        ad.link = link;
        ad.title = "A title";
        return ad;
    }

    // A copy: changes count only once handed to SetAnswers. Starting from it keeps the other
    // fields, such as the delay of 2 when a test raises only videoFrames to 40.
    Kits::Ads::AdsAnswers Answers() { return Kits::Ads::AdsSandbox::Get().GetAnswers(); }
    void SetAnswers(const Kits::Ads::AdsAnswers& answers) { Kits::Ads::AdsSandbox::Get().SetAnswers(answers); }

    // Frames of the frame clock, the kits' answers pumped after each.
    static void Pump(int frames = 1)
    {
        for (int frame = 0; frame < frames; ++frame)
        {
            // The clock steps first, so answers pumped in this pass run in the new frame.
            Timing::Update();
            Kits::MainQueue::Get().Pump();
        }
    }

    // The ads log's lines without their frame numbers.
    static std::vector<std::string> LogLines()
    {
        std::vector<std::string> lines;
        std::ifstream in(Kits::Ads::AdsSandbox::LogPath());
        std::string line;
        while (std::getline(in, line))
        {
            // Cuts at the first blank only: "7 a b" gives "a b", and a line with no blank is kept
            // whole.
            const size_t blank = line.find(' ');
            lines.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
        }
        return lines;
    }

    // The URLs the opener was handed, waiting up to two seconds for `count` of them.
    std::vector<std::string> OpenedUrls(size_t count)
    {
        std::vector<std::string> urls;
        for (int i = 0; i < 200; ++i)
        {
            // Each try rereads the file from the start, so the lines of the previous try must go
            // or they would appear twice.
            urls.clear();
            std::ifstream in(m_opened);
            std::string line;
            while (std::getline(in, line))
                urls.push_back(line);
            // May return more than count, or fewer once the time is up, so callers check the size
            // themselves.
            if (urls.size() >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return urls;
    }

    // A picture of the house, "house:ads/<name>", of one colour.
    std::string WritePicture(const char* name, int width, int height, uint8_t red, uint8_t green, uint8_t blue)
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        for (size_t at = 0; at < rgba.size(); at += 4)
        {
            rgba[at] = red;
            rgba[at + 1] = green;
            rgba[at + 2] = blue;
            rgba[at + 3] = 255;
        }
        std::string error;
        // EXPECT rather than ASSERT, since a fatal assertion returns void and cannot be used in a
        // function that returns a string.
        EXPECT_TRUE(Linux::WritePngRGBA((m_folder.Path() / "bundle" / "ads" / name).string(), rgba.data(), width,
                                        height, &error))
            << error;
        return std::string("house:ads/") + name;
    }

    const std::filesystem::path& Folder() const { return m_folder.Path(); }

private:
    // Runs at both ends of the scope, so a test also starts fresh after one that used the kit
    // without a scope. The queue is cleared last, to drop anything the resets before it may have
    // posted.
    static void Forget()
    {
        Kits::Ads::InterstitialController::RemoveAllForTests();
        Kits::Ads::RewardedVideoClient::Reset();
        Kits::Ads::AdsSandbox::Get().Reset();
        Kits::MainQueue::Get().Clear();
    }

    TempFolder m_folder{"plinth-ads"};
    std::string m_opened;
};
} // namespace Testing
} // namespace Plinth
