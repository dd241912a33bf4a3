/*
 * Animates a textured band as a vertex strip rebuilt on the CPU. Update moves the phases and
 * scroll kept in the beam's own parameters and rewrites the vertices, which Draw queues as they
 * are. New parameters therefore show only after the next Update, and before the first one the
 * strip is all zeros.
 */
#include "game/run/sky_beam.h"

#include "engine/render/simple2d_system.h"
#include "engine/render/texture.h"

#include <cmath>

Plinth::SmartPtr<Plinth::Texture2D> SkyBeam::pSkyBeam;

const SkyBeam::Parameters SkyBeam::c_beams[4] = {
    {34.0f, 0.0f, 0.0f, 8.0f, 280.0f, 18.0f, 2.0f, 1.0f, 0.0f, -0.002f, 0.0f, -420.0f, 110.0f},
    {-30.0f, 0.4f, 1.0f, 15.0f, 90.0f, 150.0f, 1.1f, 2.8f, 0.0f, -0.005f, 0.0f, -430.0f, 430.0f},
    {-160.0f, 0.4f, 0.3f, 35.0f, 150.0f, 50.0f, 6.1f, 3.8f, 0.4f, -0.005f, 0.0f, -330.0f, 530.0f},
    {24.0f, 0.03f, 0.3f, 60.0f, 310.0f, 4.0f, 1.0f, 1.0f, 0.0f, -0.002f, 0.0f, -420.0f, 390.0f},
};

void SkyBeam::Update(float dt)
{
    Parameters& p = m_parameters;
    p.phaseA += p.speedA * dt;
    p.phaseB += p.speedB * dt;
    // Added once per call and not scaled by dt, unlike the phases.
    p.textureScroll += p.scrollSpeed;
    if (p.textureScroll > 1.0f)
        p.textureScroll -= 1.0f;
    // A wavelength of 0 from the table would divide out: the wave then stands still along the beam.
    const float perColumn = p.wavelength != 0.0f ? 32.0f / p.wavelength : 0.0f;
    // 33 columns have 32 gaps, so dividing by 32 puts the last column on rightX; the first beam's
    // columns stand 530 / 32 = 16.5625 apart.
    const int last = c_columns - 1;
    for (int i = 0; i < c_columns; ++i)
    {
        const float h = static_cast<float>(i) * perColumn;
        const float t = static_cast<float>(i) / static_cast<float>(last);
        const float x = p.leftX + static_cast<float>(i) * (p.rightX - p.leftX) / static_cast<float>(last);
        QUADCUSTOMVERTEX& upper = m_vertices[i * 2];
        QUADCUSTOMVERTEX& lower = m_vertices[i * 2 + 1];
        for (QUADCUSTOMVERTEX* vertex : {&upper, &lower})
        {
            vertex->x = x;
            vertex->z = 0.0f;
            vertex->nx = 0.0f;
            vertex->ny = 0.0f;
            vertex->nz = 1.0f;
            vertex->r = vertex->g = vertex->b = vertex->a = 255.0f;
            vertex->u = t + p.textureScroll;
        }
        // For the first beam the offset swings between (18 - 8) / 2 = 5 and (18 + 8) / 2 = 13, so
        // this edge moves between y 39 and 47.
        upper.y = p.centreY + (p.baseWidth + std::sin(p.phaseA + h) * p.amplitude) / 2.0f;
        upper.v = 1.0f;
        lower.y = p.centreY - (p.baseWidth + std::sin(p.phaseB + h) * p.amplitude) / 2.0f;
        lower.v = 0.0f;
    }
}

void SkyBeam::Draw() const
{
    // Primitive kind 4 is a triangle strip over the column pairs; the texture decides whether
    // the strip joins the blended list.
    Plinth::Simple2DSystem::GetInstance()->_QueueTriangles(m_vertices, c_vertexCount, 4, false, pSkyBeam);
}
