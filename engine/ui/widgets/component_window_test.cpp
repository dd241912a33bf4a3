/*
 * Checks nine-patch windows from the segmentation reader up to the queued geometry. The reader
 * test calls the loading function directly on small XML files held in memory. The other tests go
 * through MakeWindow, which creates a window under the fixture's manager, runs one update and
 * prepares it for drawing, so its section buffers and draw queue can be inspected on return. File
 * reads, geometry builds and recolours are judged as differences from a count noted earlier in the
 * same test, so whatever ran before does not matter.
 */
#include "engine/ui/widgets/component_window.h"

#include "engine/ui/widgets/image_widget_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using namespace Plinth;
using ImageTest::ImageFixture;
using Segmentation = ComponentWindow::ComponentSegmentation;

// Smallest box around the vertices. It is seeded from the first vertex instead of zero, since a
// section lying away from the origin, such as one from 84 to 100, would otherwise be stretched
// back to 0. An empty buffer gives a zero rectangle.
PlinthRectangleT<float> BoundsOf(const std::vector<VertBatchVertex>& vertices)
{
    if (vertices.empty())
        return PlinthRectangleT<float>(0, 0, 0, 0);
    PlinthRectangleT<float> r(vertices[0].x, vertices[0].y, vertices[0].x, vertices[0].y);
    for (const VertBatchVertex& v : vertices)
    {
        r.left = std::fmin(r.left, v.x);
        r.top = std::fmin(r.top, v.y);
        r.right = std::fmax(r.right, v.x);
        r.bottom = std::fmax(r.bottom, v.y);
    }
    return r;
}

// The checks are non-fatal, so one wrong edge does not hide the other three.
void ExpectRect(const PlinthRectangleT<int32_t>& r, int l, int t, int rr, int b, const std::string& what)
{
    EXPECT_EQ(r.left, l) << what;
    EXPECT_EQ(r.top, t) << what;
    EXPECT_EQ(r.right, rr) << what;
    EXPECT_EQ(r.bottom, b) << what;
}

class Window : public ImageFixture
{
protected:
    // The caller's configure runs after the texture and size are set, so it can override either,
    // and before the component finishes loading.
    ComponentWindow* MakeWindow(float width, float height, const std::function<void(ComponentWindow&)>& configure = {})
    {
        // The map is keyed by lower-case name, which this literal already is. Without the check, a
        // second window in the same test would replace the texture registered for the first.
        if (m_textures.find("ui/panel.tex") == m_textures.end())
            AddTexture("ui/panel.tex", 32, 32);
        ComponentWindow* window = Make<ComponentWindow>("ComponentWindow", [&](ComponentWindow& w) {
            Set(w, "texture", AsciiString("ui/panel.tex"));
            w.SetSize(_Vector2<float>(width, height));
            if (configure)
                configure(w);
        });
        Frame();
        window->PrepareToDraw();
        return window;
    }
};

