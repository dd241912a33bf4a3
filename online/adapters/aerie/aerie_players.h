#pragma once

// Other players as the engine sees them: one view per player record of the online client, shared
// by whatever lists them (leaderboard rows, friends). A view lives as long as the set that made
// it, so a list's players stay valid while the game holds them. Main thread only.

#include <map>
#include <memory>
#include <vector>

#include "engine/services/leaderboard_interfaces.h"
#include "online/client/core/ref_counted.h"
#include "online/client/social/player.h"

namespace Plinth
{
class AeriePlayer : public IPlayer
{
public:
    explicit AeriePlayer(Aerie::StrongPtr<Aerie::Player> player);
    ~AeriePlayer() override;
    AeriePlayer(const AeriePlayer&) = delete;
    AeriePlayer& operator=(const AeriePlayer&) = delete;

    const char* GetId(const char* idName) const override;
    const char* GetDisplayName() const override;
    const char* GetProfileImage() const override;
    // The client fetches a picture once however often it is asked while the fetch runs; every
    // completion asked for hears its end.
    void LoadProfileImage(const Delegate2<void, IPlayer*, const char*>& completion, bool force) override;
    bool IsDownloadingProfileImage() const override;
    bool HasDownloadedProfileImage() const override;

    Aerie::Player* GetAeriePlayer() const { return m_player.Get(); }

private:
    class Listener;
    void PictureUpdated();

    Aerie::StrongPtr<Aerie::Player> m_player;
    Aerie::StrongPtr<Listener> m_listener;
    std::vector<Delegate2<void, IPlayer*, const char*>> m_waiting;
};

class AeriePlayers
{
public:
    // The view of the record; null for null.
    AeriePlayer* Wrap(Aerie::Player* player);

private:
    std::map<Aerie::Player*, std::unique_ptr<AeriePlayer>> m_players;
};
} // namespace Plinth
