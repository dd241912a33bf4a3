/*
 * Answers component look-ups, plays sounds and music, and opens or removes the debugger screen for
 * the user interface. Sound effects run through m_playingSounds, a list of name and handle pairs
 * that PlaySound fills and reuses, StopSound and IsSoundPlaying search, and ReleaseSounds empties.
 * Music calls keep no state here and go straight to the sound manager. Component look-ups and
 * animations start at the root component and give null or zero while there is none.
 */
#include "engine/ui/core/user_interface_manager.h"

#include "engine/audio/plinth_sound.h"
#include "engine/audio/sound_manager.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/component_screen.h"

#include <algorithm>

namespace Plinth
{
namespace
{
// Built on first use and shared by the display and remove calls, so both name the same screen.
const AsciiString& DebuggerScreenName()
{
    static const AsciiString s_name("uidebugger");
    return s_name;
}
} // namespace

Component* UserInterfaceManager::FindComponent(const AsciiString& path) const
{
    if (path.IsEmpty() || m_rootComponent == nullptr)
        return nullptr;
    return m_rootComponent->GetComponent(path);
}

// Starts the animation on the screens directly below the root and returns the largest value they
// give back. Results of 0.5 and 1.5 return 1.5; with no root or no screens the answer is 0.
float UserInterfaceManager::PlayAnimation(const AsciiString& name)
{
    if (m_rootComponent == nullptr)
        return 0.0f;
    float longest = 0.0f;
    for (Component* child = m_rootComponent->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
    {
        if (ComponentScreen* screen = Component::TryCast<ComponentScreen>(child))
            longest = std::max(longest, screen->PlayAnimation(name, true));
    }
    return longest;
}

void UserInterfaceManager::PlaySound(const AsciiString& name)
{
    SoundManagerPAM& sounds = SoundManagerPAM::GetInstance();
    PlinthSoundPAM* handle = nullptr;
    for (auto& entry : m_playingSounds)
    {
        if (!entry.second->IsPlaying())
        {
            // The entry takes the new name along with the handle, or StopSound and IsSoundPlaying
            // would still match the finished effect.
            entry.first = name;
            handle = entry.second;
            break;
        }
    }
    if (handle == nullptr)
    {
        // Reached when every handle is busy, so the list grows to the largest number of
        // overlapping sounds and then stays that size.
        handle = static_cast<PlinthSoundPAM*>(sounds.CreateNewSound());
        m_playingSounds.emplace_back(name, handle);
    }
    sounds.SFXPlay(name._GetPtr(), 0, handle, 64, 0.0f);
}

// Entries that have finished are passed over, so repeated calls with all false stop one playing
// copy after another. Stopped entries stay in the list for PlaySound to reuse.
void UserInterfaceManager::StopSound(const AsciiString& name, bool all)
{
    for (auto& entry : m_playingSounds)
    {
        if (!entry.first.Equals(name) || !entry.second->IsPlaying())
            continue;
        entry.second->Stop(0.0f);
        if (!all)
            return;
    }
}

bool UserInterfaceManager::IsSoundPlaying(const AsciiString& name) const
{
    return std::any_of(m_playingSounds.begin(), m_playingSounds.end(), [&](const auto& entry) {
        // The name alone proves nothing, because a finished entry keeps its name until its handle
        // is reused.
        return entry.first.Equals(name) && entry.second->IsPlaying();
    });
}

void UserInterfaceManager::ReleaseSounds()
{
    SoundManagerPAM& sounds = SoundManagerPAM::GetInstance();
    for (auto& entry : m_playingSounds)
        sounds.Release(entry.second);
    m_playingSounds.clear();
}

void UserInterfaceManager::PlayMusic(const AsciiString& song)
{
    SoundManagerPAM::GetInstance().SongPlay(song._GetPtr());
}

void UserInterfaceManager::CrossFadeMusic(const AsciiString& song, float seconds)
{
    SoundManagerPAM::GetInstance().SongSwitchCrossFade(song._GetPtr(), seconds);
}

void UserInterfaceManager::SetMusicVolume(float volume)
{
    SoundManagerPAM::GetInstance().SetMusicVolume(volume);
}

void UserInterfaceManager::DisplayUIDebuggerScreen()
{
    DisplayInternalScreen(DebuggerScreenName());
}

void UserInterfaceManager::RemoveUIDebuggerScreen()
{
    RemoveScreenDelayed(DebuggerScreenName());
}

// The list is empty, and static so that the returned reference stays valid after the call.
const std::vector<Component*>& UserInterfaceManager::GetSelectedComponents() const
{
    static const std::vector<Component*> s_none;
    return s_none;
}

const std::vector<GameCore::GameCoreEntity*>& UserInterfaceManager::GetSelectedEntities() const
{
    static const std::vector<GameCore::GameCoreEntity*> s_none;
    return s_none;
}
} // namespace Plinth