TEST_F(Window, TheSegmentationReader)
{
    const std::string onlyMiddle = "<segmentationmeta><segmentation><m l=\"4\" t=\"5\" r=\"6\" b=\"7\"/></segmentation>"
                                   "</segmentationmeta>";
    // The uv block spells its tag with a capital W and the position block with a small one; both
    // are expected to be read as the whole rectangle.
    const std::string uvWhole = "<segmentationmeta><segmentation><w l=\"0\" t=\"0\" r=\"64\" b=\"64\"/></segmentation>"
                                "<segmentationuv><W l=\"0\" t=\"0\" r=\"128\" b=\"256\"/></segmentationuv></segmentationmeta>";
    // Numbers follow atoi: " -3x" gives -3, "+2" gives 2, and "z" gives 0. The bottom edge is left
    // out and is expected to be 0 too.
    const std::string loose = "<segmentationmeta><segmentation><tl l=\" -3x\" t=\"+2\" r=\"z\"/></segmentation>"
                              "</segmentationmeta>";
    // Well-formed XML that is refused for its nesting alone: 64 elements inside one another below
    // the segmentation element.
    std::string deep = "<segmentationmeta><segmentation>";
    for (int i = 0; i < 64; ++i)
        deep += "<x>";
    for (int i = 0; i < 64; ++i)
        deep += "</x>";
    deep += "</segmentation></segmentationmeta>";
    // Has the required elements, but the 64 KiB of padding in the comment takes the file past
    // 65536 bytes, and the load is expected to fail.
    const std::string big = "<segmentationmeta><segmentation/><!--" + std::string(64 * 1024, ' ') + "--></segmentationmeta>";
    AddFile("seg/middle.xml", onlyMiddle);
    AddFile("seg/uv.xml", uvWhole);
    AddFile("seg/loose.xml", loose);
    AddFile("seg/nometa.xml", "<segmentation><m l=\"1\" t=\"1\" r=\"2\" b=\"2\"/></segmentation>");
    AddFile("seg/nosegmentation.xml", "<segmentationmeta><segmentationuv/></segmentationmeta>");
    AddFile("seg/deep.xml", deep);
    AddFile("seg/big.xml", big);

    struct Case
    {
        const char* file;
        bool loads;
        // Left empty for the files that must fail; the loop then expects both outputs to equal the
        // default.
        std::function<void(const Segmentation&, const Segmentation&)> check;
    };
    const Case cases[] = {
        {"seg/missing.xml", false, {}},
        {"seg/nometa.xml", false, {}},
        {"seg/nosegmentation.xml", false, {}},
        {"seg/deep.xml", false, {}},
        {"seg/big.xml", false, {}},
        {"seg/middle.xml", true,
         [](const Segmentation& p, const Segmentation& uv) {
             ExpectRect(p.middle, 4, 5, 6, 7, "middle");
             // Sections the file does not name keep their default, and with no uv block the uv
             // rectangles equal the position ones.
             Segmentation expected = Segmentation::Default;
             expected.middle = p.middle;
             EXPECT_TRUE(p == expected);
             EXPECT_TRUE(uv == p);
         }},
        {"seg/uv.xml", true,
         [](const Segmentation& p, const Segmentation& uv) {
             ExpectRect(uv.whole, 0, 0, 128, 256, "uv whole");
             // Neither block names this corner, so uv takes the position's value, which is itself
             // the default 16, 0, 32, 15.
             ExpectRect(uv.topRight, 16, 0, 32, 15, "uv follows the position");
             ExpectRect(p.whole, 0, 0, 64, 64, "position whole");
         }},
        {"seg/loose.xml", true, [](const Segmentation& p, const Segmentation&) { ExpectRect(p.topLeft, -3, 2, 0, 0, "atoi"); }},
    };
    for (const Case& c : cases)
    {
        Segmentation position;
        Segmentation uv;
        // Spoils the output beforehand, so a failing load passes only if it writes the default
        // back and does not merely leave its argument alone.
        position.whole.right = 99;
        EXPECT_EQ(ComponentWindowUtil::LoadSegmentation(AsciiString(c.file), position, uv), c.loads) << c.file;
        if (c.check)
            c.check(position, uv);
        else
        {
            EXPECT_TRUE(position == Segmentation::Default) << c.file;
            EXPECT_TRUE(uv == Segmentation::Default) << c.file;
        }
    }
}

