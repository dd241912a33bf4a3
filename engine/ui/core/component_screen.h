#pragma once

#include "engine/ui/core/component.h"
#include "engine/ui/core/ui_callback.h"

namespace Plinth
{
// The screen component. Its record lives beside Component because the tree itself asks whether a
// component is a screen (the ":" step, "parentscreen"); the screen's own behaviour belongs to the
// widgets, which build on this type.
class ComponentScreen : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    ComponentScreen() = default;
    ~ComponentScreen() override = default;

    // The screen's own callbacks, which its scripts find before the global ones. A refused callback
    // (its name is taken) stays the caller's.
    bool AddUICallback(UICallback* callback);
    bool RemoveUICallback(UICallback* callback);
    UICallback* FindUICallback(const UIEventCommand::Name& name) const { return m_callbacks.Find(name); }

    // The data sources of the screen are its direct data-source children, by id; lookups from
    // below stop here.
    const Lattice::IDataSourceReference* GetDataSource(const AsciiString& name) override;
    Lattice::DataSourceReferenceMap GetDataSources() override;

    // What the manager's update asks of a screen; the widgets' screen and dialog types answer.
    // An open dialog freezes the screens behind it until it starts to transition out.
    virtual bool IsDialog() const { return false; }
    virtual bool IsTransitioningOut() const { return false; }
    // The size the screen was laid out for, given by the manager when it builds the screen.
    virtual void SetWorkspaceSize(float width, float height)
    {
        m_workspaceSize[0] = width;
        m_workspaceSize[1] = height;
    }
    const float* GetWorkspaceSize() const { return m_workspaceSize; }

private:
    float m_workspaceSize[2] = {480.0f, 320.0f};
    Lattice::UICallbackList m_callbacks;
};
} // namespace Plinth
