// The manager's look-ups and its sound effects, played through the real sound manager over an
// output the test drives, with synthesised effects.

#include "engine/ui/core/user_interface_manager.h"

#include "engine/audio/mixer_test_support.h"
#include "engine/audio/plinth_sound.h"
#include "engine/audio/sound_manager.h"
#include "engine/audio/sound_manager_test_support.h"
#include "engine/ui/core/component.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace Plinth;

// Runs a real manager against the shared sound manager. Time passes for the audio when a test runs
// blocks on m_output, so what is playing depends on the frames asked for and not on the clock.
class ManagerServices : public testing::Test
{
protected:
    void SetUp() override
    {
        m_mount = std::make_unique<AudioTest::ContentMount>(AudioTest::ContentFolder({"sound/jump", "sound/long"}));
        m_output = SmartPtr<AudioTest::TestOutput>(AudioTest::Make<AudioTest::TestOutput>(44100u, true));
        // The manager's sounds go through this singleton, so it needs its output before a test
        // plays anything.
        ASSERT_TRUE(Sounds().InitialiseWithOutput(SmartPtr<Audio::AudioMixerOut>(m_output)));
        LatticeProjectConfiguration configuration;
        configuration.SetSkuDefinition(new SkuDefinition(AsciiString("~base"), AsciiString("~default"), 480, 320));
        m_manager.Init(configuration, AsciiString("~base"));
        ASSERT_NE(m_manager.GetRootComponent(), nullptr);
    }
    // The manager goes first because its shutdown hands sound handles back to the sound manager,
    // which must still be running. The output and the mounted content are dropped after both.
    void TearDown() override
    {
        if (!m_shutDown)
            m_manager.Destroy();
        Sounds().Destroy();
        m_output.Clear();
        m_mount.reset();
    }

    // Lets a test look at the state after shutdown; the flag keeps TearDown from destroying the
    // manager a second time.
    void ShutDown()
    {
        m_manager.Destroy();
        m_shutDown = true;
    }
    static SoundManagerPAM& Sounds() { return SoundManagerPAM::GetInstance(); }
    void Seconds(float seconds)
    {
        // Runs the time in blocks of at most 1764 frames. At 44100 frames a second, 0.3 seconds is
        // 13230 frames: seven full blocks and a last one of 882.
        for (unsigned frames = static_cast<unsigned>(seconds * 44100); frames > 0;)
        {
            const unsigned block = frames < 1764 ? frames : 1764;
            m_output->RunBlock(block);
            frames -= block;
        }
    }
    // The index is the position in the manager's handle list; at() throws for one past the end,
    // which fails the test instead of reading stray memory.
    bool Playing(size_t handle) const { return m_manager.GetSoundHandles().at(handle).second->IsPlaying(); }
    const char* NameOf(size_t handle) const { return m_manager.GetSoundHandles().at(handle).first._GetPtr(); }

    std::unique_ptr<AudioTest::ContentMount> m_mount;
    SmartPtr<AudioTest::TestOutput> m_output;
    UserInterfaceManager m_manager;
    bool m_shutDown = false;
};

TEST_F(ManagerServices, LookUpsByPathAndSkuName)
{
    Component* menu = m_manager.CreateComponent<Component>(m_manager.GetRootComponent(), AsciiString("Menu"));
    m_manager.CreateComponent<Component>(menu, AsciiString("Play"));
    EXPECT_EQ(m_manager.FindComponent(AsciiString("")), nullptr);
    EXPECT_EQ(m_manager.FindComponentRequired(AsciiString("")), nullptr);
    EXPECT_EQ(m_manager.FindComponent(AsciiString("Menu")), menu);
    EXPECT_NE(m_manager.FindComponent(AsciiString("Menu.Play")), nullptr);
    EXPECT_EQ(m_manager.FindComponent(AsciiString("Menu.Quit")), nullptr);

    const SkuDefinition* base = m_manager.TryGetSkuDefinition(AsciiString("~base"));
    ASSERT_NE(base, nullptr);
    const struct
    {
        const char* name;
        // Compared by address, so a row passes when the manager returns that very definition and
        // not an equal copy. Empty and unknown names lead to the shared None, and letter case is
        // ignored.
        const SkuDefinition* found;
    } cases[] = {{"", &SkuDefinition::None},
                 {"~tablet", &SkuDefinition::None},
                 {"~BASE", base},
                 {"~DEFAULT", m_manager.GetDefaultSkuDefinition()},
                 {"~default", m_manager.GetDefaultSkuDefinition()}};
    for (const auto& c : cases)
        EXPECT_EQ(&m_manager.GetSkuDefinition(AsciiString(c.name)), c.found) << c.name;
    const SkuDefinition& none = m_manager.GetSkuDefinition(AsciiString("~tablet"));
    EXPECT_TRUE(none.GetName().IsEmpty());
    EXPECT_EQ(none.GetViewportWidth(), 0);
    EXPECT_EQ(none.GetSortedIndex(), -1);
}

