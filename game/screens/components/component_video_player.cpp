/*
 * Lays the platform's embedded video player over a UI component and steers it by text commands
 * sent as UI messages. OnFinishedLoading registers a listener, OnMessage turns commands into
 * Launch and Dismiss, Update polls a loading player and reports the outcome as an event, and Draw
 * places or hides the player when m_repositionNeeded is set. Launch creates m_player, and Dismiss
 * or the destructor removes it.
 */
#include "game/screens/components/component_video_player.h"

#include "engine/core/registered_var.h"
#include "engine/platform/embedded_player.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/ui_component_transform.h"
#include "engine/ui/core/user_interface_manager.h"
#include "game/core/game_utilities.h"

#include <cstring>

using namespace Plinth;

UIComponentTypeInfo ComponentVideoPlayer::TypeInfo("ComponentVideoPlayer", GenerateCustomTypeId(), 1,
                                                   &ComponentVideoPlayer::GetContracts, &ComponentVisual::TypeInfo,
                                                   new GameCore::Entities::EntityBuilder<ComponentVideoPlayer>(
                                                       "ComponentVideoPlayer"));

void ComponentVideoPlayer::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    ComponentVisual::GetContracts(sets);
}

ComponentVideoPlayer::ComponentVideoPlayer()
{
    using Name = UIPropertyMapEntryGeneric::Name;
    m_youtubeId.Init(this, Name("youtubeId"), AsciiString());
    m_registeredVar.Init(this, Name("registeredVar"), AsciiString());
    m_timeOutLength.Init(this, Name("timeOutLength"), 3.0f);
    // Kept so that OnPropertyChanged can compare pointers instead of looking names up on each
    // change.
    m_widthEntry = GetPropertyMap().GetProperty(AsciiString("width"));
    m_heightEntry = GetPropertyMap().GetProperty(AsciiString("height"));
    m_positionEntry = GetPropertyMap().GetProperty(AsciiString("position"));
    AddEvent(UIEventName("OnVideoError"), &m_onVideoError);
    AddEvent(UIEventName("OnVideoFinishedLoading"), &m_onVideoFinishedLoading);
    AddEvent(UIEventName("OnVideoTimeOut"), &m_onVideoTimeOut);
}

ComponentVideoPlayer::~ComponentVideoPlayer()
{
    // The stored manager may be gone by now, so it is used only if it is still the current one.
    // Removal comes before the reset below, which frees the listener the manager was given.
    if (m_listener && m_listeningTo != nullptr && m_listeningTo == UserInterfaceManager::GetCurrent())
        m_listeningTo->RemoveMessageListener(m_listener.get());
    m_listener.reset();
    m_player.reset();
}

void ComponentVideoPlayer::OnFinishedLoading()
{
    ComponentVisual::OnFinishedLoading();
    m_finishedLoading = true;
    m_repositionNeeded = true;
    // The builder's own instance is never part of a screen and answers nothing.
    UserInterfaceManager* ui = UserInterfaceManager::GetCurrent();
    // An existing listener means loading finished before; a second one would run each command
    // twice.
    if (ui == nullptr || m_listener)
        return;
    // Every message passes: the commands are told apart by their text.
    m_listener = std::make_unique<UIMessageListener>(0xFFFFFFFFu, 0);
    m_listener->GetHandler().Add(UIMessageListener::Handler::DelegateType(this, &ComponentVideoPlayer::OnMessage));
    ui->AddMessageListener(m_listener.get());
    m_listeningTo = ui;
}

void ComponentVideoPlayer::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentVisual::OnPropertyChanged(entry);
    // Changes during loading need no flag of their own, since OnFinishedLoading sets it anyway.
    if (!m_finishedLoading || entry == nullptr)
        return;
    if (entry == m_widthEntry || entry == m_heightEntry || entry == m_positionEntry)
        m_repositionNeeded = true;
}

void ComponentVideoPlayer::OnMessage(const UIMessage& message, int32_t&, bool&)
{
    if (message.type != UIMessageType::Command || message.data == nullptr)
        return;
    const AsciiString command = message.data->ToString();
    // strcmp cannot take a null pointer; the empty text used instead matches neither command.
    const char* text = command._GetPtr() != nullptr ? command._GetPtr() : "";
    // Not marked handled: every video player hears every command.
    if (std::strcmp(text, c_launchCommand) == 0)
        Launch();
    else if (std::strcmp(text, c_dismissCommand) == 0)
        Dismiss();
}

