#pragma once

// The Google provider's sign-in service: the online service's sign-in with a Google account over
// the Google object, and the switches the in-game consent page uses to hold the time-out and to
// cancel the sign-in.

#include "online/adapters/aerie/aerie_authentication_service.h"

namespace Plinth
{
class Google;

class GoogleAuthenticationService : public BaseAerieAuthenticationService
{
public:
    explicit GoogleAuthenticationService(Google* google);

    void DisableTimeout();
    void EnableTimeout();
    // Finishes the sign-in with "user cancelled".
    void CancelLogin();

    Google* GetGoogle() const { return m_google; }

private:
    Google* m_google;
};
} // namespace Plinth
