#pragma once

// The maker's applications of this game family, as the online service lists them: what each
// platform store knows them by, for opening or showing a sibling application.

#include <vector>

#include "engine/services/service_interfaces.h"
#include "online/adapters/aerie/aerie_client_links.h"
#include "online/client/applications.h"
#include "online/client/core/ref_counted.h"

namespace Plinth
{
class Provider_Aerie;

class AerieApplication : public IApplication
{
public:
    explicit AerieApplication(Aerie::StrongPtr<Aerie::Application> application)
        : m_application(std::move(application))
    {
    }

    // By the store's name; null without a store or for one the list does not name.
    const char* GetLocalIdentifier(const IAppStoreService* store) const override;
    const char* GetStoreIdentifier(const IAppStoreService* store) const override;
    const char* GetName() const { return m_application->GetName(); }

private:
    Aerie::StrongPtr<Aerie::Application> m_application;
};

class AerieApplicationService : public IApplicationService
{
public:
    using UpdatedCallback = Delegate<void(const ServiceError*, IApplicationService*)>;

    explicit AerieApplicationService(Provider_Aerie* provider);
    ~AerieApplicationService() override;

    const AsciiString& GetProviderName() const override;
    bool Initialise() override;
    unsigned int GetApplicationCount() const override;
    // The service keeps the application while it lives; null past the count or for a name the
    // list does not hold.
    IApplication* GetApplication(unsigned int index) const override;
    IApplication* GetApplication(const char* name) override;
    // Asks the service for the list; the callback hears a null error once the list has arrived,
    // else the client's error (1 without a user, 3 when the call failed).
    void UpdateApplicationList(const UpdatedCallback& callback) override;

private:
    class Listener;
    void Updated(const Aerie::Error* error);
    Aerie::ApplicationSystem* System() const;

    Provider_Aerie* m_provider;
    Aerie::StrongPtr<Listener> m_listener;
    AerieRecordObjects<Aerie::Application, AerieApplication> m_applications;
    // The callers waiting for the list, each told once.
    std::vector<UpdatedCallback> m_waiting;
};
} // namespace Plinth
