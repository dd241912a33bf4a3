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
constexpr int32_t c_keyPad1 = 0x40000059;

constexpr float c_margin = 10.0f;

// A title or message may hold line breaks; the log keeps one line per dialog.
void AppendQuoted(std::string& line, const std::string& text)
{
    line.push_back('"');
    for (const char c : text)
    {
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

void ClearRect(const DialogRect& rect, float scaleX, float scaleY, int drawableHeight, const DialogColour& colour)
{
    const int x = static_cast<int>(rect.m_x * scaleX);
    const int width = static_cast<int>(rect.m_width * scaleX);
    const int height = static_cast<int>(rect.m_height * scaleY);
    // GL counts rows from the bottom.
    const int y = drawableHeight - static_cast<int>((rect.m_y + rect.m_height) * scaleY);
    glScissor(x, y, std::max(width, 0), std::max(height, 0));
    glClearColor(colour.m_r, colour.m_g, colour.m_b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

} // namespace

DialogColour DialogPanelColour()
{
    return {0.20f, 0.22f, 0.26f};
}

DialogColour DialogButtonColour(bool cancelButton, bool pressed)
{
    if (cancelButton)
        return {0.45f, 0.45f, pressed ? 0.70f : 0.50f};
    return {0.20f, 0.45f, pressed ? 0.95f : 0.80f};
}

DialogLayout LayoutDialog(int buttonCount, float viewWidth, float viewHeight)
{
    DialogLayout layout;
    layout.m_buttonCount = std::clamp(buttonCount, 0, DialogRequest::c_maxButtons);
    DialogRect& panel = layout.m_panel;
    panel.m_width = std::min(viewWidth * 0.8f, 400.0f);
    panel.m_height = std::min(viewHeight * 0.6f, 200.0f);
    panel.m_x = (viewWidth - panel.m_width) * 0.5f;
    panel.m_y = (viewHeight - panel.m_height) * 0.5f;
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

DialogPresenter& DialogPresenter::Get()
{
    static DialogPresenter presenter;
    return presenter;
}

void DialogPresenter::Present(const DialogRequest& request, AnswerCallback callback, void* user)
{
    m_request = request;
    m_request.m_buttonCount = std::clamp(m_request.m_buttonCount, 0, DialogRequest::c_maxButtons);
    m_callback = callback;
    m_user = user;
    m_pressedButton = -1;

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
    const int limit = std::max(m_request.m_buttonCount, 1);
    if (buttonIndex < 0 || buttonIndex >= limit)
        return false;
    const AnswerCallback callback = m_callback;
    void* const user = m_user;
    m_callback = nullptr;
    m_user = nullptr;
    m_pressedButton = -1;
    callback(user, buttonIndex);
    return true;
}

bool DialogPresenter::HandleKey(const KeyEvent& event)
{
    if (m_callback == nullptr)
        return false;
    if (!event.m_down || event.m_repeat)
        return true;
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
    const DialogLayout layout = LayoutDialog(m_request.m_buttonCount, viewWidth, viewHeight);
    int hit = -1;
    for (int i = 0; i < layout.m_buttonCount; ++i)
    {
        if (layout.m_buttons[i].Contains(x, y))
            hit = i;
    }
    if (phase == Touch::Began)
        m_pressedButton = hit;
    else if (phase == Touch::Ended)
    {
        const int pressed = m_pressedButton;
        m_pressedButton = -1;
        if (pressed >= 0 && pressed == hit)
            Answer(pressed);
    }
    else if (phase == Touch::Cancelled)
        m_pressedButton = -1;
    return true;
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

    const float scaleX = static_cast<float>(drawableWidth) / viewWidth;
    const float scaleY = static_cast<float>(drawableHeight) / viewHeight;
    const DialogLayout layout = LayoutDialog(m_request.m_buttonCount, viewWidth, viewHeight);
    glEnable(GL_SCISSOR_TEST);
    ClearRect(layout.m_panel, scaleX, scaleY, drawableHeight, DialogPanelColour());
    for (int i = 0; i < layout.m_buttonCount; ++i)
        ClearRect(layout.m_buttons[i], scaleX, scaleY, drawableHeight,
                  DialogButtonColour(i == m_request.m_cancelIndex, i == m_pressedButton));

    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    if (scissorOn == GL_FALSE)
        glDisable(GL_SCISSOR_TEST);
}

} // namespace Linux
} // namespace Plinth
