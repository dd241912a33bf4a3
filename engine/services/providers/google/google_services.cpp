#include "engine/services/providers/google/google_services.h"

#include "engine/services/providers/google/google.h"

namespace Plinth
{
GoogleAuthenticationService::GoogleAuthenticationService(Google* google)
    : BaseAerieAuthenticationService("Provider_Google", "google"), m_google(google)
{
    SetLoginClient(google);
}

void GoogleAuthenticationService::DisableTimeout()
{
    if (m_google != nullptr)
        m_google->SetTimeoutEnabled(false);
}

void GoogleAuthenticationService::EnableTimeout()
{
    if (m_google != nullptr)
        m_google->SetTimeoutEnabled(true);
}

void GoogleAuthenticationService::CancelLogin()
{
    if (m_google != nullptr)
        m_google->CallCallback("user cancelled");
}
} // namespace Plinth
