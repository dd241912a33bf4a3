// Vertex batches: how adds become vertices, indices and draw calls (no GL needed), then the drawn
// result on the headless context against golden images in testdata/ (a failed comparison writes
// <name>_actual.png beside the test log; PLINTH_UPDATE_GOLDENS=1 rewrites the goldens instead).

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/thread.h"
#include "engine/image/texture_test_source.h"
#include "engine/platform/main_view.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/draw_effect_container.h"
#include "engine/render/effect_manager.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/render/rendering_statistic_data.h"
#include "engine/render/shader_manager.h"
#include "engine/render/texture2d_iphone.h"
#include "engine/render/texture_atlas.h"
#include "engine/render/ui_convex_hull.h"
#include "engine/render/vertex_batch_layer.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using Plinth::DisplayManager;
using Plinth::DrawEffectContainer;
using Plinth::Effect;
using Plinth::GameTextureContainer;
using Plinth::SmartPtr;
using Plinth::Texture;
using Plinth::Texture2D;
using Plinth::TextureAtlasRec;
using Plinth::VertBatch_GLES2;
using Plinth::VertBatchBase;
using Plinth::VertBatchLayer;
using Plinth::VertBatchVertex;
using Plinth::Lattice::Clipping::UIConvexHull;
using CD = Plinth::TextureInfo::ChannelDescription;

// Channels run from 0 to 255 as floats, so one type serves as vertex colour, texel source and
// expected pixel. The member order r, g, b, a matters: the blend test steps through the channels
// from &r with indices 0 to 3.
struct RGBA
{
    float r, g, b, a;
};

// The twelve values make 48 bytes per vertex, the figure the upload test multiplies by. The last
// three (nx, ny, nz) start at zero, so a non-zero value found there later must have come from an
// effect's per-vertex values.
VertBatchVertex Vertex(float x, float y, float u = 0.0f, float v = 0.0f, RGBA c = {255, 255, 255, 255})
{
    return VertBatchVertex{x, y, 0.0f, u, v, c.r, c.g, c.b, c.a, 0.0f, 0.0f, 0.0f};
}

// Two triangles in AddTriangles order (the batch swaps the last two of each), texture 0..1.
std::vector<VertBatchVertex> Quad(float x0, float y0, float x1, float y1, RGBA c)
{
    // Both triangles share the diagonal from (x0, y1) to (x1, y0). After the batch's swap the
    // first is drawn as (x0, y0), (x1, y0), (x0, y1), which runs clockwise on a y-down screen, and
    // the second turns the same way.
    return {Vertex(x0, y0, 0, 0, c), Vertex(x0, y1, 0, 1, c), Vertex(x1, y0, 1, 0, c),
            Vertex(x1, y0, 1, 0, c), Vertex(x0, y1, 0, 1, c), Vertex(x1, y1, 1, 1, c)};
}

// Copying into a std::vector lets a call's indices be compared directly with a literal list.
std::vector<unsigned short> Indices(const VertBatchLayer::DrawCall& call)
{
    return std::vector<unsigned short>(call.m_indices.begin(), call.m_indices.end());
}

// Draw calls compare textures by object only, so the CPU tests need no GL texture.
class FakeTexture : public Texture
{
public:
    // ProfiledResourceInternal is a virtual base, so the most derived class has to initialise it
    // here; the initialiser Texture passes on is not used for it.
    FakeTexture() : Plinth::Internal::ProfiledResourceInternal("fake"), Texture(0) {}
    void Set() override {}
    void UnSet(bool) override {}
    uint32_t GetHash() const override { return 0; }
    uint32_t GetHandle() override { return 0; }
};

// Each call makes a new object, so two effects with the same hash differ by address and agree by
// name. The merge test depends on that to show which of the two a draw call compares.
SmartPtr<Effect> NamedEffect(uint32_t hash)
{
    SmartPtr<Effect> effect(new Effect());
    effect->SetNameHash(hash);
    return effect;
}

// ---------------------------------------------------------------------------------------------
// Geometry and draw calls

TEST(VertBatchLayerAdd, TrianglesFansAndIndexedListsIndexFromTheBatchBase)
{
    // The third argument is the vertex capacity shared by the layers of the batch. The first two
    // give the atlas page size, which matters only to the tests that add images.
    VertBatchBase batch(64, 64, 100, 1, 0);
    // Layers must be made before one is fetched: GetLayer returns null for an index out of range,
    // and the next line dereferences its result.
    batch.SetNumLayers(1);
    VertBatchLayer& layer = *batch.GetLayer(0);
    const VertBatchVertex four[4] = {Vertex(0, 0), Vertex(1, 0), Vertex(1, 1), Vertex(0, 1)};

    // Four vertices make one triangle; the fourth is stored and never indexed.
    layer.AddTriangles(four, 4, nullptr, nullptr, nullptr, 2, 0);
    // The fan starts at vertex 4, because the unused fourth vertex of the first add still took a
    // place. It expands to (4, 5, 6) and (4, 6, 7); unlike a triangle list, its corners are not
    // swapped.
    layer.AddTriFan(four, 4, nullptr, nullptr, nullptr, 2, 0);
    const unsigned short list[] = {3, 1, 0};
    // The caller's indices count from its own first vertex. This add starts at vertex 8, so 3, 1,
    // 0 become 11, 9, 8, in the order given.
    layer.AddIndexedTriangles(four, 4, list, 3, nullptr, nullptr, nullptr, 2, 0);

    EXPECT_EQ(batch.GetVertexCount(), 12);
    EXPECT_EQ(batch.GetHighWaterMark(), 12);
    // The three adds agree in texture, effect, blend mode and sub-layer, so they collect in one
    // call whatever kind of primitive list each of them was.
    ASSERT_EQ(layer.GetDrawCalls().size(), 1u);
    EXPECT_EQ(Indices(layer.GetDrawCalls()[0]),
              (std::vector<unsigned short>{0, 2, 1, 4, 5, 6, 4, 6, 7, 11, 9, 8}));
    EXPECT_TRUE(batch.IsDirty());
}

TEST(VertBatchLayerAdd, RefusedAddsLeaveTheBatchAsItWas)
{
    // With a capacity of 10 the batch holds at most nine vertices, because one place has to stay
    // free.
    VertBatchBase batch(64, 64, 10, 1, 0);
    batch.SetNumLayers(1);
    VertBatchLayer& layer = *batch.GetLayer(0);
    const VertBatchVertex v[12] = {};
    const unsigned short outside[] = {0, 1, 3};

    EXPECT_TRUE(batch.CanAddVertices(9));
    EXPECT_FALSE(batch.CanAddVertices(10)) << "count + n equal to the capacity does not fit";
    // The refusals in turn: no vertices, too many for the capacity, no vertex pointer, and a fan
    // too short to make a triangle.
    layer.AddTriangles(v, 0, nullptr, nullptr, nullptr, 2, 0);
    layer.AddTriangles(v, 10, nullptr, nullptr, nullptr, 2, 0);
    layer.AddTriangles(nullptr, 3, nullptr, nullptr, nullptr, 2, 0);
    layer.AddTriFan(v, 2, nullptr, nullptr, nullptr, 2, 0);
    // Index 3 is past the three vertices given: it would draw whatever follows them.
    layer.AddIndexedTriangles(v, 3, outside, 3, nullptr, nullptr, nullptr, 2, 0);
    // A null index list with a count of 3 is refused too; it is not taken as a plain list of three
    // vertices.
    layer.AddIndexedTriangles(v, 3, nullptr, 3, nullptr, nullptr, nullptr, 2, 0);
    EXPECT_EQ(batch.GetVertexCount(), 0);
    // These refusals happen before a draw call is looked up or made, so not even an empty call
    // remains. The 16-bit limit in the next test behaves differently.
    EXPECT_TRUE(layer.GetDrawCalls().empty());

    // Nine vertices still fit, and three more would make 12. The second add is refused whole,
    // without storing the part that has room, so both the vertex count and the index count stay at
    // 9.
    layer.AddTriangles(v, 9, nullptr, nullptr, nullptr, 2, 0);
    layer.AddTriangles(v, 3, nullptr, nullptr, nullptr, 2, 0);
    EXPECT_EQ(batch.GetVertexCount(), 9);
    EXPECT_EQ(layer.GetDrawCalls()[0].m_indices.size(), 9u);
}

