#pragma once

namespace Plinth
{
class WorkGroup;

// Splits [0, count) into bands of at least `minimumPerBand` items, one for the calling thread and one
// for each worker of the group while there are items enough, runs the body on each (first, end) and
// returns once all are done. A band no worker has begun when the caller comes to it runs on the
// caller, so this may be called from a worker as well; a null group, one without workers or one
// shutting down leaves the whole range to the caller. The bands are disjoint and each runs once, so
// what a body writes of its own band is the same whichever thread ran it.
//
// For the pixel loops of loading (shrinking, scaling, converting and halving a texture's rows),
// where one texture is a few milliseconds of work the loading thread would otherwise do alone. It
// allocates the bands' jobs: not for a frame that must allocate nothing.
using BandFunction = void (*)(void* context, unsigned first, unsigned end);
void RunInBands(unsigned count, unsigned minimumPerBand, BandFunction body, void* context, WorkGroup* group);

template <typename Body>
void RunInBands(unsigned count, unsigned minimumPerBand, const Body& body, WorkGroup* group)
{
    RunInBands(
        count, minimumPerBand,
        [](void* context, unsigned first, unsigned end) { (*static_cast<const Body*>(context))(first, end); },
        const_cast<Body*>(&body), group);
}
} // namespace Plinth
