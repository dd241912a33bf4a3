/*
 * Feeds literal texts to the SVG value readers and compares what comes back, mostly through tables
 * of cases walked in a loop. Where a failed read must leave its target alone, the target is filled
 * beforehand with a recognisable value, so a stray write shows as clearly as a wrong result. Path
 * data runs through an acceptor that turns the calls it receives into short strings, and the point
 * list and tokenizer tests borrow its number formatting. Each test builds its own targets, so the
 * tests can run in any order.
 */
#include "engine/resources/svg_values.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using Plinth::PlinthRectangleT;
using Plinth::SVGOptionalState;
using Plinth::VectorImageDOM::AffineTransform;
using Plinth::VectorImageDOM::ColouringMode;
namespace SVG = Plinth::SVGParser;

// The alpha here is 0x12, while a successful colour read sets it to 255, so a colour still holding
// this value was certainly not written.
constexpr uint32_t c_sentinel = 0x12345678u;

// Path operations written out as text, so whole sequences compare in one expectation.
class PathRecorder : public Plinth::VectorImageDOM::IPathAcceptor
{
public:
    // Kept in call order and never cleared, so a recorder serves one piece of path data.
    std::vector<std::string> m_ops;

    // Static, like Num, so tests that have points or numbers but no path can format them the same
    // way.
    static std::string P(const _Vector2<float>& p) { return Num(p.x) + "," + Num(p.y); }
    static std::string Num(float v)
    {
        char text[48];
        // "%g" keeps six significant digits: pi gives "3.14159" and 1e-5 gives "1e-05". Expected
        // strings have to be written in that form, and differences beyond the sixth digit do not
        // show.
        std::snprintf(text, sizeof(text), "%g", double(v));
        return text;
    }

    void MoveTo(const _Vector2<float>& p) override { m_ops.push_back("M" + P(p)); }
    void LineTo(const _Vector2<float>& p) override { m_ops.push_back("L" + P(p)); }
    void BezierCurveTo(const _Vector2<float>& c, const _Vector2<float>& e) override
    {
        // The letter tells the two curve overloads apart: Q has one control point before the end
        // point, C has two.
        m_ops.push_back("Q" + P(c) + " " + P(e));
    }
    void BezierCurveTo(const _Vector2<float>& c1, const _Vector2<float>& c2,
                       const _Vector2<float>& e) override
    {
        m_ops.push_back("C" + P(c1) + " " + P(c2) + " " + P(e));
    }
    void EllipseTo(const _Vector2<float>& r, float rotation, bool large, bool sweep,
                   const _Vector2<float>& e) override
    {
        // The two flags stand together without a gap, large before sweep, so "10" means a large
        // arc with sweep off.
        m_ops.push_back("A" + P(r) + " " + Num(rotation) + " " + (large ? "1" : "0") + (sweep ? "1" : "0") +
                        " " + P(e));
    }
    void ClosePath() override { m_ops.push_back("Z"); }
    // No expected sequence in these tests contains an "E", so a path reader that called EndPath
    // would fail the comparison.
    void EndPath() override { m_ops.push_back("E"); }
};

std::vector<std::string> Path(const char* data)
{
    // A new recorder for each call keeps the operations of one case out of the next.
    PathRecorder recorder;
    SVG::ParsePathData(data, recorder);
    return recorder.m_ops;
}

using Ops = std::vector<std::string>;

