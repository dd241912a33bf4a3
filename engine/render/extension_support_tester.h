#pragma once

#include "engine/core/ascii_string.h"

namespace Plinth
{
namespace OpenGL
{
// The words of the driver's extension string, sorted without regard to letter case so a lookup is
// a binary search.
class ExtensionSupportTester
{
public:
    // Built on first use from GL_EXTENSIONS; the first call must be on the render thread with the
    // context current.
    static ExtensionSupportTester* GetInstance();

    // From an extension string as the driver gives it (null reads as empty): words separated by
    // spaces and tabs.
    explicit ExtensionSupportTester(const char* extensions);
    ~ExtensionSupportTester();
    ExtensionSupportTester(const ExtensionSupportTester&) = delete;
    ExtensionSupportTester& operator=(const ExtensionSupportTester&) = delete;

    // Extension names are case-sensitive: a name differing only in case is not supported.
    bool IsExtensionSupported(const AsciiString& name) const;

    unsigned GetCount() const { return m_count; }
    const AsciiString& GetExtension(unsigned index) const { return m_extensions[index]; }

private:
    unsigned m_count = 0;
    AsciiString* m_extensions = nullptr;
};
} // namespace OpenGL
} // namespace Plinth