TEST_F(Window, TheNineSectionsOfADefaultWindow)
{
    ComponentWindow* window = MakeWindow(100, 40);
    ASSERT_FALSE(window->IsSegmentationDirty());
    struct Case
    {
        int section;
        float l, t, r, b;
    };
    // The default corners fix the columns and rows: the left column is 15 wide and the right one
    // 16, so on a width of 100 the middle runs from 15 to 100 - 16 = 84. The top row is 15 high
    // and the bottom one 16, so on a height of 40 the middle ends at 40 - 16 = 24.
    const Case cases[] = {
        {ComponentWindow::TopLeft, 0, 0, 15, 15},     {ComponentWindow::Top, 15, 0, 84, 15},
        {ComponentWindow::TopRight, 84, 0, 100, 15},  {ComponentWindow::Middle, 15, 15, 84, 24},
        {ComponentWindow::BottomLeft, 0, 24, 15, 40}, {ComponentWindow::BottomRight, 84, 24, 100, 40},
    };
    for (const Case& c : cases)
    {
        const PlinthRectangleT<float> r = BoundsOf(window->GetSectionBuffer(c.section));
        EXPECT_FLOAT_EQ(r.left, c.l) << c.section;
        EXPECT_FLOAT_EQ(r.top, c.t) << c.section;
        EXPECT_FLOAT_EQ(r.right, c.r) << c.section;
        EXPECT_FLOAT_EQ(r.bottom, c.b) << c.section;
    }

    // Too narrow: shrunk to fit, or the right column lying over the left and no middle.
    ComponentWindow* shrunk = MakeWindow(16, 40, [](ComponentWindow& w) { Set(w, "scaleIfTooSmall", true); });
    // The fixed columns want 15 + 16 = 31 units and the window has 16. With scaling on, the right
    // column is squeezed into 8 to 16.
    PlinthRectangleT<float> right = BoundsOf(shrunk->GetSectionBuffer(ComponentWindow::TopRight));
    EXPECT_FLOAT_EQ(right.left, 8.0f);
    EXPECT_FLOAT_EQ(right.right, 16.0f);
    ComponentWindow* narrow = MakeWindow(16, 40);
    // Without scaling the right column keeps its 16 units and starts at 16 - 16 = 0.
    right = BoundsOf(narrow->GetSectionBuffer(ComponentWindow::TopRight));
    EXPECT_FLOAT_EQ(right.left, 0.0f);
    EXPECT_FLOAT_EQ(right.right, 16.0f);
    EXPECT_TRUE(narrow->GetSectionBuffer(ComponentWindow::Middle).empty());
}

TEST_F(Window, TheMiddleIsOpaqueOnlyWhenTheWindowIs)
{
    // An opaque middle needs both the property and full alpha, which is the top byte of the
    // colour: 0xFE there is already enough to bring blending back.
    const struct
    {
        uint32_t colour;
        bool opaqueMiddle;
        VertBatchBlendMode middle;
    } cases[] = {
        {0xFFFFFFFFu, true, VERTBATCH_BLEND_OPAQUE},
        {0xFEFFFFFFu, true, VERTBATCH_BLEND_ALPHA},
        {0xFFFFFFFFu, false, VERTBATCH_BLEND_ALPHA},
    };
    for (const auto& c : cases)
    {
        ComponentWindow* window = MakeWindow(100, 40, [&](ComponentWindow& w) {
            w.SetColour(Colour(c.colour));
            Set(w, "opaquemidsection", c.opaqueMiddle);
        });
        // A reference into the window's own queue, so the window may be destroyed only after the
        // last check on it.
        const std::vector<Lattice::UIDrawQueue::Item>& items = window->GetDrawQueue().GetItems();
        ASSERT_FALSE(items.empty());
        // The middle is expected at the front of the queue; the last item has to stay blended even
        // when the middle is opaque.
        EXPECT_EQ(items.front().blendMode, c.middle) << std::hex << c.colour;
        EXPECT_EQ(items.back().blendMode, VERTBATCH_BLEND_ALPHA);
        GameCore::DestroyEntity(window);
    }
}

