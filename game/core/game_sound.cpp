/*
 * Plays numbered effects through a fixed array of channels, each of which keeps one engine sound
 * for the whole life of the object. PlayEffect checks the request, takes the first free channel
 * and hands its sound to the caller; Update later gives back the channels whose sound has ended,
 * so it must be called regularly or the channels run out. Because sounds are reused, a caller's
 * pointer may later carry another effect, and IsValid, Release and GetFirstValid therefore look at
 * the pointer together with the effect number. Pause and Unpause work through a flag on the
 * channel that keeps Update from freeing it.
 */
#include "game/core/game_sound.h"

#include "engine/audio/plinth_sound.h"
#include "engine/audio/sound_manager.h"
#include "game/core/game_interfaces.h"
#include "game/core/mersenne_twister.h"
#include "game/core/run_trace.h"
#include "game/core/settings.h"

namespace
{
Plinth::PlinthSoundPAM* Pam(Plinth::PlinthSound* sound)
{
    // The sound manager makes every sound it hands out over its own mixer.
    return static_cast<Plinth::PlinthSoundPAM*>(sound);
}
} // namespace

// An effect's number is its position here, so an entry inserted in the middle renumbers all that
// follow. Variants that are drawn at random must stand side by side, as coin_pickup_1 to
// coin_pickup_3 do at 102 to 104. CFT_activate stands at both 110 and 181, and the copy limit
// counts those two numbers apart. The array has a fixed size, so an entry removed without lowering
// c_effectCount leaves a null name at the end.
const char* const GameSound::effects[c_effectCount] = {
    "Shotgun_1", "Shotgun_2", "Player_hurt_1", "Player_hurt_2",
    "Mummy_die", "Enemy_fall", "vampire_die", "zombie_fall_hit",
    "vampire_cape_flap", "water_splash_1", "water_splash_2", "water_splash_3",
    "leaves_crunch_1", "leaves_crunch_2", "leaves_crunch_3", "Player_bones",
    "Player_jump", "bubble_jump", "player_land_1", "player_land_2",
    "Player_roll", "run_concrete_left_1", "run_concrete_left_2", "run_concrete_left_3",
    "run_concrete_left_4", "run_concrete_right_1", "run_concrete_right_2", "run_concrete_right_3",
    "run_concrete_right_4", "run_dirt_left_1", "run_dirt_left_2", "run_dirt_left_3",
    "run_dirt_left_4", "run_dirt_right_1", "run_dirt_right_2", "run_dirt_right_3",
    "run_dirt_right_4", "run_metal_left_1", "run_metal_left_2", "run_metal_left_3",
    "run_metal_left_4", "run_metal_right_1", "run_metal_right_2", "run_metal_right_3",
    "run_metal_right_4", "teleporter", "Player_teleport_sizzle", "paper_rustle_1",
    "paper_rustle_2", "paper_rustle_3", "demon_die_1", "demon_die_2",
    "demon_die_3", "Extra_life", "Achievement_unlocked", "demon_spawn_1",
    "demon_spawn_2", "zombie_spawn", "zombie_die", "Award",
    "Ricochet_01", "Ricochet_02", "Ricochet_03", "Ricochet_04",
    "Jetpack_stop", "Jetpack_fire_1", "SMG_fire", "SMG_stop",
    "Zapper_cooldown_1", "Zapper_cooldown_2", "Zapper_hum", "Zapper_thunder_1",
    "Zapper_thunder_2", "Magnum_1", "Magnum_2", "Magnum_3",
    "Zapper_fire", "crate_break", "Bike_gun_1", "Bike_gun_2",
    "Bike_gun_spin", "bike_start", "bike_engine_1", "bike_engine_2",
    "bike_engine_3", "bike_jump", "bike_explode", "bike_land",
    "spikes_break", "rocket_launch_1", "rocket_launch_2", "rocket_explode_1",
    "rocket_explode_2", "reload_rocket_launcher", "reload_smg", "reload_magnum",
    "flying_vampire", "yeti_spawn_1", "yeti_spawn_2", "yeti_die_1",
    "yeti_die_2", "tool_tip_spring", "coin_pickup_1", "coin_pickup_2",
    "coin_pickup_3", "count_hifive", "gem_pickup", "pulse_large",
    "jetpack_laser_lp", "ui_Button_Action", "CFT_activate", "solo_catch_fire",
    "sales_coin_bag_drop", "coin_bounce_1", "coin_bounce_2", "coin_bounce_3",
    "background_death_from_above", "background_winter_is_coming", "background_zombie_apocalypse", "Background_new_york",
    "demon_fire_ignite_1", "demon_fire_ignite_2", "demon_fire_loop", "mummy_gas_1",
    "mummy_gas_2", "mummy_gas_3", "heartbeat_1", "quasar_lp",
    "quasar_overheat", "quasar_off", "quasar_special_off", "gem_count",
    "gem_impact", "gem_launch", "Player_gassed", "player_harrowby_hurt_1",
    "player_harrowby_hurt_2", "gloopling_appear_1", "gloopling_appear_2", "gloopling_appear_3",
    "gloopling_death_1", "gloopling_death_2", "gloopling_death_3", "gloopling_slimed",
    "uiBuy", "magnet_loop", "bubble_loop", "ui_star_lock",
    "slam_attack_start", "slam_attack_impact", "invincibility_end", "bubble_mini_slam",
    "bubble_soft_land", "Bomb-explode1", "bomb_bounce_1", "bomb_bounce_2",
    "bomb_bounce_3", "Bomb-fuse", "equip-new-sword", "blade-anniversary-swipe-1",
    "blade-anniversary-swipe-2", "blade-anniversary-swipe-3", "blade-anniversary-swipe-4", "special_charged_hum",
    "special_execute", "special_Slice", "blade_special_thunder", "blade_special_fizzle",
    "special-fireball-loop", "blade_anniversary_impact_1", "blade_anniversary_impact_2", "blade_anniversary_impact_3",
    "combo-1", "combo-2", "combo-3", "combo-4",
    "combo-5", "combo-6", "combo-7", "combo-8",
    "challenge-skip", "CFT_activate", "tap_prize_open", "reward_explode",
    "uiGiftBounceSoft",
};

