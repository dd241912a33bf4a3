#pragma once

// The local key store: one file per key on the mount "save", named "LocalKeyStore.<key>.txt" and
// holding the value's bytes followed by one zero byte. The cloud store falls back to it when no
// cloud account is available. Main thread only.

#include <string>

namespace Plinth
{
class LocalKeyStore
{
public:
    // True when the key's file was read (an empty value included); out receives the text up to
    // the file's first zero byte and is left unchanged otherwise.
    static bool GetValue(const char* name, std::string& out);
    // Replaces the whole file through a temporary file, so an interrupted write keeps the old one.
    static bool SetValue(const char* name, const char* value);
    // Stores value when the stored text equals expected. A key without a file stores empty text,
    // so an empty expected creates it; any other expected leaves it without a file.
    static bool SetValueIf(const char* name, const char* value, const char* expected);
};
} // namespace Plinth
