/*
 * Checks merges started directly on a handler, through the authentication aggregate and through
 * the user store. The fixture turns each handler result into a line of text, while completion
 * callbacks are folded into one number, result * 10 + cause. A Merger attached to the guest
 * answers the merge requests, and its succeed flag picks the outcome. Store merges are followed by
 * Update before their completions are checked. The last test asks the aggregate for an
 * authentication state over several recording services.
 */
#include "engine/services/merge_result_handler.h"

#include "engine/services/authentication_service.h"
#include "engine/services/services_test_support.h"
#include "engine/services/user.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Plinth;
using namespace Plinth::Testing;

namespace
{
using ::testing::ElementsAre;

// An authentication service with one fixed answer. It records the state and cancel calls it gets,
// so a test can tell from the trace whether a call reached it; the two authenticate methods do
// nothing and never call back.
class RecordingAuthenticationService : public Recorded<IAuthenticationService>
{
public:
    RecordingAuthenticationService(const char* id, AuthenticationState state) : Recorded(id), m_state(state)
    {
    }
    AuthenticationState GetAuthenticationState(User*, const char*) const override
    {
        Record("state " + Key());
        return m_state;
    }
    void CancelAuthentication(int reason) override
    {
        Record("cancel " + Key() + " " + std::to_string(reason));
    }
    void AuthenticateUserHandle(int, const AuthenticateCallback&, const ConfirmCallback&) override {}
    void ReAuthenticateUser(User*, const ReAuthenticateCallback&) override {}

private:
    AuthenticationState m_state;
};

class MergeTest : public ServicesTest
{
protected:
    // The guest is fetched last, once the providers are initialised; the tests use it as both
    // sides of a merge.
    void SetUp() override
    {
        ServicesTest::SetUp();
        Start();
        Manager().InitialiseProviders();
        m_guest = ServiceManager::GetDefaultUser();
    }
    // Writes "<member GUID> <user GUID or null> <result number>". The first part comes from the
    // handler and the second from the user it found, so a member that can't be found still shows
    // its GUID: "gone-guid null 2".
    void Result(const MergeResultHandler& handler, User* user, MergeResult result)
    {
        m_results.push_back(std::string(handler.GetMemberGUID()) + " " +
                            (user ? user->GetLocalGUID() : "null") + " " + std::to_string(result));
    }
    MergeResultHandler::ResultDelegate Recorder()
    {
        return MergeResultHandler::ResultDelegate(this, &MergeTest::Result);
    }

