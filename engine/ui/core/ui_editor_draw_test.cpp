/*
 * Checks that the outline helpers append whole segments to a vertex list with the right positions,
 * colours and depth. One test covers a rectangle added to a list already in use, the other covers
 * line lists of even, odd and zero length and a null source.
 */
#include "engine/ui/core/ui_editor_draw.h"

#include <gtest/gtest.h>

#include <vector>

namespace Plinth
{
namespace
{
std::vector<std::pair<float, float>> Points(const UIEditorDraw::VertexList& list)
{
    std::vector<std::pair<float, float>> points;
    for (const UIEditorDraw::Vertex& vertex : list)
        points.emplace_back(vertex.position.x, vertex.position.y);
    return points;
}

TEST(UIEditorDraw, ARectangleIsItsFourEdgesAppendedAfterWhatTheListHeld)
{
    // A vertex unlike any the rectangle produces, so an overwrite or an insertion in front of it
    // would show.
    UIEditorDraw::VertexList list = {{{9.0f, 9.0f, 9.0f}, Colour(0xff000000u)}};
    UIEditorDraw::AddRectangle(PlinthRectangleT<float>(1.0f, 2.0f, 5.0f, 7.0f), Colour(0xff00ff00u), list);
    // The vertex already there plus four edges of two vertices.
    ASSERT_EQ(list.size(), 9u);
    EXPECT_EQ(list[0].position.x, 9.0f);
    const UIEditorDraw::VertexList edges(list.begin() + 1, list.end());
    EXPECT_EQ(Points(edges), (std::vector<std::pair<float, float>>{
                                 {1, 2}, {5, 2}, {5, 2}, {5, 7}, {5, 7}, {1, 7}, {1, 7}, {1, 2}}));
    for (const UIEditorDraw::Vertex& vertex : edges)
    {
        EXPECT_EQ(vertex.colour.PlatformColour(), 0xff00ff00u);
        EXPECT_EQ(vertex.position.z, 0.0f);
    }
}

TEST(UIEditorDraw, ALineListAppendsWholeSegmentsOnly)
{
    // Each vertex has its own colour, which shows that order is kept. The fifth also differs in
    // depth, so it would fail the depth check if an odd count let it through.
    const UIEditorDraw::Vertex vertices[] = {{{0, 0, 1}, Colour(1u)}, {{1, 0, 1}, Colour(2u)},
                                             {{1, 1, 1}, Colour(3u)}, {{0, 1, 1}, Colour(4u)},
                                             {{5, 5, 5}, Colour(5u)}};
    const struct
    {
        unsigned count;
        size_t appended;
    } cases[] = {{0, 0}, {1, 0}, {2, 2}, {4, 4}, {5, 4}};
    for (const auto& c : cases)
    {
        UIEditorDraw::VertexList list;
        UIEditorDraw::AddLineList(vertices, c.count, list);
        ASSERT_EQ(list.size(), c.appended) << c.count;
        for (size_t i = 0; i < list.size(); ++i)
        {
            EXPECT_EQ(list[i].colour.PlatformColour(), vertices[i].colour.PlatformColour()) << c.count;
            EXPECT_EQ(list[i].position.z, 1.0f) << c.count;
        }
    }
    UIEditorDraw::VertexList list;
    // A null source adds nothing, even with a count that is not zero.
    UIEditorDraw::AddLineList(nullptr, 4, list);
    EXPECT_TRUE(list.empty());
}
} // namespace
} // namespace Plinth
