#pragma once

// What the views kit's tests and its users' tests share: temporary sandbox folders, a screen of a
// chosen size, the kit's answers and queue emptied between tests, the pump, and the posts read back.

#include "engine/core/test_temp_folder.h"
#include "engine/platform/kits/sandbox/device.h"
#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/kits/sandbox/sandbox_folders.h"
#include "engine/platform/kits/views/views_sandbox.h"
#include "engine/platform/linux/dialog_presenter.h"

#include <json/reader.h>
#include <json/value.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace Plinth
{
namespace Testing
{
class ViewsSandboxScope
{
public:
    explicit ViewsSandboxScope(float width = 480.0f, float height = 320.0f)
    {
        std::filesystem::create_directories(m_folder.Path() / "caches");
        std::filesystem::create_directories(m_folder.Path() / "documents");
        Kits::SetSandboxFolders((m_folder.Path() / "documents").string(), (m_folder.Path() / "caches").string());
        Kits::Device::SetScreenSizeForTesting(width, height);
        Kits::ViewsSandbox::Get().Reset();
        Kits::MainQueue::Get().Clear();
    }
    ~ViewsSandboxScope()
    {
        while (Linux::DialogPresenter::Get().IsPresenting())
            Linux::DialogPresenter::Get().Answer(0);
        Kits::ViewsSandbox::Get().Reset();
        Kits::MainQueue::Get().Clear();
        Kits::SandboxAnswers::Get().Clear();
        Kits::Device::SetScreenSizeForTesting(0.0f, 0.0f);
        Kits::SetSandboxFolders("", "");
    }
    ViewsSandboxScope(const ViewsSandboxScope&) = delete;
    ViewsSandboxScope& operator=(const ViewsSandboxScope&) = delete;

    void Answer(const char* share, const char* compose = "ask", bool canShare = true, bool rootView = true)
    {
        Kits::ViewsAnswers answers;
        answers.share = share;
        answers.compose = compose;
        answers.canShare = canShare;
        answers.rootView = rootView;
        Kits::ViewsSandbox::Get().SetAnswers(answers);
    }
    static void Pump(int times = 3)
    {
        for (int i = 0; i < times; ++i)
            Kits::PumpSandboxes();
    }
    std::filesystem::path Caches() const { return m_folder.Path() / "caches" / "sandbox"; }
    std::vector<Json::Value> Posts() const { return ReadPostLines(Caches() / "social" / "posts.jsonl"); }
    // The lines of a posts file, each parsed; a line that does not parse is a null value.
    static std::vector<Json::Value> ReadPostLines(const std::filesystem::path& path)
    {
        std::vector<Json::Value> posts;
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line))
        {
            Json::Value value;
            std::istringstream text(line);
            std::string errors;
            Json::CharReaderBuilder builder;
            if (!Json::parseFromStream(builder, text, &value, &errors))
                value = Json::Value();
            posts.push_back(value);
        }
        return posts;
    }
    // Pumps the kits until nothing waits and `busy` (when given) answers false; the fetches run on
    // the transport's own time, so each round sleeps a little. Gives up after about four seconds.
    static void Settle(const std::function<bool()>& busy = nullptr)
    {
        for (int i = 0; i < 4000 && (!Kits::MainQueue::Get().IsEmpty() || (busy && busy())); ++i)
        {
            Pump(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    const std::filesystem::path& Root() const { return m_folder.Path(); }

private:
    TempFolder m_folder{"views-sandbox"};
};
} // namespace Testing
} // namespace Plinth