    User* m_guest = nullptr;
    std::vector<std::string> m_results;
};

// Six reports are expected in call order: merged (1), failed by the Merger (2), declined without a
// reason (0), failed with a reason (2), no guest (2) and no member (2).
TEST_F(MergeTest, DoMergeAndDoNotMergeReportTheirResults)
{
    const std::string guid = m_guest->GetLocalGUID();
    Merger merger;
    m_guest->AttachComponent(&merger);
    // The guest stands in as its own member here: both are found again through the store.
    MergeResultHandler handler(m_guest, m_guest, Recorder());
    handler.DoMerge();
    // The same handler can merge again, as it holds no state about an earlier run; this time the
    // Merger reports failure.
    merger.succeed = false;
    handler.DoMerge();
    handler.DoNotMerge(nullptr);
    handler.DoNotMerge("declined");
    // A handler made with a null user finds no guest: the merge fails with the member.
    MergeResultHandler noGuest(nullptr, m_guest, Recorder());
    EXPECT_EQ(noGuest.GetGuestUser(), nullptr);
    noGuest.DoMerge();
    // A user that left the store reads as null.
    User gone("gone-guid", "Gone", false);
    // The User object is alive here, but the handler keeps only its GUID, and the store has no
    // user under it.
    MergeResultHandler goneMember(m_guest, &gone, Recorder());
    goneMember.DoMerge();
    EXPECT_THAT(m_results,
                ElementsAre(guid + " " + guid + " 1", guid + " " + guid + " 2", guid + " " + guid + " 0",
                            guid + " " + guid + " 2", guid + " " + guid + " 2", "gone-guid null 2"));
    // The Merger is a local, so it is detached before it goes out of scope.
    m_guest->DetachComponent(&merger);
}

TEST_F(MergeTest, PreMergeCallbacksDecideOrTheMergeStartsAtOnce)
{
    RecordingAuthenticationService auth("Auth", AuthenticationState_NoAnswer);
    Backend().AddService<IAuthenticationService>(&auth);
    IAuthenticationServiceAggregate* aggregate = Manager().GetServiceAggregate<IAuthenticationService>();
    Merger merger;
    m_guest->AttachComponent(&merger);
    MergeResultHandler handler(m_guest, m_guest, Recorder());
    // With no pre-merge callback registered the aggregate starts the merge itself, which gives the
    // one result.
    aggregate->CallPreMergeCallbacks(handler);
    EXPECT_EQ(m_results.size(), 1u);

    std::vector<std::string> order;
    auto first = [&order](const MergeResultHandler& h) { order.push_back("first " + h.GetGuestGUID()); };
    auto second = [&order](const MergeResultHandler& h) { order.push_back("second " + h.GetGuestGUID()); };
    aggregate->RegisterPreMergeCallback(PreMergeCallback(first, &decltype(first)::operator()));
    aggregate->RegisterPreMergeCallback(PreMergeCallback(second, &decltype(second)::operator()));
    // Now both callbacks run, in the order they were registered, and the decision is theirs.
    // Neither calls DoMerge, so the result count stays at 1.
    aggregate->CallPreMergeCallbacks(handler);
    const std::string guid = m_guest->GetLocalGUID();
    EXPECT_THAT(order, ElementsAre("first " + guid, "second " + guid));
    EXPECT_EQ(m_results.size(), 1u);

    std::vector<int> completions;
    // Packs both enums into one number: Merged (1) from UserStore (1) gives 11, and Merged from
    // OnlineSignIn (0) gives 10.
    auto complete = [&completions](User*, MergeResult result, MergeCause cause)
    { completions.push_back(result * 10 + cause); };
    aggregate->RegisterMergeCompleteCallback(
        MergeCompleteCallback(complete, &decltype(complete)::operator()));
    // The user store's own merge has its own pre-merge callback (none here), not the aggregate's, and
    // reports through the aggregate with its cause.
    Manager().GetUserStore()->StartMergeUser(m_guest, m_guest);
    Manager().GetUserStore()->Update();
    // Still the two entries from the aggregate's own call: the store's merge did not run these
    // callbacks.
    EXPECT_EQ(order.size(), 2u);
    aggregate->CallMergeCompleteCallbacks(m_guest, MergeResult_Merged, MergeCause_OnlineSignIn);
    EXPECT_THAT(completions, ElementsAre(11, 10));
    m_guest->DetachComponent(&merger);
    Backend().RemoveService<IAuthenticationService>(&auth);
}

// Runs the store's merge once for each answer of the should-merge query. The query returns the
// decision and passes its reason back through the pointer reference.
TEST_F(MergeTest, TheUserStoresMergeAsksWhetherToMergeAndReportsWithItsCause)
{
    RecordingAuthenticationService auth("Auth", AuthenticationState_NoAnswer);
    Backend().AddService<IAuthenticationService>(&auth);
    std::vector<int> completions;
    auto complete = [&completions](User*, MergeResult result, MergeCause cause)
    { completions.push_back(result * 10 + cause); };
    Manager().GetServiceAggregate<IAuthenticationService>()->RegisterMergeCompleteCallback(
        MergeCompleteCallback(complete, &decltype(complete)::operator()));
    Merger merger;
    m_guest->AttachComponent(&merger);
    struct Case
    {
        bool merge;
        const char* reason;
        int completion;
    };
    // The expected numbers are result * 10 + cause, with UserStore (1) as the cause: merged is 11,
    // declined is 1 and failed is 21. A refusal with the text "source user is null" counts as
    // declined, while "other" counts as failed.
    const Case cases[] = {{true, nullptr, 11}, {false, "source user is null", 1}, {false, "other", 21}};
    UserStore& store = *Manager().GetUserStore();
    for (const Case& c : cases)
    {
        // Emptied for each case, so ElementsAre also proves that a merge reports exactly once.
        completions.clear();
        auto query = [&c](User*, User*, const char*& reason)
        {
            reason = c.reason;
            return c.merge;
        };
        store.SetShouldMergeQuery(UserStore::ShouldMergeQuery(query, &decltype(query)::operator()));
        store.StartMergeUser(m_guest, m_guest);
        store.Update();
        EXPECT_THAT(completions, ElementsAre(c.completion)) << (c.reason ? c.reason : "merge");
    }
    m_guest->DetachComponent(&merger);
    Backend().RemoveService<IAuthenticationService>(&auth);
}

// A pre-merge callback that keeps a copy of the handler and finishes the merge through it later:
// the store's merge is still known as finished and leaves its list.
TEST_F(MergeTest, AMergeFinishedThroughACopiedHandlerLeavesTheStoresList)
{
    Merger merger;
    m_guest->AttachComponent(&merger);
    UserStore& store = *Manager().GetUserStore();
    std::vector<MergeResultHandler> kept;
    // Copies the handler and decides nothing, so the merge stays open after the callback returns.
    auto keep = [&kept](const MergeResultHandler& handler) { kept.push_back(handler); };
    store.SetPreMergeCallback(Delegate1<void, const MergeResultHandler&>(keep, &decltype(keep)::operator()));
    store.StartMergeUser(m_guest, m_guest);
    store.StartMergeUser(m_guest, m_guest);
    ASSERT_EQ(kept.size(), 2u);
    store.Update();
    EXPECT_EQ(store.GetMergesInFlight(), 2u) << "nothing has finished yet";
    // DoMerge binds its callback to this very element, so it is called only after both copies are
    // in the vector; another push_back could move the elements.
    kept[0].DoMerge();
    store.Update();
    EXPECT_EQ(store.GetMergesInFlight(), 1u) << "one report finishes one merge";
    // A refusal ends a merge just as a completed one does: the count goes from 1 to 0.
    kept[1].DoNotMerge("other");
    store.Update();
    EXPECT_EQ(store.GetMergesInFlight(), 0u);
    // The callback writes to the local vector, so the store is given an empty delegate before that
    // vector is destroyed.
    store.SetPreMergeCallback(Delegate1<void, const MergeResultHandler&>());
    m_guest->DetachComponent(&merger);
}

// The aggregate asks its members in the order they were added and takes the first answer other
// than NoAnswer. In the third case NotLinked therefore wins over the later Linked; if all give
// NoAnswer, so does the aggregate.
TEST_F(MergeTest, TheAuthenticationStateIsTheFirstRealAnswerOfAnyMember)
{
    struct Case
    {
        std::vector<AuthenticationState> answers;
        AuthenticationState state;
    };
    const Case cases[] = {
        {{AuthenticationState_NoAnswer, AuthenticationState_Linked}, AuthenticationState_Linked},
        {{AuthenticationState_NoAnswer, AuthenticationState_NoAnswer}, AuthenticationState_NoAnswer},
        {{AuthenticationState_NotLinked, AuthenticationState_Linked}, AuthenticationState_NotLinked},
    };
    for (const Case& c : cases)
    {
        std::vector<std::unique_ptr<RecordingAuthenticationService>> members;
        for (size_t i = 0; i < c.answers.size(); ++i)
        {
            members.push_back(std::make_unique<RecordingAuthenticationService>(
                ("A" + std::to_string(i)).c_str(), c.answers[i]));
            Backend().AddService<IAuthenticationService>(members.back().get());
        }
        // None is initialised: the query asks them all the same.
        EXPECT_EQ(
            Manager().GetServiceAggregate<IAuthenticationService>()->GetAuthenticationState(m_guest, "x"),
            c.state);
        // Drops the "state" entries of the query above, so whatever is left in the trace would
        // come from the cancel.
        Trace().clear();
        Manager().GetServiceAggregate<IAuthenticationService>()->CancelAuthentication(0);
        // Unlike the state query, a cancel does not reach members that are not initialised.
        EXPECT_TRUE(Trace().empty());
        // The backend was given raw pointers, so the services are taken off it before the vector
        // frees them.
        for (auto& member : members)
            Backend().RemoveService<IAuthenticationService>(member.get());
    }
}
} // namespace
