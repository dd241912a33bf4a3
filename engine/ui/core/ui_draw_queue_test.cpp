/*
 * Checks how free geometry becomes triangles, items and draw calls, and how a convex hull becomes
 * a vertex buffer. The first test looks only at the queue's own vertices and items, while the
 * second replays queues into a layer and reads back what the batch recorded. The third drives the
 * vertex buffer handler through its dirty flag, colour conversion and the cases that leave it
 * empty. The geometry comes from two small helpers whose x values identify each vertex.
 */
#include "engine/ui/core/ui_draw_queue.h"

#include "engine/render/game_texture_container.h"
#include "engine/render/ui_convex_hull.h"
#include "engine/render/vertex_batch_layer.h"
#include "engine/ui/core/ui_vertex_buffer_handler.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Plinth::GameTextureContainer;
using Plinth::VertBatchBase;
using Plinth::VertBatchVertex;
using Plinth::Lattice::UIDrawQueue;
using Plinth::Lattice::Clipping::UIConvexHull;

VertBatchVertex Vertex(float x, float y)
{
    return VertBatchVertex{x, y, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0};
}

// The x values count up from the given start, so a vertex found in the queue can be traced to its
// fan and its place in it: Fan(10, 3) has x values 10, 11 and 12.
std::vector<VertBatchVertex> Fan(float x, int n)
{
    std::vector<VertBatchVertex> fan;
    for (int i = 0; i < n; ++i)
        fan.push_back(Vertex(x + float(i), float(i * i)));
    return fan;
}

TEST(UIDrawQueue, FansBecomeTrianglesAndMatchingAddsMerge)
{
    GameTextureContainer a;
    GameTextureContainer b;
    UIDrawQueue queue;
    EXPECT_TRUE(queue.IsEmpty());

    // A four-vertex fan gives the triangles (0, 1, 2) and (0, 2, 3).
    queue.QueueDrawTriFan(Fan(0, 4), &a, Plinth::VERTBATCH_BLEND_ALPHA);
    // Two triangles of three vertices each; the shared corners are written out again, not indexed.
    ASSERT_EQ(queue.GetVertices().size(), 6u);
    const float expectedX[6] = {0, 1, 2, 0, 2, 3};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(queue.GetVertices()[i].x, expectedX[i]) << i;

    // Same texture and blend: one item; another texture, then another blend: new items.
    queue.QueueDrawTriFan(Fan(10, 3), &a, Plinth::VERTBATCH_BLEND_ALPHA);
    // Only the last item can take a merge, so the change of texture opens item 1 here and the
    // change of blend mode below opens item 2.
    queue.QueueDrawTriFan(Fan(20, 3), &b, Plinth::VERTBATCH_BLEND_ALPHA);
    queue.QueueDrawTriBuffer({UIDrawQueue::Triangle{{Vertex(30, 0), Vertex(31, 0), Vertex(31, 1)}}}, &b,
                             Plinth::VERTBATCH_BLEND_ADDITIVE);
    ASSERT_EQ(queue.GetItems().size(), 3u);
    EXPECT_EQ(queue.GetItems()[0].firstVertex, 0u);
    // Six vertices from the first fan and three from the second, so the next item starts at vertex
    // 9 and the one after it at 12.
    EXPECT_EQ(queue.GetItems()[0].vertexCount, 9u);
    EXPECT_EQ(queue.GetItems()[1].firstVertex, 9u);
    EXPECT_EQ(queue.GetItems()[1].vertexCount, 3u);
    EXPECT_EQ(queue.GetItems()[2].firstVertex, 12u);
    EXPECT_EQ(queue.GetItems()[2].blendMode, Plinth::VERTBATCH_BLEND_ADDITIVE);

    // Empty inputs add nothing; a one- or two-vertex fan closes an add without vertices.
    queue.QueueDrawTriFan({}, &a, Plinth::VERTBATCH_BLEND_ALPHA);
    queue.QueueDrawTriBuffer({}, &a, Plinth::VERTBATCH_BLEND_ALPHA);
    // Texture and blend equal those of the last item, so this add without vertices merges into it
    // and the count stays at 3. With nothing to merge into it would leave an item of its own, as
    // the next test shows.
    queue.QueueDrawTriFan(Fan(0, 2), &b, Plinth::VERTBATCH_BLEND_ADDITIVE);
    EXPECT_EQ(queue.GetItems().size(), 3u);
    // Still 9 + 3 + 3 vertices from the adds that had triangles.
    EXPECT_EQ(queue.GetVertices().size(), 15u);

    queue.Clear();
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.GetVertices().size(), 0u);
}

