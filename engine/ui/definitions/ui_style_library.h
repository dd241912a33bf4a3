#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/critical_section.h"
#include "engine/ui/core/id_string.h"

#include <vector>

namespace Plinth
{
class ComponentInstantiationDefinition;

// The styles components take their defaults from: style files ("<root>/styles/<name>.uistyle"),
// loaded on first use and kept, and the current style set, whose entries are found by id first.
// Everything runs under the style lock, so concurrent look-ups of one style read its file once.
// Definitions handed out stay valid until the set is replaced or the library is cleared.
class UIStyleLibrary
{
public:
    UIStyleLibrary() = default;
    ~UIStyleLibrary();
    UIStyleLibrary(const UIStyleLibrary&) = delete;
    UIStyleLibrary& operator=(const UIStyleLibrary&) = delete;

    // Makes this library the one instantiation definitions resolve their styles through (null
    // uninstalls); the library must outlive its installation.
    static void Install(UIStyleLibrary* library);

    // A name may become part of a file name only when it is not empty and has no "..", no leading
    // separator and no ":" (drive or scheme): anything else would reach outside the styles folder.
    static bool IsPlainStyleName(const AsciiString& name);

    // "~default." names only the style files (under the rest of the name); other names the style
    // set first, then the style files.
    const ComponentInstantiationDefinition* GetLoadedStyle(const AsciiString& name);
    // A style not loaded yet is read from its file; a missing or bad file caches nothing.
    const ComponentInstantiationDefinition* GetOrLoadStyle(const AsciiString& name);
    // Replaces the current style set with the file's; a blank path unloads it. False when nothing
    // changed (the same path, or a file that is missing or does not parse).
    bool LoadComponentStyleSet(const char* path);
    const AsciiString& GetStyleSetPath() const { return m_styleSetPath; }
    unsigned int GetStyleSetSize() const { return static_cast<unsigned int>(m_styleSet.size()); }
    // The ids of the current set's styles, in the set's order.
    std::vector<AsciiString> GetStyleSetIds();
    // Drops the first loaded style file of that name (the entry stays, empty) so that the next
    // look-up reads the file again. False when no such style was loaded.
    bool ReloadStyle(const AsciiString& name);
    void Clear();

    CriticalSection& GetStyleLock() { return m_lock; }

private:
    using Key = Lattice::Internal::IDString<Lattice::Internal::IDStringTableDefault>;
    using StyleFiles =
        Lattice::UIIDStringValueMapCaseInsensitive<ComponentInstantiationDefinition*, Lattice::Internal::IDStringTableDefault>;
    using StyleSet =
        Lattice::UIIDStringValueMapCaseInsensitive<ComponentInstantiationDefinition*, Lattice::Internal::IDStringTableDefault>;

    void ClearStyleSet();

    CriticalSection m_lock;
    StyleFiles m_styleFiles;
    StyleSet m_styleSet;
    AsciiString m_styleSetPath;
};
} // namespace Plinth
