#pragma once

#include <cstddef>

// The general vertex of the 2D renderer and the immediate mesh drawer, also filled by game code. It is
// handed to GL as it lies in memory with stride 48, so the byte offsets are part of the contract with
// the shaders' attribute pointers.
struct QUADCUSTOMVERTEX
{
    // Byte 0.
    float x;
    float y;
    float z;
    // Byte 12.
    float nx;
    float ny;
    float nz;
    // Byte 24: each channel on a 0 to 255 scale.
    float r;
    float g;
    float b;
    float a;
    // Byte 40.
    float u;
    float v;
};

static_assert(sizeof(QUADCUSTOMVERTEX) == 48, "meshes are streamed to GL with stride 48");
static_assert(offsetof(QUADCUSTOMVERTEX, nx) == 12, "the normal starts at byte 12");
static_assert(offsetof(QUADCUSTOMVERTEX, r) == 24, "the colour starts at byte 24");
static_assert(offsetof(QUADCUSTOMVERTEX, u) == 40, "the texture coordinate starts at byte 40");
