/*
 * Stands in for the game's actors by installing a table of function entries as the global actors'
 * interface while one instance lives. Entries capture nothing, so they reach the instance through
 * a static pointer, and tests must keep one instance alive around the code they drive. A request
 * either adds a line to the log, raises a counter, or is answered from stored state, with defaults
 * where a test set none. Destroying an actor only clears a flag on its record, so handles the
 * level still holds stay readable for the instance's lifetime.
 */
#pragma once

// For tests: an actors' interface that records every request the level makes, with its arguments,
// and answers the hero's facts, sizes and results from a table. Actors it creates are small records
// it owns; the level only ever holds them as opaque pointers.

#include "game/core/game_interfaces.h"

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace GameCoreTest
{
class RecordingActors
{
public:
    // What an opaque Actor pointer really points to here. Since it is no real actor, it must only
    // go through this table and Of, never through the game's own Actor methods.
    struct Record
    {
        int id = 0;
        int type = 0;
        float x = 0.0f;
        float y = 0.0f;
        bool valid = true;
        int pickupType = 0;
        LevelChunk* chunk = nullptr;
    };

    // Requests, one line each, in the order they came.
    std::vector<std::string> log;
    // Calls of the per-frame entries (update, draw), counted by name instead of logged.
    std::map<std::string, int> calls;
    // Answers by name; a missing name answers its default:
    //   "weapon" 0, "hearts" 3, "fuel" 0, "neverFired" 0, "neverHurt" 0, "bubble" 0,
    //   "spawnType" 3, "monsterType" 3, "pickupInit" 1, "pickupType" 0, "size0" 0, "size1" 0,
    //   "actionResolved" 1, "bikeRoundTime" 0, "bikeSwellPeriod" 1, "saveSpikes" 1.
    std::map<std::string, int> answers;
    // Names a chunk in the log; by default "chunk" for any chunk and "-" for none.
    std::function<std::string(const LevelChunk*)> nameChunk;
    // Entries append to this list and never erase from it. That keeps ids unique, keeps the oldest
    // first, and keeps the records of destroyed actors in memory.
    std::vector<std::unique_ptr<Record>> actors;
    bool drawOnTop = false;
    Colour tint = Colour(0xFFFFFFFFu);
    // Negative means no request has set the hearts yet, so GetHeroHearts falls back to the
    // "hearts" answer.
    int heroHearts = -1;
    int heroMaximumHearts = -1;

    RecordingActors()
    {
        s_current = this;
        SetGameActorsInterface(Table());
    }
    // The empty table goes in before the pointer is cleared, so the recording entries are no
    // longer installed by the time R() would dereference null.
    ~RecordingActors()
    {
        SetGameActorsInterface(GameActorsInterface());
        s_current = nullptr;
    }
    RecordingActors(const RecordingActors&) = delete;
    RecordingActors& operator=(const RecordingActors&) = delete;

    int Answer(const char* name, int fallback) const
    {
        auto it = answers.find(name);
        return it != answers.end() ? it->second : fallback;
    }

    // Casts without any check and drops const, so the pointer must be one that CreateActor
    // returned; null has to be caught beforehand, as Name does.
    static Record* Of(const Actor* actor) { return reinterpret_cast<Record*>(const_cast<Actor*>(actor)); }
    std::string Name(const Actor* actor) const
    {
        return actor != nullptr ? "#" + std::to_string(Of(actor)->id) : "null";
    }
    // A custom nameChunk is called for null too, so it has to handle a missing chunk itself.
    std::string Chunk(const LevelChunk* chunk) const
    {
        if (nameChunk)
            return nameChunk(chunk);
        return chunk != nullptr ? "chunk" : "-";
    }
    // The live records of a type, oldest first.
    std::vector<Record*> Live(int type) const
    {
        std::vector<Record*> out;
        for (const auto& record : actors)
        {
            if (record->valid && record->type == type)
                out.push_back(record.get());
        }
        return out;
    }

    // Keeps log lines short and stable: %g gives six significant digits without trailing zeros, so
    // 100.0f reads "100", 12.5f reads "12.5" and 1234567.0f reads "1.23457e+06".
    static std::string Number(float value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        return text;
    }

private:
    static inline RecordingActors* s_current = nullptr;
    static RecordingActors& R() { return *s_current; }
    void Log(const std::string& line) { log.push_back(line); }

    static GameActorsInterface Table()
    {
        GameActorsInterface t;
        // The id is the list's size before the append plus one, so the first actor is "#1". With
        // type 7 the log gets "create 7 #1".
        t.CreateActor = [](int type) -> Actor*
        {
            auto record = std::make_unique<Record>();
            record->id = static_cast<int>(R().actors.size()) + 1;
            record->type = type;
            // Fixed at creation: changing the "pickupType" answer later affects only actors
            // created after that.
            record->pickupType = R().Answer("pickupType", 0);
            // Taken before the move, which empties the local pointer. Moving the unique_ptr does
            // not move the record, so the handle stays good even when the vector grows.
            Actor* actor = reinterpret_cast<Actor*>(record.get());
            R().actors.push_back(std::move(record));
            R().Log("create " + std::to_string(type) + " " + R().Name(actor));
            return actor;
        };
        t.InitActor = [](Actor* actor, const LevelActorTemplate* data)
        {
            // Without a template the record keeps its chunk, and the line ends after the name.
            if (data == nullptr)
            {
                R().Log("init " + R().Name(actor));
                return;
            }
            Of(actor)->chunk = data->chunk;
            // The optional words come in a fixed order, sound before drops, which expected lines
            // must match: "init #2 env 3 on chunk sound drops".
            R().Log("init " + R().Name(actor) + " env " + std::to_string(data->environment) + " on " +
                    R().Chunk(data->chunk) + (data->sound != nullptr ? " sound" : "") +
                    (data->dropsIn != 0 ? " drops" : ""));
        };
        // Setting the "pickupInit" answer to 0 plays a refusal: the line ends in " refused", the
        // crate stops being live and the caller gets false. No destroy line is logged for it.
        t.InitPickup = [](Actor* crate, bool powerUp)
        {
            const bool ok = R().Answer("pickupInit", 1) != 0;
            R().Log(std::string("pickup ") + R().Name(crate) + (powerUp ? " power-up" : " weapon") +
                    (ok ? "" : " refused"));
            if (!ok)
                Of(crate)->valid = false;
            return ok;
        };
        t.MarkStartCrate = [](Actor* crate) { R().Log("start crate " + R().Name(crate)); };
        t.GetPickupType = [](const Actor* crate) { return Of(crate)->pickupType; };
        // Stores the position as well as logging it, so GetActorPosition later returns exactly
        // what the level set.
        t.SetActorPosition = [](Actor* actor, float x, float y)
        {
            Of(actor)->x = x;
            Of(actor)->y = y;
            R().Log("at " + R().Name(actor) + " " + Number(x) + " " + Number(y));
        };
        t.GetActorPosition = [](const Actor* actor, float* x, float* y)
        {
            *x = Of(actor)->x;
            *y = Of(actor)->y;
        };
        t.GetActorChunk = [](const Actor* actor) { return Of(actor)->chunk; };
        t.GetActorType = [](const Actor* actor) { return Of(actor)->type; };
        // Query 0 reads "size0" and any other query "size1", whichever actor is asked about.
        // Answers are integers, so only whole sizes can be played.
        t.GetActorSize = [](const Actor*, int query)
        { return static_cast<float>(R().Answer(query == 0 ? "size0" : "size1", 0)); };
        t.SetActorChunk = [](Actor* actor, LevelChunk* chunk) { Of(actor)->chunk = chunk; };
        t.GetActorChunk = [](const Actor* actor) { return Of(actor)->chunk; };
        // The line is logged even when the record is already invalid, so a repeated destroy shows
        // up twice in the log.
        t.DestroyActor = [](Actor* actor)
        {
            R().Log("destroy " + R().Name(actor));
            Of(actor)->valid = false;
        };
        // Compares addresses instead of dereferencing the handle, so null or a pointer that is not
        // in the list simply answers false.
        t.IsValidActor = [](const Actor* actor)
        {
            for (const auto& record : R().actors)
            {
                if (reinterpret_cast<const Actor*>(record.get()) == actor)
                    return record->valid;
            }
            return false;
        };
        t.GetFirstActor = [](int type) -> Actor*
        {
            std::vector<Record*> live = R().Live(type);
            return live.empty() ? nullptr : reinterpret_cast<Actor*>(live.front());
        };
        // Fills at most `capacity` places but returns the full count: with five live and a
        // capacity of three, three are written and five returned. A caller must bound its loop by
        // its own capacity.
        t.GetActorsOfType = [](int type, Actor** out, int capacity)
        {
            std::vector<Record*> live = R().Live(type);
            for (int i = 0; i < capacity && i < static_cast<int>(live.size()); ++i)
                out[i] = reinterpret_cast<Actor*>(live[static_cast<size_t>(i)]);
            return static_cast<int>(live.size());
        };
        // Spares type 1 and invalidates the rest under a single log line, without a destroy line
        // for each.
        t.ClearActorsExcludingPlayer = []
        {
            R().Log("clear actors");
            for (auto& record : R().actors)
            {
                if (record->type != 1)
                    record->valid = false;
            }
        };
        t.HasActionResolved = [] { return R().Answer("actionResolved", 1) != 0; };
        t.DrawActors = [] { ++R().calls["draw actors"]; };
        t.GetMonsterTypeToSpawn = [](int) { return R().Answer("spawnType", 3); };
        t.GetMonsterType = [](int) { return R().Answer("monsterType", 3); };
        t.SetBigHead = [](Actor* monster, bool on)
        { R().Log("big head " + R().Name(monster) + (on ? " on" : " off")); };
        t.SetUpCoin = [](Actor* coin, int column, float time, const char* name)
        {
            R().Log("coin " + R().Name(coin) + " column " + std::to_string(column) + " time " + Number(time) +
                    " " + name);
        };
        t.ResetCoinStats = [] { ++R().calls["reset coin stats"]; };
        t.GetHeroWeapon = [] { return R().Answer("weapon", 0); };
        // Once SetHeroHearts has stored a value of zero or more, it hides the answer: after a
        // request for 2 of 4, this returns 2 even if "hearts" is 5.
        t.GetHeroHearts = [] { return R().heroHearts >= 0 ? R().heroHearts : R().Answer("hearts", 3); };
        t.SetHeroHearts = [](int hearts, int maximum)
        {
            R().heroHearts = hearts;
            R().heroMaximumHearts = maximum;
            R().Log("hearts " + std::to_string(hearts) + " of " + std::to_string(maximum));
        };
        t.GetHeroFuel = [] { return static_cast<float>(R().Answer("fuel", 0)); };
        t.HasHeroNeverFired = [] { return R().Answer("neverFired", 0) != 0; };
        t.HasHeroNeverBeenHurt = [] { return R().Answer("neverHurt", 0) != 0; };
        t.HasIncredibubble = [] { return R().Answer("bubble", 0) != 0; };
        t.GetHeroDrawOnTop = [] { return R().drawOnTop; };
        t.SetHeroDrawOnTop = [](bool on) { R().drawOnTop = on; };
        t.SetHeroTint = [](Colour tint) { R().tint = tint; };
        t.HeroStartSteam = [] { ++R().calls["steam"]; };
        t.HeroSetTransitioning = [] { R().Log("hero transitioning"); };
        t.HeroReInit = [] { R().Log("hero reinit"); };
        t.HeroShowTeleport = [] { R().Log("hero teleport"); };
        t.DrawHero = [] { ++R().calls["draw hero"]; };
        t.GetBikeRoundTime = [] { return R().Answer("bikeRoundTime", 0); };
        t.GetBikeSwellPeriod = [] { return R().Answer("bikeSwellPeriod", 1); };
        t.AddSpike = [](float x, float y, int environment)
        { R().Log("spike " + Number(x) + " " + Number(y) + " env " + std::to_string(environment)); };
        t.UpdateSpikes = [] { ++R().calls["update spikes"]; };
        t.DrawSpikes = [] { ++R().calls["draw spikes"]; };
        t.ClearSpikes = [] { ++R().calls["clear spikes"]; };
        t.LoadSpikeContent = [] { ++R().calls["load spikes"]; };
        t.UnloadSpikeContent = [] { ++R().calls["unload spikes"]; };
        // Writes nothing to the file; only the answer decides whether saving appears to succeed.
        t.SaveSpikes = [](Plinth::File*) { return R().Answer("saveSpikes", 1) != 0; };
        t.UpdateParticles = [] { ++R().calls["update particles"]; };
        t.DrawParticles = [] { ++R().calls["draw particles"]; };
        t.ClearParticles = [] { ++R().calls["clear particles"]; };
        // Counts under a separate name for each layer, so layer 2 raises "draw magic 2".
        t.DrawMagicParticles = [](int layer) { ++R().calls["draw magic " + std::to_string(layer)]; };
        t.DrawShotsAndTrails = [] { ++R().calls["draw shots"]; };
        t.DrawMonsterTrails = [] { ++R().calls["draw trails"]; };
        return t;
    }
};
} // namespace GameCoreTest
