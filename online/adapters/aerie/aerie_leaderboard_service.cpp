/*
 * Serves friends' leaderboards to the engine from the rows that the online client holds. The
 * service finds a board by name, the board makes one view per time span, and a view keeps a client
 * board, its pages and its waiting requests for each user. A request that the held rows can answer
 * is answered inside the call; others wait in a queue until a listener brings the client's answer,
 * which refills the pages first and then runs the delegates. Scores take a separate path, through
 * one queue that the service answers in order.
 */
#include "online/adapters/aerie/aerie_leaderboard_service.h"

#include <cstring>
#include <utility>

#include "engine/services/service_manager.h"
#include "engine/services/user.h"
#include "online/adapters/aerie/provider_aerie.h"
#include "online/client/client.h"
#include "online/client/json/json_value.h"
#include "online/client/user/user.h"

namespace Plinth
{
namespace
{
// The client's names of the time spans, in the engine's order.
constexpr const char* c_timeSpans[] = {"allTime", "weekly", "daily", "weekly_lastweek", "daily_yesterday"};

// The engine's option that asks for friends without a score as well.
constexpr LeaderboardViewOptions c_withFriendsWithoutScore = 1;

// A refused page request is still answered, with a null page and the status that says no download
// started, so a delegate must test the error or the page before it reads rows.
void Refuse(const ILeaderboardView::PageDelegate& delegate, LeaderboardErrorType error)
{
    delegate(error, nullptr, LeaderboardDownload_NotStarted);
}
} // namespace

// Pages.

void AerieLeaderboardPage::Fill(const Aerie::UserLeaderboard& board, AeriePlayers& players)
{
    // Refilling replaces the entries but not the page object, so a page pointer stays good while
    // entry pointers taken before the refill do not.
    m_entries.clear();
    // Page numbers start at 1, which LoadPage checks before a page is made. Number 2 with size 2
    // starts at index 2, so a board of three rows gives that page one entry. The product is taken
    // in 64 bits so that a high page number cannot wrap round to the early rows.
    const uint64_t first = static_cast<uint64_t>(m_number - 1) * m_pageSize;
    for (uint64_t index = first; index < first + m_pageSize && index < board.GetEntryCount(); ++index)
    {
        const Aerie::StrongPtr<Aerie::LeaderboardEntry> entry =
            Aerie::StrongPtr<Aerie::LeaderboardEntry>::Adopt(board.GetEntry(static_cast<uint32_t>(index)));
        // A row the client does not give is left out, so a page can hold fewer entries than its
        // span of the board, and an entry's index need not match its index there.
        if (entry.Get() == nullptr)
            continue;
        Aerie::Player* player = entry->PlayerLink();
        const char* id = player != nullptr ? player->GetId("aerieId") : nullptr;
        m_entries.emplace_back(entry->GetScore(), entry->GetRank(), id != nullptr ? id : "",
                               players.Wrap(player));
    }
}

// Views.

class AerieLeaderboardView::Listener : public Aerie::IUserLeaderboardListener
{
public:
    explicit Listener(AerieLeaderboardView* view) : m_view(view) {}
    void OnLeaderboardUpdated(const char* message, Aerie::UserLeaderboard* board, int32_t, int32_t) override
    {
        if (m_view != nullptr)
            m_view->Updated(board, message);
    }
    // The listener is reference counted and may outlive its view, so the view cuts the link and
    // later answers do nothing.
    void Detach() { m_view = nullptr; }

private:
    AerieLeaderboardView* m_view;
};

AerieLeaderboardView::AerieLeaderboardView(AerieLeaderboard* leaderboard, const char* timeSpan)
    : m_leaderboard(leaderboard), m_timeSpan(timeSpan), m_listener(new Listener(this))
{
}

// Detaching comes first, so that nothing heard while the boards are being let go can reach a view
// that is half destroyed. Rows are stored only once they have a board, so m_board needs no null
// check here.
AerieLeaderboardView::~AerieLeaderboardView()
{
    m_listener->Detach();
    for (auto& [user, rows] : m_rows)
        rows.m_board->RemoveListener(m_listener.Get());
}

// The match is on the exact text. A null message and "cache returned" both mean that rows are
// there, and a text not listed here counts as a plain failure.
LeaderboardErrorType AerieLeaderboardView::ErrorTypeOf(const char* message)
{
    if (message == nullptr || std::strcmp(message, "cache returned") == 0)
        return LeaderboardError_None;
    if (std::strcmp(message, "guest user") == 0)
        return LeaderboardError_Guest;
    if (std::strcmp(message, "invalid tokens") == 0)
        return LeaderboardError_InvalidTokens;
    return LeaderboardError_Failed;
}

// Finds the user's rows or makes them on first use. Null means that the user has no client user or
// that the client gives no board. Nothing erases from m_rows while the view lives, and a std::map
// does not move its values, so the returned pointer stays good when other users are added.
AerieLeaderboardView::Rows* AerieLeaderboardView::RowsOf(const User* user, LeaderboardViewOptions options)
{
    const Aerie::StrongPtr<Aerie::User> aerieUser =
        m_leaderboard->GetService()->GetProvider()->AerieUserOf(const_cast<User*>(user));
    if (aerieUser.Get() == nullptr)
        return nullptr;
    const auto found = m_rows.find(aerieUser.Get());
    if (found != m_rows.end())
        return &found->second;
    const Aerie::StrongPtr<Aerie::Leaderboard> leaderboard = m_leaderboard->GetAerieLeaderboard();
    if (leaderboard.Get() == nullptr)
        return nullptr;
    Aerie::StrongPtr<Aerie::UserLeaderboard> board =
        Aerie::StrongPtr<Aerie::UserLeaderboard>::Adopt(leaderboard->GetUserLeaderboard(
            aerieUser.Get(), m_timeSpan.c_str(), false, (options & c_withFriendsWithoutScore) != 0));
    if (board.Get() == nullptr)
        return nullptr;
    // One listener hears the boards of all users of this view, which is why Updated has to look up
    // whose rows an answer belongs to.
    board->AddListener(m_listener.Get());
    Rows& rows = m_rows[aerieUser.Get()];
    rows.m_board = std::move(board);
    return &rows;
}

AerieLeaderboardPage& AerieLeaderboardView::PageOf(Rows& rows, unsigned int page, unsigned int pageSize,
                                                   LeaderboardViewOptions options)
{
    // Indexing makes an empty slot for a new key, which is filled just below. Size and options are
    // part of the key, so page 1 of size 10 and page 1 of size 2 are separate objects.
    std::unique_ptr<AerieLeaderboardPage>& made = rows.m_pages[{page, pageSize, options}];
    if (made == nullptr)
    {
        made = std::make_unique<AerieLeaderboardPage>(page, pageSize, options);
        made->Fill(*rows.m_board, m_leaderboard->GetService()->Players());
    }
    return *made;
}

bool AerieLeaderboardView::LoadPage(unsigned int page, unsigned int pageSize, LeaderboardViewOptions options,
                                    const PageDelegate& delegate, bool reload)
{
    // Page 0 has to be stopped here because Fill subtracts one from the number.
    Rows* rows = page >= 1 && pageSize > 0 ? RowsOf(ServiceManager::GetDefaultUser(), options) : nullptr;
    if (rows == nullptr)
    {
        Refuse(delegate, LeaderboardError_Failed);
        return false;
    }
    // Held rows are enough even for a page not yet made, since PageOf cuts it from them without a
    // call to the client.
    if (!reload && (rows->m_pages.count({page, pageSize, options}) != 0 || rows->m_board->HasData()))
    {
        delegate(LeaderboardError_None, &PageOf(*rows, page, pageSize, options),
                 LeaderboardDownload_Finished);
        return true;
    }
    rows->m_pageRequests.push_back({page, pageSize, options, delegate});
    // Answers inside the call when the client can tell at once (a guest, rows it still holds).
    Aerie::StrongPtr<Aerie::UserLeaderboard> board = rows->m_board;
    // Updated may run inside this call, and the delegates with it; the local pointer holds the
    // board until the call returns.
    board->Refresh();
    // True means only that the request was taken up. Whether it worked is told by the delegate,
    // perhaps before this return.
    return true;
}

bool AerieLeaderboardView::FindPage(const ILeaderboardPage* page, unsigned int& number,
                                    unsigned int& pageSize, LeaderboardViewOptions& options) const
{
    for (const auto& [user, rows] : m_rows)
    {
        for (const auto& [key, made] : rows.m_pages)
        {
            // Only addresses are compared, so the page passed in is not read, and the caller gets
            // its values from the view's own copy.
            if (made.get() != page)
                continue;
            number = made->GetPageNumber();
            pageSize = made->GetPageSize();
            options = made->GetOptions();
            return true;
        }
    }
    return false;
}

bool AerieLeaderboardView::LoadNextPage(const ILeaderboardPage* page, const PageDelegate& delegate)
{
    unsigned int number = 0, pageSize = 0;
    LeaderboardViewOptions options = 0;
    if (!FindPage(page, number, pageSize, options))
    {
        Refuse(delegate, LeaderboardError_Failed);
        return false;
    }
    // There is no check for a last page: past the end of the board the delegate gets a page with
    // no entries and no error.
    return LoadPage(number + 1, pageSize, options, delegate, false);
}

bool AerieLeaderboardView::LoadPreviousPage(const ILeaderboardPage* page, const PageDelegate& delegate)
{
    // This test comes before the lookup, so a null page is refused as not allowed, while a page
    // unknown to the view is refused as failed.
    if (page == nullptr || page->GetPageNumber() <= 1)
    {
        Refuse(delegate, LeaderboardError_NotAllowed);
        return false;
    }
    unsigned int number = 0, pageSize = 0;
    LeaderboardViewOptions options = 0;
    if (!FindPage(page, number, pageSize, options))
    {
        Refuse(delegate, LeaderboardError_Failed);
        return false;
    }
    return LoadPage(number - 1, pageSize, options, delegate, false);
}

// Walks the rows until one carries the wanted id and returns the rank the client gave that row.
// Zero stands for not found, and callers treat only ranks above zero as an answer. An empty id
// ends the loop at once, so it cannot match a player.
long long AerieLeaderboardView::RankOf(const Aerie::UserLeaderboard& board, const std::string& aerieId) const
{
    for (uint32_t index = 0; !aerieId.empty() && index < board.GetEntryCount(); ++index)
    {
        const Aerie::StrongPtr<Aerie::LeaderboardEntry> entry =
            Aerie::StrongPtr<Aerie::LeaderboardEntry>::Adopt(board.GetEntry(index));
        const char* id = entry.Get() != nullptr && entry->PlayerLink() != nullptr
                             ? entry->PlayerLink()->GetId("aerieId")
                             : nullptr;
        if (id != nullptr && aerieId == id)
            return entry->GetRank();
    }
    return 0;
}

void AerieLeaderboardView::GetRank(const User* user, const RankDelegate& delegate)
{
    Rows* rows = RowsOf(user, 0);
    const char* aerieId = rows != nullptr ? rows->m_board->GetUser()->GetAerieId() : nullptr;
    if (rows == nullptr || aerieId == nullptr)
    {
        delegate(LeaderboardError_Failed, 0);
        return;
    }
    if (rows->m_board->HasData())
    {
        const long long rank = RankOf(*rows->m_board, aerieId);
        delegate(rank > 0 ? LeaderboardError_None : LeaderboardError_Failed, rank);
        return;
    }
    // The id is stored as a string of its own, so the queued request does not lean on the client's
    // text while it waits.
    rows->m_rankRequests.push_back({aerieId, delegate});
    Aerie::StrongPtr<Aerie::UserLeaderboard> board = rows->m_board;
    board->Refresh();
}

void AerieLeaderboardView::Updated(Aerie::UserLeaderboard* board, const char* message)
{
    const auto found = board != nullptr ? m_rows.find(board->GetUser()) : m_rows.end();
    // An answer counts only if it comes from the very board held for that user; another board of
    // the same user is ignored.
    if (found == m_rows.end() || found->second.m_board.Get() != board)
        return;
    Rows* rows = &found->second;
    const LeaderboardErrorType error = ErrorTypeOf(message);
    // Rows came (invalid tokens still bring the rows of the friends whose tokens held): every page
    // made follows them.
    const bool rowsCame = error == LeaderboardError_None || error == LeaderboardError_InvalidTokens;
    if (rowsCame)
    {
        for (auto& [key, page] : rows->m_pages)
            page->Fill(*board, m_leaderboard->GetService()->Players());
    }
    // A delegate may ask again: what it asks waits for the next answer.
    std::vector<PageRequest> pages;
    // Swapping empties the queues before a delegate runs, so the loops below walk local vectors
    // that a new request cannot grow under them.
    pages.swap(rows->m_pageRequests);
    std::vector<RankRequest> ranks;
    ranks.swap(rows->m_rankRequests);
    // Keeps the board alive until the last delegate has returned, as RankOf still reads it after
    // the page delegates have run.
    const Aerie::StrongPtr<Aerie::UserLeaderboard> keep(board);
    for (const PageRequest& request : pages)
    {
        if (!rowsCame)
        {
            Refuse(request.m_delegate, error);
            continue;
        }
        request.m_delegate(error, &PageOf(*rows, request.m_page, request.m_pageSize, request.m_options),
                           LeaderboardDownload_Finished);
    }
    for (const RankRequest& request : ranks)
    {
        const long long rank = rowsCame ? RankOf(*board, request.m_aerieId) : 0;
        // Invalid tokens do not spoil a rank: if the user's row is found the answer is no error,
        // while a page request gets the token error along with its page.
        request.m_delegate(!rowsCame  ? error
                           : rank > 0 ? LeaderboardError_None
                                      : LeaderboardError_Failed,
                           rank);
    }
}

// Boards.

AerieLeaderboard::AerieLeaderboard(AerieLeaderboardService* service, std::string referenceId)
    : m_service(service), m_referenceId(std::move(referenceId))
{
}

// Asks the client anew at each call instead of keeping the definition, so the result follows what
// the client has at that moment.
Aerie::StrongPtr<Aerie::Leaderboard> AerieLeaderboard::GetAerieLeaderboard() const
{
    Aerie::Client* client = m_service->GetProvider()->GetClient();
    Aerie::FriendLeaderboardSystem* system =
        client != nullptr ? client->GetFriendLeaderboardSystem() : nullptr;
    return system != nullptr
               ? Aerie::StrongPtr<Aerie::Leaderboard>::Adopt(system->GetLeaderboard(m_referenceId.c_str()))
               : Aerie::StrongPtr<Aerie::Leaderboard>();
}

ILeaderboardView* AerieLeaderboard::GetView(LeaderboardGlobality globality, LeaderboardTimeSpan timeSpan)
{
    // The bound protects both m_views and c_timeSpans, which have five places each: span 4 gives
    // "daily_yesterday" and span 5 gives null.
    if (globality != LeaderboardGlobality_Friends || timeSpan < 0 ||
        static_cast<size_t>(timeSpan) >= m_views.size())
        return nullptr;
    std::unique_ptr<AerieLeaderboardView>& view = m_views[static_cast<size_t>(timeSpan)];
    if (view == nullptr)
        view = std::make_unique<AerieLeaderboardView>(this, c_timeSpans[timeSpan]);
    return view.get();
}

void AerieLeaderboard::SubmitScore(const User* user, long long score, const char* metadata,
                                   const Delegate1<void, LeaderboardErrorType>& completion)
{
    m_service->Submit(user, m_referenceId, score, metadata, completion);
}

// The service.

class AerieLeaderboardService::Listener : public Aerie::ILeaderboardProviderListener
{
public:
    explicit Listener(AerieLeaderboardService* service) : m_service(service) {}
    void OnScoreSubmitted(const char* message) override
    {
        if (m_service != nullptr)
            m_service->Submitted(message);
    }
    void Detach() { m_service = nullptr; }

private:
    AerieLeaderboardService* m_service;
};

AerieLeaderboardService::AerieLeaderboardService(Provider_Aerie* provider)
    : m_provider(provider), m_listener(new Listener(this))
{
}

// The boards are cleared by hand because m_players is declared after m_boards and would otherwise
// be destroyed before them, while pages still point at its players. The client may already be
// gone, hence the test before the listener is removed.
AerieLeaderboardService::~AerieLeaderboardService()
{
    m_listener->Detach();
    // The views let go of the client's boards before the players they show.
    m_boards.clear();
    if (Aerie::FriendLeaderboardSystem* system = System())
        system->RemoveListener(m_listener.Get());
}

const AsciiString& AerieLeaderboardService::GetProviderName() const
{
    return AerieProviderName();
}

Aerie::FriendLeaderboardSystem* AerieLeaderboardService::System() const
{
    Aerie::Client* client = m_provider->GetClient();
    return client != nullptr ? client->GetFriendLeaderboardSystem() : nullptr;
}

// The listener joins the client only here, so scores sent before this succeeds would get no answer
// through it.
bool AerieLeaderboardService::Initialise()
{
    if (!ILeaderboardService::Initialise())
        return false;
    Aerie::FriendLeaderboardSystem* system = System();
    if (system == nullptr)
        return false;
    system->AddListener(m_listener.Get());
    return true;
}

ILeaderboard* AerieLeaderboardService::GetLeaderboard(const char* name) const
{
    Aerie::FriendLeaderboardSystem* system = System();
    if (name == nullptr || system == nullptr)
        return nullptr;
    // The client is asked before the map is touched, so an unknown name leaves no empty entry
    // behind. A known name gives the same board object each time.
    if (const Aerie::StrongPtr<Aerie::Leaderboard> known =
            Aerie::StrongPtr<Aerie::Leaderboard>::Adopt(system->GetLeaderboard(name));
        known.Get() == nullptr)
        return nullptr;
    std::unique_ptr<AerieLeaderboard>& board = m_boards[name];
    if (board == nullptr)
        board = std::make_unique<AerieLeaderboard>(const_cast<AerieLeaderboardService*>(this), name);
    return board.get();
}

void AerieLeaderboardService::SetLeaderboardScore(const User* user, const char* board, long long score,
                                                  const Delegate1<void, LeaderboardErrorType>& completion)
{
    SetLeaderboardScore(user, board, score, nullptr, completion);
}

void AerieLeaderboardService::SetLeaderboardScore(const User* user, const char* board, long long score,
                                                  const char* tag,
                                                  const Delegate1<void, LeaderboardErrorType>& completion)
{
    // The completion is called on both paths: by Submit or its answer for a known board, at once
    // for an unknown one.
    if (ILeaderboard* leaderboard = GetLeaderboard(board))
        leaderboard->SubmitScore(user, score, tag, completion);
    else
        completion(LeaderboardError_Failed);
}

void AerieLeaderboardService::Submit(const User* user, const std::string& referenceId, long long score,
                                     const char* metadata,
                                     const Delegate1<void, LeaderboardErrorType>& completion)
{
    Aerie::FriendLeaderboardSystem* system = System();
    const Aerie::StrongPtr<Aerie::User> aerieUser = m_provider->AerieUserOf(const_cast<User*>(user));
    // Checked before queuing, since a completion left in the queue without a submission would take
    // the answer meant for the next score.
    if (system == nullptr || aerieUser.Get() == nullptr)
    {
        completion(LeaderboardError_Failed);
        return;
    }
    // The client answers a guest inside the call: the completion is queued first.
    m_submissions.push_back(completion);
    const Aerie::JsonValue meta(metadata != nullptr ? metadata : "");
    // Missing metadata goes as a null pointer, which keeps it distinct from metadata that is an
    // empty string.
    system->SubmitScore(aerieUser.Get(), referenceId.c_str(), static_cast<int32_t>(score),
                        metadata != nullptr ? &meta : nullptr);
}

void AerieLeaderboardService::Submitted(const char* message)
{
    // Answers carry no mark of their score, so they are matched by order alone: with A and B
    // waiting, the first answer goes to A.
    if (m_submissions.empty())
        return;
    // Copied and popped before it runs, so a completion that submits another score adds to a queue
    // that is already in order.
    const Delegate1<void, LeaderboardErrorType> completion = m_submissions.front();
    m_submissions.pop_front();
    // The guest text for scores differs from the one for rows, so ErrorTypeOf would not recognise
    // it.
    const bool guest = message != nullptr && std::strcmp(message, "user is a guest") == 0;
    completion(message == nullptr ? LeaderboardError_None
               : guest            ? LeaderboardError_Guest
                                  : LeaderboardError_Failed);
}
} // namespace Plinth