TEST(VertBatchLayerAdd, VerticesBeyondSixteenBitIndicesAreDropped)
{
    // The capacity lies above 65536, so it is the range of a 16-bit index and not the capacity
    // that refuses the add further down.
    VertBatchBase batch(64, 64, 70000, 1, 0);
    batch.SetNumLayers(1);
    VertBatchLayer& layer = *batch.GetLayer(0);
    // 65532 is a multiple of three (21844 triangles), so each vertex is used, and only a handful
    // of index values remain after it.
    std::vector<VertBatchVertex> many(65532, Vertex(0, 0));
    layer.AddTriangles(many.data(), 65532, nullptr, nullptr, nullptr, 2, 0);
    ASSERT_EQ(batch.GetVertexCount(), 65532);

    // The last index of this add would be 65537, which 16 bits would read as vertex 1.
    layer.AddTriangles(many.data(), 6, nullptr, nullptr, nullptr, 2, 1);
    EXPECT_EQ(batch.GetVertexCount(), 65532);
    // The sub-layer differs from the first add's, which gives this add its own key. Its call is
    // made before the index range is checked, so it stays in the list with no indices, and drawing
    // has to cope with such a call.
    ASSERT_EQ(layer.GetDrawCalls().size(), 2u);
    EXPECT_TRUE(layer.GetDrawCalls()[1].m_indices.empty());

    // Exactly up to index 65535 still fits.
    layer.AddTriangles(many.data(), 3, nullptr, nullptr, nullptr, 2, 1);
    EXPECT_EQ(batch.GetVertexCount(), 65535);
    // The refused add took no vertices, so this one starts at 65532, and the usual swap of the
    // last two corners gives 65532, 65534, 65533. It also fills the empty call left behind rather
    // than making a third.
    EXPECT_EQ(Indices(layer.GetDrawCalls()[1]), (std::vector<unsigned short>{65532, 65534, 65533}));
}

TEST(VertBatchLayerAdd, MatrixUVsAndPerVertexEffectValuesAreApplied)
{
    VertBatchBase batch(64, 64, 100, 1, 0);
    batch.SetNumLayers(1);
    // Both halves differ from the 0 and 1 used in the triangle, so a default coordinate in the
    // output cannot be mistaken for one that was passed through.
    batch.SetDefaultTextureCoordinate(_Vector2<float>(0.25f, 0.75f));
    VertBatchLayer& layer = *batch.GetLayer(0);
    const VertBatchVertex tri[3] = {Vertex(1, 2, 0, 0), Vertex(3, 4, 1, 0), Vertex(5, 6, 0.5f, 1)};

    // Translation by (10, 20, 0) in the row-vector convention.
    _Matrix44<float> move = _Matrix44<float>::Identity;
    move.m[12] = 10.0f;
    move.m[13] = 20.0f;

    // The record spans a quarter of the page in both directions, so a given u becomes 0.5 + u *
    // 0.25 and a given v becomes 0.25 + v * 0.25.
    TextureAtlasRec rec;
    rec.m_uMin = 0.5f;
    rec.m_vMin = 0.25f;
    rec.m_uMax = 0.75f;
    rec.m_vMax = 0.5f;
    GameTextureContainer atlased;
    atlased.m_atlasRec = &rec;
    GameTextureContainer untextured;
    GameTextureContainer produced;
    // A container of this type keeps the coordinates it is given, even though, like the untextured
    // one, it has neither a record nor a texture here.
    produced.m_type = GameTextureContainer::TYPE_PRODUCED;

    // The effect container holds pointers to these floats, so they must outlive the adds that read
    // them. The list below ends with a null pointer for stream 1, which has to be skipped: green
    // must keep the 0.5 written by the earlier entry.
    float red = 0.4f, green = 0.5f, blue = 0.6f, stray = 9.0f;
    DrawEffectContainer effect;
    effect.m_currentEffect = NamedEffect(1);
    // Stream 7 has no slot in a vertex: it must not reach the next vertex.
    effect.m_perVertexValues = {{0, &red}, {1, &green}, {2, &blue}, {7, &stray}, {1, nullptr}};

    // This add has the record, the effect values and the matrix together. The next two have none
    // of these, so whatever they show of them would be left over from here.
    layer.AddTriangles(tri, 3, &atlased, &effect, &move, 1, 0);
    layer.AddTriangles(tri, 3, &untextured, nullptr, nullptr, 1, 0);
    layer.AddTriangles(tri, 3, &produced, nullptr, nullptr, 1, 0);

    const VertBatchVertex* out = batch.GetVertices();
    // 1 + 10 = 11 for x of the first vertex, and 4 + 20 = 24 for y of the second. The vertices lie
    // in the order they were added; the swap of the last two corners exists only in the indices.
    EXPECT_FLOAT_EQ(out[0].x, 11.0f);
    EXPECT_FLOAT_EQ(out[1].y, 24.0f);
    EXPECT_FLOAT_EQ(out[2].z, 0.0f);
    // Through the record, u = 1 gives 0.75 and u = 0.5 gives 0.625; v = 1 gives 0.5 and v = 0
    // gives 0.25.
    EXPECT_FLOAT_EQ(out[1].u, 0.75f);
    EXPECT_FLOAT_EQ(out[2].u, 0.625f);
    EXPECT_FLOAT_EQ(out[2].v, 0.5f);
    EXPECT_FLOAT_EQ(out[0].v, 0.25f);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(out[i].nx, 0.4f);
        EXPECT_FLOAT_EQ(out[i].ny, 0.5f);
        EXPECT_FLOAT_EQ(out[i].nz, 0.6f);
    }
    // Untextured: the default coordinate; produced: as given; neither got effect values.
    EXPECT_FLOAT_EQ(out[4].u, 0.25f);
    EXPECT_FLOAT_EQ(out[4].v, 0.75f);
    // Vertex 7 is the second corner of the third add and keeps its u of 1. Vertex 3 opens the
    // second add: its x stays 1 because that add passed no matrix.
    EXPECT_FLOAT_EQ(out[7].u, 1.0f);
    EXPECT_FLOAT_EQ(out[3].nx, 0.0f);
    EXPECT_FLOAT_EQ(out[3].x, 1.0f);
}

