/*
 * Checks how animation definitions are read from XML fixtures, copied, and turned into animations
 * that a component plays. A shared fixture loads a file into one document, reads an element into a
 * fresh definition and finds typed tracks in it. Some cases look only at the loaded data, such as
 * loop counts, times and ghost markers. Others give the definition to a component and step time
 * forward, comparing commands, lengths and property values with the expected ones.
 */
#include "engine/ui/animation/component_instantiation_animation.h"

#include "engine/ui/animation/animation_test_fixture.h"
#include "engine/ui/core/component_definition.h"

#include <tinyxml.h>

#include <climits>
#include <string>

namespace
{
using namespace Plinth;
using Definition = ComponentInstantiationAnimation;

// The component definition the animations are read against: one property of each kind used.
struct Definitions
{
    // A property missing here would be skipped by the reader, so each name and type that a test
    // expects a track for has to be listed.
    Definitions()
    {
        Add<float>("alpha");
        Add<float>("x");
        Add<AsciiString>("text");
        Add<_Vector3<float>>("position");
        Add<_Vector3<float>>("scale");
        Add<int>("count");
        Add<bool>("visible");
    }
    template <typename T>
    void Add(const char* name)
    {
        definition.AddPropertyDefinition(new PropertyDefinition<T>(AsciiString(name)));
    }
    ComponentDefinition definition;
};

class AnimationDefinitions : public AnimationTest::Fixture
{
protected:
    // The returned element belongs to the one shared document, so the next Load invalidates it;
    // finish with a root before loading another file.
    const TiXmlElement& Load(const char* file)
    {
        const std::string path = std::string(PLINTH_UI_ANIMATION_FIXTURES) + "/" + file;
        EXPECT_TRUE(document.LoadFile(path.c_str())) << path;
        return *document.RootElement();
    }
    // As the definition readers do: a fresh object named from the element, then the element.
    Definition Read(const TiXmlElement& element)
    {
        Definition animation(&definitions.definition);
        animation.name = element.Attribute("name") ? element.Attribute("name") : "";
        animation.LoadFromXml(element);
        return animation;
    }
    // Null means either no such property or a track of another type; the type check has to come
    // before the static_cast.
    template <typename T>
    static Definition::KeyframeTrack<T>* Track(Definition& animation, const char* property)
    {
        auto it = animation.tracks.Find(Definition::PropertyName(property));
        if (it == animation.tracks.end() || it->second->propertyType != UIPropertyType::GetPropertyTypeId<T>())
            return nullptr;
        return static_cast<Definition::KeyframeTrack<T>*>(it->second);
    }

    Definitions definitions;
    TiXmlDocument document;
};

// The expected pairs are in file order. Counts beyond the int range stop at INT_MAX or INT_MIN
// rather than wrap.
TEST_F(AnimationDefinitions, LoopCountsReadExactlyAndHeldWithinTheIntRange)
{
    const TiXmlElement& root = Load("loops.xml");
    const std::vector<std::pair<std::string, int>> expected = {
        {"Forever", -1}, {"Capital", 0}, {"Three", 3}, {"Once", 0},
        {"Huge", INT_MAX}, {"HugeNegative", INT_MIN}, {"Words", 0},
    };
    size_t index = 0;
    for (const TiXmlElement* e = root.FirstChildElement("animation"); e; e = e->NextSiblingElement("animation"))
    {
        // Stops before expected is read past its end if the file holds more animations; the check
        // after the loop catches too few.
        ASSERT_LT(index, expected.size());
        const Definition animation = Read(*e);
        EXPECT_STREQ(animation.name.c_str(), expected[index].first.c_str());
        EXPECT_EQ(animation.loop, expected[index].second) << expected[index].first;
        EXPECT_TRUE(animation.nextAnimation.IsEmpty());
        EXPECT_EQ(animation.hasGhostFrame, 0);
        ++index;
    }
    EXPECT_EQ(index, expected.size());
}

TEST_F(AnimationDefinitions, KeyframeTimesPreferMillisecondsAndStayWithinTheUnsignedRange)
{
    Definition animation = Read(Load("times.xml"));
    Definition::KeyframeTrack<int>* count = Track<int>(animation, "count");
    ASSERT_NE(count, nullptr);
    // Times stay in file order, since reading does not sort: 250 comes before 13. Four keyframes
    // share time 0 and all are kept, and 0xFFFFFFFF is the largest time that fits.
    const std::vector<uint32_t> expected = {250, 13, 0, 0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0};
    ASSERT_EQ(count->keyframes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(count->keyframes[i].time.GetTimeMillis(), expected[i]) << "keyframe " << i;
        // Values run from 1 to 8 in the file, so this shows that each time went to the right
        // keyframe.
        EXPECT_EQ(count->keyframes[i].value, static_cast<int>(i) + 1);
    }
}

TEST_F(AnimationDefinitions, GhostMarkersTracksAndEasingsFromTheElement)
{
    Definition animation = Read(Load("ghost_keyframe.xml"));
    EXPECT_EQ(animation.hasGhostFrame, 1);
    EXPECT_STREQ(animation.nextAnimation.c_str(), "Idle");
    // "Alpha" joined "alpha"; the property the definition does not know was skipped.
    ASSERT_EQ(animation.tracks.size(), 3u);
    // Names match without regard to case, so this finds the track that "alpha" and "Alpha" share.
    Definition::KeyframeTrack<float>* alpha = Track<float>(animation, "ALPHA");
    ASSERT_NE(alpha, nullptr);
    ASSERT_EQ(alpha->keyframes.size(), 2u);
    EXPECT_TRUE(alpha->keyframes[0].IsGhost());
    EXPECT_STREQ(alpha->keyframes[0].Serialize()._GetPtr(), "~~GHOST~~");
    EXPECT_FALSE(alpha->keyframes[1].IsGhost());
    Definition::KeyframeTrack<AsciiString>* text = Track<AsciiString>(animation, "text");
    ASSERT_NE(text, nullptr);
    // The marker is case-sensitive: in lower case it is ordinary text, which a text property
    // simply takes as its value.
    EXPECT_FALSE(text->keyframes[0].IsGhost());
    EXPECT_STREQ(text->keyframes[0].value._GetPtr(), "~~ghost~~");
    Definition::KeyframeTrack<_Vector3<float>>* position = Track<_Vector3<float>>(animation, "position");
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->GetGhostInterpolation(), UIAnimationLerp::EaseInQuad);
    ASSERT_EQ(position->keyframes.size(), 1u);
    EXPECT_EQ(position->keyframes[0].interpolation, UIAnimationLerp::Invalid); // "linear" is no name
    EXPECT_FLOAT_EQ(position->keyframes[0].value.y, 50.0f);

