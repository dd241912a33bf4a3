/*
 * Holds one edited string with its selection and composing range, applies typed, marked and
 * replacing text to them, and reports the outcome through a sink. Host events enter at OnKey and
 * OnText and become InsertText or DeleteBackward. A typed edit raises a shared delay count,
 * changes text and ranges, asks for a report that is only noted, and lowers the count again, so
 * its several steps reach the sink as one report. Keyboard notices pass straight on to the sinks
 * and leave the text alone.
 */
#include "engine/platform/text_input.h"

#include "engine/core/type_info.h"

#include <algorithm>

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace Plinth
{

namespace
{

// SDL's key codes, as the hosts deliver them.
constexpr int32_t c_keyBackspace = 8;
constexpr int32_t c_keyReturn = 13;
constexpr int32_t c_keyPadEnter = 0x40000058;

// Counts more characters than FilterIncoming removes: that one drops only "\n" and "\r", so a
// U+2028 stays in the text and ends a word.
bool IsLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029 || c == 0x85;
}

// White space, line breaks and punctuation end a word; symbols such as "+", "$" or "=" do not.
bool IsWordBreak(char16_t c)
{
    if (c == u' ' || c == u'\t' || c == 0x0b || c == 0x0c || IsLineBreak(c) || c == 0xa0 || c == 0x1680 ||
        (c >= 0x2000 && c <= 0x200a) || c == 0x202f || c == 0x205f || c == 0x3000)
        return true;
    if (c < 0x80)
    {
        constexpr char16_t punctuation[] = u"!\"#%&'()*,-./:;?@[\\]_{}";
        // The array's size includes its closing zero, which the -1 leaves out; otherwise a zero
        // character in the text would match as punctuation.
        return std::char_traits<char16_t>::find(punctuation, sizeof(punctuation) / 2 - 1, c) != nullptr;
    }
    return c == 0xa1 || c == 0xa7 || c == 0xab || c == 0xb6 || c == 0xb7 || c == 0xbb || c == 0xbf ||
           (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205e) || (c >= 0x3001 && c <= 0x3003) ||
           (c >= 0x3008 && c <= 0x3011);
}

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xd800 && c <= 0xdbff;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xdc00 && c <= 0xdfff;
}

} // namespace

KeyboardAnimationDetails KeyboardAnimationDetails::FromNotification(const Linux::KeyboardNotice& notice)
{
    KeyboardAnimationDetails details;
    details.m_beginFrame = notice.m_beginFrame;
    details.m_endFrame = notice.m_endFrame;
    details.m_duration = notice.m_duration;
    details.m_curve = notice.m_curve;
    return details;
}

PlinthViewKeyboardExtensionImpl::PlinthViewKeyboardExtensionImpl()
{
    m_textBuilder.reserve(100);
}

PlinthViewKeyboardExtensionImpl::~PlinthViewKeyboardExtensionImpl()
{
    // Another object may have taken the observer slot since. It is emptied only while it still
    // points here, where it would be left dangling.
    if (Linux::GetKeyboardNoticeObserver() == this)
        Linux::SetKeyboardNoticeObserver(nullptr);
}

// Any type other than WillShow counts as the keyboard going away. m_shouldKeyboardBeShown is not
// written here: it follows ShowKeyboard and HideKeyboard, not the notices.
void PlinthViewKeyboardExtensionImpl::KeyboardNoticed(const Linux::KeyboardNotice& notice)
{
    // Nothing animates here: the view moves at once, to where the keyboard's move ends.
    const KeyboardAnimationDetails details = KeyboardAnimationDetails::FromNotification(notice);
    const bool shown = notice.m_type == Linux::KeyboardNotice::WillShow;
    m_shownSink.Call(shown);
    m_fitSink.Call(shown ? details.m_endFrame.m_height : 0.0f);
}

void PlinthViewKeyboardExtensionImpl::SetSinks(const UpdateSink& update, const ShownSink& shown)
{
    m_updateSink = update;
    m_shownSink = shown;
}