TEST(VertBatchLayerAdd, DrawCallsMergeByTextureEffectBlendAndSubLayer)
{
    // Apart from the first, each case changes one thing about the second add, so a failure names
    // the part of the key that went wrong.
    struct Case
    {
        const char* what;
        // The second add's differences from the first.
        bool otherTexture;
        bool otherContainerSameTexture;
        bool otherEffectSameName;
        bool otherEffectName;
        int blend;
        int subLayer;
        bool merges;
    };
    // The first add uses blend mode 1 and sub-layer 0, so those two values in a row mean no
    // difference. The rows that merge show that containers and effects are compared by what they
    // hold: the texture object and the effect's name hash.
    const Case cases[] = {
        {"identical", false, false, false, false, 1, 0, true},
        {"another container with the same texture", false, true, false, false, 1, 0, true},
        {"another effect container with an equally named effect", false, false, true, false, 1, 0, true},
        {"another texture", true, false, false, false, 1, 0, false},
        {"another effect", false, false, false, true, 1, 0, false},
        {"another blend mode", false, false, false, false, 0, 0, false},
        {"mode 6 draws as 1 but is its own key", false, false, false, false, 6, 0, false},
        {"another sub-layer", false, false, false, false, 1, 3, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh batch per case starts the indices at 0 again, which the literal indices checked
        // at the end rely on.
        VertBatchBase batch(64, 64, 100, 1, 0);
        batch.SetNumLayers(1);
        VertBatchLayer& layer = *batch.GetLayer(0);
        const VertBatchVertex tri[3] = {};

        GameTextureContainer first;
        first.m_texture = SmartPtr<Texture>(new FakeTexture());
        GameTextureContainer second;
        // Without a new texture, the second container shares the first one's texture object and
        // differs only as a container.
        second.m_texture = c.otherTexture ? SmartPtr<Texture>(new FakeTexture()) : first.m_texture;
        DrawEffectContainer effectA;
        effectA.m_currentEffect = NamedEffect(100);
        DrawEffectContainer effectB;
        effectB.m_currentEffect = NamedEffect(c.otherEffectName ? 200 : 100);

        // The second container is used in both texture cases; otherwise both adds pass the very
        // same container object. The effect below is chosen in the same way.
        const GameTextureContainer* secondContainer =
            c.otherTexture || c.otherContainerSameTexture ? &second : &first;
        DrawEffectContainer* secondEffect = c.otherEffectSameName || c.otherEffectName ? &effectB : &effectA;

        layer.AddTriangles(tri, 3, &first, &effectA, nullptr, 1, 0);
        layer.AddTriangles(tri, 3, secondContainer, secondEffect, nullptr, c.blend, c.subLayer);
        // A third add like the first always joins the first call, whatever came between.
        layer.AddTriangles(tri, 3, &first, &effectA, nullptr, 1, 0);
        ASSERT_EQ(layer.GetDrawCalls().size(), c.merges ? 1u : 2u);
        // If the second add merges, the first call gets 3 * 3 = 9 indices. If not, it holds the
        // first and third adds, 6 indices, while the second call has vertices 3 to 5 with the last
        // two swapped.
        EXPECT_EQ(Indices(layer.GetDrawCalls()[0]).size(), c.merges ? 9u : 6u);
        if (!c.merges)
        {
            EXPECT_EQ(Indices(layer.GetDrawCalls()[1]), (std::vector<unsigned short>{3, 5, 4}));
        }
    }
}

TEST(VertBatchLayerAdd, AtlasImagesOnDifferentPagesNeverShareACall)
{
    VertBatchBase batch(64, 64, 100, 1, 0);
    batch.SetNumLayers(1);
    VertBatchLayer& layer = *batch.GetLayer(0);
    Plinth::TextureAtlas& atlas = *batch.GetTextureAtlas();
    // Two images that fill a page each.
    std::vector<uint8_t> pixels(64 * 64 * 4, 0xFF);
    TextureAtlasRec* a =
        atlas.AddTexture(pixels.data(), 64, 64, Plinth::TextureAtlasRecHashType::FromImageName("a"));
    TextureAtlasRec* b =
        atlas.AddTexture(pixels.data(), 64, 64, Plinth::TextureAtlasRecHashType::FromImageName("b"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The test means nothing unless the images ended up on different pages, so this is asserted
    // before the calls are counted.
    ASSERT_NE(a->m_page, b->m_page);

    // Neither container has a texture of its own: what separates them is the page they draw.
    GameTextureContainer onA;
    onA.m_atlasRec = a;
    GameTextureContainer onB;
    onB.m_atlasRec = b;
    GameTextureContainer alsoOnA;
    alsoOnA.m_atlasRec = a;
    const VertBatchVertex tri[3] = {};
    layer.AddTriangles(tri, 3, &onA, nullptr, nullptr, 1, 0);
    layer.AddTriangles(tri, 3, &onB, nullptr, nullptr, 1, 0);
    layer.AddTriangles(tri, 3, &alsoOnA, nullptr, nullptr, 1, 0);
    // The third container is another object with the same record and still joins the first call,
    // which therefore holds 2 * 3 = 6 indices.
    ASSERT_EQ(layer.GetDrawCalls().size(), 2u);
    EXPECT_EQ(layer.GetDrawCalls()[0].m_indices.size(), 6u);

    // The batch's own container answers the atlas loader from its record, else from itself.
    Plinth::VertBatchTexture& own = batch.GetBatchTexture();
    // Kind 1 is the one that stands for blend mode 1 when an add leaves the choice to its
    // container.
    EXPECT_EQ(own.m_blendKind, 1u);
    EXPECT_EQ(own.m_atlasRec, nullptr);
    // Both sizes have a fraction, to show that they are cut and not rounded: 12.75 gives 12 and
    // 3.5 gives 3, where rounding would give 13 and 4.
    own.m_width = 12.75f;
    own.m_height = 3.5f;
    EXPECT_EQ(own.GetWidth(), 12);
    EXPECT_EQ(own.GetHeight(), 3);
    SmartPtr<Texture> fake(new FakeTexture());
    own.m_texture = fake;
    EXPECT_EQ(own.GetUploadableTexture().GetPtr(), fake.GetPtr());
    // Once a record is set it takes precedence over the container's own values: the width becomes
    // the image's 64 instead of 12, and the texture set just above is no longer returned.
    own.m_atlasRec = a;
    EXPECT_EQ(own.GetWidth(), 64);
    EXPECT_FALSE(own.GetUploadableTexture()) << "the page has no texture until it is built";
    // Puts the container back to having neither record nor texture before the batch is destroyed.
    own.m_atlasRec = nullptr;
    own.m_texture = SmartPtr<Texture>();
}

TEST(VertBatchLayerAdd, ContainerBlendKindPicksTheModeForMinusOne)
{
    // Without a container the mode is 1. With one, kinds 0 to 3 give modes 2, 1, 0 and 3, and
    // other numbers, here 4 and 99, fall back to mode 2. The first two rows have the same kind and
    // differ only in whether there is a container at all.
    const struct
    {
        bool container;
        uint32_t kind;
        int mode;
    } cases[] = {{false, 0, 1}, {true, 0, 2}, {true, 1, 1}, {true, 2, 0},
                 {true, 3, 3},  {true, 4, 2}, {true, 99, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        VertBatchBase batch(64, 64, 100, 1, 0);
        batch.SetNumLayers(1);
        GameTextureContainer container;
        container.m_blendKind = c.kind;
        const VertBatchVertex tri[3] = {};
        // A mode of -1 asks the batch to choose from the container's kind, and the call stores the
        // mode chosen, not the -1. Draw calls are therefore keyed by the resolved mode.
        batch.GetLayer(0)->AddTriangles(tri, 3, c.container ? &container : nullptr, nullptr, nullptr, -1, 0);
        ASSERT_EQ(batch.GetLayer(0)->GetDrawCalls().size(), 1u);
        EXPECT_EQ(batch.GetLayer(0)->GetDrawCalls()[0].m_blendMode, c.mode);
    }
}

TEST(VertBatchLayerHulls, OverlapIsTestedUpToEightHulls)
{
    VertBatchBase batch(64, 64, 100, 1, 0);
    batch.SetNumLayers(1);
    VertBatchLayer& layer = *batch.GetLayer(0);
    auto rect = [](float x0, float y0, float x1, float y1)
    {
        UIConvexHull hull;
        Plinth::Lattice::Clipping::SetConvexHullFromRectangle(Plinth::PlinthRectangleT<float>(x0, y0, x1, y1),
                                                              hull);
        return hull;
    };
    // The overlapping square shares the area from 5 to 10 with the covered one, while the touching
    // one shares only the edge x = 10. That edge already counts as a collision, so the comparison
    // includes the bounds.
    const UIConvexHull covered = rect(0, 0, 10, 10);
    const UIConvexHull overlapping = rect(5, 5, 15, 15);
    const UIConvexHull touching = rect(10, 0, 20, 10);
    const UIConvexHull far = rect(100, 100, 110, 110);

    EXPECT_FALSE(layer.CollidesWithHull(overlapping)) << "nothing recorded yet";
    layer.AddHull(&covered);
    EXPECT_TRUE(layer.CollidesWithHull(overlapping));
    EXPECT_TRUE(layer.CollidesWithHull(touching));
    EXPECT_FALSE(layer.CollidesWithHull(far));

    std::vector<UIConvexHull> more;
    more.reserve(8);
    // The seven squares lie in a row from x = 200 to 330, apart from each other and from the far
    // one, so none of them can be the reason for a collision with it.
    for (int i = 0; i < 7; ++i)
        more.push_back(rect(200.0f + i * 20, 0, 210.0f + i * 20, 10));
    // The vector is filled completely before the first address is taken from it, so no later
    // growth can move a hull the layer has been given.
    for (const UIConvexHull& hull : more)
        layer.AddHull(&hull);
    EXPECT_EQ(layer.GetHullCount(), 8u);
    EXPECT_FALSE(layer.CollidesWithHull(far)) << "eight hulls are still tested";
    // The ninth hull repeats the first and is counted all the same. From here on the answer is yes
    // for whatever is asked, so a caller moves its geometry to another layer although it might
    // have fitted.
    layer.AddHull(&covered);
    EXPECT_TRUE(layer.CollidesWithHull(far)) << "past eight the answer is yes untested";

    // Clearing drops the hulls along with the count, so the square that collided at first is free
    // to go in again.
    layer.Clear();
    EXPECT_EQ(layer.GetHullCount(), 0u);
    EXPECT_FALSE(layer.CollidesWithHull(overlapping));
}

TEST(VertBatchBaseTest, LayersNamesClearAndDebugColours)
{
    VertBatchBase batch(64, 64, 100, 1, 0);
    EXPECT_TRUE(batch.AutoInstanceIsListed()) << "a finished batch is a registered device resource";
    {
        // The derived batch gets a scope of its own, so it is gone before the rest of the test
        // works with the plain one.
        VertBatch_GLES2 gles(64, 64, 10, 1, 0);
        EXPECT_TRUE(gles.AutoInstanceIsListed());
    }
    batch.SetNumLayers(3);
    ASSERT_EQ(batch.GetNumLayers(), 3);
    EXPECT_EQ(batch.GetLayer(2)->GetLayerIndex(), 2);
    // An index equal to the number of layers, or below zero, gives null and not a nearby layer.
    EXPECT_EQ(batch.GetLayer(3), nullptr);
    EXPECT_EQ(batch.GetLayer(-1), nullptr);
    VertBatchLayer* kept = batch.GetLayer(0);
    // Reducing the number removes layers from the end. Layer 0 remains the same object, so a
    // pointer to it stays valid.
    batch.SetNumLayers(1);
    EXPECT_EQ(batch.GetNumLayers(), 1);
    EXPECT_EQ(batch.GetLayer(0), kept);

    const std::string name = batch.GetProfilingName()._GetPtr();
    // The name is 12 characters of prefix, 16 digits and a closing bracket, 29 in all. The search
    // from position 12 must therefore stop at the last character, and it accepts upper-case
    // hexadecimal digits only.
    ASSERT_EQ(name.size(), std::string("VertBatch(0x)").size() + 16) << name;
    EXPECT_EQ(name.substr(0, 12), "VertBatch(0x");
    EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF", 12), name.size() - 1);
    // A layer reports under its batch's name, so the statistics keyed by that name do not tell the
    // layers of one batch apart.
    EXPECT_EQ(std::string(kept->GetProfilingName()._GetPtr()), name);

    const VertBatchVertex tri[3] = {};
    kept->AddTriangles(tri, 3, nullptr, nullptr, nullptr, 1, 0);
    batch.Clear();
    EXPECT_EQ(batch.GetVertexCount(), 0);
    // Clear sets the vertex count back to 0 but leaves the high-water mark at the 3 vertices
    // reached before.
    EXPECT_EQ(batch.GetHighWaterMark(), 3);
    EXPECT_TRUE(kept->GetDrawCalls().empty());
    EXPECT_TRUE(batch.IsDirty()) << "Clear leaves the dirty flag";

    // There are 17 colours, and the index is reduced by a remainder that keeps its sign. So 17
    // gives entry 0 again, and -17 also leaves 0 and gives red. -1 and -18 both leave -1, which
    // has no entry and gives white.
    const struct
    {
        int index;
        uint32_t argb;
    } colours[] = {{0, 0xFFFF0000u},  {1, 0xFF00FF00u},  {7, 0xFF006464u},   {16, 0xFF4080FFu},
                   {17, 0xFFFF0000u}, {-1, 0xFFFFFFFFu}, {-17, 0xFFFF0000u}, {-18, 0xFFFFFFFFu}};
    for (const auto& c : colours)
        EXPECT_EQ(VertBatchLayer::GetDebugLayerColour(c.index).PlatformColour(), c.argb) << c.index;
}

// ---------------------------------------------------------------------------------------------
// Drawing on the headless context

constexpr int c_side = 64;
// The largest difference, in steps of 255 per channel, that Near and the golden comparison accept.
constexpr int c_tolerance = 3;

// An alias for the function that returns the context. The context is shared between tests, so each
// one finds the GL state the last one left, and SetUp has to set what it relies on.
constexpr auto& Context = Plinth::Testing::SharedContext<c_side, c_side>;
constexpr Plinth::Testing::FrameCheck c_check{
    .width = c_side, .height = c_side, .tolerance = c_tolerance, .updatable = true};
using Plinth::Testing::BuiltContentFolder;
using Plinth::Testing::CompareWithGolden;
using Plinth::Testing::ReadFrame;

// The pixel at (x, y), y down from the top row, as the frame holds it.
RGBA PixelAt(const std::vector<uint8_t>& frame, int x, int y)
{
    // Rows hold 64 pixels of 4 bytes from the top down: pixel (2, 1) starts at byte (64 + 2) * 4 =
    // 264.
    const uint8_t* p = frame.data() + (size_t(y) * c_side + size_t(x)) * 4;
    return RGBA{float(p[0]), float(p[1]), float(p[2]), float(p[3])};
}

::testing::AssertionResult Near(RGBA actual, RGBA expected, bool withAlpha = false)
{
    // Alpha takes part only on request. The tests ask for it where nothing may have been drawn, as
    // colour alone cannot tell opaque black from the transparent black of the cleared frame.
    const bool close = std::fabs(actual.r - expected.r) <= c_tolerance &&
                       std::fabs(actual.g - expected.g) <= c_tolerance &&
                       std::fabs(actual.b - expected.b) <= c_tolerance &&
                       (!withAlpha || std::fabs(actual.a - expected.a) <= c_tolerance);
    if (close)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.r << ", " << actual.g << ", " << actual.b << ", " << actual.a << ") against ("
           << expected.r << ", " << expected.g << ", " << expected.b << ", " << expected.a << ")";
}

// Takes the texels row by row. The copy runs over the list and not over the size, so the list must
// have exactly width * height entries.
SmartPtr<Texture2D> MakeTexture(unsigned width, unsigned height, const std::vector<RGBA>& texels)
{
    SmartPtr<Plinth::TestTextureSource> source(new Plinth::TestTextureSource(
        Plinth::MakeRawFormat({{CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}, {CD::CT_A, 8}}), width, height));
    uint8_t* out = source->Pixels();
    for (const RGBA& t : texels)
    {
        *out++ = uint8_t(t.r);
        *out++ = uint8_t(t.g);
        *out++ = uint8_t(t.b);
        *out++ = uint8_t(t.a);
    }
    SmartPtr<Texture2D> texture =
        Texture2D::Load(SmartPtr<Plinth::TextureSource>(source), 1, Texture::Pad, true);
    // With nearest filtering a texel fills its area in one flat colour. Linear filtering would mix
    // neighbours, and the two halves of a 2x1 texture could not be compared with exact values.
    texture->SetFilter(Plinth::TextureSamplerSettings::TEXTURE_FILTER_NEAREST,
                       Plinth::TextureSamplerSettings::TEXTURE_FILTER_NEAREST);
    return texture;
}

class VertBatchDraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so the bodies can use the context
        // without checking it again.
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        // The built content and the test data are both mounted before the programs below are
        // loaded by name. The tests that load an effect by name need them in place as well.
        m_content = Plinth::Testing::MountBuiltContent(0xC0u);
        m_testData = new Plinth::FileSystem_Direct();
        m_testData->Initialise(Plinth::Testing::TestDataFolder(__FILE__).c_str(), true);
        FileManager::GetInstance()->AddSystem(m_testData, 0xC1u, 1);

        Plinth::GLES2ShaderManager* shaders = Plinth::GLES2ShaderManager::GetInstance();
        // The stock programs for draws without an effect, one with a texture and one without.
        // TearDown clears the programs, so they are loaded anew for each test.
        ASSERT_NE(shaders->LoadProgram("gles1_vertex_unlit", 0, nullptr), nullptr);
        ASSERT_NE(shaders->LoadProgram("gles1_vertex_unlit_notexture", 2, nullptr), nullptr);
        MatrixManager& matrices = MatrixManager::m_instance;
        matrices.Init();
        // One unit is one pixel over the 64x64 frame, with y = 0 at the top row as PixelAt reads
        // it. Quad(0, 0, 32, 32, ...) therefore covers the upper left quarter, and the depth range
        // from 0 to 1 contains the vertices' z of 0.
        matrices.SetupOrtho(0.0f, float(c_side), 0.0f, float(c_side), 0.0f, 1.0f, nullptr);

        DisplayManager* display = DisplayManager::GetInstance();
        // With alpha test, depth buffer and culling off, nothing but the order of drawing decides
        // what ends up visible, and the winding of a triangle does not matter. The ordering test
        // depends on this.
        display->SetAlphaTest(false);
        display->SetDepthBuffer(false);
        display->SetCullMode(DisplayManager::CULL_NONE);
        glBindFramebuffer(GL_FRAMEBUFFER, Context().GetFrameBuffer());
        glViewport(0, 0, c_side, c_side);
        // Transparent black is what an untouched pixel holds, and the tests compare against it,
        // alpha included, to show that nothing was drawn there.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse: first the programs, then the test data, then the built content.
        Plinth::GLES2ShaderManager::GetInstance()->ClearPrograms();
        FileManager::GetInstance()->RemoveSystem(m_testData);
        FileManager::GetInstance()->RemoveSystem(m_content);
    }

    // These start as null because gtest runs TearDown even when SetUp stopped at a fatal failure
    // before setting them.
    Plinth::FileSystem_Direct* m_content = nullptr;
    Plinth::FileSystem_Direct* m_testData = nullptr;
    // As a member, the scope begins before SetUp and ends after TearDown, so the setup, the test
    // body and the cleanup all run inside it.
    Plinth::Testing::RenderThreadScope m_renderThread;
};

// What GL's blend equation gives for one channel (values 0 to 1).
float Factor(int factor, float s, float sa, float d, float da, bool alphaChannel)
{
    // Returns the multiplier for one channel. An unlisted factor fails the test instead of passing
    // silently as zero, so a mode that uses a new factor needs a case here too.
    switch (factor)
    {
    case DisplayManager::BLEND_ZERO:
        return 0.0f;
    case DisplayManager::BLEND_ONE:
        return 1.0f;
    case DisplayManager::BLEND_SRC_ALPHA:
        return sa;
    case DisplayManager::BLEND_INV_SRC_ALPHA:
        return 1.0f - sa;
    // GL takes the destination's matching component, which in the alpha equation is the
    // destination's alpha and not a colour.
    case DisplayManager::BLEND_DEST_COLOUR:
        return alphaChannel ? da : d;
    default:
        ADD_FAILURE() << "factor " << factor;
        return 0.0f;
    }
    (void)s;
}

TEST_F(VertBatchDraw, EveryBlendModeBlendsAsItsTableSays)
{
    // One strip per mode over an opaque background; the background is added last but lies in a
    // lower sub-layer, so it is drawn first.
    const RGBA source{200, 100, 50, 128};
    const RGBA background{64, 128, 192, 160};
    struct Mode
    {
        int mode;
        bool blending;
        // The order is source and destination factor for colour, then source and destination
        // factor for alpha. The expected value is computed from the same four positions.
        int factors[4];
    };
    using DM = DisplayManager;
    // The modes are numbered 0 to 6 without a gap, and the number also places the strip: mode 3
    // covers x from 24 to 32. Mode 2 replaces what is below it, so its factors stay unused.
    const Mode modes[] = {
        {0, true, {DM::BLEND_SRC_ALPHA, DM::BLEND_ONE, DM::BLEND_ZERO, DM::BLEND_ONE}},
        {1, true, {DM::BLEND_SRC_ALPHA, DM::BLEND_INV_SRC_ALPHA, DM::BLEND_SRC_ALPHA, DM::BLEND_ONE}},
        {2, false, {}},
        {3, true, {DM::BLEND_ONE, DM::BLEND_INV_SRC_ALPHA, DM::BLEND_SRC_ALPHA, DM::BLEND_ONE}},
        {4, true, {DM::BLEND_DEST_COLOUR, DM::BLEND_INV_SRC_ALPHA, DM::BLEND_SRC_ALPHA, DM::BLEND_ZERO}},
        {5, true, {DM::BLEND_DEST_COLOUR, DM::BLEND_ONE, DM::BLEND_DEST_COLOUR, DM::BLEND_ONE}},
        {6, true, {DM::BLEND_SRC_ALPHA, DM::BLEND_INV_SRC_ALPHA, DM::BLEND_SRC_ALPHA, DM::BLEND_ONE}},
    };
    VertBatch_GLES2 batch(64, 64, 1000, 1, 0);
    batch.SetNumLayers(1);
    VertBatchLayer& layer = *batch.GetLayer(0);
    // The strips leave the background free above row 16 and below row 48, so both can be read from
    // the same column.
    for (const Mode& m : modes)
    {
        const std::vector<VertBatchVertex> quad =
            Quad(float(m.mode * 8), 16, float(m.mode * 8 + 8), 48, source);
        layer.AddTriangles(quad.data(), 6, nullptr, nullptr, nullptr, m.mode, 1);
    }
    for (const Mode& m : modes)
    {
        const std::vector<VertBatchVertex> quad =
            Quad(float(m.mode * 8), 0, float(m.mode * 8 + 8), 64, background);
        // The seven background quads agree in their whole key and merge into one call. Mode 2
        // writes them unblended, so the frame holds exactly the background colour before a strip
        // is blended over it.
        layer.AddTriangles(quad.data(), 6, nullptr, nullptr, nullptr, 2, 0);
    }
    layer.Draw(true);

    EXPECT_EQ(batch.GetStatistic(VertBatchBase::STAT_DRAW_CALLS), 8) << "one background call, one per mode";
    // Seven strips and seven background quads of two triangles each make 28. Mode 6 blends like
    // mode 1 but has a call of its own, which is why the strips make seven calls and not six.
    EXPECT_EQ(batch.GetStatistic(VertBatchBase::STAT_TRIANGLES), 28);
    EXPECT_TRUE(layer.GetDrawCalls().empty()) << "drawn with clear";
    DisplayManager* display = DisplayManager::GetInstance();
    // Whatever mode came last, Draw leaves blending on with the ordinary alpha factors, so code
    // drawing afterwards does not inherit a batch's mode.
    EXPECT_TRUE(display->GetAlphaBlend());
    EXPECT_EQ(display->GetSrcBlend(), DM::BLEND_SRC_ALPHA);
    EXPECT_EQ(display->GetDestBlend(), DM::BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    const std::vector<uint8_t> frame = ReadFrame(c_side, c_side);
    const float sa = source.a / 255.0f;
    const float da = background.a / 255.0f;
    for (const Mode& m : modes)
    {
        SCOPED_TRACE(m.mode);
        RGBA expected;
        float* out = &expected.r;
        const float* s = &source.r;
        const float* d = &background.r;
        for (int c = 0; c < 4; ++c)
        {
            const bool alpha = c == 3;
            const float sc = s[c] / 255.0f;
            const float dc = d[c] / 255.0f;
            // Without blending the source replaces the destination. For mode 0 the red channel
            // comes to 200 * 128 / 255 + 64 = 164.4, which rounds to 164.
            float value = sc;
            if (m.blending)
                value = sc * Factor(m.factors[alpha ? 2 : 0], sc, sa, dc, da, alpha) +
                        dc * Factor(m.factors[alpha ? 3 : 1], sc, sa, dc, da, alpha);
            out[c] = std::round(std::min(std::max(value, 0.0f), 1.0f) * 255.0f);
        }
        // Reads the middle of the strip, and then row 4 of the same column, where only the
        // background was drawn.
        EXPECT_TRUE(Near(PixelAt(frame, m.mode * 8 + 4, 32), expected));
        EXPECT_TRUE(Near(PixelAt(frame, m.mode * 8 + 4, 4), background));
    }
    EXPECT_EQ(CompareWithGolden(__FILE__, "vertex_batch_blend_modes", c_check), "");
}

TEST_F(VertBatchDraw, CallsDrawInCreationOrderBySubLayerNotInAddOrder)
{
    VertBatch_GLES2 batch(64, 64, 1000, 1, 0);
    batch.SetNumLayers(1);
    VertBatchLayer& layer = *batch.GetLayer(0);
    const RGBA red{230, 40, 40, 255}, green{40, 200, 60, 255}, blue{50, 70, 220, 255};
    // Two separate 1x1 textures give two separate keys. Their quads have white vertices, so the
    // colour seen is the texture's own.
    SmartPtr<Texture2D> redTexture = MakeTexture(1, 1, {red});
    SmartPtr<Texture2D> greenTexture = MakeTexture(1, 1, {green});
    GameTextureContainer redKey, greenKey;
    redKey.m_texture = SmartPtr<Texture>(redTexture.GetPtr());
    greenKey.m_texture = SmartPtr<Texture>(greenTexture.GetPtr());
    // Mode 2 draws without blending, so a pixel shows exactly the last quad that covered it. The
    // four quads cover rows 8 to 56.
    const auto add = [&](const GameTextureContainer* key, float x0, float x1, RGBA colour, int subLayer)
    {
        const std::vector<VertBatchVertex> quad = Quad(x0, 8, x1, 56, colour);
        layer.AddTriangles(quad.data(), 6, key, nullptr, nullptr, 2, subLayer);
    };
    const RGBA white{255, 255, 255, 255};
    add(&redKey, 4, 28, white, 0);
    add(&greenKey, 20, 44, white, 0);
    // Added last but joins the first call, so the green added before it covers it.
    add(&redKey, 36, 60, white, 0);
    // Added last, drawn first: the lowest sub-layer.
    add(nullptr, 0, 64, blue, -1);
    // Four adds make three calls, since both red quads share a texture and a sub-layer.
    ASSERT_EQ(layer.GetDrawCalls().size(), 3u);
    layer.Draw(true);
    EXPECT_EQ(batch.GetStatistic(VertBatchBase::STAT_DRAW_CALLS), 3);

    const std::vector<uint8_t> frame = ReadFrame(c_side, c_side);
    EXPECT_TRUE(Near(PixelAt(frame, 10, 32), red));
    // The pixels pick out the overlaps: x = 24 lies in the first red and the green, x = 40 in the
    // green and the second red, x = 52 in the second red alone, and x = 2 in the blue alone.
    EXPECT_TRUE(Near(PixelAt(frame, 24, 32), green));
    EXPECT_TRUE(Near(PixelAt(frame, 40, 32), green)) << "the red added after green still lies under it";
    EXPECT_TRUE(Near(PixelAt(frame, 52, 32), red));
    EXPECT_TRUE(Near(PixelAt(frame, 2, 32), blue));
    EXPECT_EQ(CompareWithGolden(__FILE__, "vertex_batch_order", c_check), "");
}

TEST_F(VertBatchDraw, AtlasImagesShareOneCallAndMapTheirCoordinates)
{
    VertBatch_GLES2 batch(64, 64, 1000, 1, 0);
    batch.SetNumLayers(1);
    VertBatchLayer& layer = *batch.GetLayer(0);
    Plinth::TextureAtlas& atlas = *batch.GetTextureAtlas();

    // Two 4x4 images in the page's byte order (R, G, B, A): one in quadrants, one in stripes.
    const RGBA q[4] = {{230, 40, 40, 255}, {40, 200, 60, 255}, {50, 70, 220, 255}, {250, 250, 250, 255}};
    std::vector<uint8_t> quadrants, stripes;
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            // Integer division selects the quadrant: texel (3, 1) gives (1 / 2) * 2 + 3 / 2 = 1,
            // the green one at the upper right.
            const RGBA& c = q[(y / 2) * 2 + x / 2];
            quadrants.insert(quadrants.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), uint8_t(c.a)});
            const RGBA& s = (x % 2 == 0) ? RGBA{255, 200, 0, 255} : RGBA{20, 20, 20, 255};
            stripes.insert(stripes.end(), {uint8_t(s.r), uint8_t(s.g), uint8_t(s.b), uint8_t(s.a)});
        }
    }
    TextureAtlasRec* a = atlas.AddTexture(quadrants.data(), 4, 4,
                                          Plinth::TextureAtlasRecHashType::FromImageName("quadrants"), 1);
    TextureAtlasRec* b =
        atlas.AddTexture(stripes.data(), 4, 4, Plinth::TextureAtlasRecHashType::FromImageName("stripes"), 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Sharing a call requires sharing a page, so this has to hold before the count of calls
    // further down says anything.
    ASSERT_EQ(a->m_page, b->m_page);
    // The page has no texture until this runs, so it must come before the filter is set and before
    // the layer is drawn.
    atlas.BuildPendingTextures();
    ASSERT_TRUE(Plinth::TextureAtlasPage::Of(*a)->GetTexture());
    // Each image is enlarged from 4 to 32 pixels, so a texel covers 8. Nearest filtering keeps
    // those blocks flat, and the pixels read below can be compared with the plain texel colours.
    Plinth::TextureAtlasPage::Of(*a)->GetTexture()->SetFilter(
        Plinth::TextureSamplerSettings::TEXTURE_FILTER_NEAREST,
        Plinth::TextureSamplerSettings::TEXTURE_FILTER_NEAREST);

    GameTextureContainer onA;
    onA.m_atlasRec = a;
    GameTextureContainer onB;
    onB.m_atlasRec = b;
    // A plain texture beside them: its own call.
    SmartPtr<Texture2D> plain = MakeTexture(1, 1, {{120, 60, 180, 255}});
    GameTextureContainer own;
    own.m_texture = SmartPtr<Texture>(plain.GetPtr());

    const RGBA white{255, 255, 255, 255};
    const std::vector<VertBatchVertex> left = Quad(0, 0, 32, 32, white);
    const std::vector<VertBatchVertex> right = Quad(32, 0, 64, 32, white);
    const std::vector<VertBatchVertex> bottom = Quad(0, 40, 64, 64, white);
    // The plain texture is added between the two atlas images. The second image must still find
    // the first call again, although another call was made in the meantime.
    layer.AddTriangles(left.data(), 6, &onA, nullptr, nullptr, -1, 0);
    layer.AddTriangles(bottom.data(), 6, &own, nullptr, nullptr, -1, 0);
    layer.AddTriangles(right.data(), 6, &onB, nullptr, nullptr, -1, 0);
    ASSERT_EQ(layer.GetDrawCalls().size(), 2u);
    layer.Draw(true);
    EXPECT_EQ(batch.GetStatistic(VertBatchBase::STAT_DRAW_CALLS), 2) << "both atlas images in one call";

    const std::vector<uint8_t> frame = ReadFrame(c_side, c_side);
    // Column 8 falls in texel 1 and column 24 in texel 3, one in each half of the quadrant image.
    // In the stripes, column 36 is (36 - 32) / 8 = 0.5, hence texel 0, and column 44 is 1.5, hence
    // texel 1.
    EXPECT_TRUE(Near(PixelAt(frame, 8, 8), q[0]));
    EXPECT_TRUE(Near(PixelAt(frame, 24, 8), q[1]));
    EXPECT_TRUE(Near(PixelAt(frame, 8, 24), q[2]));
    EXPECT_TRUE(Near(PixelAt(frame, 24, 24), q[3]));
    EXPECT_TRUE(Near(PixelAt(frame, 36, 16), RGBA{255, 200, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(frame, 44, 16), RGBA{20, 20, 20, 255}));
    EXPECT_TRUE(Near(PixelAt(frame, 32, 52), RGBA{120, 60, 180, 255}));
    EXPECT_EQ(CompareWithGolden(__FILE__, "vertex_batch_atlas", c_check), "");
}

TEST_F(VertBatchDraw, EffectPropertiesReachTheShader)
{
    SmartPtr<Effect> effect = Plinth::EffectManager::m_instance.Load(Plinth::AsciiString("vertbatch_tint"),
                                                                     false, nullptr, nullptr);
    ASSERT_TRUE(effect);
    DrawEffectContainer container;
    container.m_currentEffect = effect;
    // The list has to be built from the effect's declared properties first; the lookups and values
    // below work on its entries.
    ASSERT_TRUE(container.m_propertyList.InitPropertyList(effect->Properties().begin(),
                                                          effect->Properties().end(),
                                                          SmartPtr<Plinth::SharedEffectProperties>()));
    Plinth::EffectPropertyList& list = container.m_propertyList;
    ASSERT_NE(list.GetProperty("tint"), nullptr);
    ASSERT_NE(list.GetProperty("offset"), nullptr);
    ASSERT_NE(list.GetProperty("strength"), nullptr);
    ASSERT_NE(list.GetProperty("overlay"), nullptr);
    ASSERT_NE(list.GetProperty("DiffuseMap"), nullptr);
    // The three tint channels differ, and the offset touches blue alone, while the overlay is pure
    // green. Each part of the formula thus shows in a channel of its own, and a value that went
    // missing can be recognised.
    list.GetProperty("tint")->Value<_Vector4<float>>() = _Vector4<float>(1.0f, 0.5f, 0.25f, 1.0f);
    list.GetProperty("offset")->Value<_Vector3<float>>() = _Vector3<float>(0.0f, 0.0f, 0.25f);
    list.GetProperty("strength")->Value<float>() = 0.5f;
    SmartPtr<Texture2D> overlay = MakeTexture(1, 1, {{0, 255, 0, 255}});
    ASSERT_TRUE(list.GetProperty("overlay")->TrySetValue(overlay));

    // One white and one mid-grey texel, stretched over the width, give the left and right halves
    // of the frame different inputs to the same formula.
    SmartPtr<Texture2D> diffuse = MakeTexture(2, 1, {{255, 255, 255, 255}, {128, 128, 128, 255}});
    GameTextureContainer textured;
    textured.m_texture = SmartPtr<Texture>(diffuse.GetPtr());

    VertBatch_GLES2 batch(64, 64, 1000, 1, 0);
    batch.SetNumLayers(1);
    VertBatchLayer& layer = *batch.GetLayer(0);
    const std::vector<VertBatchVertex> quad = Quad(0, 0, 64, 32, RGBA{255, 255, 255, 255});
    layer.AddTriangles(quad.data(), 6, &textured, &container, nullptr, 2, 0);
    ASSERT_EQ(layer.GetDrawCalls().size(), 1u);
    // The call remembers which property takes the diffuse texture. The property already holds the
    // container's texture here, before anything has been drawn.
    EXPECT_EQ(layer.GetDrawCalls()[0].m_diffuseMapProperty, list.GetProperty("DiffuseMap"));
    EXPECT_EQ(list.GetProperty("DiffuseMap")->Value<SmartPtr<Texture2D>>().GetPtr(), diffuse.GetPtr())
        << "the call hands the container's texture to the effect";

    // The same geometry through the stock program: its untinted colour shows the effect's work.
    const std::vector<VertBatchVertex> plain = Quad(0, 32, 64, 64, RGBA{255, 255, 255, 255});
    // Only the effect differs from the first add, which is enough for a second call.
    layer.AddTriangles(plain.data(), 6, &textured, nullptr, nullptr, 2, 0);
    layer.Draw(true);
    EXPECT_EQ(batch.GetStatistic(VertBatchBase::STAT_DRAW_CALLS), 2);
    EXPECT_GE(batch.GetStatistic(VertBatchBase::STAT_PROGRAM_BINDS), 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The effect samples two textures. After the draw, unit 0 must be the active one again, so
    // that code binding a texture afterwards reaches the unit it expects.
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);

    // base = texel * tint; out = base * 0.5 + overlay * 0.25 + offset.
    const std::vector<uint8_t> frame = ReadFrame(c_side, c_side);
    // For a white texel: red 0.5 gives 128, green 0.25 + 0.25 = 0.5 gives 128, and blue 0.125 +
    // 0.25 = 0.375 gives 96.
    const auto expect = [](float texel)
    {
        return RGBA{std::round((texel * 1.0f * 0.5f) * 255.0f),
                    std::round((texel * 0.5f * 0.5f + 0.25f) * 255.0f),
                    std::round((texel * 0.25f * 0.5f + 0.25f) * 255.0f), 255.0f};
    };
    EXPECT_TRUE(Near(PixelAt(frame, 16, 16), expect(1.0f)));
    EXPECT_TRUE(Near(PixelAt(frame, 48, 16), expect(128.0f / 255.0f)));
    EXPECT_TRUE(Near(PixelAt(frame, 16, 48), RGBA{255, 255, 255, 255}));
    EXPECT_TRUE(Near(PixelAt(frame, 48, 48), RGBA{128, 128, 128, 255}));
    EXPECT_EQ(CompareWithGolden(__FILE__, "vertex_batch_effect", c_check), "");
}

TEST_F(VertBatchDraw, AddColourTakesItsValuesFromTheVertices)
{
    SmartPtr<Effect> effect =
        Plinth::EffectManager::m_instance.Load(Plinth::AsciiString("addColour"), false, nullptr, nullptr);
    ASSERT_TRUE(effect);
    // The UI declares the added channels as vertex properties; the batch writes them per vertex.
    DrawEffectContainer container;
    container.m_currentEffect = effect;
    float red = 0.0f, green = 0.5f, blue = 0.25f;
    // Pairs of stream number and pointer: streams 0, 1 and 2 end up in nx, ny and nz of each
    // vertex added with this container.
    container.m_perVertexValues = {{0, &red}, {1, &green}, {2, &blue}};

    SmartPtr<Texture2D> diffuse = MakeTexture(1, 1, {{100, 0, 50, 255}});
    GameTextureContainer textured;
    textured.m_texture = SmartPtr<Texture>(diffuse.GetPtr());
    VertBatch_GLES2 batch(64, 64, 1000, 1, 0);
    batch.SetNumLayers(1);
    VertBatchLayer& layer = *batch.GetLayer(0);
    const std::vector<VertBatchVertex> top = Quad(0, 0, 64, 32, RGBA{255, 255, 255, 255});
    layer.AddTriangles(top.data(), 6, &textured, &container, nullptr, 2, 0);
    // The values are read when the geometry is added: a later change affects later adds only.
    red = 0.5f;
    const std::vector<VertBatchVertex> bottom = Quad(0, 32, 64, 64, RGBA{255, 255, 255, 255});
    layer.AddTriangles(bottom.data(), 6, &textured, &container, nullptr, 2, 0);
    // The added values differ between the two quads and yet they share a call, because per-vertex
    // values live in the vertices and are not part of the key.
    ASSERT_EQ(layer.GetDrawCalls().size(), 1u);
    layer.Draw(true);

    const std::vector<uint8_t> frame = ReadFrame(c_side, c_side);
    // Green is 0 + 127.5, which gives 128, and blue is 50 + 63.75, which gives 114. In the lower
    // half red is 100 + 127.5, which gives 228, while the upper half keeps its 100.
    EXPECT_TRUE(Near(PixelAt(frame, 32, 16), RGBA{100, 128, 114, 255}));
    EXPECT_TRUE(Near(PixelAt(frame, 32, 48), RGBA{228, 128, 114, 255}));
    EXPECT_EQ(CompareWithGolden(__FILE__, "vertex_batch_add_colour", c_check), "");
}

TEST_F(VertBatchDraw, HullClippedFanAndOverlapKeepDrawingInsideTheHull)
{
    // A diamond hull, clockwise on the y-down screen.
    UIConvexHull diamond(4);
    const float corners[4][2] = {{32, 4}, {60, 32}, {32, 60}, {4, 32}};
    for (int i = 0; i < 4; ++i)
    {
        // Copying the default vertex first gives the fields other than x and y a defined value.
        diamond[i] = UIConvexHull::s_defaultVertex;
        diamond[i].x = corners[i][0];
        diamond[i].y = corners[i][1];
    }
    // A full-frame quad whose colour runs from red at the left to blue at the right, clipped to it.
    VertBatchVertex fan[8] = {Vertex(0, 0, 0, 0, {255, 0, 0, 255}), Vertex(64, 0, 1, 0, {0, 0, 255, 255}),
                              Vertex(64, 64, 1, 1, {0, 0, 255, 255}), Vertex(0, 64, 0, 1, {255, 0, 0, 255})};
    // The count goes in as the quad's 4 vertices and comes out as the size of the clipped fan.
    // Clipping a convex shape against one edge adds at most one vertex, so four edges need at most
    // 4 + 4 = 8 places, the size of the array.
    uint32_t count = 4;
    diamond.GetIntersectionTriFan(fan, 8, count);
    // A shape clipped away completely would leave fewer than three vertices, and AddTriFan would
    // then draw nothing without reporting it.
    ASSERT_GE(count, 3u);

    VertBatch_GLES2 batch(64, 64, 1000, 1, 0);
    batch.SetNumLayers(2);
    VertBatchLayer& layer = *batch.GetLayer(0);
    // Asked before the diamond's hull is recorded, while the layer has none to collide with. This
    // is the order a caller follows: test, add the geometry, then add its hull.
    ASSERT_FALSE(layer.CollidesWithHull(diamond));
    layer.AddTriFan(fan, int(count), nullptr, nullptr, nullptr, 2, 0);
    layer.AddHull(&diamond);

    // A square in the corner the diamond leaves free shares no box with it only if it is outside
    // the box too; one inside the box but outside the diamond still counts as overlapping, so the
    // caller moves it to the next layer.
    UIConvexHull corner;
    Plinth::Lattice::Clipping::SetConvexHullFromRectangle(Plinth::PlinthRectangleT<float>(0, 0, 8, 8),
                                                          corner);
    // The square reaches to 8 and the diamond's box begins at 4, so the boxes overlap, although
    // the diamond itself stays clear of the square.
    EXPECT_TRUE(layer.CollidesWithHull(corner));
    VertBatchLayer& next = *batch.GetLayer(1);
    const std::vector<VertBatchVertex> square = Quad(0, 0, 8, 8, RGBA{0, 255, 0, 255});
    next.AddTriangles(square.data(), 6, nullptr, nullptr, nullptr, 2, 0);
    next.AddHull(&corner);

    layer.Draw(true);
    next.Draw(true);
    EXPECT_EQ(batch.GetStatistic(VertBatchBase::STAT_DRAW_CALLS), 2);

    const std::vector<uint8_t> frame = ReadFrame(c_side, c_side);
    const auto across = [](int x)
    {
        // The colour is taken at the pixel's centre. For x = 8, t = 8.5 / 64 = 0.133, which gives
        // red 221 and blue 34. Clipping must interpolate the colours at the new corners for this
        // to hold.
        const float t = (float(x) + 0.5f) / 64.0f;
        return RGBA{std::round(255.0f * (1.0f - t)), 0.0f, std::round(255.0f * t), 255.0f};
    };
    EXPECT_TRUE(Near(PixelAt(frame, 32, 32), across(32)));
    // Close to the diamond's left tip at x = 4, where the fan's corners are ones made by the
    // clipping.
    EXPECT_TRUE(Near(PixelAt(frame, 8, 32), across(8)));
    EXPECT_TRUE(Near(PixelAt(frame, 60, 60), RGBA{0, 0, 0, 0}, true)) << "outside the hull nothing is drawn";
    EXPECT_TRUE(Near(PixelAt(frame, 4, 4), RGBA{0, 255, 0, 255}));
    EXPECT_EQ(CompareWithGolden(__FILE__, "vertex_batch_hull", c_check), "");
}

TEST_F(VertBatchDraw, UploadsOnlyWhenChangedAndAlternatesBuffers)
{
    VertBatch_GLES2 batch(64, 64, 1000, 1, 0);
    batch.SetNumLayers(2);
    const std::vector<VertBatchVertex> quad = Quad(0, 0, 32, 32, RGBA{255, 255, 255, 255});
    batch.GetLayer(0)->AddTriangles(quad.data(), 6, nullptr, nullptr, nullptr, 2, 0);
    // Both layers store into the one vertex array of the batch, so 12 vertices wait for upload.
    batch.GetLayer(1)->AddTriangles(quad.data(), 6, nullptr, nullptr, nullptr, 2, 0);

    // One upload serves every layer of the frame.
    batch.GetLayer(0)->Draw(true);
    // The first Draw cleared its own layer's calls but must leave the shared vertices and the
    // uploaded buffers alone, since this layer still draws from them.
    batch.GetLayer(1)->Draw(true);
    EXPECT_EQ(batch.GetStatistic(VertBatchBase::STAT_UPLOADS), 1);
    EXPECT_EQ(batch.GetStatistic(VertBatchBase::STAT_VERTEX_BYTES_UPLOADED), 12 * 48);
    EXPECT_EQ(batch.GetStatistic(VertBatchBase::STAT_INDEX_BYTES_UPLOADED), 12 * 2);
    EXPECT_EQ(batch.GetStatistic(VertBatchBase::STAT_DRAW_CALLS), 2);
    EXPECT_EQ(batch.GetLayer(1)->GetDrawCalls().size(), 0u);
    const int first = batch.GetCurrentBuffer();

    // Clear also starts the upload and draw counts again, which is why the checks below find 1
    // upload and not 2.
    batch.Clear();
    batch.GetLayer(0)->AddTriangles(quad.data(), 6, nullptr, nullptr, nullptr, 2, 0);
    batch.GetLayer(0)->Draw(false);
    EXPECT_NE(batch.GetCurrentBuffer(), first) << "the next upload goes to the other pair";
    // Each of the two buffer pairs keeps the size of its last upload, 576 bytes for the first and
    // 288 for the second, and the figure is their sum. It is not reset by Clear.
    EXPECT_EQ(batch.GetStatistic(VertBatchBase::STAT_VERTEX_BUFFER_BYTES), 12 * 48 + 6 * 48);

    // Kept geometry drawn again is not uploaded again...
    batch.GetLayer(0)->Draw(false);
    EXPECT_EQ(batch.GetStatistic(VertBatchBase::STAT_UPLOADS), 1);
    EXPECT_EQ(batch.GetStatistic(VertBatchBase::STAT_DRAW_CALLS), 2);
    // ...unless the buffers were lost: drawing without them would read client memory.
    batch.DeviceLost(DisplayManager::GetInstance());
    EXPECT_FALSE(batch.BuffersCreated());
    batch.GetLayer(0)->Draw(false);
    EXPECT_TRUE(batch.BuffersCreated());
    EXPECT_EQ(batch.GetStatistic(VertBatchBase::STAT_UPLOADS), 2);
    EXPECT_EQ(batch.GetStatistic(VertBatchBase::STAT_DRAW_CALLS), 3);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The rendering figures a layer adds per draw: the triangles and draws of all its calls, under
// the layer's profiling name, only while the statistics are enabled and something was drawn.
TEST_F(VertBatchDraw, StatisticsGatherALayersFiguresOnlyWhileEnabled)
{
    Plinth::Renderer::RenderingStatisticData& statistics =
        Plinth::Renderer::RenderingStatisticData::GetInstance();
    // One quad is two triangles, so {1, 2} means three quads, 6 triangles in 2 calls, and drawing
    // them twice gives 12 and 4.
    const struct
    {
        const char* name;
        bool enabled;
        std::vector<int> quadsPerSubLayer; // one draw call per sub-layer
        int drawsOfTheSameGeometry;        // drawn kept, without clearing
        int triangles;                     // -1: no entry
        int drawCalls;
    } cases[] = {
        {"disabled gathers nothing", false, {1, 2}, 1, -1, 0},
        {"one call", true, {1}, 1, 2, 1},
        {"calls are summed", true, {1, 2}, 1, 6, 2},
        {"each draw adds again", true, {1, 2}, 2, 12, 4},
        {"an empty layer adds no entry", true, {}, 1, -1, 0},
    };
    const std::vector<VertBatchVertex> quad = Quad(0, 0, 32, 32, RGBA{255, 255, 255, 255});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The statistics object is shared by the whole program, so what an earlier case or test
        // gathered must be emptied before this case counts.
        statistics.EndOfFrame();
        statistics.SetEnabled(c.enabled);
        VertBatch_GLES2 batch(64, 64, 1000, 1, 0);
        batch.SetNumLayers(1);
        VertBatchLayer& layer = *batch.GetLayer(0);
        for (size_t subLayer = 0; subLayer < c.quadsPerSubLayer.size(); ++subLayer)
            for (int q = 0; q < c.quadsPerSubLayer[subLayer]; ++q)
                layer.AddTriangles(quad.data(), 6, nullptr, nullptr, nullptr, 2, int(subLayer));
        // Draw is told to keep the geometry, so a second round finds the same calls and adds the
        // same figures to the same entry.
        for (int d = 0; d < c.drawsOfTheSameGeometry; ++d)
            layer.Draw(false);
        const auto found = statistics.GetEntries().find(layer.GetProfilingName());
        if (c.triangles < 0)
        {
            EXPECT_EQ(found, statistics.GetEntries().end());
            continue;
        }
        ASSERT_NE(found, statistics.GetEntries().end());
        EXPECT_EQ(found->second["Triangles"].asInt(), c.triangles);
        EXPECT_EQ(found->second["DrawCalls"].asInt(), c.drawCalls);
    }
    // Leaves the shared object disabled and empty, as the tests that follow are not meant to
    // gather figures.
    statistics.SetEnabled(false);
    statistics.EndOfFrame();
}

// The gathered figures reach the channel's viewers at the end of the frame, and the next frame
// starts from nothing.
TEST_F(VertBatchDraw, StatisticsGoToTheirViewersAtTheEndOfTheFrame)
{
    struct Viewer : Plinth::Profiling::ReportViewer
    {
        void ReceiveData(uint32_t, const Plinth::AsciiString& key, const Json::Value& value) override
        {
            // Each report becomes one line of name, triangles and draw calls, so a single
            // comparison checks the content and the number of reports together.
            heard.push_back(std::string(key._GetPtr()) + " " + std::to_string(value["Triangles"].asInt()) +
                            " " + std::to_string(value["DrawCalls"].asInt()));
        }
        std::vector<std::string> heard;
    } viewer;
    Plinth::Renderer::RenderingStatisticData& statistics =
        Plinth::Renderer::RenderingStatisticData::GetInstance();
    Plinth::Profiling::Internal::ReportingManager& manager =
        Plinth::Profiling::Internal::ReportingManager::GetInstance();
    // Whatever earlier frames gathered is delivered before the viewer watches.
    statistics.EndOfFrame();
    manager.Update();
    // The manager is given the address of a local object, so it must be removed before the
    // function ends. Checks placed in between have to be ones that do not return early.
    manager.AddViewer(statistics.GetChannel(), &viewer);
    statistics.SetEnabled(true);

    VertBatch_GLES2 batch(64, 64, 1000, 1, 0);
    batch.SetNumLayers(1);
    const std::vector<VertBatchVertex> quad = Quad(0, 0, 32, 32, RGBA{255, 255, 255, 255});
    batch.GetLayer(0)->AddTriangles(quad.data(), 6, nullptr, nullptr, nullptr, 2, 0);
    batch.GetLayer(0)->Draw(true);
    // Updating the manager is enough to end the statistics' frame: the figures are delivered and
    // the entries emptied without a call to EndOfFrame here.
    manager.Update();
    const std::string name = batch.GetLayer(0)->GetProfilingName()._GetPtr();
    EXPECT_EQ(viewer.heard, std::vector<std::string>{name + " 2 1"});
    EXPECT_TRUE(statistics.GetEntries().empty());
    manager.Update();
    EXPECT_EQ(viewer.heard.size(), 1u) << "a frame that drew nothing reports nothing";

    statistics.SetEnabled(false);
    manager.RemoveViewer(statistics.GetChannel(), &viewer);
}

TEST_F(VertBatchDraw, CallsPastSixteenBitsOfIndicesDrawTheirOwnGeometry)
{
    VertBatch_GLES2 batch(64, 64, 1000, 1, 0);
    batch.SetNumLayers(1);
    VertBatchLayer& layer = *batch.GetLayer(0);
    // One small triangle indexed 22 000 times fills the first 66 000 places of the index buffer.
    const VertBatchVertex tri[3] = {Vertex(0, 0, 0, 0, {255, 0, 0, 255}),
                                    Vertex(4, 0, 0, 0, {255, 0, 0, 255}),
                                    Vertex(0, 4, 0, 0, {255, 0, 0, 255})};
    // Only three vertices are stored, so the 16-bit limit on vertex numbers plays no part. It is
    // the place in the index buffer that passes 65535.
    std::vector<unsigned short> repeated(66000);
    for (size_t i = 0; i < repeated.size(); ++i)
        repeated[i] = static_cast<unsigned short>(i % 3);
    layer.AddIndexedTriangles(tri, 3, repeated.data(), int(repeated.size()), nullptr, nullptr, nullptr, 2, 0);
    const std::vector<VertBatchVertex> quad = Quad(32, 32, 64, 64, RGBA{0, 255, 0, 255});
    // Another sub-layer makes this a second call, placed after the 66000 indices of the first. If
    // its start were cut to 16 bits it would be 66000 - 65536 = 464, and the call would draw the
    // small red triangle again instead of the green quad.
    layer.AddTriangles(quad.data(), 6, nullptr, nullptr, nullptr, 2, 1);
    layer.Draw(true);
    EXPECT_EQ(batch.GetStatistic(VertBatchBase::STAT_DRAW_CALLS), 2);
    const std::vector<uint8_t> frame = ReadFrame(c_side, c_side);
    EXPECT_TRUE(Near(PixelAt(frame, 1, 1), RGBA{255, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(frame, 48, 48), RGBA{0, 255, 0, 255}))
        << "the second call starts at index 66000";
}

TEST_F(VertBatchDraw, EmptyCallsDrawNothingButRestoreTheBlendState)
{
    VertBatch_GLES2 batch(64, 64, 10, 1, 0);
    batch.SetNumLayers(1);
    VertBatchLayer& layer = *batch.GetLayer(0);
    // A call is made even when its vertices do not fit 16-bit indices; here it is made empty by
    // hand, as a fan of three with no room would not even make one.
    layer.GetDrawingCall(nullptr, nullptr, 0, 0, false);
    DisplayManager* display = DisplayManager::GetInstance();
    // Blending is switched off beforehand, so finding it on afterwards proves that Draw restored
    // the state even with nothing to draw.
    display->SetAlphaBlend(false);
    layer.Draw(true);
    EXPECT_EQ(batch.GetStatistic(VertBatchBase::STAT_DRAW_CALLS), 0);
    // No indices means no upload either: the buffers are not touched for a layer whose calls are
    // all empty.
    EXPECT_EQ(batch.GetStatistic(VertBatchBase::STAT_UPLOADS), 0);
    EXPECT_TRUE(display->GetAlphaBlend());
    EXPECT_EQ(display->GetSrcBlend(), DisplayManager::BLEND_SRC_ALPHA);
    EXPECT_EQ(display->GetDestBlend(), DisplayManager::BLEND_INV_SRC_ALPHA);
    EXPECT_TRUE(Near(PixelAt(ReadFrame(c_side, c_side), 32, 32), RGBA{0, 0, 0, 0}, true));
}

TEST_F(VertBatchDraw, DebugLayerColoursPaintEveryVertex)
{
    VertBatch_GLES2 batch(64, 64, 1000, 1, 0);
    batch.SetNumLayers(2);
    // The quads are given a dark grey, which must not appear in the frame once this is on.
    batch.SetDebugLayerColours(true);
    const std::vector<VertBatchVertex> left = Quad(0, 0, 32, 64, RGBA{10, 10, 10, 255});
    const std::vector<VertBatchVertex> right = Quad(32, 0, 64, 64, RGBA{10, 10, 10, 255});
    batch.GetLayer(0)->AddTriangles(left.data(), 6, nullptr, nullptr, nullptr, 2, 0);
    batch.GetLayer(1)->AddTriangles(right.data(), 6, nullptr, nullptr, nullptr, 2, 0);
    // Each layer repaints the whole vertex array in its colour before it draws.
    batch.GetLayer(1)->Draw(true);
    batch.GetLayer(0)->Draw(true);
    const std::vector<uint8_t> frame = ReadFrame(c_side, c_side);
    EXPECT_TRUE(Near(PixelAt(frame, 16, 32), RGBA{255, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(frame, 48, 32), RGBA{0, 255, 0, 255}));
    // Vertex 6 is the first corner of layer 1's quad, so its red shows that painting covers the
    // whole array and not just the vertices of the layer being drawn.
    EXPECT_EQ(batch.GetVertices()[6].r, 255.0f) << "layer 0 painted last";
}
} // namespace
