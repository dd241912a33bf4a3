#pragma once

// What the social kit fetches over HTTP, through the engine's client: the current user from the
// graph ("/me", the session's token in an Authorization header) and the web dialogs ("/dialog/feed"
// and "/dialog/apprequests"), which the player confirms first and whose redirect, not followed, is
// the result. Completions run on the main thread, on a later pump. Main thread only.

#include "engine/platform/kits/social/session.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Plinth
{
namespace Kits
{
namespace Social
{
// The user a "/me" reply names: false, and both texts empty, for anything but a JSON object. A
// member that is not a text reads as empty.
bool ReadCurrentUser(const std::string& body, std::string& id, std::string& name);

class CurrentUserRequest
{
public:
    // error is set for a failed fetch, a status other than 200 or a reply that is not a user.
    using Completion = std::function<void(bool error, const std::string& id, const std::string& name)>;

    // Fetches the user of the session's token; without a token the completion fails at once (on
    // the next pump).
    static void Start(const Session& session, Completion completion);
};

// Parameters in the order they are sent.
using DialogParams = std::vector<std::pair<std::string, std::string>>;

enum class DialogResult
{
    NotCompleted,
    Completed,
};

// url is the result URL ("fbconnect://success?..."), empty when the player dismissed the dialog;
// error is null unless the dialog failed.
using DialogHandler = std::function<void(DialogResult result, const std::string& url, const Error* error)>;

// The dialog's result of a response: a redirect's Location is the result URL, a 200 without one
// is a plain success, anything else (a failure, another status, a redirect going nowhere) an
// error. False for an error.
bool ReadDialogResponse(int status, const std::string& location, std::string& url);

class FeedDialog
{
public:
    static void Present(const Session& session, const DialogParams& params, DialogHandler handler);
};

class RequestsDialog
{
public:
    static void Present(const Session& session, const std::string& message, const std::string& title,
                        const DialogParams& params, DialogHandler handler);
};

// Drops the fetches in flight without calling their completions. For tests.
void ResetGraphForTesting();
} // namespace Social
} // namespace Kits
} // namespace Plinth
