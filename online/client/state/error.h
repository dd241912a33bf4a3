#pragma once

// The library's error value, handed to completions: a code and a message, fixed at construction.

#include <cstdint>
#include <string>

#include "online/client/core/ref_counted.h"

namespace Aerie
{

class Error : public RefCounted
{
public:
    Error(int32_t code, const char* message);

    int32_t GetCode() const { return m_code; }
    const char* GetMessage() const { return m_message.c_str(); }
    // The decimal code, a colon, a blank and the message.
    const char* GetText() const { return m_text.c_str(); }

private:
    const int32_t m_code;
    const std::string m_message;
    const std::string m_text;
};

} // namespace Aerie
