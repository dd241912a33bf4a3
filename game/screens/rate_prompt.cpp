/*
 * Two file-wide flags hold the latest answer: the callbacks set both, the queries read them and
 * Forget clears them.
 */
#include "game/screens/rate_prompt.h"

#include "engine/platform/web_helpers.h"
#include "game/economy/game_economy.h"
#include "game/economy/game_links.h"

#include <string>

namespace
{
bool g_answered = false;
bool g_accepted = false;
} // namespace

void AcceptCallback(int)
{
    g_answered = true;
    g_accepted = true;
    const std::string page = GameLinks::ReviewPageUrl(GameOnlineSettings());
    Plinth::Web::OpenUrl(page.c_str());
}

void RejectCallback(int)
{
    g_answered = true;
    g_accepted = false;
}

namespace RatePrompt
{
bool HasAnswered()
{
    return g_answered;
}

// Also false before any answer, so only HasAnswered tells a refusal from no answer yet.
bool WasAccepted()
{
    return g_accepted;
}

void Forget()
{
    g_answered = false;
    g_accepted = false;
}
} // namespace RatePrompt