// From here on return ends the editing and FilterIncoming drops line breaks, which a new object
// still keeps. The field's rectangle is read as it stands now, so SetFieldRect has to come first.
void PlinthViewKeyboardExtensionImpl::ShowKeyboard(int keyboardType)
{
    if (!m_hasInitialized)
    {
        m_hasInitialized = true;
        Linux::SetKeyboardNoticeObserver(this);
    }
    m_keyboardType = keyboardType;
    m_returnKeyType = c_returnKeyDone;
    m_shouldKeyboardBeShown = true;
    Linux::StartTextInput(m_fieldRect);
}

void PlinthViewKeyboardExtensionImpl::HideKeyboard()
{
    m_shouldKeyboardBeShown = false;
    Linux::StopTextInput();
}

// Delays nest: only the call that brings the count to zero sends a noted report, and without one
// nothing is sent. The count stops at zero, because from -1 the next BeginDelayUpdateKeyboard
// would reach 0 and hold nothing back.
void PlinthViewKeyboardExtensionImpl::EndDelayUpdateKeyboard()
{
    if (m_delayUpdateKeyboardCount > 0)
        --m_delayUpdateKeyboardCount;
    if (m_delayUpdateKeyboardCount == 0 && m_wasUpdateKeyboardDelayed)
        UpdateKeyboard();
}

// Sends the report now, or notes it while a delay is open. The text goes out as a local copy, so
// the sink may change m_textBuilder, but the pointer it gets lasts only for the call.
void PlinthViewKeyboardExtensionImpl::UpdateKeyboard()
{
    if (m_delayUpdateKeyboardCount > 0)
    {
        m_wasUpdateKeyboardDelayed = true;
        return;
    }
    m_wasUpdateKeyboardDelayed = false;
    // Raised so that whatever the report sets off cannot start a second report inside it.
    ++m_delayUpdateKeyboardCount;
    const std::string text = ToUtf8(m_textBuilder);
    const bool composing = m_composeRange.m_location != -1;
    m_updateSink.Call(text.c_str(), m_selectRange.m_location, m_selectRange.End(),
                      composing ? m_composeRange.m_location : -1, composing ? m_composeRange.End() : -1);
    m_wasUpdateKeyboardDelayed = false;
    --m_delayUpdateKeyboardCount;
}

// The result can be shorter than the input, so callers measure what is returned: "c\nd" becomes
// "cd" with heldBreak true. With the default return key the text passes unchanged and heldBreak
// stays false.
std::u16string PlinthViewKeyboardExtensionImpl::FilterIncoming(const std::u16string& text,
                                                               bool& heldBreak) const
{
    heldBreak = false;
    if (m_returnKeyType == c_returnKeyDefault)
        return text;
    std::u16string kept;
    kept.reserve(text.size());
    for (const char16_t c : text)
    {
        if (c == u'\n' || c == u'\r')
            heldBreak = true;
        else
            kept.push_back(c);
    }
    return kept;
}

// HideKeyboard lowers the shown flag before the sink is called, so an edit made from inside the
// sink cannot come through here a second time.
void PlinthViewKeyboardExtensionImpl::HideAfterLineBreak(bool heldBreak)
{
    if (!heldBreak || !m_shouldKeyboardBeShown)
        return;
    HideKeyboard();
    m_shownSink.Call(false);
}

// Ranges from the platform or the engine may lie partly or wholly outside the text; they are cut
// to it rather than trusted.
TextRange PlinthViewKeyboardExtensionImpl::Clamp(TextRange range) const
{
    const int32_t length = static_cast<int32_t>(m_textBuilder.size());
    const int32_t start = std::clamp(range.m_location, 0, length);
    // The end is measured from the uncut location, so {-5, 8} becomes {0, 3} and not {0, 8}. A
    // negative length reads as 0.
    const int32_t end = std::clamp(range.m_location + std::max(range.m_length, 0), start, length);
    return TextRange{start, end - start};
}

// Cuts the text only. Selection and composition keep their old positions, and the caller must
// bring them in line.
void PlinthViewKeyboardExtensionImpl::DeleteRange(TextRange range)
{
    range = Clamp(range);
    m_textBuilder.erase(static_cast<size_t>(range.m_location), static_cast<size_t>(range.m_length));
}

