/*
 * Reports how a guest-to-member merge ended through one delegate, whether it ran, could not start
 * or was turned down. Only the GUIDs are kept, so each step looks its users up in the user store
 * when it runs. DoMerge gives the member a delegate to MergeCallback, which turns the success flag
 * into the final result.
 */
#include "engine/services/merge_result_handler.h"

#include "engine/services/service_manager.h"
#include "engine/services/user.h"
#include "engine/services/user_store.h"

namespace Plinth
{
namespace
{
User* FindUser(const std::string& guid)
{
    UserStore* store = ServiceManager::GetInstance()->GetUserStore();
    if (store == nullptr || guid.empty())
        return nullptr;
    return store->GetUser(guid.c_str());
}
} // namespace

MergeResultHandler::MergeResultHandler(User* guest, User* member, const ResultDelegate& result)
    : m_guestGUID(guest != nullptr ? guest->GetLocalGUID() : ""),
      m_memberGUID(member != nullptr ? member->GetLocalGUID() : ""), m_result(result)
{
}

User* MergeResultHandler::GetGuestUser() const
{
    return FindUser(m_guestGUID);
}

User* MergeResultHandler::GetMemberUser() const
{
    return FindUser(m_memberGUID);
}

void MergeResultHandler::DoMerge() const
{
    User* member = GetMemberUser();
    User* guest = GetGuestUser();
    if (member == nullptr || guest == nullptr)
    {
        // With only the guest missing the delegate still gets the member; with the member missing
        // it gets null.
        m_result(*this, member, MergeResult_Failed);
        return;
    }
    member->MergeUser(guest, Delegate2<void, bool, const char*>(this, &MergeResultHandler::MergeCallback));
}

void MergeResultHandler::DoNotMerge(const char* reason) const
{
    // A null reason gives Declined; a reason text gives Failed.
    m_result(*this, GetMemberUser(), reason != nullptr ? MergeResult_Failed : MergeResult_Declined);
}

void MergeResultHandler::MergeCallback(bool success, const char* message) const
{
    (void)message;
    m_result(*this, GetMemberUser(), success ? MergeResult_Merged : MergeResult_Failed);
}
} // namespace Plinth
