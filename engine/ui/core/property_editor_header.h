#pragma once

#include "engine/core/colour.h"
#include "engine/ui/core/id_string.h"

#include <vector>

namespace Plinth
{
class UIPropertyEditorHeader;

namespace GameCore
{
namespace PropertyAnnotations
{
namespace Abstract
{
// One editor setting of a property declaration; applying it copies its value into a header.
class AbstractAnnotation
{
public:
    virtual ~AbstractAnnotation() = default;
    virtual void Apply(UIPropertyEditorHeader& header) const = 0;
};

class AbstractAnnotationString : public AbstractAnnotation
{
public:
    explicit AbstractAnnotationString(const char* text) : m_text(text) {}
    const Lattice::Internal::IDString<Lattice::Internal::IDStringTableDefault>& GetText() const { return m_text; }

protected:
    Lattice::Internal::IDString<Lattice::Internal::IDStringTableDefault> m_text;
};
} // namespace Abstract

// Fills a declaration slot that carries no annotation.
class Empty : public Abstract::AbstractAnnotation
{
public:
    void Apply(UIPropertyEditorHeader&) const override {}
};

#define PLINTH_STRING_ANNOTATION(Name)                                                                       \
    class Name : public Abstract::AbstractAnnotationString                                                   \
    {                                                                                                        \
    public:                                                                                                  \
        explicit Name(const char* text) : AbstractAnnotationString(text) {}                                  \
        void Apply(UIPropertyEditorHeader& header) const override;                                           \
    };

PLINTH_STRING_ANNOTATION(Category)
PLINTH_STRING_ANNOTATION(Description)
PLINTH_STRING_ANNOTATION(EditorParam)
PLINTH_STRING_ANNOTATION(SortPriority)
PLINTH_STRING_ANNOTATION(DropDownSource)

#undef PLINTH_STRING_ANNOTATION

#define PLINTH_VALUE_ANNOTATION(Name, Type)                                                                  \
    class Name : public Abstract::AbstractAnnotation                                                         \
    {                                                                                                        \
    public:                                                                                                  \
        explicit Name(Type value) : m_value(value) {}                                                        \
        Type GetValue() const { return m_value; }                                                            \
        void Apply(UIPropertyEditorHeader& header) const override;                                           \
                                                                                                             \
    private:                                                                                                 \
        Type m_value;                                                                                        \
    };

PLINTH_VALUE_ANNOTATION(BackgroundColour, uint32_t)
PLINTH_VALUE_ANNOTATION(Min, float)
PLINTH_VALUE_ANNOTATION(Max, float)
PLINTH_VALUE_ANNOTATION(Increment, float)
PLINTH_VALUE_ANNOTATION(Editable, int)

#undef PLINTH_VALUE_ANNOTATION

class DropDowns : public Abstract::AbstractAnnotation
{
public:
    DropDowns(std::initializer_list<const char*> items);
    void Apply(UIPropertyEditorHeader& header) const override;

private:
    std::vector<Lattice::Internal::IDString<Lattice::Internal::IDStringTableDefault>> m_items;
};
} // namespace PropertyAnnotations
} // namespace GameCore

// The editor's description of one property. The running system keeps one shared placeholder;
// editing tools read the declarations' own headers.
class UIPropertyEditorHeader
{
public:
    using Text = Lattice::Internal::IDString<Lattice::Internal::IDStringTableDefault>;
    using Annotation = GameCore::PropertyAnnotations::Abstract::AbstractAnnotation;

    UIPropertyEditorHeader();
    // Applied in argument order, so a later annotation of one kind wins; null ones apply nothing.
    UIPropertyEditorHeader(const Annotation* a0, const Annotation* a1, const Annotation* a2, const Annotation* a3,
                           const Annotation* a4, const Annotation* a5, const Annotation* a6, const Annotation* a7,
                           const Annotation* a8, const Annotation* a9);

    static UIPropertyEditorHeader* Create();

    Text m_category;
    Text m_description;
    uint32_t m_backgroundColour;
    Text m_editorParam;
    Text m_sortPriority;
    std::vector<Text> m_dropDowns;
    Text m_dropDownSource;
    float m_min;
    float m_max;
    float m_increment;
    // Kept for the editor tool chain's format only: which entries hold loaded data is each entry's
    // own mark, since every entry shares this one header.
    int m_loaded;
    int m_editable;
};

// The per-entry holder of a header pointer; it never deletes a header.
class UIPropertyEditorHeaderWrapper
{
public:
    UIPropertyEditorHeaderWrapper() = default;
    explicit UIPropertyEditorHeaderWrapper(UIPropertyEditorHeader*) : m_header(UIPropertyEditorHeader::Create()) {}
    UIPropertyEditorHeaderWrapper(const UIPropertyEditorHeaderWrapper& other) { Set(other); }
    UIPropertyEditorHeaderWrapper& operator=(const UIPropertyEditorHeaderWrapper& other)
    {
        Set(other);
        return *this;
    }
    ~UIPropertyEditorHeaderWrapper() { m_header = nullptr; }

    void Set(const UIPropertyEditorHeaderWrapper& other);
    UIPropertyEditorHeader* Get() const { return m_header; }
    void SetPointer(UIPropertyEditorHeader* header) { m_header = header; }

private:
    UIPropertyEditorHeader* m_header = nullptr;
};
} // namespace Plinth
