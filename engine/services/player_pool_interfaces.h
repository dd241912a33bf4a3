#pragma once

// The pool of other players a service keeps for a user. The providers give it its content; the
// game only passes it on.

namespace Plinth
{
class IPlayerPool
{
public:
    virtual ~IPlayerPool() {}
};
} // namespace Plinth
