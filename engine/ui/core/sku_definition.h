#pragma once

#include "engine/core/ascii_string.h"

namespace Plinth
{
// One device variant of the UI project. Loaded values exist per SKU; where a SKU has none, its
// fallback's apply, and the built-in "~default" ends every chain.
class SkuDefinition
{
public:
    // What name look-ups answer for names that match no SKU.
    static const SkuDefinition None;

    SkuDefinition() = default;
    SkuDefinition(const AsciiString& name, const AsciiString& fallbackName, int viewportWidth,
                  int viewportHeight)
        : m_name(name), m_fallbackName(fallbackName), m_viewportWidth(viewportWidth),
          m_viewportHeight(viewportHeight)
    {
    }

    const AsciiString& GetName() const { return m_name; }
    const AsciiString& GetFallbackName() const { return m_fallbackName; }
    int GetViewportWidth() const { return m_viewportWidth; }
    int GetViewportHeight() const { return m_viewportHeight; }
    // Resolved by the user-interface manager when it initialises; not owned.
    const SkuDefinition* GetFallback() const { return m_fallback; }
    void SetFallback(const SkuDefinition* fallback) { m_fallback = fallback; }
    int GetSortedIndex() const { return m_sortedIndex; }
    void SetSortedIndex(int index) { m_sortedIndex = index; }

private:
    AsciiString m_name;
    AsciiString m_fallbackName;
    int m_viewportWidth = 0;
    int m_viewportHeight = 0;
    const SkuDefinition* m_fallback = nullptr;
    int m_sortedIndex = -1;
};

namespace Lattice
{
// The SKUs of the running user-interface manager; null (and a count of 1, the SKU asked about)
// while none runs.
const SkuDefinition* GetCurrentSku();
const SkuDefinition* GetPrimarySku();
const SkuDefinition* GetDefaultSku();
const SkuDefinition* GetSkuFallback(const SkuDefinition* sku);
// The project's SKUs with the built-in default: the longest fallback chain that visits no SKU twice.
unsigned int GetSkuCount();
} // namespace Lattice
} // namespace Plinth
