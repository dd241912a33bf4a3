// The text component without drawing: its alignment words, which changes rebuild or re-text, what
// it shows (string tables, markers, numbers), and how it builds and places its box with a real face.
#include "engine/resources/baked_string_box.h"
#include "engine/ui/widgets/text_widget_test_support.h"

#include <cmath>
#include <string>

namespace
{
using namespace Plinth;
using Plinth::TextTest::TextFixture;

// Adds nothing to the fixture; TEST_F takes the suite's name from the class.
class Text : public TextFixture
{
};

TEST_F(Text, AlignmentWordsGiveTheirBits)
{
    struct Case
    {
        const char* alignment;
        bool autoWidth;
        bool autoHeight;
        int flags;
    };
    // The cases show left as 1, right as 2, top as 4 and bottom as 8, with centring setting both
    // bits of a direction. Auto width puts left in place of the horizontal bits and auto height
    // puts top in place of the vertical ones: "bottomright" is 10, so it becomes 9, 6, or 5 with
    // both. Unknown words act like the empty string and give 15, and a space matters, as "Top
    // Left" gives only 4.
    const Case cases[] = {
        {"", false, false, 15},           {"LEFT", false, false, 1},          {"topleft", false, false, 5},
        {"Top Left", false, false, 4},    {"bottom", false, false, 8},        {"centre", false, false, 12},
        {"CentreCenter", false, false, 15}, {"centertextbox", false, false, 0x2C}, {"bottomright", true, true, 5},
        {"bottomright", false, true, 6},  {"bottomright", true, false, 9},    {"nonsense", false, false, 15},
    };
    for (const Case& c : cases)
    {
        ComponentText* text = MakeText([&](ComponentText& t) {
            Set(t, "alignment", AsciiString(c.alignment));
            Set(t, "autoSizeWidthToText", c.autoWidth);
            Set(t, "autoSizeHeightToText", c.autoHeight);
        });
        EXPECT_EQ(text->GetAlignmentFlags(), c.flags) << c.alignment << " " << c.autoWidth << c.autoHeight;
    }
}

// After the first build, each change raises what it needs and nothing more; before loading
// finishes a change is only stored.
TEST_F(Text, ChangesRebuildRetextOrOnlyDirtyTheTarget)
{
    struct Case
    {
        const char* name;
        // Tells the switch below which type of value to write, since Set has to match the
        // property's type.
        int kind; // 0 float, 1 bool, 2 string, 3 vector4
        bool rebuild;
        bool retext;
    };
    // Rows with both flags false change how the text is drawn but touch neither the layout nor the
    // string.
    const Case cases[] = {
        {"fontSize", 0, true, false},      {"radius", 0, true, false},       {"text", 2, false, true},
        {"valueType", 2, false, true},     {"snapTextToPixel", 1, false, false}, {"colourBoost", 3, false, false},
        {"useRenderTarget", 1, true, false}, {"loadTextAsync", 1, true, false}, {"width", 0, true, false},
        {"clip", 2, true, false},
    };
    for (const Case& c : cases)
    {
        ComponentText* text = MakeText([](ComponentText& t) {
            Set(t, "text", AsciiString("Hello"));
            Set(t, "fontSize", 20.0f);
        });
        // The first build has to be over and both flags down, or a flag raised by the change could
        // not be told from one left by loading.
        Frame();
        ASSERT_EQ(text->GetTextBoxState(), ComponentText::Ready) << c.name;
        ASSERT_FALSE(text->GetNeedsRebuild());
        ASSERT_FALSE(text->GetTextDirty());
        const uint32_t builds = text->GetBuildCount();
        switch (c.kind)
        {
        // The new value is worked out from the current one so that it surely differs: a fontSize
        // of 20 becomes 20.5, and a bool is flipped.
        case 0: Set(*text, c.name, Get<float>(*text, c.name) + 0.5f); break;
        case 1: Set(*text, c.name, !Get<bool>(*text, c.name)); break;
        case 2: Set(*text, c.name, AsciiString("Other")); break;
        default: Set(*text, c.name, _Vector4<float>(0.5f, 0.0f, 0.0f, 0.0f)); break;
        }
        // Read before the next frame, which acts on the flags and lowers them.
        EXPECT_EQ(text->GetNeedsRebuild(), c.rebuild) << c.name;
        EXPECT_EQ(text->GetTextDirty(), c.retext) << c.name;
        Frame();
        // A row that only re-texts expects the count to stay the same: a new string goes into the
        // existing box.
        EXPECT_EQ(text->GetBuildCount(), builds + (c.rebuild ? 1u : 0u)) << c.name;
        GameCore::DestroyEntity(text);
    }

    // Before loading, a change of "text" is only kept; the first build after loading shows it.
    Component* made = manager->CreateComponent(nullptr, AsciiString("ComponentText"), AsciiString("early"));
    ComponentText* early = static_cast<ComponentText*>(made);
    early->SetSize(_Vector2<float>(200.0f, 40.0f));
    early->SetText(AsciiString("Early"));
    // The flag stays down because nothing has been built yet that could be out of date.
    EXPECT_FALSE(early->GetTextDirty());
    EXPECT_EQ(early->GetBuildCount(), 0u);
    screen->AddChild(early, GameCore::HierarchyChangeReason::Detach);
    early->FinishLoading(true);
    Frame();
    ASSERT_NE(early->GetBakedStringBox(), nullptr);
    EXPECT_STREQ(early->GetBakedStringBox()->GetText(), "Early");
}

// A text whose box was made as its tree was built (on a worker, for a screen loaded in the
// background) is not built a second time when it finishes loading on the main thread; what
// changes afterwards still builds it again.
TEST_F(Text, ABoxMadeWhileTheTreeWasBuiltIsNotBuiltAgainWhenLoadingFinishes)
{
    // Written from inside the callback, which runs before loading finishes, so it holds the count
    // reached by InitAsync alone.
    uint32_t built = 0;
    ComponentText* text = MakeText([&](ComponentText& t) {
        t.SetText(AsciiString("Made on the worker"));
        t.InitAsync();
        built = t.GetBuildCount();
    });
    // Guards the test's premise: were nothing built early, the comparisons below would prove
    // nothing.
    ASSERT_GT(built, 0u);
    ASSERT_NE(text->GetBakedStringBox(), nullptr);
    EXPECT_FALSE(text->GetNeedsRebuild());
    // Two frames, so a second build put off by one frame would still be counted.
    Frame();
    Frame();
    EXPECT_EQ(text->GetBuildCount(), built);
    EXPECT_STREQ(text->GetBakedStringBox()->GetText(), "Made on the worker");
    Set(*text, "width", 260.0f);
    Frame();
    // The early build must not stop later changes from having their effect: the new width costs
    // exactly one more.
    EXPECT_EQ(text->GetBuildCount(), built + 1u);
    // A text that was not made early still builds on its first update.
    ComponentText* late = MakeText([](ComponentText& t) { t.SetText(AsciiString("Made on loading")); });
    Frame();
    EXPECT_GT(late->GetBuildCount(), 0u);
    ASSERT_NE(late->GetBakedStringBox(), nullptr);
    EXPECT_STREQ(late->GetBakedStringBox()->GetText(), "Made on loading");
}

TEST_F(Text, NumbersAreWrittenWithThousandsSeparators)
{
    struct Case
    {
        const char* text;
        const char* valueType;
        // With -1, "Decimal" writes six places; otherwise it writes as many as asked, so 0.125
        // with 8 becomes 0.12500000.
        int decimals;
        const char* shown;
    };
    // Integers beyond 64 bits stop at the signed limits, a leading plus is dropped, and text that
    // is no number counts as zero. 16777217 is 2^24 + 1, which a 32-bit float cannot hold, so the
    // last digit shows that decimals keep more precision than that. The type names are
    // case-sensitive: "decimal", like any unknown name, leaves the text as written, whatever the
    // number of places.
    const Case cases[] = {
        {"1234567", "Integer", -1, "1,234,567"},
        {"-1000", "Integer", -1, "-1,000"},
        {"+42", "Integer", -1, "42"},
        {"999", "Integer", -1, "999"},
        {"3000000000", "Integer", -1, "3,000,000,000"},
        {"99999999999999999999999", "Integer", -1, "9,223,372,036,854,775,807"},
        {"-99999999999999999999999", "Integer", -1, "-9,223,372,036,854,775,808"},
        {"many", "Integer", -1, "0"},
        {"1234.5", "Decimal", -1, "1,234.500000"},
        {"1234.5", "Decimal", 2, "1,234.50"},
        {"1234.5", "Decimal", 0, "1,234"},
        {"16777217", "Decimal", 0, "16,777,217"},
        {"0.125", "Decimal", 8, "0.12500000"},
        {"many", "Decimal", -1, "0.000000"},
        {"1234.5", "decimal", -1, "1234.5"},
        {"1234.5", "Standard", 2, "1234.5"},
        {"1234.5", "Money", 2, "1234.5"},
    };
    for (const Case& c : cases)
    {
        // The type and the places are set before loading, so the first string shown is already
        // formatted.
        ComponentText* text = MakeText([&](ComponentText& t) {
            Set(t, "text", AsciiString(c.text));
            Set(t, "valueType", AsciiString(c.valueType));
            Set(t, "decimalPlaces", c.decimals);
        });
        EXPECT_EQ(Shown(*text), c.shown) << c.text << " " << c.valueType << " " << c.decimals;
        GameCore::DestroyEntity(text);
    }
}

TEST_F(Text, KeysResolveThroughTheChosenTableOrShowTheirMarkers)
{
    struct Case
    {
        const char* table;
        const char* key;
        bool localise;
        // False builds the text outside any screen, which leaves it no parent whose table it could
        // use.
        bool underScreen;
        const char* shown;
    };
    // The result tells the failures apart: a key that belongs to another table gives the
    // wrong-table marker, a key found nowhere gets a star in front, and a table that is not loaded
    // gives the bare key. With localising off the key is plain text and no lookup shows.
    const Case cases[] = {
        {"< use parent screen >", "GREETING", true, true, "Hello"},
        {"< USE DEFAULT >", "GREETING", true, true, "Hello"},
        {"Other", "OTHER_KEY", true, true, "Other text"},
        {"Other", "GREETING", true, true, "!! WRONG TABLE !!"},
        {"Fixture", "NO_SUCH_KEY", true, true, "*NO_SUCH_KEY"},
        {"NotLoaded", "GREETING", true, true, "GREETING"},
        {"Fixture", "GREETING", false, true, "GREETING"},
        // Outside any screen the parent-screen name is looked for as a table, and there is none.
        {"< use parent screen >", "GREETING", true, false, "GREETING"},
    };
    for (const Case& c : cases)
    {
        // Calls Make directly, because the last argument decides whether the text is put under the
        // screen.
        ComponentText* text = Make<ComponentText>(
            "ComponentText",
            [&](ComponentText& t) {
                Set(t, "stringtable", AsciiString(c.table));
                Set(t, "text", AsciiString(c.key));
                Set(t, "localiseText", c.localise);
            },
            nullptr, c.underScreen);
        EXPECT_EQ(Shown(*text), c.shown) << c.table << " " << c.key;
        GameCore::DestroyEntity(text);
    }
}

TEST_F(Text, ALanguageChangeRetextsOnlyLocalisedTexts)
{
    ComponentText* localised = MakeText([](ComponentText& t) {
        Set(t, "text", AsciiString("GREETING"));
        Set(t, "localiseText", true);
    });
    ComponentText* plain = MakeText([](ComponentText& t) { Set(t, "text", AsciiString("GREETING")); });
    // Localised but without a key, so a change of language has nothing to look up again.
    ComponentText* empty = MakeText([](ComponentText& t) { Set(t, "localiseText", true); });
    // Lowers the flags left by loading, so that those read below can only come from the language
    // change.
    Frame();
    ASSERT_FALSE(localised->GetTextDirty());
    manager->DisplayLanguageChanged();
    EXPECT_TRUE(localised->GetTextDirty());
    EXPECT_FALSE(plain->GetTextDirty());
    EXPECT_FALSE(empty->GetTextDirty());
    // Taken after the change but before the frame that handles it, so the comparison below shows
    // that the new string needed no new box.
    const uint32_t builds = localised->GetBuildCount();
    Frame();
    EXPECT_FALSE(localised->GetTextDirty());
    EXPECT_EQ(localised->GetBuildCount(), builds);
}

TEST_F(Text, TheRadiusChoosesAStraightBoxOrACurvedString)
{
    struct Case
    {
        float radius;
        bool curved;
    };
    // The switch to a curve lies somewhere between the sizes 0.00005 and 0.0002, so a nearly zero
    // radius still counts as straight. The sign plays no part in the choice, as -120 curves too.
    for (const Case c : {Case{0.00005f, false}, Case{0.0002f, true}, Case{-120.0f, true}, Case{0.0f, false}})
    {
        ComponentText* text = MakeText([&](ComponentText& t) {
            Set(t, "text", AsciiString("Arc"));
            Set(t, "radius", c.radius);
        });
        Frame();
        // Exactly one of the two exists at a time; the next line checks the other half.
        EXPECT_EQ(text->GetFancyString() != nullptr, c.curved) << c.radius;
        EXPECT_EQ(text->GetBakedStringBox() != nullptr, !c.curved) << c.radius;
        GameCore::DestroyEntity(text);
    }
}

// A text longer than the arc allows shrinks and moves out (or in, for a negative radius) by what
// it shrank; no limit, or a text that fits, leaves both alone.
TEST_F(Text, TheArcLimitShrinksTheTextAndMovesItsRadius)
{
    struct Case
    {
        // The arc limit in degrees; 0 means no limit, even where the text runs far round the
        // circle.
        int maxArc;
        float radius;
        bool shrinks;
    };
    // Thirty degrees at a radius of 40 is an arc of about 21, far too short for 26 characters at
    // 20 points, while the full circle at 4000 is about 25,000 long and holds them easily.
    const Case cases[] = {{0, 40.0f, false}, {30, 40.0f, true}, {30, -40.0f, true}, {360, 4000.0f, false}};
    for (const Case& c : cases)
    {
        // Filled by hand, with no component involved. The call writes the reduced size and the
        // moved radius back into this definition, which is where they are read below.
        ComponentTextInternals::FancyBakedStringAsyncData data;
        data.text = AsciiString("A rather long curved title");
        data.maxArcDegrees = c.maxArc;
        data.fontCache = ComponentText::GetFontCache(AsciiString(TextTest::c_fontName));
        data.definition.m_pointSize = 20.0f;
        data.definition.m_arcRadius = c.radius;
        FancyBakedString* string = ComponentText::CreateFancyBakedString(data);
        ASSERT_NE(string, nullptr);
        // The caller owns the string that is returned. Only the changed definition matters here,
        // so it is deleted at once.
        delete string;
        const float size = data.definition.m_pointSize;
        if (!c.shrinks)
        {
            EXPECT_FLOAT_EQ(size, 20.0f) << c.maxArc << " " << c.radius;
            EXPECT_FLOAT_EQ(data.definition.m_arcRadius, c.radius);
            continue;
        }
        EXPECT_LT(size, 20.0f) << c.maxArc << " " << c.radius;
        // The radius grows in magnitude by the points lost: were the size to fall from 20 to 5, 40
        // would become 55 and -40 would become -55.
        EXPECT_NEAR(data.definition.m_arcRadius, c.radius + (c.radius > 0 ? 1.0f : -1.0f) * (20.0f - size), 0.001f);
    }
}

TEST_F(Text, TheBoxSizeComesFromTheMarginsOrTheText)
{
    ComponentText* narrow = MakeText([](ComponentText& t) {
        t.SetWidth(10.0f);
        Set(t, "marginsLeft", 6);
        Set(t, "marginsRight", 6);
    });
    // 10 less the two margins of 6 would be -2; the width is held at 1, so the box never gets an
    // empty or negative one.
    EXPECT_FLOAT_EQ(narrow->GetTextBoxWidth(), 1.0f);
    EXPECT_FLOAT_EQ(narrow->GetTextBoxHeight(), 40.0f);

    // Auto-sized to the text: one line in a 2048-wide layout, or wrapped at 300.
    const char* const sentence = "The quick brown fox jumps over the lazy dog and keeps on running far away";
    // Here 0 means that no maximum was set, not a width of nothing.
    for (const int maxWidth : {0, 300})
    {
        ComponentText* text = MakeText([&](ComponentText& t) {
            Set(t, "text", AsciiString(sentence));
            Set(t, "fontSize", 20.0f);
            Set(t, "maxLines", 4);
            Set(t, "marginsLeft", 3);
            Set(t, "marginsRight", 5);
            Set(t, "autoSizeWidthToText", true);
            Set(t, "maxAutoSizeWidth", maxWidth);
        });
        // With auto width on, -1 stands in place of a width taken from the margins, and the real
        // one is known only after the layout.
        EXPECT_FLOAT_EQ(text->GetTextBoxWidth(), -1.0f);
        Frame();
        BakedStringBox* box = text->GetBakedStringBox();
        ASSERT_NE(box, nullptr);
        const PlinthRectangleT<int> bounds = box->GetBounds();
        // The component is as wide as the text plus its side margins, 3 + 5 = 8.
        EXPECT_FLOAT_EQ(text->GetWidth(), float(bounds.right - bounds.left + 8)) << maxWidth;
        if (maxWidth == 0)
        {
            EXPECT_EQ(box->GetLines().size(), 1u);
            EXPECT_GT(text->GetWidth(), 300.0f);
        }
        else
        {
            EXPECT_GT(box->GetLines().size(), 1u);
            // The wrapped text may take up to 300, and the margins of 8 come on top.
            EXPECT_LE(text->GetWidth(), 308.0f);
        }
        // The size settles after one rebuild: the next frames build nothing.
        Frame();
        // Writing the fitted width back is itself a change that can ask for a rebuild, so a size
        // that never settled would show as a count rising with each frame.
        const uint32_t builds = text->GetBuildCount();
        Frame();
        Frame();
        EXPECT_EQ(text->GetBuildCount(), builds) << maxWidth;
    }
}

TEST_F(Text, ABottomAlignedBoxSitsItsLinesOnTheBottom)
{
    ComponentText* text = MakeText([](ComponentText& t) {
        t.SetHeight(100.0f);
        Set(t, "text", AsciiString("one\ntwo\nthree"));
        Set(t, "fontSize", 20.0f);
        Set(t, "verticalSpacing", -2);
        Set(t, "maxLines", 3);
        Set(t, "alignment", AsciiString("bottomleft"));
    });
    Frame();
    BakedStringBox* box = text->GetBakedStringBox();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetLines().size(), 3u);
    ASSERT_EQ(box->GetCurrentFirstLineVerticalSpacing(), 20);
    ASSERT_EQ(box->GetCurrentVerticalSpacing(), 18);
    // The first line takes 20 and the other two 18 each, as the spacing of -2 tightens them: 56 in
    // all, and 100 - 56 leaves 44 above.
    EXPECT_FLOAT_EQ(text->GetTextboxPosition().y, 44.0f);
    Set(*text, "marginsTop", 10);
    Frame();
    // The top margin cuts the room to 90, leaving 34 above the lines, and the margin is added
    // back. The sum is 44 again, because the lines rest on the bottom, which has not moved.
    EXPECT_FLOAT_EQ(text->GetTextboxPosition().y, 10.0f + 34.0f);
}

