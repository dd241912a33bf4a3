/*
 * Wraps the client's player records for the engine and turns the client's picture event into
 * completion calls. LoadProfileImage queues a completion and asks the client to fetch; the
 * client's event then reaches PictureUpdated through the Listener and answers all that is queued.
 */
#include "online/adapters/aerie/aerie_players.h"

#include <utility>

namespace Plinth
{
// Held through a StrongPtr, so it can outlive the view if the client still has a reference; after
// Detach a late event does nothing.
class AeriePlayer::Listener : public Aerie::IPlayerListener
{
public:
    explicit Listener(AeriePlayer* player) : m_player(player) {}
    void OnProfileImageUpdated(Aerie::Player*) override
    {
        if (m_player != nullptr)
            m_player->PictureUpdated();
    }
    void Detach() { m_player = nullptr; }

private:
    AeriePlayer* m_player;
};

AeriePlayer::AeriePlayer(Aerie::StrongPtr<Aerie::Player> player)
    : m_player(std::move(player)), m_listener(new Listener(this))
{
    m_player->AddListener(m_listener.Get());
}

AeriePlayer::~AeriePlayer()
{
    m_listener->Detach();
    m_player->RemoveListener(m_listener.Get());
}

const char* AeriePlayer::GetId(const char* idName) const
{
    const char* id = m_player->GetId(idName);
    return id != nullptr ? id : "";
}

const char* AeriePlayer::GetDisplayName() const
{
    return m_player->GetDisplayName();
}

const char* AeriePlayer::GetProfileImage() const
{
    // Without a picture the path is an empty string, not null; PictureUpdated relies on this when
    // it looks at the first character.
    if (!HasDownloadedProfileImage())
        return "";
    const char* path = m_player->GetProfileImage();
    return path != nullptr ? path : "";
}

void AeriePlayer::LoadProfileImage(const Delegate2<void, IPlayer*, const char*>& completion, bool force)
{
    // Queued before the request, so an event raised inside LoadProfileImage still finds the
    // completion.
    m_waiting.push_back(completion);
    m_player->LoadProfileImage(force);
}

bool AeriePlayer::IsDownloadingProfileImage() const
{
    return m_player->IsDownloadingProfileImage();
}

bool AeriePlayer::HasDownloadedProfileImage() const
{
    return m_player->HasDownloadedProfileImage();
}

void AeriePlayer::PictureUpdated()
{
    // A completion may ask again: it waits for the next fetch.
    std::vector<Delegate2<void, IPlayer*, const char*>> waiting;
    waiting.swap(m_waiting);
    const char* path = GetProfileImage();
    for (const Delegate2<void, IPlayer*, const char*>& completion : waiting)
    {
        // An empty path is passed on as null, which tells the completion that there is no picture.
        if (!completion.IsEmpty())
            completion(this, path[0] != '\0' ? path : nullptr);
    }
}

AeriePlayer* AeriePlayers::Wrap(Aerie::Player* player)
{
    if (player == nullptr)
        return nullptr;
    std::unique_ptr<AeriePlayer>& view = m_players[player];
    if (view == nullptr)
        view = std::make_unique<AeriePlayer>(Aerie::StrongPtr<Aerie::Player>(player));
    return view.get();
}
} // namespace Plinth
