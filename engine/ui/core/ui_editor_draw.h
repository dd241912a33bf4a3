#pragma once

// The outlines a connected UI editor draws over the interface: components add line segments to a
// vertex list, two vertices a segment, which the editor's drawing shows as lines. This program
// connects no editor, so nothing shows the lists it fills.

#include "engine/core/colour.h"
#include "engine/core/plinth_rectangle.h"
#include "engine/core/vector.h"

#include <vector>

namespace Plinth
{
class UIEditorDraw
{
public:
    struct Vertex
    {
        _Vector3<float> position;
        Colour colour;
    };
    using VertexList = std::vector<Vertex>;

    // The rectangle's four edges in that colour, clockwise from its top left corner, at depth 0.
    static void AddRectangle(const PlinthRectangleT<float>& rectangle, Colour colour, VertexList& list);
    // The vertices as they are, with their colours: `count` of them from `vertices`, an even count
    // for whole segments (an odd last vertex is left out, having no partner).
    static void AddLineList(const Vertex* vertices, unsigned count, VertexList& list);
};
} // namespace Plinth
