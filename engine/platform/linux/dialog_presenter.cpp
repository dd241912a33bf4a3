/*
 * Shows one modal dialog over the GL view and turns keys and touches into a single answer. A set
 * m_callback is what marks a dialog as open: Present sets it, Answer and Withdraw clear it, and
 * input and drawing do nothing without it. HandleTouch and Draw take their rectangles from the
 * same cached layout, so what is hit is what is seen. The panel and buttons are scissored clears
 * that need no shader, while the words come from a registered text drawer. Without a ready drawer
 * a simpler layout with no words is used.
 */
#include "engine/platform/linux/dialog_presenter.h"

#include <GLES2/gl2.h>
#include <algorithm>
#include <cstdio>

namespace Plinth
{
namespace Linux
{

namespace
{

// SDL's key codes, as the hosts deliver them.
constexpr int32_t c_keyReturn = 13;
constexpr int32_t c_keyEscape = 27;
constexpr int32_t c_keyPadEnter = 0x40000058;
// The keypad digits 1 to 9 have consecutive codes, so the distance from this one is the button
// index.
constexpr int32_t c_keyPad1 = 0x40000059;

// The gap around and between the buttons in the layout without words.
constexpr float c_margin = 10.0f;

// The worded dialog's measures, in view points.
constexpr float c_padding = 12.0f;
constexpr float c_viewMargin = 16.0f;
constexpr float c_titleGap = 6.0f;
constexpr float c_textToButtons = 12.0f;
constexpr float c_buttonHeight = 30.0f;
constexpr float c_buttonGap = 8.0f;
constexpr float c_labelPadding = 8.0f;
constexpr int c_titleLines = 2;

// U+2026, where a cut text goes on.
const char* const c_ellipsis = "\xE2\x80\xA6";

// Borrowed, never deleted here: whoever registers a drawer has to register null before destroying
// it.
IDialogTextDrawer* s_textDrawer = nullptr;
bool s_toldNoText = false;

// Steps over UTF-8 continuation bytes (10xxxxxx), so a cut never splits a character: for
// "\xC3\xA9" from 0 it returns 2. It moves at least one byte, even on malformed text; from must
// lie inside the text.
size_t NextCodePointEnd(const std::string& text, size_t from)
{
    size_t end = from + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u)
        ++end;
    return end;
}

// Goes back over the continuation bytes and then removes the lead byte too: "a\xC3\xA9" becomes
// "a". Empty text stays empty.
void DropLastCodePoint(std::string& text)
{
    size_t end = text.size();
    while (end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0xC0u) == 0x80u)
        --end;
    text.resize(end > 0 ? end - 1 : 0);
}

// Appends the lines of one paragraph (no line breaks in it), stopping once there are more than
// limit lines: what lies beyond is never shown.
void WrapParagraph(const std::string& paragraph, float maxWidth, size_t limit, IDialogTextDrawer& drawer,
                   DialogTextStyle style, std::vector<std::string>& lines)
{
    // Holds the words accepted for the current line but not yet added to lines. Words are joined
    // by one space, so runs of spaces shrink to one and leading spaces vanish.
    std::string line;
    size_t at = 0;
    while (at < paragraph.size() && lines.size() <= limit)
    {
        if (paragraph[at] == ' ')
        {
            ++at;
            continue;
        }
        size_t wordEnd = paragraph.find(' ', at);
        if (wordEnd == std::string::npos)
            wordEnd = paragraph.size();
        std::string word = paragraph.substr(at, wordEnd - at);
        at = wordEnd;

        const std::string joined = line.empty() ? word : line + " " + word;
        if (drawer.MeasureLine(joined, style) <= maxWidth)
        {
            line = joined;
            continue;
        }
        // The word does not fit behind the others, so the line is finished and the word is tried
        // alone on a fresh one. It goes on to be broken up only if it is too wide even there.
        if (!line.empty())
        {
            lines.push_back(line);
            line.clear();
            if (drawer.MeasureLine(word, style) <= maxWidth)
            {
                line = word;
                continue;
            }
        }
        // A word wider than a line is broken where the line is full, one code point at least per
        // line so the loop always ends.
        while (!word.empty() && lines.size() <= limit)
        {
            size_t fits = NextCodePointEnd(word, 0);
            while (fits < word.size())
            {
                const size_t next = NextCodePointEnd(word, fits);
                if (drawer.MeasureLine(word.substr(0, next), style) > maxWidth)
                    break;
                fits = next;
            }
            // The tail of a broken word becomes the current line, so the next word can still join
            // it.
            if (fits >= word.size())
            {
                line = word;
                break;
            }
            lines.push_back(word.substr(0, fits));
            word.erase(0, fits);
        }
    }
    // An empty paragraph adds one empty line here, which keeps blank lines in a message. The list
    // can reach limit + 1 lines but no more; the extra one tells WrapDialogText that text was cut.
    if (lines.size() <= limit)
        lines.push_back(line);
}

// A title or message may hold line breaks; the log keeps one line per dialog.
void AppendQuoted(std::string& line, const std::string& text)
{
    line.push_back('"');
    for (const char c : text)
    {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
        // characters; as unsigned they are copied unchanged.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
        {
            line.push_back('\\');
            line.push_back(c);
        }
        else if (c == '\n')
            line += "\\n";
        else if (u < 0x20 || u == 0x7f)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02x", u);
            line += escaped;
        }
        else
            line.push_back(c);
    }
    line.push_back('"');
}

