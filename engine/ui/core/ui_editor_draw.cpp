/*
 * Turns rectangles and ready-made vertices into line segments appended to the caller's list, two
 * vertices a segment, leaving what the list already held.
 */
#include "engine/ui/core/ui_editor_draw.h"

namespace Plinth
{
void UIEditorDraw::AddRectangle(const PlinthRectangleT<float>& rectangle, Colour colour, VertexList& list)
{
    const _Vector3<float> corners[4] = {{rectangle.left, rectangle.top, 0.0f},
                                        {rectangle.right, rectangle.top, 0.0f},
                                        {rectangle.right, rectangle.bottom, 0.0f},
                                        {rectangle.left, rectangle.bottom, 0.0f}};
    // The modulo closes the outline: edge 3 runs from corner 3 back to corner 0.
    for (int edge = 0; edge < 4; ++edge)
    {
        list.push_back({corners[edge], colour});
        list.push_back({corners[(edge + 1) % 4], colour});
    }
}

void UIEditorDraw::AddLineList(const Vertex* vertices, unsigned count, VertexList& list)
{
    if (vertices == nullptr)
        return;
    // Clearing the lowest bit turns 5 into 4 and 1 into 0. The source must not lie inside the list
    // itself.
    list.insert(list.end(), vertices, vertices + (count & ~1u));
}
} // namespace Plinth