TEST_F(ManagerServices, OverlappingSoundsGetAHandleEachAndAFinishedOneIsReused)
{
    m_manager.PlaySound(AsciiString("jump"));
    m_manager.PlaySound(AsciiString("jump"));
    // A block of 441 frames is a hundredth of a second, far less than the effect lasts, so both
    // copies are still playing.
    m_output->RunBlock(441);
    ASSERT_EQ(m_manager.GetSoundHandles().size(), 2u);
    EXPECT_TRUE(Playing(0));
    EXPECT_TRUE(Playing(1));
    EXPECT_EQ(Sounds().GetSoundCount(), 2u);

    // "jump" lasts a fifth of a second; once both are done the next effect takes the first handle.
    Seconds(0.3f);
    EXPECT_FALSE(m_manager.IsSoundPlaying(AsciiString("jump")));
    // Kept to show below that the pointer itself is reused, not just the position in the list.
    PlinthSoundPAM* first = m_manager.GetSoundHandles()[0].second;
    m_manager.PlaySound(AsciiString("long"));
    m_output->RunBlock(441);
    ASSERT_EQ(m_manager.GetSoundHandles().size(), 2u);
    EXPECT_EQ(m_manager.GetSoundHandles()[0].second, first);
    EXPECT_STREQ(NameOf(0), "long");
    EXPECT_TRUE(Playing(0));
    EXPECT_FALSE(Playing(1));

    // An effect that does not load plays nothing, and its handle is free again at once.
    m_manager.PlaySound(AsciiString("missing"));
    // Handle 0 is busy with "long", so "missing" took handle 1. It did not start, which lets
    // "jump" take handle 1 without a third being made.
    m_manager.PlaySound(AsciiString("jump"));
    EXPECT_EQ(m_manager.GetSoundHandles().size(), 2u);
    EXPECT_STREQ(NameOf(1), "jump");

    // Shutdown hands every handle back.
    ShutDown();
    EXPECT_EQ(Sounds().GetSoundCount(), 0u);
    EXPECT_TRUE(m_manager.GetSoundHandles().empty());
}

TEST_F(ManagerServices, StopSoundStopsTheFirstOfExactlyThatNameUnlessAllAreAskedFor)
{
    for (int i = 0; i < 3; ++i)
        m_manager.PlaySound(AsciiString("long"));
    m_manager.PlaySound(AsciiString("jump"));
    m_output->RunBlock(441);
    ASSERT_EQ(m_manager.GetSoundHandles().size(), 4u);

    // Copies are searched in list order, so the one at handle 0 stops and those at 1 and 2 play
    // on.
    m_manager.StopSound(AsciiString("long"), false);
    m_output->RunBlock(441);
    EXPECT_FALSE(Playing(0));
    EXPECT_TRUE(Playing(1));
    EXPECT_TRUE(Playing(2));

    // Names match with their letter case; the next stop finds the next one still playing.
    m_manager.StopSound(AsciiString("LONG"), true);
    m_manager.StopSound(AsciiString("long"), false);
    m_output->RunBlock(441);
    EXPECT_FALSE(Playing(1));
    EXPECT_TRUE(Playing(2));

    // Handles 0 and 1 are stopped by now, so the new copy takes handle 0. Stopping all then has to
    // end handles 0 and 2 and leave the other name alone.
    m_manager.PlaySound(AsciiString("long"));
    m_manager.StopSound(AsciiString("long"), true);
    m_output->RunBlock(441);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(Playing(i)) << i;
    // The four blocks of this test come to 1764 frames, or 0.04 seconds, so "jump" has not run out
    // by itself.
    EXPECT_TRUE(Playing(3));
    EXPECT_STREQ(NameOf(3), "jump");
}
} // namespace