TEST(SvgValuesTest, ColourForms)
{
    struct Case
    {
        const char* text;
        bool read;
        uint32_t argb; // the sentinel when the colour must stay unchanged
    };
    // A short form doubles each digit, so "#f0f" becomes FF 00 FF, and "#12" becomes 11 22 00.
    // Per-cents scale to 255 and lose their fraction: 50% is 127.5, stored as 127 or 0x7F. White
    // space is skipped before a colour but not after a keyword, which is why "red " fails.
    const Case cases[] = {
        {"#fff", true, 0xFFFFFFFF},
        {"#ffffff", true, 0xFFFFFFFF},
        {"#f0f", true, 0xFFFF00FF},
        {"  #102030", true, 0xFF102030},
        {"#12", true, 0xFF112200}, // a missing digit counts as 0
        {"#", true, 0xFF000000},
        {"rgb(255,0,0)", true, 0xFFFF0000},
        {"rgb( 255 , 0 , 0 )", true, 0xFFFF0000},
        {"rgb(100%,0%,0%)", true, 0xFFFF0000},
        {"RGB(0, 128, 255)", true, 0xFF0080FF},
        {"rgb(300,-5,12.9)", true, 0xFFFF000C}, // clamped, then truncated
        {"rgb(50%,0,0", true, 0xFF7F0000},      // nothing is required after the third number
        {"rgb(255 0 0)", false, c_sentinel},
        {"rgb(255,0", false, c_sentinel},
        {"rgb(", false, c_sentinel},
        {"red", true, 0xFFFF0000},
        {"RED", true, 0xFFFF0000},
        {"Red", true, 0xFFFF0000},
        {"red ", false, c_sentinel},
        {"grey", true, 0xFF808080},
        {"gray", true, 0xFF808080},
        {"aliceblue", true, 0xFFF0F8FF},
        {"yellowgreen", true, 0xFF9ACD32},
        {"LightGoldenrodYellow", true, 0xFFFAFAD2},
        {"notacolour", false, c_sentinel},
        {"", false, c_sentinel},
    };
    for (const Case& c : cases)
    {
        Colour colour(c_sentinel);
        EXPECT_EQ(SVG::ParseColour(c.text, colour), c.read) << c.text;
        // Comparing the whole packed value checks the alpha along with the three channels, and on
        // a failed read checks that none of the four moved.
        EXPECT_EQ(colour.PlatformColour(), c.argb) << c.text;
    }
}

TEST(SvgValuesTest, KeywordTableIsCompleteAndSearchable)
{
    // Every keyword reads back from its own name, also upper-cased, so the table's order holds up
    // to the case-blind search.
    const char* names[] = {"aliceblue",         "darkslategrey", "dimgray", "lightslategrey",
                           "mediumspringgreen", "olive",         "peru",    "tan",
                           "whitesmoke",        "yellow",        "fuchsia", "lime"};
    for (const char* name : names)
    {
        // This has to stop the test: if the plain name were unknown, both lookups below would
        // answer Invalid and compare equal.
        ASSERT_NE(Plinth::FindColourName(name), Plinth::WebColour::Invalid) << name;
        std::string upper(name);
        // std::toupper is only defined for values an unsigned char can hold (and EOF), hence the
        // cast before the call.
        for (char& ch : upper)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(Plinth::FindColourName(upper.c_str()), Plinth::FindColourName(name)) << name;
    }
    // These two names sort after the last keyword and before the first, so the search has to end
    // properly at both sides of the table. "a" is also the start of "aliceblue", and a mere
    // beginning must not match.
    EXPECT_EQ(Plinth::FindColourName("zzz"), Plinth::WebColour::Invalid);
    EXPECT_EQ(Plinth::FindColourName("a"), Plinth::WebColour::Invalid);

    // Each of the seven "gray" keywords also reads spelled "grey", in any case; nothing else does.
    const char* greys[][2] = {{"grey", "gray"},
                              {"DarkGrey", "darkgray"},
                              {"darkslategrey", "darkslategray"},
                              {"dimgrey", "dimgray"},
                              {"LIGHTGREY", "lightgray"},
                              {"lightslategrey", "lightslategray"},
                              {"slategrey", "slategray"}};
    // The left spelling is the one under test and the right one is the reference it must agree
    // with.
    for (const auto& grey : greys)
    {
        // The reference must exist first, or two Invalid answers would pass as agreement.
        ASSERT_NE(Plinth::FindColourName(grey[1]), Plinth::WebColour::Invalid) << grey[1];
        EXPECT_EQ(Plinth::FindColourName(grey[0]), Plinth::FindColourName(grey[1])) << grey[0];
    }
    EXPECT_EQ(Plinth::FindColourName("greygrey"), Plinth::WebColour::Invalid);
    // "greenyellow" shares "gre" with "grey", so it would break if the spelling rule acted on
    // fewer than the four letters.
    EXPECT_EQ(Plinth::FindColourName("greenyellow"), Plinth::WebColour::GreenYellow);
}

