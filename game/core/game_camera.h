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
    // A position on the UI screen in pixels to the world and back, over the running interface's
    // screen size; without an interface (or with an empty screen) the UI position counts as a
    // normalised one.
    _Vector2<float> ConvertUIToWorld(_Vector2<float> ui) const;
    _Vector2<float> ConvertWorldToUI(_Vector2<float> world) const;

    // The run's camera, which the UI components that tie actors to screens convert through; the
    // game object sets it while it lives. Null when there is none.
    static const GameCamera* GetActive();
    static void SetActive(const GameCamera* camera);

private:
    float EffectiveZoom() const;
    _Vector2<float> ViewScale() const;
};
