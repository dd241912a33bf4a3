// Feeds any bytes to the sandbox answers' reader and reads its "signin" member as the sign-in kit
// does, the same bytes as kept tokens, and as a URL handed to the redirect's reader.

#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/kits/signin/sign_in.h"
#include "engine/platform/kits/signin/signin_sandbox.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Plinth::Kits;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    SandboxAnswers::Get().Clear();
    if (SandboxAnswers::Get().Parse(text, error))
    {
        const SignIn::SignInAnswers answers = SignIn::ReadSignInAnswers(SandboxAnswers::Get().Member("signin"));
        if (answers.outcome.empty() || answers.expiresIn < 0)
            __builtin_trap();
    }
    SignIn::StoredTokens tokens;
    if (SignIn::ParseStoredTokens(text, tokens) && tokens.accessToken.empty())
        __builtin_trap();
    SignIn::CallbackUrl callback;
    const std::string redirect = "net.graverunner.game:/oauth2callback";
    if (SignIn::ReadCallbackUrl(text.c_str(), redirect, callback) && text.size() < redirect.size())
        __builtin_trap();
    return 0;
}
