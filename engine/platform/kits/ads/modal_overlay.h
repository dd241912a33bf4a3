#pragma once

// What a full-screen ad stands as: a panel over the whole root view showing the ad's picture, and
// a close mark in its top right corner above it; a video's panel shows how far it has played. A
// click on the panel follows the ad, one on the mark closes it. Main thread only.

#include <cstdint>
#include <functional>

class PlinthImage;

namespace Plinth
{
namespace Kits
{
namespace Ads
{
class ModalOverlay
{
public:
    ModalOverlay() = default;
    ModalOverlay(const ModalOverlay&) = delete;
    ModalOverlay& operator=(const ModalOverlay&) = delete;
    ~ModalOverlay() { Hide(); }

    // False when there is no root view to stand over. Without a picture the panel shows a play mark.
    bool Show(std::function<void()> followed, std::function<void()> closed, const PlinthImage* picture = nullptr);
    // The share of a video played, 0 to 1, as a bar along the panel's foot; negative: no bar.
    void SetProgress(float share);
    void Hide();
    bool IsShown() const { return m_panel != 0; }
    uint32_t GetPanel() const { return m_panel; }
    uint32_t GetCloseMark() const { return m_closeMark; }

private:
    static void PanelClicked(void* user);
    static void CloseClicked(void* user);

    uint32_t m_panel = 0;
    uint32_t m_closeMark = 0;
    std::function<void()> m_followed;
    std::function<void()> m_closed;
};
} // namespace Ads
} // namespace Kits
} // namespace Plinth