TEST(SvgValuesTest, PaintValues)
{
    struct Case
    {
        const char* text;
        bool taken;
        int kind;
        // Compared for solid paints alone; in the other rows the value only fills the column.
        uint32_t argb;
        const char* id;
    };
    // A text that is neither the exact keyword "none" nor a url is read as a colour, and an
    // unreadable colour still counts as taken: "bluish" gives solid opaque black. The closing
    // bracket of a url is optional, so "url(#open" yields the id "open".
    const Case cases[] = {
        {"none", true, ColouringMode::Kind_None, 0xFF000000, ""},
        {"  NONE", true, ColouringMode::Kind_None, 0xFF000000, ""},
        {"none ", true, ColouringMode::Kind_Solid, 0xFF000000, ""}, // not the keyword: an unreadable colour
        {"blue", true, ColouringMode::Kind_Solid, 0xFF0000FF, ""},
        {"#0f0", true, ColouringMode::Kind_Solid, 0xFF00FF00, ""},
        {"bluish", true, ColouringMode::Kind_Solid, 0xFF000000, ""},
        {"url(#grad)", true, ColouringMode::Kind_PaintMethod, 0xFF000000, "grad"},
        {"URL( #g2)", true, ColouringMode::Kind_PaintMethod, 0xFF000000, "g2"},
        {"url(#open", true, ColouringMode::Kind_PaintMethod, 0xFF000000, "open"},
        {"url(grad)", false, -1, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        ColouringMode mode;
        // All three fields start with leftovers, so one that ParsePaint fails to replace on
        // success, or touches on refusal, shows up below.
        mode.m_kind = 7;
        mode.m_colour = Colour(c_sentinel);
        mode.m_referenceId = "old";
        EXPECT_EQ(SVG::ParsePaint(c.text, mode), c.taken) << c.text;
        if (!c.taken)
        {
            EXPECT_EQ(mode.m_kind, 7) << c.text;
            EXPECT_EQ(mode.m_colour.PlatformColour(), c_sentinel) << c.text;
            EXPECT_STREQ(mode.m_referenceId._GetPtr(), "old") << c.text;
            // A refused row carries placeholders (-1 and a null id), which the comparisons below
            // must not see.
            continue;
        }
        EXPECT_EQ(mode.m_kind, c.kind) << c.text;
        // Reading a url records only the id; the pointer to the paint method is still null
        // afterwards.
        EXPECT_EQ(mode.m_paintMethod, nullptr) << c.text;
        if (c.kind == ColouringMode::Kind_Solid)
        {
            EXPECT_EQ(mode.m_colour.PlatformColour(), c.argb) << c.text;
        }
        EXPECT_STREQ(mode.m_referenceId._GetPtr(), c.id) << c.text;
    }
}

TEST(SvgValuesTest, Numbers)
{
    struct Case
    {
        const char* text;
        bool read;
        float value;
    };
    // The per-cent sign divides by 100, so "5 %" is 0.05. "1e400" is too large even for a double
    // and is held at FLT_MAX, while "1e-400" is too small and reads as 0, yet still counts as a
    // number. A lone sign or point has no digits and is refused.
    const Case cases[] = {
        {"2", true, 2.0f},    {"2px", true, 2.0f},      {" \t-3.5", true, -3.5f},   {"50%", true, 0.5f},
        {"5 %", true, 0.05f}, {".25", true, 0.25f},     {"1e-5", true, 1e-5f},      {"2E3", true, 2000.0f},
        {"+4", true, 4.0f},   {"1e400", true, FLT_MAX}, {"-1e400", true, -FLT_MAX}, {"1e-400", true, 0.0f},
        {"abc", false, 0.0f}, {"", false, 0.0f},        {"nan", false, 0.0f},       {"inf", false, 0.0f},
        {"-", false, 0.0f},   {".", false, 0.0f},
    };
    for (const Case& c : cases)
    {
        // 99 is not the value of any row, so it can only survive when the reader wrote nothing.
        float value = 99.0f;
        EXPECT_EQ(SVG::ParseNumber(c.text, value), c.read) << c.text;
        EXPECT_FLOAT_EQ(value, c.read ? c.value : 99.0f) << c.text;
    }
}

TEST(SvgValuesTest, PresentationAttributes)
{
    // One state takes several attributes in turn, so each handler must set its own field without
    // relying on a fresh state.
    SVGOptionalState state;
    EXPECT_TRUE(SVG::ApplyPresentationAttribute("fill-opacity", "50%", state));
    EXPECT_TRUE(state.m_fillOpacity.m_set);
    EXPECT_FLOAT_EQ(state.m_fillOpacity.m_value, 0.5f);
    EXPECT_TRUE(SVG::ApplyPresentationAttribute("stroke-width", "2px", state));
    EXPECT_FLOAT_EQ(state.m_strokeWidth.m_value, 2.0f);
    EXPECT_TRUE(SVG::ApplyPresentationAttribute("fill-rule", "EvenOdd", state));
    // 1 is the stored value for even-odd; the mixed case of "EvenOdd" shows that the keyword is
    // matched without regard to case.
    EXPECT_EQ(state.m_fillRule.m_value, 1);
    EXPECT_TRUE(SVG::ApplyPresentationAttribute("stroke", "red", state));
    EXPECT_EQ(state.m_stroke.m_value.m_colour.PlatformColour(), 0xFFFF0000u);
    EXPECT_TRUE(SVG::ApplyPresentationAttribute("fill", "none", state));
    EXPECT_EQ(state.m_fill.m_value.m_kind, ColouringMode::Kind_None);

    // Unreadable values leave the field and its flag as they were.
    SVGOptionalState untouched;
    // The answer is true although "half" is no number: it reports that the name is a presentation
    // attribute, not that the value was usable. Only the m_set flags checked below tell the two
    // apart.
    EXPECT_TRUE(SVG::ApplyPresentationAttribute("fill-opacity", "half", untouched));
    EXPECT_TRUE(SVG::ApplyPresentationAttribute("stroke-width", "thick", untouched));
    // The trailing blank makes this keyword unreadable. Handlers do not trim; for style attributes
    // the declaration reader does it before they see the value.
    EXPECT_TRUE(SVG::ApplyPresentationAttribute("fill-rule", "nonzero ", untouched));
    EXPECT_TRUE(SVG::ApplyPresentationAttribute("fill", "url(nohash)", untouched));
    EXPECT_FALSE(untouched.m_fillOpacity.m_set);
    EXPECT_FALSE(untouched.m_strokeWidth.m_set);
    EXPECT_FALSE(untouched.m_fillRule.m_set);
    EXPECT_FALSE(untouched.m_fill.m_set);

    // Recognised attributes this renderer does not draw, and names that are not attributes at all.
    const char* recognised[] = {"clip",
                                "color",
                                "cursor",
                                "display",
                                "overflow",
                                "visibility",
                                "clip-path",
                                "clip-rule",
                                "mask",
                                "opacity",
                                "enable-background",
                                "filter",
                                "flood-color",
                                "flood-opacity",
                                "lighting-color",
                                "stop-color",
                                "stop-opacity",
                                "pointer-events",
                                "color-interpolation",
                                "color-interpolation-filters",
                                "color-profile",
                                "color-rendering",
                                "image-rendering",
                                "marker",
                                "marker-end",
                                "marker-mid",
                                "marker-start",
                                "shape-rendering",
                                "stroke-dasharray",
                                "stroke-dashoffset",
                                "stroke-linecap",
                                "stroke-linejoin",
                                "stroke-miterlimit",
                                "stroke-opacity",
                                "fill",
                                "fill-opacity",
                                "fill-rule",
                                "stroke",
                                "stroke-width"};
    // Adding a name to the list or dropping one means changing this count too.
    EXPECT_EQ(sizeof(recognised) / sizeof(recognised[0]), 39u);
    for (const char* name : recognised)
    {
        ASSERT_NE(Plinth::FindCSSAttributeMapping(name), nullptr) << name;
        EXPECT_STREQ(Plinth::FindCSSAttributeMapping(name)->m_name, name);
        SVGOptionalState other;
        // The name alone decides the answer, so "1" serves for all rows, including those whose
        // value should be a keyword.
        EXPECT_TRUE(SVG::ApplyPresentationAttribute(name, "1", other)) << name;
    }
    // "Fill" fails because names match case-sensitively, "a" and "zzz" sort before and after the
    // names listed above, and the empty name must not match either.
    for (const char* name : {"Fill", "transform", "x", "", "zzz", "a"})
        EXPECT_FALSE(SVG::ApplyPresentationAttribute(name, "1", untouched)) << name;
}

TEST(SvgValuesTest, StyleDeclarations)
{
    SVGOptionalState state;
    // Trailing blanks do not become part of the value: the fill is red, not an unknown "red ".
    SVG::ApplyStyleAttribute(" fill : red ; stroke:blue", state);
    EXPECT_EQ(state.m_fill.m_value.m_kind, ColouringMode::Kind_Solid);
    EXPECT_EQ(state.m_fill.m_value.m_colour.PlatformColour(), 0xFFFF0000u);
    EXPECT_EQ(state.m_stroke.m_value.m_colour.PlatformColour(), 0xFF0000FFu);

    SVGOptionalState rule;
    // Tab, carriage return and line feed after the value are trimmed like a space; left in place,
    // they would stop "evenodd" from matching.
    SVG::ApplyStyleAttribute("fill-rule: evenodd \t\r\n", rule);
    EXPECT_TRUE(rule.m_fillRule.m_set);
    EXPECT_EQ(rule.m_fillRule.m_value, 1);

    auto declarations = [](const char* text)
    {
        std::vector<std::string> out;
        SVG::StyleDeclarationReader reader(text);
        // The name and value pointers lead into the reader's own buffers, which later declarations
        // reuse, so both are copied into a string before the next step.
        while (reader.Next())
            out.push_back(std::string(reader.GetName()) + "=" + reader.GetValue());
        return out;
    };
    using Decls = std::vector<std::string>;
    // The empty declaration between the two semicolons has no ':' and is dropped, whereas "c:" has
    // one and is kept with an empty value.
    EXPECT_EQ(declarations("a:1;b : 2 ;;c:"), (Decls{"a=1", "b=2", "c="}));
    EXPECT_EQ(declarations("fill red; stroke: blue"), (Decls{"stroke=blue"})); // no ':' drops one
    EXPECT_EQ(declarations("x:url(#a;b)"), (Decls{"x=url(#a"})); // a value ends at the first ';'
    // Underscores, digits and hyphens belong to a name, and blanks inside a value stay as they
    // are; only those around it go.
    EXPECT_EQ(declarations("_x-1:  v  w  "), (Decls{"_x-1=v  w"}));
    // One character over the name limit and exactly at it. The long declaration must be passed
    // over whole, so that reading resumes properly at the next one.
    const std::string longName(32, 'n');
    const std::string okName(31, 'n');
    EXPECT_EQ(declarations((longName + ":1;" + okName + ":2").c_str()), (Decls{okName + "=2"}));
    const std::string longValue(256, 'v');
    // Exactly at the value limit. The three blanks appended below do not count towards it, since
    // they are not part of the value.
    const std::string okValue(255, 'v');
    EXPECT_EQ(declarations(("a:" + longValue + ";b:" + okValue + "   ").c_str()), (Decls{"b=" + okValue}));
    EXPECT_EQ(declarations(""), Decls{});
    EXPECT_EQ(declarations(nullptr), Decls{});
}

_Vector2<float> Map(const AffineTransform& t, float x, float y)
{
    return t.Apply(_Vector2<float>(x, y));
}

TEST(SvgValuesTest, TransformLists)
{
    AffineTransform t;
    // The later transform reaches the point first: (1,1) is scaled to (2,2), then moved to (12,2).
    // The opposite order would give (22,2). A single translate argument leaves y where it was.
    ASSERT_TRUE(SVG::ParseTransformList("translate(10) scale(2)", t));
    EXPECT_FLOAT_EQ(Map(t, 1, 1).x, 12.0f);
    EXPECT_FLOAT_EQ(Map(t, 1, 1).y, 2.0f);

    t = AffineTransform();
    ASSERT_TRUE(SVG::ParseTransformList("rotate(90)", t));
    // A tolerance is needed because the cosine of a right angle does not come out as exactly 0 in
    // floating point.
    EXPECT_NEAR(Map(t, 1, 0).x, 0.0f, 1e-6f);
    EXPECT_NEAR(Map(t, 1, 0).y, 1.0f, 1e-6f);

    t = AffineTransform();
    ASSERT_TRUE(SVG::ParseTransformList(" matrix(1,2,3,4,5,6) ", t));
    EXPECT_EQ(t, AffineTransform(1, 2, 3, 4, 5, 6));

    t = AffineTransform();
    ASSERT_TRUE(SVG::ParseTransformList("TRANSLATE(1 , 2), scale(2,3)", t));
    // The scale fills the linear part and leaves the offset (1,2) unscaled, because it applies
    // before the move. Upper case, a comma between transforms and blanks around commas are all
    // accepted here.
    EXPECT_EQ(t, AffineTransform(2, 0, 0, 3, 1, 2));

    // Composition applies each listed transform before what is already there.
    t = AffineTransform(1, 0, 0, 1, 100, 0);
    ASSERT_TRUE(SVG::ParseTransformList("scale(2)", t));
    // The point is doubled to 2 and then moved by the existing 100; scaling last would give 202.
    EXPECT_FLOAT_EQ(Map(t, 1, 1).x, 102.0f);

    t = AffineTransform();
    ASSERT_TRUE(SVG::ParseTransformList("skewX(45)", t));
    // The tangent of 45 degrees is 1, so x grows by y: 0 + 1 * 1.
    EXPECT_NEAR(Map(t, 0, 1).x, 1.0f, 1e-6f);
    t = AffineTransform();
    ASSERT_TRUE(SVG::ParseTransformList("skewY(45) translate(1)", t));
    // The origin moves to (1,0) first, and the skew then lifts y by x to 1. Skewing first would
    // leave y at 0.
    EXPECT_NEAR(Map(t, 0, 0).y, 1.0f, 1e-6f);

    // The rows cover wrong argument counts, an unknown name, missing brackets, empty lists, a
    // doubled comma and trailing text. A rotation takes the angle alone, so the form with a centre
    // point is refused as well.
    const char* failing[] = {"rotate(45 10 10)",
                             "rotate(45,10)",
                             "matrix(1 0 0 1)",
                             "translate(10) foo(1)",
                             "scale(1 2 3)",
                             "scale()",
                             "scale(2",
                             "scale 2",
                             "",
                             "   ",
                             "translate(1)x",
                             "translate(1),,scale(2)",
                             "translate(a)",
                             "skewX(1,2)"};
    for (const char* text : failing)
    {
        AffineTransform failed;
        EXPECT_FALSE(SVG::ParseTransformList(text, failed)) << text;
    }

    // What reads before a failure stays composed, for the readers that keep it.
    AffineTransform partial;
    EXPECT_FALSE(SVG::ParseTransformList("translate(5) bogus(1)", partial));
    EXPECT_EQ(partial, AffineTransform(1, 0, 0, 1, 5, 0));
}

TEST(SvgValuesTest, ViewBoxes)
{
    struct Case
    {
        const char* text;
        bool read;
        PlinthRectangleT<float> box;
    };
    // Differs from every box the table expects, so a rectangle filled in halfway by a failed read
    // cannot pass as untouched.
    const PlinthRectangleT<float> unchanged(-1, -1, -1, -1);
    // Width and height become far edges: "10 10 , 100 50" ends at 10 + 100 = 110 and 10 + 50 = 60.
    // A second comma between two numbers makes the whole text unreadable.
    const Case cases[] = {
        {"0,0,100,50", true, {0, 0, 100, 50}},
        {"0 0 100 50", true, {0, 0, 100, 50}},
        {" 10 10 , 100\t50", true, {10, 10, 110, 60}},
        {"-5 -5 10 10", true, {-5, -5, 5, 5}},
        {"0 0 100", false, unchanged},
        {"0,,0,100,50", false, unchanged},
        {"a b c d", false, unchanged},
        {"", false, unchanged},
    };
    for (const Case& c : cases)
    {
        PlinthRectangleT<float> box = unchanged;
        EXPECT_EQ(Plinth::ParseViewBoxAttribute(c.text, box), c.read) << c.text;
        EXPECT_EQ(box, c.box) << c.text;
    }
    PlinthRectangleT<float> box = unchanged;
    EXPECT_FALSE(Plinth::ParseViewBoxAttribute(nullptr, box));
}

TEST(SvgValuesTest, PointLists)
{
    auto points = [](const char* text)
    {
        // ParsePointList appends, so each text gets an empty vector.
        std::vector<_Vector2<float>> out;
        SVG::ParsePointList(text, out);
        std::vector<std::string> s;
        for (const _Vector2<float>& p : out)
            s.push_back(PathRecorder::P(p));
        return s;
    };
    using Pts = std::vector<std::string>;
    EXPECT_EQ(points("1,2 3,4 5"), (Pts{"1,2", "3,4"}));
    EXPECT_EQ(points(" 1 2,3 , 4\n"), (Pts{"1,2", "3,4"}));
    // Reading ends at the "x"; the pair after it is not picked up again, and the point before it
    // stays.
    EXPECT_EQ(points("1,2 x 3,4"), (Pts{"1,2"}));
    EXPECT_EQ(points("-1.5e1,+2"), (Pts{"-15,2"}));
    EXPECT_EQ(points(""), Pts{});
    EXPECT_EQ(points(nullptr), Pts{});
}

TEST(SvgValuesTest, TokenizerSplitsCommandsAndNumbers)
{
    SVG::SVGPathTokenizer tokenizer;
    // The comma only separates, so 20 is reported under M again. "+3" starts a new number because
    // its sign follows a digit, whereas the minus in "1e-5" follows an exponent letter and stays
    // inside. "0.5.5" is taken as one run whose value ends at the second point, giving 0.5. The
    // final "h" has no number and reports 0.
    tokenizer.set_path_str("M10,20L-5+3 1e-5 2E+2 0.5.5 h");
    std::vector<std::string> tokens;
    while (tokenizer.next())
        tokens.push_back(std::string(1, tokenizer.last_command()) +
                         PathRecorder::Num(float(tokenizer.last_number())));
    EXPECT_EQ(tokens, (std::vector<std::string>{"M10", "M20", "L-5", "L3", "L1e-05", "L200", "L0.5", "h0"}));

    // A number asked for under another command than the one read answers 0.
    tokenizer.set_path_str("M 1 L 2");
    ASSERT_TRUE(tokenizer.next());
    // The call reads "L 2" completely and only then finds that the command has changed. The token
    // is used up, which is why last_number() holds 2 and the next read finds the end.
    EXPECT_EQ(tokenizer.next('M'), 0.0);
    EXPECT_EQ(tokenizer.last_command(), 'L');
    EXPECT_EQ(tokenizer.last_number(), 2.0);
    EXPECT_FALSE(tokenizer.next());

    // Restarting clears the last command and number.
    tokenizer.set_path_str("7");
    // The old text left 'L' and 2 behind, so these zeros show that setting a new text resets both.
    EXPECT_EQ(tokenizer.last_command(), 0);
    EXPECT_EQ(tokenizer.last_number(), 0.0);
    // A number before any command letter is still a token; the command simply remains 0.
    ASSERT_TRUE(tokenizer.next());
    EXPECT_EQ(tokenizer.last_number(), 7.0);

    // A character with no place in path data ends it; so does no text at all.
    tokenizer.set_path_str("M1 # 2");
    ASSERT_TRUE(tokenizer.next());
    EXPECT_FALSE(tokenizer.next());
    tokenizer.set_path_str(nullptr);
    EXPECT_FALSE(tokenizer.next());
}

TEST(SvgValuesTest, PathData)
{
    struct Case
    {
        const char* data;
        Ops ops;
    };
    // Relative operands count from the current point: after C ends at (15,16), a further "1 1" is
    // (16,17). H and V keep the other coordinate, so H 20 then V 30 reaches (20,30). Arc rotation
    // is given in degrees and handed on in radians, 180 becoming 3.14159. S and T consume their
    // numbers without producing an operation.
    const Case cases[] = {
        {"M10 10 20 20", {"M10,10", "M20,20"}},
        {"M0 0 L10 0 10 10 Z l 5 5", {"M0,0", "L10,0", "L10,10", "Z", "L15,15"}},
        {"M 0 0 h 10 v 10 h -10 z", {"M0,0", "L10,0", "L10,10", "L0,10", "Z"}},
        {"L5 5", {"L5,5"}},
        {"m1 1 2 2", {"M1,1", "M3,3"}},
        {"M1e-5 2", {"M1e-05,2"}},
        {"M1-5", {"M1,-5"}},
        {"M 3e+1,4E-1", {"M30,0.4"}},
        {"M0.5.5", {"M0.5,0"}},
        {"M0 0 L10 10 # L 20 20", {"M0,0", "L10,10"}},
        {"M10 10 C 1 2 3 4 5 6", {"M10,10", "C1,2 3,4 5,6"}},
        {"M10 10 c 1 2 3 4 5 6 1 1 1 1 1 1", {"M10,10", "C11,12 13,14 15,16", "C16,17 16,17 16,17"}},
        {"M10 10 Q 1 2 3 4 q 1 1 2 2", {"M10,10", "Q1,2 3,4", "Q4,5 5,6"}},
        {"M10 10 H 20 V 30 v -5", {"M10,10", "L20,10", "L20,30", "L20,25"}},
        {"M0 0 A 5 6 180 1 0 20 20", {"M0,0", "A5,6 3.14159 10 20,20"}},
        {"M1 1 a 5 5 0 0 1 2 3", {"M1,1", "A5,5 0 01 3,4"}},
        {"M0 0 S 1 2 3 4 T 5 6 L 7 7", {"M0,0", "L7,7"}},
        {"M 1 1 Z 2 3", {"M1,1", "Z", "Z"}}, // the number after a command letter is read with it
        {"", {}},
        {"  ", {}},
        {"#M1 1", {}},
        {"M1e999 -1e999", {"M3.40282e+38,-3.40282e+38"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Path(c.data), c.ops) << c.data;
    EXPECT_EQ(Path(nullptr), Ops{});
}

TEST(SvgValuesTest, PathDataOperandsMissingAtTheEndReadAsZero)
{
    // A command cut short still records, its missing operands 0; a command letter in the middle of
    // the operands takes over from there.
    EXPECT_EQ(Path("M5"), (Ops{"M5,0"}));
    // C needs six operands and finds three, so the second control point becomes (3,0) and the end
    // point (0,0).
    EXPECT_EQ(Path("M0 0 C1 2 3"), (Ops{"M0,0", "C1,2 3,0 0,0"}));
    // While M looks for its y it uses up the "L" token together with the first 5 and gets 0. The
    // second 5 then serves as L's x, and its y is missing.
    EXPECT_EQ(Path("M 10 L 5 5"), (Ops{"M10,0", "L5,0"}));
}

TEST(SvgValuesTest, LongNumbersEndWithoutOverrun)
{
    // A run of numeric characters longer than a number's buffer reads in pieces.
    const std::string data = "M" + std::string(600, '1') + " 2";
    PathRecorder recorder;
    SVG::ParsePathData(data.c_str(), recorder);
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(recorder.m_ops.empty());
    // How many operations the 600 digits break into is left open; since M is the only letter in
    // the text, no other kind may appear.
    for (const std::string& op : recorder.m_ops)
        EXPECT_EQ(op[0], 'M');
}
} // namespace