// Fills a rectangle given in view points by clearing inside a scissor box; the caller must have
// enabled the scissor test, or the clear covers the whole surface.
void ClearRect(const DialogRect& rect, float scaleX, float scaleY, int drawableHeight, const DialogColour& colour)
{
    const int x = static_cast<int>(rect.m_x * scaleX);
    const int width = static_cast<int>(rect.m_width * scaleX);
    const int height = static_cast<int>(rect.m_height * scaleY);
    // GL counts rows from the bottom.
    const int y = drawableHeight - static_cast<int>((rect.m_y + rect.m_height) * scaleY);
    // glScissor rejects a negative size and would keep the previous box, so the clear would paint
    // the wrong place; a zero size paints nothing.
    glScissor(x, y, std::max(width, 0), std::max(height, 0));
    glClearColor(colour.m_r, colour.m_g, colour.m_b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

} // namespace

DialogColour DialogPanelColour()
{
    return {0.20f, 0.22f, 0.26f};
}

// A press raises the blue part alone, 0.50 to 0.70 for the cancel button and 0.80 to 0.95 for the
// others.
DialogColour DialogButtonColour(bool cancelButton, bool pressed)
{
    if (cancelButton)
        return {0.45f, 0.45f, pressed ? 0.70f : 0.50f};
    return {0.20f, 0.45f, pressed ? 0.95f : 0.80f};
}

// The layout without words. For two buttons in a 480 by 320 view the panel is 384 by 192 at (48,
// 64); each button is (384 - 30) / 2 = 177 wide and 40 high, at x 58 and 245 and y 206.
DialogLayout LayoutDialog(int buttonCount, float viewWidth, float viewHeight)
{
    DialogLayout layout;
    layout.m_buttonCount = std::clamp(buttonCount, 0, DialogRequest::c_maxButtons);
    DialogRect& panel = layout.m_panel;
    panel.m_width = std::min(viewWidth * 0.8f, 400.0f);
    panel.m_height = std::min(viewHeight * 0.6f, 200.0f);
    panel.m_x = (viewWidth - panel.m_width) * 0.5f;
    panel.m_y = (viewHeight - panel.m_height) * 0.5f;
    // Without buttons the width below would be divided by zero.
    if (layout.m_buttonCount == 0)
        return layout;
    const float count = static_cast<float>(layout.m_buttonCount);
    const float width = (panel.m_width - c_margin * (count + 1.0f)) / count;
    const float height = std::min(40.0f, panel.m_height * 0.3f);
    for (int i = 0; i < layout.m_buttonCount; ++i)
    {
        DialogRect& button = layout.m_buttons[i];
        button.m_x = panel.m_x + c_margin + static_cast<float>(i) * (width + c_margin);
        button.m_y = panel.m_y + panel.m_height - c_margin - height;
        button.m_width = width;
        button.m_height = height;
    }
    return layout;
}

void SetDialogTextDrawer(IDialogTextDrawer* drawer)
{
    s_textDrawer = drawer;
    // A change of drawer allows the missing-drawer message to be printed once more.
    s_toldNoText = false;
}

IDialogTextDrawer* GetDialogTextDrawer()
{
    return s_textDrawer;
}

// Returns at most maxLines lines, none when maxLines is zero or less. Empty text gives one empty
// line, so callers that want no line for it must check first, as LayoutDialog does for the title
// and message.
std::vector<std::string> WrapDialogText(const std::string& text, float maxWidth, int maxLines,
                                        IDialogTextDrawer& drawer, DialogTextStyle style)
{
    std::vector<std::string> lines;
    if (maxLines <= 0)
        return lines;
    const size_t limit = static_cast<size_t>(maxLines);
    size_t start = 0;
    while (lines.size() <= limit)
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        WrapParagraph(text.substr(start, end - start), maxWidth, limit, drawer, style, lines);
        if (end >= text.size())
            break;
        start = end + 1;
    }
    if (lines.size() <= limit)
        return lines;

    // Text was cut, so the last kept line must also carry the ellipsis. With one line allowed,
    // "Delete everything" wrapped after "Delete" shows as "Delete" and the ellipsis, losing
    // letters if that is too wide. In a very narrow space the ellipsis stands alone.
    lines.resize(limit);
    std::string& last = lines.back();
    while (!last.empty() && drawer.MeasureLine(last + c_ellipsis, style) > maxWidth)
        DropLastCodePoint(last);
    while (!last.empty() && last.back() == ' ')
        last.pop_back();
    last += c_ellipsis;
    return lines;
}