GameSound::GameSound(Plinth::SoundManagerPAM& manager) : m_manager(manager)
{
    for (Channel& channel : m_channels)
        channel.sound = m_manager.CreateNewSound();
}

GameSound::~GameSound()
{
    // Every sound goes back to the manager whatever its channel is doing, which is why the manager
    // must still exist here.
    for (Channel& channel : m_channels)
    {
        m_manager.Release(channel.sound);
        channel.sound = nullptr;
    }
}

Plinth::PlinthSound* GameSound::PlayEffect(int effect, int maximum)
{
    // Comes before the trace and the table access, so a number outside the table is neither
    // recorded nor looked up.
    if (effect < 0 || effect >= c_effectCount)
        return nullptr;
    // The request, not the playing: whether a copy still plays depends on the output's clock.
    TraceRunEvent(RunEvent::Sound, effect);
    if (!GetGameScreens().AreEffectsReady())
        return nullptr;
    // Zero or a negative maximum means no limit.
    if (maximum > 0)
    {
        int copies = 0;
        for (const Channel& channel : m_channels)
        {
            // A channel keeps its effect number after the sound ends, until the next Update, so
            // the number alone would count finished copies too. A paused copy is not playing and
            // does not count.
            if (channel.effect == effect && channel.sound != nullptr && Pam(channel.sound)->IsPlaying())
                ++copies;
        }
        if (copies >= maximum)
            return nullptr;
    }
    for (Channel& channel : m_channels)
    {
        if (!channel.free || channel.sound == nullptr)
            continue;
        m_manager.SFXPlay(effects[effect], 0, channel.sound, 64, 0.0f);
        // The channel is taken whether or not the sound really started; if it is not playing by
        // the next Update, that call frees it again.
        channel.free = false;
        channel.paused = false;
        channel.effect = effect;
        return channel.sound;
    }
    return nullptr;
}