// Keeps the last hit, so the result equals end when the last character is the break: "ab " over
// 0..3 gives 3, and so does "ab c" over 0..4.
int32_t PlinthViewKeyboardExtensionImpl::GetLastWordBreakPos(int32_t start, int32_t end) const
{
    end = std::min(end, static_cast<int32_t>(m_textBuilder.size()));
    int32_t result = -1;
    for (int32_t i = std::max(start, 0); i < end; ++i)
    {
        if (IsWordBreak(m_textBuilder[static_cast<size_t>(i)]))
            result = i + 1;
    }
    return result;
}

TextRange PlinthViewKeyboardExtensionImpl::AdjustRange(TextRange range, TextRange modified, int32_t newLength)
{
    if (range.m_location == -1)
        return range;
    const int32_t start = range.m_location;
    const int32_t end = range.End();
    const int32_t m = modified.m_location;
    const int32_t k = modified.m_length;
    const int32_t n = newLength;
    // Start and end move separately. A position past the replaced stretch shifts by n - k; one
    // inside it or at its end goes to m for the start and m + n for the end; one at or before m
    // stays. With 5..8 and {2, 2} replaced by 5 characters, both lie past 4 and move by 3, to
    // 8..11.
    const int32_t newStart = m + k < start ? start + n - k : (m < start ? m : start);
    const int32_t newEnd = m + k < end ? end + n - k : (m < end ? m + n : end);
    return TextRange{newStart, newEnd - newStart};
}

void PlinthViewKeyboardExtensionImpl::InsertText(const std::u16string& incoming)
{
    BeginDelayUpdateKeyboard();
    m_selectRange = Clamp(m_selectRange);
    // A composition goes on only when it ends just where typing starts; otherwise an empty one
    // opens there. Either way it lies before the selection, so deleting the selection leaves it
    // valid.
    if (!(m_composeRange.m_location != -1 && m_composeRange.End() == m_selectRange.m_location))
        m_composeRange = TextRange{m_selectRange.m_location, 0};
    if (m_selectRange.m_length != 0)
    {
        DeleteRange(m_selectRange);
        m_selectRange.m_length = 0;
        UpdateKeyboard();
    }
    bool heldBreak = false;
    const std::u16string text = FilterIncoming(incoming, heldBreak);
    m_textBuilder.insert(static_cast<size_t>(m_selectRange.m_location), text);
    const int32_t inserted = static_cast<int32_t>(text.size());
    m_selectRange.m_location += inserted;
    m_composeRange.m_length += inserted;
    UpdateKeyboard();

    const int32_t composeEnd = m_composeRange.End();
    // Only the composition is searched. With "c" composing at 3..4 and "d,ef" typed it covers
    // 3..8; the comma at 5 gives 6, and 6..8 is left. A break as the last character gives
    // composeEnd and ends the composition.
    const int32_t wordBreak = GetLastWordBreakPos(m_composeRange.m_location, composeEnd);
    if (wordBreak != -1 && wordBreak < composeEnd)
        m_composeRange = TextRange{wordBreak, composeEnd - wordBreak};
    else if (wordBreak != -1)
        m_composeRange = TextRange{-1, 0};
    EndDelayUpdateKeyboard();
    HideAfterLineBreak(heldBreak);
}

