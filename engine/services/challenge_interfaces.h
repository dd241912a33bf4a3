#pragma once

// What a challenge service hands out: the challenges of the static data and a user's challenges.
// The providers give them their content; the game only passes them on.

namespace Plinth
{
class IChallenge
{
public:
    virtual ~IChallenge() {}
};

class IUserChallenges
{
public:
    virtual ~IUserChallenges() {}
};
} // namespace Plinth
