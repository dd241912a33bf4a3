/*
 * Keeps each session in two containers, a vector that owns them in creation order and a map that
 * finds them by name, so creating and destroying must change both. Creating a session beside
 * others also restacks the views.
 */
#include "engine/services/providers/apple/apple_web_view_service.h"

#include "engine/platform/kits/views/view.h"
#include "engine/services/providers/apple/apple_web_view_session.h"
#include "engine/services/providers/apple/provider_apple.h"

#include <algorithm>

namespace Plinth
{
AppleWebViewService::~AppleWebViewService()
{
    // Works from a copy with both containers already emptied, so a call back into the service
    // during destruction finds no session to destroy twice.
    const std::vector<AppleWebViewSession*> sessions = m_sessions;
    m_sessions.clear();
    m_byName.clear();
    for (AppleWebViewSession* session : sessions)
        AppleWebViewSession::Destroy(session);
}

const AsciiString& AppleWebViewService::GetProviderName() const
{
    static const AsciiString s_name(Provider_Apple::GetStaticProviderName());
    return s_name;
}

IWebViewSession* AppleWebViewService::CreateSession(const char* name, int layer, int order)
{
    // Names are unique: a null name or one already in use gets null, and the existing session is
    // left alone.
    if (name == nullptr || m_byName.count(name) != 0)
        return nullptr;
    AppleWebViewSession* session = new AppleWebViewSession(name, layer, order);
    m_sessions.push_back(session);
    m_byName[name] = session;
    if (m_sessions.size() > 1)
        Restack();
    return session;
}

void AppleWebViewService::Restack()
{
    std::vector<AppleWebViewSession*> sequence = m_sessions;
    // Sorted lowest first, because each view brought to the front covers the one before. Layer and
    // order pairs (2,0), (0,5), (0,1) become (0,1), (0,5), (2,0), leaving (2,0) on top.
    std::stable_sort(sequence.begin(), sequence.end(), [](const AppleWebViewSession* a, const AppleWebViewSession* b) {
        return a->GetLayer() != b->GetLayer() ? a->GetLayer() < b->GetLayer() : a->GetOrder() < b->GetOrder();
    });
    const AppleWebViewSession* previous = nullptr;
    for (AppleWebViewSession* session : sequence)
    {
        // Of sessions with equal layer and order, only the first made is brought forward.
        if (previous != nullptr && previous->GetLayer() == session->GetLayer() &&
            previous->GetOrder() == session->GetOrder())
            continue;
        session->GetView().BringSessionToFront();
        previous = session;
    }
}

void AppleWebViewService::DestroySession(IWebViewSession* session)
{
    // Compares addresses without following the pointer, so null or a session already destroyed is
    // ignored.
    auto found = std::find(m_sessions.begin(), m_sessions.end(), session);
    if (found == m_sessions.end())
        return;
    AppleWebViewSession* owned = *found;
    owned->Disable();
    m_sessions.erase(found);
    // The name is read from the session, so this must come before Destroy.
    m_byName.erase(owned->GetName());
    AppleWebViewSession::Destroy(owned);
}

bool AppleWebViewService::GetViewSize(float& width, float& height) const
{
    Kits::RootViewController* root = Kits::RootViewController::Get();
    if (root == nullptr)
        return false;
    const Kits::Rect& frame = root->GetView().GetFrame();
    const float larger = std::max(frame.width, frame.height);
    const float smaller = std::min(frame.width, frame.height);
    const bool portrait = !Kits::IsLandscapeOrientation(root->GetStatusBarOrientation());
    // The orientation decides which side is the width, whichever way round the frame is: 1024 by
    // 768 in portrait gives 768 by 1024. Fractions are cut off.
    width = static_cast<float>(static_cast<int>(portrait ? smaller : larger));
    height = static_cast<float>(static_cast<int>(portrait ? larger : smaller));
    return true;
}

IWebViewSession* AppleWebViewService::GetSession(int index) const
{
    return index >= 0 && index < GetSessionCount() ? m_sessions[static_cast<size_t>(index)] : nullptr;
}

IWebViewSession* AppleWebViewService::GetSession(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    auto found = m_byName.find(name);
    return found != m_byName.end() ? found->second : nullptr;
}
} // namespace Plinth