TEST_F(Text, AMissingFontLeavesNoBoxAndALaterFontBuilds)
{
    // The override has to be set before the text is made, so that its first build already looks
    // for the missing font.
    manager->SetFontNameOverride(AsciiString("no/such/font.ttf"));
    ComponentText* text = MakeText([](ComponentText& t) { Set(t, "text", AsciiString("Gone")); });
    Frame();
    // A failed build ends in the NoBox state with a null box, so code that uses the box has to
    // check it.
    EXPECT_EQ(text->GetTextBoxState(), ComponentText::NoBox);
    EXPECT_EQ(text->GetBakedStringBox(), nullptr);
    manager->SetFontNameOverride(AsciiString());
    // Changing the size asks for the rebuild that then picks up the usual font.
    Set(*text, "fontSize", 12.0f);
    Frame();
    EXPECT_EQ(text->GetTextBoxState(), ComponentText::Ready);
}

TEST_F(Text, RebuildingAllTextBuildsEveryTextAtOnce)
{
    ComponentText* a = MakeText([](ComponentText& t) { Set(t, "text", AsciiString("A")); });
    ComponentText* b = MakeText([](ComponentText& t) { Set(t, "text", AsciiString("B")); });
    Frame();
    const uint32_t before = a->GetBuildCount() + b->GetBuildCount();
    manager->RequestRebuildAllText();
    Frame();
    // Each text is built once, so the sum of the two counts grows by exactly two within a single
    // frame.
    EXPECT_EQ(a->GetBuildCount() + b->GetBuildCount(), before + 2u);
    // The frame uses the request up; left standing, it would rebuild everything again on the next
    // one.
    EXPECT_FALSE(manager->GetRebuildAllTextRequested());
}

