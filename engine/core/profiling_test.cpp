#include "engine/core/profiling.h"
#include "engine/core/reporting_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

using namespace Plinth;
using Profiling::Internal::ReportingManager;

namespace
{
// The watch scope must cost nothing: no state, nothing to run on entry or exit. Being usable in a
// constant expression proves its constructor and destructor have no side effects.
static_assert(std::is_empty_v<Internal::ProfiledResourceWatchStackItem>);
static_assert(std::is_trivially_destructible_v<Internal::ProfiledResourceWatchStackItem>);
constexpr bool WatchScopeIsConstant()
{
    [[maybe_unused]] Internal::ProfiledResourceWatchStackItem scope(nullptr);
    return true;
}
static_assert(WatchScopeIsConstant());

class Texture : public Internal::ProfiledResourceInternal
{
public:
    Texture() : ProfiledResourceInternal("texture") {}
};

TEST(ProfiledResource, HooksLeaveNoTraceAndTheObjectIsCounted)
{
    // Only the null data pointer beside the virtual base's bookkeeping.
    static_assert(sizeof(Internal::ProfiledResourceInternal) <= sizeof(ReferenceCounter) + 2 * sizeof(void*));
    SmartPtr<Texture> texture(new Texture());
    texture->AdjustMemoryPressure(nullptr, 1024, 1);
    texture->Debug_FinishedConstructing(7);
    texture->Debug_SetDisplayName("hero.tex");
    texture->Debug_SetDisplayName(AsciiString("hero.tex"));
    texture->Debug_SetExtraData(Json::StaticString("mips"), Json::Value(4));
    texture->Debug_SetLoadTime(0.5f);
    texture->Debug_SetActiveResource();
    EXPECT_EQ(texture->GetProfilingData(), nullptr);
    EXPECT_EQ(texture->GetRefCount(), 1u);
}

struct Sample
{
    uint32_t frame;
    std::string key;
    Json::Value value;
};

class RecordingViewer : public Profiling::ReportViewer
{
public:
    void ReceiveData(uint32_t frame, const AsciiString& key, const Json::Value& value) override
    {
        samples.push_back({frame, key._GetPtr(), value});
    }
    std::vector<Sample> samples;
};

class RecordingReporter : public Profiling::Reporter
{
public:
    explicit RecordingReporter(const char* channel, std::vector<std::string>* log = nullptr)
        : Reporter(channel), m_log(log)
    {
    }
    void ViewersChanged() override { ++viewersChanged; }
    void Command(const Json::Value& command) override { commands.push_back(command); }
    void EndOfFrame() override
    {
        ++endOfFrames;
        if (m_log)
            m_log->push_back(GetChannel()._GetPtr());
    }

    int viewersChanged = 0;
    int endOfFrames = 0;
    std::vector<Json::Value> commands;

private:
    std::vector<std::string>* m_log;
};

// The manager is a process-wide singleton: this one test program owns its whole life, so the order of
// the checks below is the order of its life.
TEST(ReportingManager, CollectsReportersAndViewersAcrossFrames)
{
    // Nothing creates the manager by asking for the end of a frame.
    ASSERT_FALSE(ReportingManager::InstanceCreated());
    ReportingManager::PerformEndFrameActions();
    EXPECT_FALSE(ReportingManager::InstanceCreated());

    ReportingManager& manager = ReportingManager::GetInstance();
    EXPECT_TRUE(ReportingManager::InstanceCreated());

    std::vector<std::string> added;
    manager.LockReporters();
    const auto onAdded = [&added](const AsciiString& name) { added.push_back(name._GetPtr()); };
    manager.GetReporterAddedEvent().Add(
        Delegate<void(const AsciiString&)>(onAdded, &decltype(onAdded)::operator()));
    manager.UnlockReporters();

    std::vector<std::string> endOrder;
    RecordingReporter textures("textures", &endOrder);
    RecordingReporter audio("audio", &endOrder);
    EXPECT_EQ(added, (std::vector<std::string>{"textures", "audio"}));
    EXPECT_EQ(manager.GetReporters().size(), 2u);

    RecordingViewer first, second;
    manager.AddViewer("textures", &first);
    manager.AddViewer("textures", &second);

    // Before the first Update the main thread is unknown: every sample waits, even from this thread.
    textures.SubmitData("count", Json::Value(1));
    textures.SubmitData("count", Json::Value(2));
    manager.SubmitData("nobody-watches", "x", Json::Value(3));
    EXPECT_TRUE(first.samples.empty());
    manager.SendCommand("audio", Json::Value("mute"));
    manager.SendCommand("no-such-channel", Json::Value("ignored"));
    EXPECT_TRUE(audio.commands.empty());

    ReportingManager::PerformEndFrameActions();
    ASSERT_EQ(first.samples.size(), 2u);
    EXPECT_EQ(first.samples[0].value.asInt(), 1);
    EXPECT_EQ(first.samples[1].value.asInt(), 2);
    EXPECT_EQ(first.samples[0].frame, 0u);
    EXPECT_EQ(first.samples[0].key, "count");
    EXPECT_EQ(second.samples.size(), 2u);
    EXPECT_EQ(textures.viewersChanged, 1);
    EXPECT_EQ(audio.viewersChanged, 0);
    ASSERT_EQ(audio.commands.size(), 1u);
    EXPECT_EQ(audio.commands[0].asString(), "mute");
    // End of frame in channel-name order, then the has-viewers flags.
    EXPECT_EQ(endOrder, (std::vector<std::string>{"audio", "textures"}));
    EXPECT_TRUE(textures.HasViewers());
    EXPECT_FALSE(audio.HasViewers());
    EXPECT_EQ(manager.GetFrameCount(), 1u);

    // The main thread is known now: its samples go straight through, stamped with the frame count.
    textures.SubmitData("count", Json::Value(4));
    ASSERT_EQ(first.samples.size(), 3u);
    EXPECT_EQ(first.samples[2].frame, 1u);

    // A removed viewer receives nothing more; its slot is dropped and the reporter hears of the change.
    manager.RemoveViewer("textures", &first);
    textures.SubmitData("count", Json::Value(5));
    EXPECT_EQ(first.samples.size(), 3u);
    EXPECT_EQ(second.samples.size(), 4u);
    EXPECT_EQ(textures.viewersChanged, 2);
    EXPECT_EQ(manager.GetViewerLists().at("textures").viewers.size(), 1u);
    manager.RemoveViewer("textures", &second);
    ReportingManager::PerformEndFrameActions();
    EXPECT_FALSE(textures.HasViewers());
    EXPECT_EQ(textures.viewersChanged, 3);
    EXPECT_EQ(textures.endOfFrames, 2);

    // Direct commands reach the reporter at once.
    manager.SendCommandImmediate("textures", Json::Value(9));
    ASSERT_EQ(textures.commands.size(), 1u);

    // A reporter that goes away leaves the manager, which must not call it again.
    {
        RecordingReporter shortLived("short");
        EXPECT_EQ(manager.GetReporters().count("short"), 1u);
    }
    EXPECT_EQ(manager.GetReporters().count("short"), 0u);
    ReportingManager::PerformEndFrameActions();
}
} // namespace
