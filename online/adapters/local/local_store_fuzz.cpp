// Feeds arbitrary bytes to the local provider's store reader: it must never crash, and a store it
// accepts must be written as text that reads back to the same store.

#include "online/adapters/local/local_store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Plinth::LocalUserStates users;
    std::string reason;
    if (!Plinth::LocalStore::Read(reinterpret_cast<const char*>(data), size, users, reason))
    {
        // A refused text leaves the users alone and says why.
        if (!users.empty() || reason.empty())
            std::abort();
        return 0;
    }
    const std::string written = Plinth::LocalStore::Write(users);
    Plinth::LocalUserStates again;
    if (!Plinth::LocalStore::Read(written.data(), written.size(), again, reason))
        std::abort();
    // One round settles what the reader leaves out (other object names, numbers read as missing).
    if (again.size() != users.size() || Plinth::LocalStore::Write(again) != written)
        std::abort();
    return 0;
}
