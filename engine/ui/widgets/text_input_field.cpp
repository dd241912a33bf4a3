/*
 * Keeps one editable text in step with the keyboard, and counts and cuts UTF-8 by character. Edits
 * arrive two ways: code calls SetText, which pushes the text out while the field is active, and
 * the keyboard calls the installed hooks, which end in KeyboardUpdate. Both store through Replace
 * and dispatch changeEvent only when the text differs. Whether a field is active is not stored
 * here but asked of the Keyboard singleton each time.
 */
#include "engine/ui/widgets/text_input_field.h"

#include <algorithm>

namespace Plinth
{
namespace Utf8Text
{
namespace
{
// The length of the well-formed sequence at `at`, else 1.
size_t SequenceLength(const std::string& text, size_t at)
{
    // The lead byte only proposes a length; the bytes after it must be present and be
    // continuations. E2 82 AC gives 3, while a text that ends after E2 82 gives 1 for each of its
    // two bytes.
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (length == 1 || at + length > text.size())
        return 1;
    for (size_t i = 1; i < length; ++i)
    {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
            return 1;
    }
    return length;
}
} // namespace

uint32_t CountCharacters(const std::string& text)
{
    uint32_t count = 0;
    for (size_t at = 0; at < text.size(); at += SequenceLength(text, at))
        ++count;
    return count;
}

std::string FirstCharacters(const std::string& text, uint32_t count)
{
    size_t at = 0;
    for (uint32_t n = 0; n < count && at < text.size(); ++n)
        at += SequenceLength(text, at);
    return text.substr(0, at);
}

void Wipe(std::string& text)
{
    // Volatile keeps the compiler from dropping these writes as dead stores. The clear comes last
    // because the loop runs on the size it resets.
    volatile char* bytes = text.data();
    for (size_t i = 0; i < text.size(); ++i)
        bytes[i] = 0;
    text.clear();
}
} // namespace Utf8Text

TextInputField::~TextInputField()
{
    DeactivateField();
    if (m_sensitive)
        Utf8Text::Wipe(m_text);
}

bool TextInputField::IsActive() const
{
    const Keyboard* keyboard = Keyboard::GetInstance();
    return keyboard != nullptr && keyboard->GetActiveField() == this;
}

void TextInputField::SetSelectedRegion(const TextRegion& region)
{
    if (!IsActive())
        return;
    m_selection = region;
    Keyboard::GetInstance()->SetSelectedRegion(static_cast<int>(region.start), static_cast<int>(region.end));
}

void TextInputField::Replace(const std::string& text)
{
    if (m_sensitive)
        Utf8Text::Wipe(m_text);
    m_text = text;
}

void TextInputField::SetText(const std::string& text)
{
    // Equal text stops here, so a listener that sets the same text back causes no second event. It
    // also covers a caller passing GetText()'s own reference, which Replace could otherwise wipe
    // before copying.
    if (text == m_text)
        return;
    Replace(text);
    if (IsActive())
        Keyboard::GetInstance()->SetText(m_text);
    changeEvent.Dispatch(*this);
}

void TextInputField::ActivateField()
{
    if (Keyboard* keyboard = Keyboard::GetInstance())
        keyboard->SetActiveField(this);
}

void TextInputField::DeactivateField()
{
    if (IsActive())
        Keyboard::GetInstance()->SetActiveField(nullptr);
}

void TextInputField::KeyboardUpdate(const std::string& text, const TextRegion& selection,
                                    const TextRegion& composition)
{
    // The regions are stored before the comparison: a caret move with unchanged text is kept
    // without an event, and on a real edit listeners already see the new selection.
    m_selection = selection;
    m_composition = composition;
    if (text == m_text)
        return;
    Replace(text);
    changeEvent.Dispatch(*this);
}

namespace
{
// Negative ends clamp to 0, so {-1, -1} becomes {0, 0}, the same as an empty region at the start.
TextInputField::TextRegion Region(int start, int end)
{
    // The keyboard says -1 for "none"; the field keeps positions as unsigned counts.
    return TextInputField::TextRegion{static_cast<uint32_t>(std::max(start, 0)), static_cast<uint32_t>(std::max(end, 0))};
}
} // namespace

void TextInputField::InstallKeyboardHooks()
{
    TextInputFieldHooks hooks;
    hooks.GetType = [](TextInputField* field) { return field != nullptr ? field->GetType() : KeyboardTypeDefault; };
    hooks.GetText = [](TextInputField* field) { return field != nullptr ? field->GetText() : std::string(); };
    hooks.GetRect = [](TextInputField* field) {
        TextInputFieldRect rect;
        if (field == nullptr)
            return rect;
        const PlinthRectangleT<int>& at = field->GetPosition();
        rect.m_x = static_cast<float>(at.left);
        rect.m_y = static_cast<float>(at.top);
        rect.m_width = static_cast<float>(at.right - at.left);
        rect.m_height = static_cast<float>(at.bottom - at.top);
        return rect;
    };
    hooks.KeyboardUpdate = [](TextInputField* field, const std::string& text, int selectStart, int selectEnd,
                              int composeStart, int composeEnd) {
        if (field != nullptr)
            field->KeyboardUpdate(text, Region(selectStart, selectEnd), Region(composeStart, composeEnd));
    };
    SetTextInputFieldHooks(hooks);
}
} // namespace Plinth