// Works from the bottom up: the buttons' height is settled first, then the title's, and the
// message gets the remaining room. Positions follow once the panel's height is known.
DialogLayout LayoutDialog(const DialogRequest& request, float viewWidth, float viewHeight,
                          IDialogTextDrawer* drawer)
{
    if (drawer == nullptr || !drawer->IsReady())
        return LayoutDialog(request.m_buttonCount, viewWidth, viewHeight);

    DialogLayout layout;
    layout.m_buttonCount = std::clamp(request.m_buttonCount, 0, DialogRequest::c_maxButtons);
    DialogRect& panel = layout.m_panel;
    panel.m_width = std::min(viewWidth * 0.8f, 400.0f);
    // Kept at 1 or more so a tiny view still gives the wrapping a positive width.
    const float inner = std::max(panel.m_width - 2.0f * c_padding, 1.0f);
    const float centreX = viewWidth * 0.5f;

    // Side by side when every label fits its share of the row, stacked otherwise.
    const int count = layout.m_buttonCount;
    // With a 384-point panel the inner width is 360, so each of two buttons gets (360 - 8) / 2 =
    // 176 points and its label may measure up to 160.
    const float share =
        count > 0 ? (inner - c_buttonGap * static_cast<float>(count - 1)) / static_cast<float>(count) : inner;
    for (int i = 0; i < count; ++i)
    {
        // One label that is too wide stacks the whole set, so the buttons stay equal in size.
        if (drawer->MeasureLine(request.m_buttons[i], DialogTextStyle::Button) + 2.0f * c_labelPadding >
            share)
            layout.m_stacked = true;
    }
    // Three stacked buttons take 3 * 30 + 2 * 8 = 106 points; a row takes 30 whatever the count.
    const float buttonsHeight = count == 0         ? 0.0f
                                : layout.m_stacked ? static_cast<float>(count) * c_buttonHeight +
                                                         static_cast<float>(count - 1) * c_buttonGap
                                                   : c_buttonHeight;

    const float titleLine = drawer->GetLineHeight(DialogTextStyle::Title);
    // The message's line height divides the room below, so it must not be zero.
    const float messageLine = std::max(drawer->GetLineHeight(DialogTextStyle::Message), 1.0f);
    const std::vector<std::string> title =
        request.m_title.empty()
            ? std::vector<std::string>()
            : WrapDialogText(request.m_title, inner, c_titleLines, *drawer, DialogTextStyle::Title);
    const float titleHeight = static_cast<float>(title.size()) * titleLine;
    const float titleGap = title.empty() || request.m_message.empty() ? 0.0f : c_titleGap;
    const float buttonsGap = count > 0 ? c_textToButtons : 0.0f;

    // The message gets what the tallest panel has left over; the rest of it is cut.
    const float tallest = std::max(viewHeight - 2.0f * c_viewMargin, 1.0f);
    // In a view 320 high the tallest panel is 288. With a one-line title of 20 and a single row of
    // buttons, 288 - 24 - 20 - 6 - 12 - 30 = 196 points remain, which is 12 message lines of 16. A
    // negative result ends as zero lines and the message is left out.
    const float room = tallest - 2.0f * c_padding - titleHeight - titleGap - buttonsGap - buttonsHeight;
    const int messageLines = std::max(static_cast<int>(room / messageLine), 0);
    const std::vector<std::string> message =
        request.m_message.empty()
            ? std::vector<std::string>()
            : WrapDialogText(request.m_message, inner, messageLines, *drawer, DialogTextStyle::Message);
    const float messageHeight = static_cast<float>(message.size()) * messageLine;
    // The gap under the title counts only if some of the message is shown, matching the placement
    // loop below.
    const float textHeight = titleHeight + (message.empty() ? 0.0f : titleGap) + messageHeight;

    const float content = 2.0f * c_padding + textHeight + buttonsGap + buttonsHeight;
    // The panel is at least as tall as the one without words and at most the tallest allowed,
    // unless the content itself needs more, as many stacked buttons can. In a view 320 high,
    // content of 110 gives 192 and content of 250 gives 250.
    panel.m_height =
        std::min(std::max(content, std::min(viewHeight * 0.6f, 200.0f)), std::max(tallest, content));
    panel.m_x = (viewWidth - panel.m_width) * 0.5f;
    panel.m_y = (viewHeight - panel.m_height) * 0.5f;

    // The words stand centred in what the buttons leave of the panel.
    const float buttonsTop = panel.m_y + panel.m_height - c_padding - buttonsHeight;
    // Half of the spare height goes above the text: content of 110 in a panel of 192 moves it down
    // by 41. Zero is the floor, so rounding cannot lift the text into the padding.
    float top = panel.m_y + c_padding +
                std::max((buttonsTop - buttonsGap - panel.m_y - c_padding - textHeight) * 0.5f, 0.0f);
    for (const std::string& line : title)
    {
        layout.m_lines.push_back({line, DialogTextStyle::Title, centreX, top});
        top += titleLine;
    }
    if (!message.empty())
        top += titleGap;
    for (const std::string& line : message)
    {
        layout.m_lines.push_back({line, DialogTextStyle::Message, centreX, top});
        top += messageLine;
    }

    const float buttonLine = drawer->GetLineHeight(DialogTextStyle::Button);
    for (int i = 0; i < count; ++i)
    {
        DialogRect& button = layout.m_buttons[i];
        if (layout.m_stacked)
        {
            button.m_x = panel.m_x + c_padding;
            button.m_y = buttonsTop + static_cast<float>(i) * (c_buttonHeight + c_buttonGap);
            button.m_width = inner;
        }
        else
        {
            button.m_x = panel.m_x + c_padding + static_cast<float>(i) * (share + c_buttonGap);
            button.m_y = buttonsTop;
            button.m_width = share;
        }
        button.m_height = c_buttonHeight;
        // Stacking does not promise that a label fits, so it is still cut to one line within its
        // button.
        const std::vector<std::string> label =
            WrapDialogText(request.m_buttons[i], button.m_width - 2.0f * c_labelPadding, 1, *drawer,
                           DialogTextStyle::Button);
        if (!label.empty() && !label[0].empty())
            layout.m_lines.push_back({label[0], DialogTextStyle::Button, button.m_x + button.m_width * 0.5f,
                                      button.m_y + (c_buttonHeight - buttonLine) * 0.5f});
    }
    return layout;
}