Plinth::PlinthSound* GameSound::PlayEffectRnd(int first, int last, int)
{
    if (last < first)
        return nullptr;
    // Widened before the subtraction so that bounds far apart do not overflow an int. For 102 to
    // 104 the range is 3, and a draw of 7 gives 102 + 7 % 3 = 103.
    const uint32_t range = static_cast<uint32_t>(static_cast<int64_t>(last) - first + 1);
    // The draw is made before PlayEffect can refuse, so the shared generator moves on by one even
    // when no sound is heard.
    const int effect = static_cast<int>(first + static_cast<int64_t>(MathHelper::mt.genrand_int32() % range));
    return PlayEffect(effect, 0);
}

Plinth::PlinthSound* GameSound::PlayHurtEffect(int firstEffect)
{
    // The pair must be neighbours in the table, such as 2 and 3 or 135 and 136.
    return PlayEffectRnd(firstEffect, firstEffect + 1, 0);
}

void GameSound::Update()
{
    for (Channel& channel : m_channels)
    {
        // A paused sound reports that it is not playing, so without this test it would be taken
        // for a finished one and its channel given away.
        if (channel.free || channel.paused)
            continue;
        if (channel.sound == nullptr || !Pam(channel.sound)->IsPlaying())
        {
            // The sound object stays with the channel for the next effect; the flag and the number
            // are all that is reset.
            channel.free = true;
            channel.effect = -1;
        }
    }
}

void GameSound::Pause()
{
    for (Channel& channel : m_channels)
    {
        // Sounds that have already ended are left unmarked, so Unpause does not start them again
        // and Update can free them.
        if (!channel.free && channel.sound != nullptr && Pam(channel.sound)->IsPlaying())
        {
            Pam(channel.sound)->Pause();
            channel.paused = true;
        }
    }
}

void GameSound::Unpause()
{
    for (Channel& channel : m_channels)
    {
        if (channel.paused)
        {
            Pam(channel.sound)->Resume();
            channel.paused = false;
        }
    }
}

void GameSound::KillAll()
{
    for (Channel& channel : m_channels)
    {
        if (!channel.free && channel.sound != nullptr)
            Pam(channel.sound)->Stop(0.0f);
        // Also clears the paused flag, so an Unpause that comes after this call resumes nothing.
        channel.free = true;
        channel.paused = false;
        channel.effect = -1;
    }
}

bool GameSound::IsValid(const Plinth::PlinthSound* sound, int effect) const
{
    for (const Channel& channel : m_channels)
    {
        // A sound belongs to one channel, so the first match decides. The answer says that the
        // channel still carries this effect, not that it can be heard.
        if (channel.sound == sound)
            return channel.effect == effect;
    }
    return false;
}

bool GameSound::IsPlaying(int effect) const
{
    for (const Channel& channel : m_channels)
    {
        if (channel.sound != nullptr && channel.effect == effect)
            return Pam(channel.sound)->IsPlaying();
    }
    return false;
}

void GameSound::Release(const Plinth::PlinthSound* sound, int effect)
{
    for (Channel& channel : m_channels)
    {
        // Both must match: a caller holding a pointer whose channel has since been given another
        // effect must not stop that effect.
        if (channel.sound != sound || channel.effect != effect)
            continue;
        if (channel.sound != nullptr && Pam(channel.sound)->IsPlaying())
            Pam(channel.sound)->Stop(0.0f);
        channel.effect = -1;
        channel.free = true;
        channel.paused = false;
        return;
    }
}

int GameSound::GetFirstValid(const Plinth::PlinthSound* sound, int first, int last) const
{
    for (const Channel& channel : m_channels)
    {
        if (channel.sound == sound)
            return channel.effect >= first && channel.effect <= last ? channel.effect : -1;
    }
    return -1;
}

const char* GameSound::GetMusicForLevel(int environment)
{
    // A bomb density above zero overrides the environment's own song.
    if (Settings::BOMB_DENSITY > 0.0f)
        return "sound/music_zestrel";
    switch (environment)
    {
    case 0:
        return "sound/music_china";
    case 1:
        return "sound/music_egypt";
    case 2:
        return "sound/music_trans";
    case 3:
        return "sound/music_city";
    case 5:
        return "sound/music_menu";
    // Environment 4 lands here, as does any number without a case.
    default:
        return "sound/music_alps";
    }
}

int GameSound::GetBusyCount() const
{
    int busy = 0;
    for (const Channel& channel : m_channels)
        busy += channel.free ? 0 : 1;
    return busy;
}
