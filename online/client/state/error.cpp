#include "online/client/state/error.h"

namespace Aerie
{

Error::Error(int32_t code, const char* message)
    : m_code(code)
    , m_message(message ? message : "")
    , m_text(std::to_string(code) + ": " + m_message)
{
}

} // namespace Aerie
