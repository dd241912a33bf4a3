// Feeds any bytes to the sandbox answers' reader and reads its "social" member as the social kit
// does, and the same bytes as a cached token.

#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/kits/social/social_sandbox.h"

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
        const Social::SocialAnswers answers = Social::ReadSocialAnswers(SandboxAnswers::Get().Member("social"));
        if (answers.login.empty() || answers.dialog.empty())
            __builtin_trap();
    }
    std::string token;
    int64_t expirationDate = 0;
    if (Social::ParseTokenCache(text, token, expirationDate) && token.empty())
        __builtin_trap();
    return 0;
}
