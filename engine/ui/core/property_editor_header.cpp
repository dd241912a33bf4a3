/*
 * Copies annotation values into a property's editor header and manages the pointers that property
 * entries hold to such headers. A header starts from its defaults, then each annotation's Apply
 * overwrites the field it stands for. Create supplies the one placeholder shared across the
 * process, and the wrapper falls back to it when an empty holder is set from a filled one.
 */
#include "engine/ui/core/property_editor_header.h"

namespace Plinth
{
namespace GameCore
{
namespace PropertyAnnotations
{
void Category::Apply(UIPropertyEditorHeader& header) const
{
    header.m_category.SetValueInternal(m_text);
}
void Description::Apply(UIPropertyEditorHeader& header) const
{
    header.m_description.SetValueInternal(m_text);
}
void EditorParam::Apply(UIPropertyEditorHeader& header) const
{
    header.m_editorParam.SetValueInternal(m_text);
}
void SortPriority::Apply(UIPropertyEditorHeader& header) const
{
    header.m_sortPriority.SetValueInternal(m_text);
}
void DropDownSource::Apply(UIPropertyEditorHeader& header) const
{
    header.m_dropDownSource.SetValueInternal(m_text);
}
void BackgroundColour::Apply(UIPropertyEditorHeader& header) const
{
    header.m_backgroundColour = m_value;
}
void Min::Apply(UIPropertyEditorHeader& header) const
{
    header.m_min = m_value;
}
void Max::Apply(UIPropertyEditorHeader& header) const
{
    header.m_max = m_value;
}
void Increment::Apply(UIPropertyEditorHeader& header) const
{
    header.m_increment = m_value;
}
void Editable::Apply(UIPropertyEditorHeader& header) const
{
    header.m_editable = m_value;
}

// Keeps the texts in the order given, duplicates included, since that order reaches the header
// unchanged.
DropDowns::DropDowns(std::initializer_list<const char*> items)
{
    for (const char* item : items)
        m_items.emplace_back(item);
}

void DropDowns::Apply(UIPropertyEditorHeader& header) const
{
    // Replaces the list instead of adding to it, so with two DropDowns in one header only the
    // later one's items remain.
    header.m_dropDowns = m_items;
}
} // namespace PropertyAnnotations
} // namespace GameCore

UIPropertyEditorHeader::UIPropertyEditorHeader()
    : m_category("Miscellaneous"), m_backgroundColour(0xFFFFFFFFu), m_min(0), m_max(0), m_increment(0), m_loaded(0),
      m_editable(1)
{
}

// Delegating first puts the defaults in place, so a field without an annotation keeps its default:
// Min(-1) alone leaves m_max at 0 and the category at "Miscellaneous". Annotations are read only
// during construction; the header keeps no pointer to them.
UIPropertyEditorHeader::UIPropertyEditorHeader(const Annotation* a0, const Annotation* a1, const Annotation* a2,
                                               const Annotation* a3, const Annotation* a4, const Annotation* a5,
                                               const Annotation* a6, const Annotation* a7, const Annotation* a8,
                                               const Annotation* a9)
    : UIPropertyEditorHeader()
{
    for (const Annotation* annotation : {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9})
    {
        if (annotation)
            annotation->Apply(*this);
    }
}

UIPropertyEditorHeader* UIPropertyEditorHeader::Create()
{
    // The initialiser runs once, on the first call, and later calls get the same pointer. The
    // header has static storage, so callers must not delete it.
    static UIPropertyEditorHeader* s_placeholder = [] {
        static GameCore::PropertyAnnotations::Description description(
            "Placeholder Header Instance. Used in non-editor builds.");
        static UIPropertyEditorHeader header(&description, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr);
        return &header;
    }();
    return s_placeholder;
}

// A null source clears this holder without deleting anything. An empty holder, as in copy
// construction, takes the placeholder and not the source's pointer.
void UIPropertyEditorHeaderWrapper::Set(const UIPropertyEditorHeaderWrapper& other)
{
    if (other.m_header == nullptr)
    {
        m_header = nullptr;
        return;
    }
    if (m_header == nullptr)
    {
        m_header = UIPropertyEditorHeader::Create();
        return;
    }
    if (m_header != other.m_header)
        *m_header = *other.m_header;
}
} // namespace Plinth