// A burst of property changes in one frame costs one rebuild.
TEST_F(Text, ABurstOfChangesCostsOneRebuild)
{
    ComponentText* text = MakeText([](ComponentText& t) { Set(t, "text", AsciiString("Burst")); });
    Frame();
    const uint32_t builds = text->GetBuildCount();
    // Each pass asks for both a rebuild and a new string. The frame afterwards sees only the final
    // values, size 19 and text "9", and the one build covers both.
    for (int i = 0; i < 10; ++i)
    {
        Set(*text, "fontSize", 10.0f + float(i));
        Set(*text, "text", AsciiString(std::to_string(i).c_str()));
    }
    Frame();
    EXPECT_EQ(text->GetBuildCount(), builds + 1u);
    EXPECT_STREQ(text->GetBakedStringBox()->GetText(), "9");
}
} // namespace

namespace
{
// The curved string takes the bevel as written, whether or not the bevel is switched on; only the
// straight box clamps the zenith below a quarter turn and zeroes a bevel that is off.
TEST_F(Text, ACurvedStringTakesTheBevelUnclamped)
{
    // A zenith of 3 lies well beyond a quarter turn, about 1.57, and the size is not zero, so
    // either adjustment made for the straight box would show. The bevel is not switched on here.
    ComponentText* text = MakeText([](ComponentText& t) {
        Set(t, "text", AsciiString("Bevel"));
        Set(t, "radius", 100.0f);
        Set(t, "bevelZenith", 3.0f);
        Set(t, "bevelSize", 2.0f);
    });
    ComponentTextInternals::FancyBakedStringAsyncData data;
    // Gathers the build data without making a string. It reports failure by returning false, in
    // which case the fields below must not be relied on.
    ASSERT_TRUE(text->PopulateFancyBakedStringAsyncData(data));
    EXPECT_FLOAT_EQ(data.definition.m_bevelZenith, 3.0f);
    EXPECT_FLOAT_EQ(data.definition.m_bevelSize, 2.0f);
    EXPECT_FALSE(data.useRenderTarget);
}
} // namespace