    // Without a definition nothing resolves.
    Definition bare(nullptr);
    // The document still holds the ghost file, so the same element that gave three tracks above
    // now gives none.
    bare.LoadFromXml(*document.RootElement());
    EXPECT_TRUE(bare.tracks.empty());
}

TEST_F(AnimationDefinitions, KeyframeEventsMergeByTimeAndSoundBecomesPlaySound)
{
    const Definition animation = Read(Load("sound_event.xml"));
    ASSERT_EQ(animation.keyframeEvents.size(), 3u);
    const Definition::KeyframeEvent& half = animation.keyframeEvents[0];
    EXPECT_EQ(half.time.GetTimeMillis(), 500u);
    ASSERT_EQ(half.commands.size(), 2u);
    EXPECT_STREQ(half.commands[0].GetName().c_str(), "PlaySound");
    ASSERT_EQ(half.commands[0].GetParams().size(), 1u);
    EXPECT_STREQ(half.commands[0].GetParams()[0].c_str(), "pop.wav");
    EXPECT_STREQ(half.commands[1].GetName().c_str(), "SetProperty");
    ASSERT_EQ(half.commands[1].GetParams().size(), 3u);
    // An empty last parameter counts and is kept; it shows up as the trailing colon in the log
    // below.
    EXPECT_STREQ(half.commands[1].GetParams()[2].c_str(), "");
    ASSERT_EQ(animation.keyframeEvents[1].commands.size(), 1u);
    EXPECT_STREQ(animation.keyframeEvents[1].commands[0].GetName().c_str(), "Sound");
    EXPECT_TRUE(animation.keyframeEvents[1].commands[0].GetParams().empty());
    EXPECT_EQ(animation.keyframeEvents[2].time.GetTimeMillis(), 1000u);
    EXPECT_TRUE(animation.keyframeEvents[2].commands.empty());

    // Given to a component, the events run as the play passes them.
    Component* c = Make("c");
    Property<_Vector3<float>>(c, "scale", _Vector3<float>(2, 2, 2));
    animation.GiveToComponent(c);
    EXPECT_FLOAT_EQ(c->PlayAnimation(AsciiString("Pop"), false), 1.0f);
    // A step of 0.6 seconds passes the event at 500 ms but not the one at 1000 ms.
    c->UpdateAnimations(0.6f);
    RunQueues();
    EXPECT_EQ(log, (std::vector<std::string>{"c:PlaySound:pop.wav", "c:SetProperty:visible:1:"}));
}