DialogPresenter& DialogPresenter::Get()
{
    static DialogPresenter presenter;
    return presenter;
}

// Takes the place of a dialog that is still open, whose callback is then not called. The callback
// must not be null, since null means that no dialog is open.
void DialogPresenter::Present(const DialogRequest& request, AnswerCallback callback, void* user)
{
    m_request = request;
    // Clamped in the stored copy, so later loops over the buttons stay inside the request's array.
    m_request.m_buttonCount = std::clamp(m_request.m_buttonCount, 0, DialogRequest::c_maxButtons);
    m_callback = callback;
    m_user = user;
    m_pressedButton = -1;
    // The cache is keyed by view size and drawer, not by the words, so a new request in the same
    // view would otherwise get the old layout.
    m_cached.m_valid = false;

    std::string line = "grave-runner: dialog ";
    AppendQuoted(line, m_request.m_title);
    line += ": ";
    AppendQuoted(line, m_request.m_message);
    line += " buttons";
    if (m_request.m_buttonCount == 0)
        line += " none";
    for (int i = 0; i < m_request.m_buttonCount; ++i)
    {
        char number[16];
        std::snprintf(number, sizeof(number), " %d=", i);
        line += number;
        AppendQuoted(line, m_request.m_buttons[i]);
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Closes the dialog without an answer, but only for the user that presented it; an owner going
// away cannot close a later dialog of someone else. It lets an owner leave without being called
// back after its end.
void DialogPresenter::Withdraw(const void* user)
{
    if (m_callback == nullptr || m_user != user)
        return;
    m_callback = nullptr;
    m_user = nullptr;
    m_pressedButton = -1;
}

bool DialogPresenter::Answer(int buttonIndex)
{
    if (m_callback == nullptr)
        return false;
    // A dialog without buttons can still be dismissed, with index 0.
    const int limit = std::max(m_request.m_buttonCount, 1);
    if (buttonIndex < 0 || buttonIndex >= limit)
        return false;
    // The dialog is closed before the call, because the callback may present another one; clearing
    // afterwards would wipe out that new dialog.
    const AnswerCallback callback = m_callback;
    void* const user = m_user;
    m_callback = nullptr;
    m_user = nullptr;
    m_pressedButton = -1;
    callback(user, buttonIndex);
    return true;
}

// While a dialog is open it takes every key, including those that do nothing, so none reaches the
// application behind it.
bool DialogPresenter::HandleKey(const KeyEvent& event)
{
    if (m_callback == nullptr)
        return false;
    // Repeats are ignored so that a key held down after one answer does not also answer the next
    // dialog.
    if (!event.m_down || event.m_repeat)
        return true;
    // Key '2' means index 1. A digit beyond the last button is refused by Answer and the dialog
    // stays open. Return picks the last button and Escape the cancel button; in a dialog without
    // buttons both give 0.
    const int32_t code = event.m_keyCode;
    if (code >= '1' && code < '1' + DialogRequest::c_maxButtons)
        Answer(code - '1');
    else if (code >= c_keyPad1 && code < c_keyPad1 + DialogRequest::c_maxButtons)
        Answer(code - c_keyPad1);
    else if (code == c_keyReturn || code == c_keyPadEnter)
        Answer(std::max(m_request.m_buttonCount - 1, 0));
    else if (code == c_keyEscape)
        Answer(m_request.m_buttonCount == 0 ? 0 : m_request.m_cancelIndex);
    return true;
}

bool DialogPresenter::HandleTouch(Touch::Phase phase, float x, float y, float viewWidth, float viewHeight)
{
    if (m_callback == nullptr)
        return false;
    const DialogLayout& layout = GetLayout(viewWidth, viewHeight);
    int hit = -1;
    for (int i = 0; i < layout.m_buttonCount; ++i)
    {
        if (layout.m_buttons[i].Contains(x, y))
            hit = i;
    }
    // The button under the first touch is remembered, and Draw shows it in its pressed colour.
    if (phase == Touch::Began)
        m_pressedButton = hit;
    else if (phase == Touch::Ended)
    {
        // An answer needs the touch to end on the button where it began, so sliding off before
        // letting go takes the press back. The pressed state is cleared before Answer, whose
        // callback may open a new dialog.
        const int pressed = m_pressedButton;
        m_pressedButton = -1;
        if (pressed >= 0 && pressed == hit)
            Answer(pressed);
    }
    else if (phase == Touch::Cancelled)
        m_pressedButton = -1;
    return true;
}

const DialogLayout& DialogPresenter::GetLayout(float viewWidth, float viewHeight) const
{
    // A drawer that is not ready counts as none. Once it is ready the key changes, and the layout
    // is rebuilt with words on the next call.
    IDialogTextDrawer* drawer = s_textDrawer != nullptr && s_textDrawer->IsReady() ? s_textDrawer : nullptr;
    if (!m_cached.m_valid || m_cached.m_viewWidth != viewWidth || m_cached.m_viewHeight != viewHeight ||
        m_cached.m_drawer != drawer)
    {
        m_cached.m_layout =
            m_callback != nullptr ? LayoutDialog(m_request, viewWidth, viewHeight, drawer) : DialogLayout();
        m_cached.m_viewWidth = viewWidth;
        m_cached.m_viewHeight = viewHeight;
        m_cached.m_drawer = drawer;
        m_cached.m_valid = m_callback != nullptr;
    }
    // The reference points into the cache, so a later call with another size or drawer changes
    // what it shows.
    return m_cached.m_layout;
}

void DialogPresenter::Draw(int drawableWidth, int drawableHeight, float viewWidth, float viewHeight) const
{
    if (m_callback == nullptr || drawableWidth <= 0 || drawableHeight <= 0 || viewWidth <= 0.0f ||
        viewHeight <= 0.0f)
        return;

    // The renderer caches GL state; what is changed here is put back so its caches stay true.
    GLfloat clearColour[4] = {};
    GLint scissorBox[4] = {};
    const GLboolean scissorOn = glIsEnabled(GL_SCISSOR_TEST);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);

    // View points to surface pixels: a 960-pixel surface over a 480-point view gives 2.
    const float scaleX = static_cast<float>(drawableWidth) / viewWidth;
    const float scaleY = static_cast<float>(drawableHeight) / viewHeight;
    const DialogLayout& layout = GetLayout(viewWidth, viewHeight);
    glEnable(GL_SCISSOR_TEST);
    // The panel goes first because each clear paints over what is there; the buttons would vanish
    // under it otherwise.
    ClearRect(layout.m_panel, scaleX, scaleY, drawableHeight, DialogPanelColour());
    for (int i = 0; i < layout.m_buttonCount; ++i)
        ClearRect(layout.m_buttons[i], scaleX, scaleY, drawableHeight,
                  DialogButtonColour(i == m_request.m_cancelIndex, i == m_pressedButton));

    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    if (scissorOn == GL_FALSE)
        glDisable(GL_SCISSOR_TEST);

    if (s_textDrawer == nullptr)
    {
        if (!s_toldNoText)
            std::fprintf(stderr,
                         "grave-runner: no dialog text drawer is registered; dialogs show no words\n");
        // Draw runs again for each frame, so this flag keeps the message from filling the log.
        s_toldNoText = true;
        return;
    }
    // A null m_drawer in the cache means the layout was made while the registered drawer was not
    // ready, so it must not be asked to draw yet.
    if (layout.m_lines.empty() || m_cached.m_drawer == nullptr)
        return;
    s_textDrawer->Begin(drawableWidth, drawableHeight, viewWidth, viewHeight);
    for (const DialogTextLine& line : layout.m_lines)
        s_textDrawer->DrawLine(line.m_text, line.m_style, line.m_centreX, line.m_top);
    s_textDrawer->End();
}

} // namespace Linux
} // namespace Plinth
