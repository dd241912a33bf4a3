// The sound callbacks through the manager's UI sounds, on the test-driven audio output.
#include "engine/ui/widgets/ui_builtin_callbacks.h"

#include "engine/audio/mixer_test_support.h"
#include "engine/audio/plinth_sound.h"
#include "engine/audio/sound_manager.h"
#include "engine/audio/sound_manager_test_support.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/builtin_components.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using namespace Plinth;

// Plays and stops sounds through the callbacks' script names and reads the result back from the
// manager's sound handles. SetUp builds from the bottom up: content mount, audio output, the
// global sound manager on that output, then the UI manager; TearDown takes them down in reverse.
// Run sends one call with the root component as caller, and Playing turns the handles into a list
// of flags that a test can compare.
class SoundCallbacks : public testing::Test
{
protected:
    void SetUp() override
    {
        Lattice::InstallWidgets();
        m_mount = std::make_unique<AudioTest::ContentMount>(AudioTest::ContentFolder({"sound/long"}));
        m_output = SmartPtr<AudioTest::TestOutput>(AudioTest::Make<AudioTest::TestOutput>(44100u, true));
        ASSERT_TRUE(SoundManagerPAM::GetInstance().InitialiseWithOutput(SmartPtr<Audio::AudioMixerOut>(m_output)));
        m_manager.Init(LatticeProjectConfiguration(), AsciiString("~base"));
        ASSERT_NE(m_manager.GetRootComponent(), nullptr);
    }
    void TearDown() override
    {
        m_manager.Destroy();
        SoundManagerPAM::GetInstance().Destroy();
        m_output.Clear();
        m_mount.reset();
    }

    unsigned int Run(const char* name, std::initializer_list<const char*> args)
    {
        UIEventCommand::Params params;
        for (const char* arg : args)
            params.emplace_back(AsciiString(arg));
        return m_manager.TriggerUICallback(m_manager.GetRootComponent(), UIEventCommand::Name(AsciiString(name)),
                                           params);
    }
    // Which of the manager's handles play, in the order they were made.
    std::vector<bool> Playing() const
    {
        std::vector<bool> playing;
        for (const auto& handle : m_manager.GetSoundHandles())
            playing.push_back(handle.second->IsPlaying());
        return playing;
    }

    std::unique_ptr<AudioTest::ContentMount> m_mount;
    SmartPtr<AudioTest::TestOutput> m_output;
    UserInterfaceManager m_manager;
};

TEST_F(SoundCallbacks, StopSoundStopsEveryCopyForOneAndTrueButOnlyTheFirstForZero)
{
    struct Case
    {
        const char* killAll; // null: the argument is left out
        std::vector<bool> after;
    };
    // With "0" the first handle stops and the second plays on, giving {false, true}. A null leaves
    // one parameter, so the callback's size test is already false and no bool is parsed.
    const Case cases[] = {
        {"1", {false, false}}, {"true", {false, false}}, {"0", {false, true}}, {nullptr, {false, true}}};
    for (const Case& c : cases)
    {
        // The "0" case leaves its second copy playing, so everything is stopped before the next
        // case starts two of its own.
        for (const auto& handle : m_manager.GetSoundHandles())
            handle.second->Stop(0.0f);
        ASSERT_EQ(Run("PlaySound", {"long"}), 0u);
        ASSERT_EQ(Run("PlaySound", {"long"}), 0u);
        // Both copies must be playing first, or a false in the result would prove nothing about
        // StopSound.
        ASSERT_EQ(Playing(), (std::vector<bool>{true, true}));
        const unsigned int verdict = c.killAll ? Run("StopSound", {"long", c.killAll}) : Run("StopSound", {"long"});
        EXPECT_EQ(verdict, 0u);
        EXPECT_EQ(Playing(), c.after) << (c.killAll ? c.killAll : "(none)");
    }
}
} // namespace
