#pragma once

// A provider's own services, each held by the provider and filed with the manager under its
// interface while it runs.

#include "engine/services/service_manager.h"

#include <memory>

namespace Plinth
{
// Initialises the service and files it under `Interface`; a service that does not initialise is
// dropped, so the provider's slot stays empty rather than holding one that never started.
template <typename Interface, typename Service>
void StartProviderService(ServiceManagerBackend* backend, std::unique_ptr<Service>& service)
{
    if (!service->Initialise())
    {
        service.reset();
        return;
    }
    backend->AddService<Interface>(service.get());
    service->SetInitialised(true);
}

// Takes the service off the manager before it goes, so nothing finds it freed.
template <typename Interface, typename Service>
void StopProviderService(ServiceManagerBackend* backend, std::unique_ptr<Service>& service)
{
    if (service != nullptr)
        backend->RemoveService<Interface>(service.get());
    service.reset();
}
} // namespace Plinth
