#pragma once

#include <cstdint>

// The game's integer rectangle in touch coordinates (y grows downwards). Every collision test of a
// run and every button's hit test goes through it. Edges are inclusive.
class GameRect
{
public:
    GameRect() = default;
    GameRect(int top, int left, int bottom, int right);

    void Set(int top, int left, int bottom, int right);
    // Moves each edge by its amount.
    void Resize(int top, int left, int bottom, int right);
    // Puts the edges in order and recomputes the derived fields.
    void VerifyCoords();

    // A rectangle with no width and no height contains no point, though its edges are inclusive.
    bool PointInside(int x, int y) const;
    // Touching edges count.
    bool Intersect(const GameRect& other) const;

    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
    int32_t width = 0;
    int32_t height = 0;
    float centreX = 0.0f;
    float centreY = 0.0f;
    float widthF = 0.0f;
    float heightF = 0.0f;
};

// The integer part of a float, held to the int range (0 for a value that is not a number), for the
// truncations of screen positions into rectangle coordinates.
int TruncateToInt(float value);