TEST_F(AnimationDefinitions, SkuVariantsOutOfOrderKeyframesAndIndependentCopies)
{
    const TiXmlElement& root = Load("sku_anims.xml");
    std::vector<Definition> variants;
    for (const TiXmlElement* sku = root.FirstChildElement("sku"); sku; sku = sku->NextSiblingElement("sku"))
    {
        if (sku->Attribute("reference"))
            continue;
        variants.push_back(Read(*sku));
        // Read took the sku's own name attribute as the animation name, so it is replaced by the
        // parent's, and the sku name goes to its own field.
        variants.back().name = root.Attribute("name");
        variants.back().sku = sku->Attribute("name");
    }
    ASSERT_EQ(variants.size(), 2u);
    EXPECT_STREQ(variants[1].sku.c_str(), "~iPad");
    EXPECT_FLOAT_EQ(Track<_Vector3<float>>(variants[1], "position")->keyframes[1].value.x, 1024.0f);

    Definition bounce = Read(Load("out_of_order.xml"));
    Component* c = Make("c");
    Property<float>(c, "x", 0.0f);
    bounce.GiveToComponent(c);
    UIComponentAnimation* played = UIComponentAnimation::FromAnimation(c->GetAnimation(AsciiString("Bounce")));
    ASSERT_NE(played, nullptr);
    const UIAnimationTrack<float>* x = played->GetAnimationTrack<float>(AsciiString("x"));
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(x->GetData().keyframes.size(), 3u);
    // The run-time track keeps the file order 1000, 0, 500. The length is still 1000, the largest
    // time rather than the last one.
    EXPECT_EQ(x->GetData().keyframes[0].GetTimeMillis(), 1000u);
    EXPECT_EQ(x->GetData().keyframes[1].GetTimeMillis(), 0u);
    EXPECT_EQ(x->GetData().keyframes[2].GetTimeMillis(), 500u);
    EXPECT_EQ(played->GetData().GetLengthMillis(), 1000u);

    Definition copy(bounce);
    ASSERT_EQ(copy.tracks.size(), 1u);
    // Different pointers show that the copy cloned its track; a shared one would be changed
    // through both definitions.
    EXPECT_NE(copy.tracks.begin()->second, bounce.tracks.begin()->second);
    // 500 is already there, so its value changes in place; 250 is new, so the copy grows from
    // three keyframes to four and is sorted.
    copy.tracks.begin()->second->SetKeyframeValue(UIAnimationTime::FromMillis(500), AsciiString("99"));
    copy.tracks.begin()->second->SetKeyframeValue(UIAnimationTime::FromMillis(250), AsciiString("~~GHOST~~"));
    EXPECT_FLOAT_EQ(Track<float>(bounce, "x")->keyframes[2].value, 20.0f);
    EXPECT_EQ(Track<float>(bounce, "x")->keyframes.size(), 3u);
    Definition::KeyframeTrack<float>* edited = Track<float>(copy, "x");
    ASSERT_EQ(edited->keyframes.size(), 4u);
    EXPECT_EQ(edited->keyframes[1].time.GetTimeMillis(), 250u); // sorted after the insert
    EXPECT_TRUE(edited->keyframes[1].IsGhost());
    EXPECT_EQ(edited->GetKeyframe(4), nullptr);
}

TEST_F(AnimationDefinitions, AGivenAnimationPlaysFrameByFrameFromItsGhostFrame)
{
    const Definition fade = Read(Load("ghost_keyframe.xml"));
    Component* c = Make("c");
    // Set before the play, as the ghost frame starts from the values the component holds then.
    Property<float>(c, "alpha", 0.2f);
    Property<_Vector3<float>>(c, "position", _Vector3<float>());
    Property<AsciiString>(c, "text", AsciiString("hi"));
    fade.GiveToComponent(c);
    EXPECT_FLOAT_EQ(c->PlayAnimation(AsciiString("FadeIn"), false), 1.0f);
    struct Frame
    {
        float alpha;
        float x;
    };
    // alpha from its captured 0.2 to 1, linear; position eased in (quadratically) from where it was.
    const Frame frames[] = {{0.4f, 6.25f}, {0.6f, 25.0f}, {0.8f, 56.25f}, {1.0f, 100.0f}};
    // After the first quarter, alpha is 0.2 plus 0.8 times 0.25, which is 0.4, and position x is
    // 100 times 0.25 squared, which is 6.25. After the second they are 0.6 and 25.
    for (const Frame& frame : frames)
    {
        c->UpdateAnimations(0.25f);
        EXPECT_NEAR(Value<float>(c, "alpha"), frame.alpha, 1e-5f);
        EXPECT_NEAR(Value<_Vector3<float>>(c, "position").x, frame.x, 1e-4f);
    }
    EXPECT_STREQ(Value<AsciiString>(c, "text")._GetPtr(), "~~ghost~~");
    // Four steps of 0.25 reach the full length of 1.0, so the play has ended by itself.
    EXPECT_FALSE(c->IsAnimationPlaying(AsciiString(), false));
}
} // namespace