TEST(UIDrawQueue, DrawReplaysEachItemAsOneCall)
{
    VertBatchBase batch(64, 64, 100, 1, 0);
    batch.SetNumLayers(1);
    Plinth::VertBatchLayer* layer = batch.GetLayer(0);
    GameTextureContainer a;

    // Items that hold no vertices draw nothing.
    UIDrawQueue empty;
    empty.QueueDrawTriFan(Fan(0, 2), &a, Plinth::VERTBATCH_BLEND_ALPHA);
    // The queue counts items, not vertices, so it is not empty here although it has nothing to
    // draw.
    ASSERT_FALSE(empty.IsEmpty());
    empty.Draw(layer, nullptr);
    EXPECT_EQ(batch.GetVertexCount(), 0);
    EXPECT_TRUE(layer->GetDrawCalls().empty());

    UIDrawQueue queue;
    queue.QueueDrawTriFan(Fan(0, 4), &a, Plinth::VERTBATCH_BLEND_ALPHA);
    // The same texture with another blend mode, so the two fans must stay apart and reach the
    // layer as two calls in the order they were queued.
    queue.QueueDrawTriFan(Fan(10, 4), &a, Plinth::VERTBATCH_BLEND_ADDITIVE);
    queue.Draw(layer, nullptr);
    // Each four-vertex fan is six vertices by now, and each call below likewise holds six indices.
    EXPECT_EQ(batch.GetVertexCount(), 12);
    ASSERT_EQ(layer->GetDrawCalls().size(), 2u);
    EXPECT_EQ(layer->GetDrawCalls()[0].m_blendMode, Plinth::VERTBATCH_BLEND_ALPHA);
    EXPECT_EQ(layer->GetDrawCalls()[0].m_indices.size(), 6u);
    EXPECT_EQ(layer->GetDrawCalls()[1].m_blendMode, Plinth::VERTBATCH_BLEND_ADDITIVE);
}

TEST(UIVertexBufferHandler, HullVerticesReversedAndColouredOrEmptied)
{
    UIConvexHull hull(4);
    const float xs[4] = {0, 10, 10, 0};
    const float ys[4] = {0, 0, 5, 5};
    for (uint32_t i = 0; i < 4; ++i)
    {
        hull[i].x = xs[i];
        hull[i].y = ys[i];
        // Numbers the corners, so that the reversed order can be checked on u as well as on
        // position.
        hull[i].u = float(i);
    }
    Plinth::UIVertexBufferHandler handler;
    EXPECT_TRUE(handler.IsDirty());
    handler.UpdateFromHull(hull, Colour(0x80102030u));
    EXPECT_FALSE(handler.IsDirty());
    ASSERT_EQ(handler.GetVertices().size(), 4u);
    for (uint32_t i = 0; i < 4; ++i)
    {
        // Hull corner 0 is expected in the last vertex and corner 3 in the first.
        const VertBatchVertex& v = handler.GetVertices()[3 - i];
        EXPECT_EQ(v.x, xs[i]);
        EXPECT_EQ(v.u, float(i));
        // The colour is packed as alpha, red, green, blue from the top byte down: 0x80102030 gives
        // alpha 128, red 16, green 32 and blue 48, kept as floats in the 0 to 255 range.
        EXPECT_EQ(v.r, 16.0f);
        EXPECT_EQ(v.g, 32.0f);
        EXPECT_EQ(v.b, 48.0f);
        EXPECT_EQ(v.a, 128.0f);
    }

    // A transparent colour or a hull of two vertices leaves nothing to draw.
    handler.SetDirty();
    handler.UpdateFromHull(hull, Colour(0x00FFFFFFu));
    EXPECT_EQ(handler.GetVertices().size(), 0u);
    EXPECT_FALSE(handler.IsDirty());
    handler.UpdateFromHull(hull, Colour(0xFFFFFFFFu));
    // The colour is opaque in the update that follows, so only the vertex count can explain the
    // empty result.
    hull.SetVertexCount(2);
    handler.UpdateFromHull(hull, Colour(0xFFFFFFFFu));
    EXPECT_EQ(handler.GetVertices().size(), 0u);
}
} // namespace
