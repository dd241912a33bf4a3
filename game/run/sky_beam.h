#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/render/quad_custom_vertex.h"

namespace Plinth
{
class Texture2D;
}

// A search-light band behind the New York skyline: a strip of 33 columns whose upper and lower
// edges wave independently while the texture scrolls along it.
class SkyBeam
{
public:
    static constexpr int c_columns = 33;
    static constexpr int c_vertexCount = c_columns * 2;
    static constexpr const char* c_texture = "textures/stream_a3.tex";

    struct Parameters
    {
        float centreY = 0.0f;
        float phaseA = 0.0f;
        float phaseB = 0.0f;
        float amplitude = 0.0f;
        float wavelength = 1.0f;
        float baseWidth = 0.0f;
        float speedA = 0.0f;
        float speedB = 0.0f;
        float textureScroll = 0.0f;
        float scrollSpeed = 0.0f;
        float spare = 0.0f;
        float leftX = 0.0f;
        float rightX = 0.0f;
    };

    // The four beams of the skyline, in order.
    static const Parameters c_beams[4];

    void SetParameters(const Parameters& parameters) { m_parameters = parameters; }
    const Parameters& GetParameters() const { return m_parameters; }
    // Advances the phases by the game's step in seconds and rebuilds the vertices.
    void Update(float dt);
    // Queues the strip into the 2D system's current layer with pSkyBeam.
    void Draw() const;

    // An upper vertex at even places, its lower vertex after it.
    const QUADCUSTOMVERTEX* GetVertices() const { return m_vertices; }

    // The beams' texture, shared by all four; loaded with the level's content.
    static Plinth::SmartPtr<Plinth::Texture2D> pSkyBeam;

private:
    QUADCUSTOMVERTEX m_vertices[c_vertexCount] = {};
    Parameters m_parameters;
};