// Removes the selection, or the character before a bare caret. At position 0 without a selection
// no report is asked for, yet the composition is still worked out anew.
void PlinthViewKeyboardExtensionImpl::DeleteBackward()
{
    BeginDelayUpdateKeyboard();
    m_selectRange = Clamp(m_selectRange);
    if (m_selectRange.m_length != 0)
    {
        DeleteRange(m_selectRange);
        m_selectRange.m_length = 0;
        UpdateKeyboard();
    }
    else if (m_selectRange.m_location > 0)
    {
        // One character, which is two code units when it lies outside the basic plane: deleting
        // half of it would leave text that has no UTF-8 form.
        int32_t width = 1;
        const size_t at = static_cast<size_t>(m_selectRange.m_location);
        if (at >= 2 && IsLowSurrogate(m_textBuilder[at - 1]) && IsHighSurrogate(m_textBuilder[at - 2]))
            width = 2;
        m_selectRange.m_location -= width;
        DeleteRange(TextRange{m_selectRange.m_location, width});
        UpdateKeyboard();
    }

    const int32_t length = static_cast<int32_t>(m_textBuilder.size());
    // Unlike typing, this searches from the start of the text: "ab cd" losing its "d" has its
    // break position at 3 and composes 3..4. Without a break before the caret there is no
    // composition, even if the text is a single word.
    const int32_t wordBreak = length != 0 ? GetLastWordBreakPos(0, m_selectRange.m_location) : -1;
    if (wordBreak != -1 && wordBreak < length)
        m_composeRange = TextRange{wordBreak, m_selectRange.m_location - wordBreak};
    else
        m_composeRange = TextRange{-1, 0};
    EndDelayUpdateKeyboard();
}

void PlinthViewKeyboardExtensionImpl::ReplaceRange(int32_t start, int32_t end, const std::u16string& text)
{
    BeginDelayUpdateKeyboard();
    ReplaceNSRange(TextRange{start, end - start}, text);
    EndDelayUpdateKeyboard();
}

void PlinthViewKeyboardExtensionImpl::ReplaceNSRange(TextRange range, const std::u16string& incoming)
{
    BeginDelayUpdateKeyboard();
    range = Clamp(range);
    if (range.m_length != 0)
        DeleteRange(range);
    bool heldBreak = false;
    const std::u16string text = FilterIncoming(incoming, heldBreak);
    if (!text.empty())
        m_textBuilder.insert(static_cast<size_t>(range.m_location), text);
    const int32_t inserted = static_cast<int32_t>(text.size());
    m_composeRange = AdjustRange(m_composeRange, range, inserted);
    m_selectRange = AdjustRange(m_selectRange, range, inserted);
    UpdateKeyboard();
    EndDelayUpdateKeyboard();
    HideAfterLineBreak(heldBreak);
}

// Replaces a composition that has text; otherwise inserts behind the selection, whose text stays.
// The new selection counts from the start of the marked text: after "hello", marking "abc" with
// {1, 0} composes 5..8 and puts the caret at 6.
void PlinthViewKeyboardExtensionImpl::SetMarkedText(const std::u16string& incoming, TextRange selected)
{
    BeginDelayUpdateKeyboard();
    // The compose range is measured by what was inserted, which lacks any line break.
    bool heldBreak = false;
    const int32_t markedLength = static_cast<int32_t>(FilterIncoming(incoming, heldBreak).size());
    if (m_composeRange.m_location != -1 && m_composeRange.m_length != 0)
        ReplaceNSRange(m_composeRange, incoming);
    else
    {
        m_selectRange = Clamp(m_selectRange);
        m_selectRange = TextRange{m_selectRange.End(), 0};
        const int32_t caret = m_selectRange.m_location;
        ReplaceNSRange(TextRange{caret, 0}, incoming);
        // Set by hand, because ReplaceNSRange only adjusts ranges that already exist and does not
        // open a composition for the new text.
        m_composeRange = TextRange{caret, 0};
    }
    m_composeRange.m_length = markedLength;
    m_selectRange = Clamp(TextRange{selected.m_location + m_composeRange.m_location, selected.m_length});
    UpdateKeyboard();
    EndDelayUpdateKeyboard();
}

void PlinthViewKeyboardExtensionImpl::UnmarkText()
{
    m_composeRange = TextRange{-1, 0};
}

// Asks for no report, as the text comes from the caller. Old positions mean nothing in the new
// text, so the composition is dropped and the caret goes to the end.
void PlinthViewKeyboardExtensionImpl::SetKeyboardText(const char* utf8)
{
    BeginDelayUpdateKeyboard();
    bool heldBreak = false;
    m_textBuilder = FilterIncoming(FromUtf8(utf8), heldBreak);
    m_composeRange = TextRange{-1, 0};
    m_selectRange = TextRange{static_cast<int32_t>(m_textBuilder.size()), 0};
    EndDelayUpdateKeyboard();
    HideAfterLineBreak(heldBreak);
}

