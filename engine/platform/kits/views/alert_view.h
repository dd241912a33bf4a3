#pragma once

// The system alert: a title, a message and one cancel button, shown through the dialog manager and
// gone when the button is pressed. Nobody is told of the press. Main thread only.

#include <string>

namespace Plinth
{
namespace Kits
{
class AlertView
{
public:
    AlertView(const char* title, const char* message, const char* cancelButtonTitle);

    // Queues the alert behind any dialog already up; false when the platform has no dialogs.
    bool Show() const;

    const std::string& GetTitle() const { return m_title; }
    const std::string& GetMessage() const { return m_message; }
    const std::string& GetCancelButtonTitle() const { return m_cancelButtonTitle; }

private:
    std::string m_title;
    std::string m_message;
    std::string m_cancelButtonTitle;
};
} // namespace Kits
} // namespace Plinth
