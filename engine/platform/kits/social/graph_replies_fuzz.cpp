// Feeds any bytes to the readers of what the graph and the dialogs answer: a "/me" body, and a
// dialog's status and Location.

#include "engine/platform/kits/social/graph.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Plinth::Kits::Social;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string id;
    std::string name;
    if (!ReadCurrentUser(text, id, name) && (!id.empty() || !name.empty()))
        __builtin_trap();
    const int status = size > 0 ? 200 + data[0] : 0;
    std::string url;
    const bool ok = ReadDialogResponse(status, size > 1 ? text.substr(1) : "", url);
    if (ok == url.empty())
        __builtin_trap();
    return 0;
}
