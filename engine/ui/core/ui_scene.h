#pragma once

namespace Plinth
{
class Component;
class CriticalSection;

namespace Lattice
{
// What the component tree needs to know of the user-interface manager, which lives above it: the
// scene root under which every screen hangs, and whether the manager is inside one of its own passes
// over the attached tree. The manager publishes both; until it does there is no root and nothing is
// restricted, so trees built by tests and tools change freely.
Component* GetSceneRoot();
// Recursive: held while the scene updates and while UI events and event scripts run, which may
// raise further events.
CriticalSection& GetCriticalSectionUpdateScene();
void SetSceneRoot(Component* root);

bool IsRestrictedModification();
void SetRestrictedModification(bool restricted);

// Sets the flag for one scope and puts back what was there, as the manager's update and draw passes
// and a type conversion do.
// Whether component deletes wait for the delete queue: while an event script or an event's listeners
// run, and whatever further reason the manager installs.
using DeferComponentDeletesQuery = bool (*)();
void SetManagerDeferComponentDeletesQuery(DeferComponentDeletesQuery query);
bool GetShouldDeferComponentDeletes();

class ScopedRestrictedModification
{
public:
    explicit ScopedRestrictedModification(bool restricted) : m_saved(IsRestrictedModification())
    {
        SetRestrictedModification(restricted);
    }
    ~ScopedRestrictedModification() { SetRestrictedModification(m_saved); }

    ScopedRestrictedModification(const ScopedRestrictedModification&) = delete;
    ScopedRestrictedModification& operator=(const ScopedRestrictedModification&) = delete;

private:
    bool m_saved;
};
} // namespace Lattice
} // namespace Plinth
