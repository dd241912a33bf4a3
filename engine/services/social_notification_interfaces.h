#pragma once

// A notification from another player that a social notification service lists for a user. The
// providers give it its content; the game only passes it back to act on or delete.

namespace Plinth
{
class ISocialNotification
{
public:
    virtual ~ISocialNotification() {}
};
} // namespace Plinth
