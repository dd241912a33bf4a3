#pragma once

// What a leagues service hands its completions: a league, its recent activity and lists of the top
// leagues. The providers give them their content; the game only passes them on.

namespace Plinth
{
class ILeague
{
public:
    virtual ~ILeague() {}
};

class ILeagueFeed
{
public:
    virtual ~ILeagueFeed() {}
};

class ILeaguesList
{
public:
    virtual ~ILeaguesList() {}
};
} // namespace Plinth