std::u16string PlinthViewKeyboardExtensionImpl::TextInRange(TextRange range) const
{
    range = Clamp(range);
    return m_textBuilder.substr(static_cast<size_t>(range.m_location), static_cast<size_t>(range.m_length));
}

void PlinthViewKeyboardExtensionImpl::OnKey(const Linux::KeyEvent& event)
{
    if (!m_shouldKeyboardBeShown || !event.m_down)
        return;
    if (event.m_keyCode == c_keyBackspace)
        DeleteBackward();
    else if (event.m_keyCode == c_keyReturn || event.m_keyCode == c_keyPadEnter)
        InsertText(u"\n");
}

void PlinthViewKeyboardExtensionImpl::OnText(const char* utf8)
{
    if (!m_shouldKeyboardBeShown || utf8 == nullptr || utf8[0] == '\0')
        return;
    InsertText(FromUtf8(utf8));
}

std::string PlinthViewKeyboardExtensionImpl::GetTextUtf8() const
{
    return ToUtf8(m_textBuilder);
}

// Malformed input becomes U+FFFD per bad byte rather than being passed on.
std::u16string PlinthViewKeyboardExtensionImpl::FromUtf8(const char* utf8)
{
    std::u16string out;
    if (utf8 == nullptr)
        return out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p != 0)
    {
        const unsigned char lead = *p;
        uint32_t code = 0;
        int extra = 0;
        // The least value that needs this many bytes. Comparing with it turns away overlong forms:
        // C0 80 decodes to 0, below 0x80.
        uint32_t minimum = 0;
        if (lead < 0x80)
            code = lead;
        else if ((lead & 0xe0) == 0xc0)
            code = lead & 0x1fu, extra = 1, minimum = 0x80;
        else if ((lead & 0xf0) == 0xe0)
            code = lead & 0x0fu, extra = 2, minimum = 0x800;
        else if ((lead & 0xf8) == 0xf0)
            code = lead & 0x07u, extra = 3, minimum = 0x10000;
        else
        {
            out.push_back(0xfffd);
            ++p;
            continue;
        }
        int taken = 0;
        // The closing zero is no continuation byte, so a sequence cut short stops here and nothing
        // behind the terminator is read.
        while (taken < extra && (p[1 + taken] & 0xc0) == 0x80)
        {
            code = (code << 6) | (p[1 + taken] & 0x3fu);
            ++taken;
        }
        if (taken != extra || code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        {
            // Only the lead byte is skipped, so continuation bytes after it are met again as bad
            // leads: E2 82 followed by "a" gives two U+FFFD and then "a".
            out.push_back(0xfffd);
            ++p;
            continue;
        }
        p += 1 + extra;
        if (code >= 0x10000)
        {
            // Splits the remaining 20 bits into two halves of ten: U+1F600 leaves 0xF600, which
            // gives 0xD83D and 0xDE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xd800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xdc00 + (code & 0x3ff)));
        }
        else
            out.push_back(static_cast<char16_t>(code));
    }
    return out;
}

// A surrogate without its partner has no UTF-8 form and becomes U+FFFD, so the result is valid
// UTF-8 whatever the text holds.
std::string PlinthViewKeyboardExtensionImpl::ToUtf8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        uint32_t code = text[i];
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
        {
            code = 0x10000 + ((code - 0xd800) << 10) + (text[i + 1] - 0xdc00u);
            ++i;
        }
        else if (code >= 0xd800 && code <= 0xdfff)
            code = 0xfffd;
        if (code < 0x80)
            out.push_back(static_cast<char>(code));
        else if (code < 0x800)
        {
            out.push_back(static_cast<char>(0xc0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
        }
        else if (code < 0x10000)
        {
            out.push_back(static_cast<char>(0xe0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
        }
        else
        {
            out.push_back(static_cast<char>(0xf0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
        }
    }
    return out;
}

} // namespace Plinth