// The id comes from the registered variable if one is named, can be read and is not empty, and
// otherwise from youtubeId. With no id from either, the error event is raised and no new player is
// created.
void ComponentVideoPlayer::Launch()
{
    AsciiString id;
    if (!m_registeredVar.GetValue().IsEmpty())
    {
        RegisteredVarReader reader(m_registeredVar.GetValue());
        if (reader.TryGetVar())
            id = reader.ToString();
    }
    if (id.IsEmpty())
        id = m_youtubeId.GetValue();
    if (id.IsEmpty())
    {
        m_phase = Error;
        m_onVideoError.Raise(this);
        return;
    }
    // A player left from an earlier launch would stay on screen with nothing to remove it.
    m_player.reset();
    // The reset above destroys the old player before Create runs. Passing Create's result to a
    // single reset would build the new player while the old one still existed.
    m_player.reset(Youtube::EmbeddedPlayer::Create());
    m_repositionNeeded = true;
    // The ready callback is left empty because Update learns the outcome by polling GetState.
    m_player->Load(id, Youtube::EmbeddedPlayer::ReadyCallback());
    m_phase = Loading;
    m_elapsed = 0.0f;
}

void ComponentVideoPlayer::Dismiss()
{
    m_player.reset();
    m_phase = Idle;
}

void ComponentVideoPlayer::Update(float dt)
{
    ComponentVisual::Update(dt);
    if (!m_player)
        return;
    // The state is polled in this phase only, and each outcome leaves it, so one launch raises at
    // most one of the three events.
    if (m_phase == Loading)
    {
        m_elapsed += dt;
        const int32_t state = m_player->GetState();
        // Zero or less turns the time-out off. With the default of 3.0 it comes at the first
        // update where 3 s have passed and the player has neither loaded nor failed.
        const float timeOut = m_timeOutLength.GetValue();
        if (state == Youtube::EmbeddedPlayer::Loaded)
        {
            // The phase is set before the event is raised, so a listener that launches or
            // dismisses from inside it has the last word.
            m_phase = Loaded;
            m_repositionNeeded = true;
            m_onVideoFinishedLoading.Raise(this);
        }
        else if ((state & Youtube::EmbeddedPlayer::Failed) != 0)
        {
            // Failed is tested as a bit, so a state that carries it along with other bits still
            // counts as an error.
            m_phase = Error;
            m_onVideoError.Raise(this);
        }
        else if (timeOut > 0.0f && m_elapsed >= timeOut)
        {
            // The player is kept and still updated. Draw goes by the player's own state and not by
            // the phase, so a video that loads late is still placed, without an event.
            m_phase = TimedOut;
            m_onVideoTimeOut.Raise(this);
        }
    }
    // An event's listener may have dismissed the player.
    if (m_player)
        m_player->Update();
}

void ComponentVideoPlayer::Draw(VertBatchLayer* layer)
{
    ComponentVisual::Draw(layer);
    // The flag stays set until the player has loaded, so moves made in the meantime take effect at
    // the first draw after that.
    if (!m_repositionNeeded || !m_player || m_player->GetState() != Youtube::EmbeddedPlayer::Loaded)
        return;
    // Worked out afresh: the cached transform of a component wholly off screen is not refreshed, and
    // the player must come back when the component does.
    const _Vector3<float> at = CalculateAbsolutePosition();
    const _Vector3<float> scale = CalculateAbsoluteTransform().GetScale();
    const float w = GetWidth() * scale.x;
    const float h = GetHeight() * scale.y;
    float s = GetNativeScale();
    // Written as a negation so that NaN also falls back to 1. With a native scale of 2, a
    // component at x 100 and 320 wide is shown at 50 and 160 wide.
    if (!(s > 0.0f))
        s = 1.0f;
    // Only the bottom edge decides: at native scale 1, y -50 with height 40 ends at -10 and hides
    // the player, while height 60 ends at 10 and shows it.
    if (at.y / s + h / s > 0.0f)
        m_player->Show(static_cast<int>(at.x / s), static_cast<int>(at.y / s), static_cast<int>(w / s),
                       static_cast<int>(h / s));
    else
        m_player->Hide();
    m_repositionNeeded = false;
}
