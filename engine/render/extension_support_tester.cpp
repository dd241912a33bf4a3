/*
 * Splits the driver's extension string into words once, keeps them as a sorted array, and answers
 * later queries by binary search. The constructor and the lookup must use the same
 * case-insensitive ordering, because the search relies on the sort. The array does not change
 * after construction, so lookups only read it.
 */
#include "engine/render/extension_support_tester.h"

#include "engine/core/type_info.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <vector>

PLINTH_SOURCE_FILE_TYPE_IDS(Plinth::OpenGL::ExtensionSupportTester)

namespace Plinth
{
namespace OpenGL
{
ExtensionSupportTester* ExtensionSupportTester::GetInstance()
{
    // glGetString runs only while this static is first initialised; later calls touch no GL.
    static ExtensionSupportTester s_instance(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
    return &s_instance;
}

ExtensionSupportTester::ExtensionSupportTester(const char* extensions)
{
    std::vector<AsciiString> words;
    const char* cursor = extensions != nullptr ? extensions : "";
    while (*cursor != '\0')
    {
        while (*cursor == ' ' || *cursor == '\t')
            ++cursor;
        const char* start = cursor;
        while (*cursor != '\0' && *cursor != ' ' && *cursor != '\t')
            ++cursor;
        // Trailing separators leave start equal to cursor: without this test "a " would add an
        // empty word after "a".
        if (cursor > start)
            words.emplace_back(start, static_cast<unsigned>(cursor - start));
    }
    std::sort(words.begin(), words.end(), AsciiString::CaseInsensitiveCompare());
    m_count = static_cast<unsigned>(words.size());
    if (m_count != 0)
    {
        m_extensions = new AsciiString[m_count];
        for (unsigned i = 0; i < m_count; ++i)
            m_extensions[i] = std::move(words[i]);
    }
}

ExtensionSupportTester::~ExtensionSupportTester()
{
    delete[] m_extensions;
}

bool ExtensionSupportTester::IsExtensionSupported(const AsciiString& name) const
{
    // With no words both pointers are null, the search returns end, and the answer is false before
    // found is dereferenced.
    const AsciiString* begin = m_extensions;
    const AsciiString* end = m_extensions + m_count;
    const AsciiString* found = std::lower_bound(begin, end, name, AsciiString::CaseInsensitiveCompare());
    return found != end && found->Equals(name);
}
} // namespace OpenGL
} // namespace Plinth
