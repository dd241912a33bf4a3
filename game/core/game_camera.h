#pragma once

#include "engine/core/vector.h"
#include "engine/render/camera.h"

// The run's orthographic camera, with the conversion of normalised touch positions (0 to 1 across
// the view, y down) into world positions (y up). A zoom below 1 is taken as 1.
class GameCamera : public Plinth::PlinthCamera
{
public:
    GameCamera() = default;
    ~GameCamera() override;

    // The camera follows nothing by itself.
    void Update(float) {}

    // The world position of the view's origin corner.
    _Vector2<float> GetCameraOffset() const;
    _Vector2<float> ConvertTouchToWorld(_Vector2<float> touch) const;

private:
    float EffectiveZoom() const;
};
