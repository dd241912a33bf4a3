#pragma once

// A pending decision on merging a guest into a member user. It names both users by local GUID and
// finds them again each time, so a user deleted meanwhile reads as null.

#include "engine/core/delegate.h"

#include <string>

namespace Plinth
{
class User;

enum MergeResult : int
{
    MergeResult_Declined = 0,
    MergeResult_Merged = 1,
    MergeResult_Failed = 2,
};

enum MergeCause : int
{
    MergeCause_OnlineSignIn = 0,
    MergeCause_UserStore = 1,
};

class MergeResultHandler
{
public:
    using ResultDelegate = Delegate3<void, const MergeResultHandler&, User*, MergeResult>;

    // A null user leaves its GUID empty, which finds no user.
    MergeResultHandler(User* guest, User* member, const ResultDelegate& result);
    virtual ~MergeResultHandler() {}

    User* GetGuestUser() const;
    User* GetMemberUser() const;
    const std::string& GetGuestGUID() const { return m_guestGUID; }
    const std::string& GetMemberGUID() const { return m_memberGUID; }

    // Starts the merge; the result arrives through the result delegate, bound to this object, so
    // it must stay alive until the member reports completion.
    void DoMerge() const;
    void DoNotMerge(const char* reason) const;
    void MergeCallback(bool success, const char* message) const;

private:
    std::string m_guestGUID;
    std::string m_memberGUID;
    ResultDelegate m_result;
};
} // namespace Plinth
