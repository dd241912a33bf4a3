// Texts baked on the engine's workers: a text that goes mid-bake, requests that arrive while a bake
// runs, many bakes while the main thread edits and destroys texts, and the box a changing text
// keeps drawing until its replacement arrives.
#include "engine/core/work_group.h"
#include "engine/resources/baked_string_box.h"
#include "engine/ui/widgets/text_widget_test_support.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Plinth;
using Plinth::TextTest::TextFixture;

// Holds every glyph of a bake on its worker until opened: the bake is then known to be running.
struct Gate
{
    std::atomic<int> entered{0};
    std::atomic<bool> open{true};
    const std::thread::id mainThread = std::this_thread::get_id();
    void OnGlyph(GlyphQuad&)
    {
        if (std::this_thread::get_id() == mainThread)
            return;
        ++entered;
        while (!open.load())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    Delegate1<void, GlyphQuad&> Delegate() { return Delegate1<void, GlyphQuad&>(this, &Gate::OnGlyph); }
    void WaitEntered()
    {
        for (int i = 0; i < 5000 && entered.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

class TextJobs : public TextFixture
{
protected:
    void SetUp() override
    {
        TextFixture::SetUp();
        while (WorkGroup::GetInstance()->GetNumberOfWorkerThreads() < 4)
            WorkGroup::GetInstance()->AllocateThread(-1);
    }

    ComponentText* MakeAsync(const char* text, Gate* gate = nullptr)
    {
        return MakeText([&](ComponentText& t) {
            Set(t, "text", AsciiString(text));
            Set(t, "fontSize", 18.0f);
            Set(t, "loadTextAsync", true);
            if (gate != nullptr)
                t.SetGlyphTransformDelegate(gate->Delegate());
        });
    }
    // Frames until the text's bake is delivered and clipped.
    bool SettleOne(ComponentText* text)
    {
        for (int i = 0; i < 2000; ++i)
        {
            Frame();
            if (text->GetTextBoxState() == ComponentText::Ready && !text->GetNeedsRebuild())
            {
                // The delivered box is clipped in the next post-update.
                Frame();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

TEST_F(TextJobs, ATextDestroyedMidBakeLeavesTheResultToItsJob)
{
    Gate gate;
    gate.open = false;
    ComponentText* text = MakeAsync("Destroyed while baking", &gate);
    Frame();
    ASSERT_EQ(text->GetTextBoxState(), ComponentText::Building);
    gate.WaitEntered();
    ASSERT_GT(gate.entered.load(), 0);
    // The destruction waits for the bake; the gate opens a little later on another thread.
    std::thread opener([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.open = true;
    });
    GameCore::DestroyEntity(text);
    opener.join();
    // The completion runs on a later update and delivers nothing.
    for (int i = 0; i < 20; ++i)
    {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST_F(TextJobs, TwoRequestsDuringABakeGiveOneMoreBuild)
{
    Gate gate;
    gate.open = false;
    ComponentText* text = MakeAsync("First", &gate);
    Frame();
    ASSERT_EQ(text->GetTextBoxState(), ComponentText::Building);
    const uint32_t builds = text->GetBuildCount();
    Set(*text, "fontSize", 20.0f);
    Frame();
    Set(*text, "fontSize", 22.0f);
    Frame();
    EXPECT_EQ(text->GetBuildCount(), builds);
    EXPECT_TRUE(text->GetNeedsRebuild());
    gate.open = true;
    ASSERT_TRUE(SettleOne(text));
    EXPECT_EQ(text->GetBuildCount(), builds + 1u);
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(text->GetBuildCount(), builds + 1u);
    EXPECT_FLOAT_EQ(text->GetBakedStringBox()->GetPointSize(), 22.0f);
}

// Mended: the box a text had stays drawn and clipped while the new one bakes, and is replaced when
// the new one arrives.
TEST_F(TextJobs, TheOldBoxIsDrawnUntilTheNewOneArrives)
{
    Gate gate;
    ComponentText* text = MakeAsync("Before", &gate);
    ASSERT_TRUE(SettleOne(text));
    ASSERT_TRUE(text->GetTextVisible());
    gate.entered = 0;
    gate.open = false;
    Set(*text, "text", AsciiString("After"));
    Set(*text, "fontSize", 24.0f);
    Frame();
    ASSERT_EQ(text->GetTextBoxState(), ComponentText::Building);
    gate.WaitEntered();
    EXPECT_TRUE(text->HasDrawableText());
    EXPECT_TRUE(text->GetTextVisible());
    EXPECT_NE(text->GetTextboxPosition().y, 0.0f);
    Frame();
    EXPECT_TRUE(text->HasDrawableText());
    gate.open = true;
    ASSERT_TRUE(SettleOne(text));
    ASSERT_NE(text->GetBakedStringBox(), nullptr);
    EXPECT_STREQ(text->GetBakedStringBox()->GetText(), "After");
    EXPECT_TRUE(text->GetTextVisible());
}

TEST_F(TextJobs, BakesOnFourWorkersWhileTheMainThreadEditsAndDestroysTexts)
{
    std::vector<ComponentText*> texts;
    for (int i = 0; i < 24; ++i)
        texts.push_back(MakeAsync(("Text " + std::to_string(i)).c_str()));
    for (int frame = 0; frame < 60; ++frame)
    {
        Frame();
        for (size_t i = 0; i < texts.size(); ++i)
        {
            if (texts[i] == nullptr)
                continue;
            if ((frame + int(i)) % 7 == 0)
                Set(*texts[i], "text", AsciiString(("Edited " + std::to_string(frame)).c_str()));
            if ((frame + int(i)) % 11 == 0)
                Set(*texts[i], "fontSize", 12.0f + float(frame % 9));
            if (frame % 13 == 0 && i % 5 == size_t(frame % 5))
            {
                GameCore::DestroyEntity(texts[i]);
                texts[i] = MakeAsync("Replacement");
            }
        }
    }
    for (ComponentText* text : texts)
    {
        ASSERT_TRUE(SettleOne(text));
        EXPECT_NE(text->GetBakedStringBox(), nullptr);
    }
}
} // namespace