TEST_F(Window, WithoutTheNinePatchItDrawsAsATexture)
{
    // Takes a ComponentTexture, yet is applied to a window: the window is a kind of texture
    // component, and MakeWindow's own settings are overridden here with the values the plain
    // texture gets below.
    const auto same = [](ComponentTexture& t)
    {
        Set(t, "texture", AsciiString("ui/panel.tex"));
        Set(t, "drawninepatch", false);
        t.SetPosition(_Vector3<float>(30, 40, 0));
        t.SetSize(_Vector2<float>(100, 40));
    };
    ComponentWindow* window = MakeWindow(100, 40, [&](ComponentWindow& w) { same(w); });
    ComponentTexture* texture = Make<ComponentTexture>("ComponentTexture", [&](ComponentTexture& t) {
        Set(t, "texture", AsciiString("ui/panel.tex"));
        t.SetPosition(_Vector3<float>(30, 40, 0));
        t.SetSize(_Vector2<float>(100, 40));
    });
    Frame();
    window->PrepareToDraw();
    texture->PrepareToDraw();
    // In this mode the geometry goes to the vertex buffer inherited from the texture component,
    // and the nine-patch queue stays empty.
    EXPECT_TRUE(window->GetDrawQueue().IsEmpty());
    const VertBatchBuffer& a = window->GetVertexBuffer().GetVertices();
    const VertBatchBuffer& b = texture->GetVertexBuffer().GetVertices();
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), 4u);
    // Compares whole vertices byte for byte, so a difference in any field fails, even one too
    // small to see on screen.
    for (uint32_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof(VertBatchVertex)), 0) << i;
}

TEST_F(Window, SegmentationFilesAreReadOncePerNameAndFramesOnlyRecolour)
{
    AddFile("seg/shared.xml", "<segmentationmeta><segmentation><w l=\"0\" t=\"0\" r=\"16\" b=\"16\"/>"
                              "</segmentation></segmentationmeta>");
    const uint32_t before = ComponentWindowUtil::GetSegmentationFileReads();
    const auto shared = [](ComponentWindow& w) { Set(w, "smetafile", AsciiString("seg/shared.xml")); };
    ComponentWindow* first = MakeWindow(100, 40, shared);
    ComponentWindow* second = MakeWindow(60, 40, shared);
    // Two windows name the same file, but the second is served from the cache, so the count rises
    // by one.
    EXPECT_EQ(ComponentWindowUtil::GetSegmentationFileReads(), before + 1);
    EXPECT_EQ(second->GetSegmentation().whole.right, 16);
    // An explicit reload goes back to the file even though its name is cached.
    first->ReloadSegmentation();
    EXPECT_EQ(ComponentWindowUtil::GetSegmentationFileReads(), before + 2);

    // A file that fails is not cached: each load tries it again.
    const uint32_t failing = ComponentWindowUtil::GetSegmentationFileReads();
    // Attempts that find no file count as reads too, which is what makes the missing cache entry
    // visible here.
    MakeWindow(10, 10, [](ComponentWindow& w) { Set(w, "smetafile", AsciiString("seg/none.xml")); });
    MakeWindow(10, 10, [](ComponentWindow& w) { Set(w, "smetafile", AsciiString("seg/none.xml")); });
    EXPECT_EQ(ComponentWindowUtil::GetSegmentationFileReads(), failing + 2);

    // Lets the new windows settle for one drawn frame before the counts are noted, so first-time
    // building is not charged to the frames that follow.
    Frame();
    DrawFrame();
    const uint32_t builds = second->GetGeometryBuilds();
    const uint32_t recolours = second->GetRecolours();
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame();
        DrawFrame();
    }
    second->SetColour(Colour(0xFF808080u));
    Frame();
    DrawFrame();
    EXPECT_EQ(second->GetGeometryBuilds(), builds);
    // Three unchanged frames and one after the new colour make at least four recolours, while the
    // build count stays put.
    EXPECT_GE(second->GetRecolours(), recolours + 4);
    // Vertex colours run on a 0 to 255 scale: the 0x80 red byte arrives as 128.
    EXPECT_EQ(second->GetSectionBuffer(ComponentWindow::Middle).front().r, 128.0f);
    // A change of geometry builds again.
    second->SetWidth(80);
    Frame();
    DrawFrame();
    EXPECT_GT(second->GetGeometryBuilds(), builds);
}
} // namespace
