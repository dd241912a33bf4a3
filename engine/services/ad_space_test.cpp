// Ad spaces: banners read from texts, XML, JSON and value trees; rewards and their states; status
// and readiness; event callbacks that change their own list while they run; click tracking; and
// the name of the state file an alias gives.
#include "engine/services/ad_space.h"

#include "engine/services/ad_test_support.h"
#include "engine/services/json_tree_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <tinyxml.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Plinth;
using namespace Plinth::Testing;

namespace
{
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int32_t c_max = std::numeric_limits<int32_t>::max();
constexpr int32_t c_min = std::numeric_limits<int32_t>::min();

// A text that does not parse is recorded as a failure together with the text, but the test goes on
// with whatever value the reader left.
Json::Value ParseJson(const std::string& text)
{
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text;
    return value;
}

// Gives a pair in the same "first,second" form that the case tables use, so that expectations stay
// plain texts and a failed comparison prints readable numbers.
std::string Pair(const AdPair& pair)
{
    return std::to_string(pair.first) + "," + std::to_string(pair.second);
}

TEST(AdSpace, NumbersFromTextsAndTreesStayInside32Bits)
{
    // As with strtol, leading blanks are skipped and reading stops at the first character that is
    // not part of the number. 2147483648 is one past the upper end and must clamp rather than wrap
    // to the negative end. The 24-digit text overflows even a 64-bit long, so strtol's own limit
    // value must also end up as c_max.
    const struct
    {
        const char* text;
        int32_t expected;
    } texts[] = {{"42", 42},
                 {" -7", -7},
                 {"12abc", 12},
                 {"abc", 0},
                 {"", 0},
                 {"2147483647", c_max},
                 {"2147483648", c_max},
                 {"99999999999", c_max},
                 {"-99999999999", c_min},
                 {"999999999999999999999999", c_max}};
    for (const auto& c : texts)
        EXPECT_EQ(AdNumberFromText(c.text), c.expected) << c.text;
    // Null must be caught before strtol, which needs a valid pointer; it then reads like an empty
    // text.
    EXPECT_EQ(AdNumberFromText(nullptr), 0);
    // Converting a double that does not fit into int32_t is undefined in C++, so the ends must be
    // dealt with before the cast. Truncation goes toward zero: -5.5 gives -5, not -6. An infinity
    // is not treated as a very large number: 1e300 clamps to c_max while infinity gives 0.
    const struct
    {
        double value;
        int32_t expected;
    } numbers[] = {{320.9, 320},
                   {-5.5, -5},
                   {1e300, c_max},
                   {-1e300, c_min},
                   {std::nan(""), 0},
                   {std::numeric_limits<double>::infinity(), 0},
                   {-std::numeric_limits<double>::infinity(), 0}};
    for (const auto& c : numbers)
        EXPECT_EQ(AdNumberFromDouble(c.value), c.expected) << c.value;
}

TEST(AdSpace, ABannersSizeAndPositionSplitAtTheLastComma)
{
    // An expected "7,8" means that the text was refused and the starting pair survived. "10,20,30"
    // splits into "10,20" and "30"; reading the first part stops at its own comma, which gives 10
    // and 30. The last two rows show that each part clamps on its own.
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {{"320x50", "7,8"},
                 {"320,50", "320,50"},
                 {"10,20,30", "10,30"},
                 {",50", "7,8"},
                 {"320,", "7,8"},
                 {"", "7,8"},
                 {"99999999999,5", "2147483647,5"},
                 {"-99999999999,-1", "-2147483648,-1"}};
    for (const auto& c : cases)
    {
        // The starting pair is not zero, so a refused text can be told from one that was read as
        // zeros: "320," must leave 7,8 and not give 320,0.
        BannerAd banner("banner", "");
        banner.GetSize() = AdPair(7, 8);
        banner.GetPosition() = AdPair(7, 8);
        banner.SetSize(c.text);
        EXPECT_EQ(Pair(banner.GetSize()), c.expected) << c.text;
        // The size goes through its setter and the position through the property route, so one
        // table covers both ways in.
        banner.SetProperty("position", c.text);
        EXPECT_EQ(Pair(banner.GetPosition()), c.expected) << c.text;
    }
}

TEST(AdSpace, PropertiesRouteTheSpaceIdAndTheBannersOwnNames)
{
    BannerAd banner("banner", "old");
    banner.SetProperty("size", "320,50");
    banner.SetProperty("centered", "true");
    // The id given to the constructor is replaced; "spaceId" goes to the space's own field, which
    // GetSpaceID reads.
    banner.SetProperty("spaceId", "unit-7");
    banner.SetProperty("content", "hello");
    EXPECT_EQ(Pair(banner.GetSize()), "320,50");
    EXPECT_TRUE(banner.GetCentered());
    EXPECT_STREQ(banner.GetSpaceID()._GetPtr(), "unit-7");
    EXPECT_STREQ(banner.GetProperty("content")._GetPtr(), "hello");
    // A name the banner takes for itself is used up by the banner and not also stored in the
    // property map.
    EXPECT_TRUE(banner.GetProperty("size").IsEmpty());
    EXPECT_TRUE(banner.GetProperty("missing").IsEmpty());
    // The comparison is case-sensitive, and a text that does not match turns the flag off instead
    // of leaving it as it was.
    banner.SetProperty("centered", "TRUE");
    EXPECT_FALSE(banner.GetCentered());
    // Only a banner reads "size"; another kind keeps it as a property.
    FullscreenAd fullscreen("full", "");
    fullscreen.SetProperty("size", "1,2");
    EXPECT_STREQ(fullscreen.GetProperty("size")._GetPtr(), "1,2");
}

// One row for the three banner build tests; the source is XML or JSON text depending on the test.
// Where built is false, the remaining fields hold a new banner's defaults, which shows that a
// refused build applied nothing.
struct BuildCase
{
    const char* what;
    std::string source;
    bool built;
    const char* size;
    const char* position;
    bool centered;
};

TEST(AdSpace, BannerBuildsFromXml)
{
    // The second row has a valid position and centered flag, yet neither may be applied, because
    // the height is missing. An empty position has no comma and so changes nothing, and "yes" is
    // not "true". Numbers too large for 32 bits are clamped here and do not refuse the build.
    const BuildCase cases[] = {
        {"all", R"(<b width="320" height="50" position="10,20" centered="true"/>)", true, "320,50", "10,20",
         true},
        {"no height: nothing applied", R"(<b width="320" position="10,20" centered="true"/>)", false, "0,0",
         "0,0", false},
        {"empty position, other centered", R"(<b width="1" height="2" position="" centered="yes"/>)", true,
         "1,2", "0,0", false},
        {"huge numbers clamp", R"(<b width="99999999999" height="-99999999999"/>)", true,
         "2147483647,-2147483648", "0,0", false},
    };
    for (const BuildCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        TiXmlDocument document;
        document.Parse(c.source.c_str());
        // This has to be an assertion that stops the test: the root element is dereferenced below,
        // and TinyXML returns null when the text gave none.
        ASSERT_NE(document.RootElement(), nullptr);
        BannerAd banner("banner", "");
        EXPECT_EQ(banner.Build(*document.RootElement()), c.built);
        EXPECT_EQ(Pair(banner.GetSize()), c.size);
        EXPECT_EQ(Pair(banner.GetPosition()), c.position);
        EXPECT_EQ(banner.GetCentered(), c.centered);
    }
}

TEST(AdSpace, BannerBuildsFromJson)
{
    // JSON is stricter than XML about the size: a width past 32 bits refuses the build instead of
    // clamping, and so does a height given as text. The optional members are lenient: a position
    // or centered flag of the wrong type is ignored and the banner is still built. The array must
    // be turned away before any lookup by name, which jsoncpp allows only on objects and null.
    const BuildCase cases[] = {
        {"all", R"({"width":320,"height":50,"position":"10,20","centered":true})", true, "320,50", "10,20",
         true},
        {"height as text", R"({"width":320,"height":"50","position":"10,20"})", false, "0,0", "0,0", false},
        {"width past 32 bits", R"({"width":99999999999,"height":50})", false, "0,0", "0,0", false},
        {"position as a number, centered as text", R"({"width":1,"height":2,"position":5,"centered":"true"})",
         true, "1,2", "0,0", false},
        {"not an object", R"([320,50])", false, "0,0", "0,0", false},
    };
    for (const BuildCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        BannerAd banner("banner", "");
        EXPECT_EQ(banner.Build(ParseJson(c.source)), c.built);
        EXPECT_EQ(Pair(banner.GetSize()), c.size);
        EXPECT_EQ(Pair(banner.GetPosition()), c.position);
        EXPECT_EQ(banner.GetCentered(), c.centered);
    }
}

TEST(AdSpace, BannerBuildsFromAValueTree)
{
    // The tree takes its position as an array, where the JSON build takes a text. Its numbers are
    // doubles, so 320.7 becomes 320 and 1e300 clamps to 2147483647 instead of refusing the build.
    // The array element "x" is not a number and reads as 0. A width of the wrong type still
    // refuses everything.
    const BuildCase cases[] = {
        {"centered and an array position", R"({"width":320,"height":50,"position":[10,20],"centered":true})",
         true, "320,50", "10,20", true},
        {"a text position is ignored", R"({"width":320,"height":50,"position":"10,20"})", true, "320,50",
         "0,0", false},
        {"fractions truncate, huge numbers clamp",
         R"({"width":320.7,"height":1e300,"position":[-1e300,"x"]})", true, "320,2147483647", "-2147483648,0",
         false},
        {"width as text", R"({"width":"320","height":50,"centered":true})", false, "0,0", "0,0", false},
    };
    for (const BuildCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        BannerAd banner("banner", "");
        EXPECT_EQ(banner.Build(JsonTreeNode::Parse(c.source)), c.built);
        EXPECT_EQ(Pair(banner.GetSize()), c.size);
        EXPECT_EQ(Pair(banner.GetPosition()), c.position);
        EXPECT_EQ(banner.GetCentered(), c.centered);
    }
}

TEST(AdSpace, RewardsComeFromXmlAndValueTreesAndDecideTheRewardState)
{
    TiXmlDocument document;
    document.Parse(R"(<v><reward id="r1" name="gems" amount="5"/><reward name="coins"/><other/></v>)");
    VideoAd video("video", "");
    EXPECT_TRUE(video.Build(*document.RootElement()));
    // The element that is not a reward is skipped. The second reward shows the defaults: an empty
    // id and an amount of 1.
    ASSERT_EQ(video.GetRewards().size(), 2u);
    EXPECT_EQ(video.GetRewards()[0].id, "r1");
    EXPECT_EQ(video.GetRewards()[0].amount, 5);
    EXPECT_EQ(video.GetRewards()[1].id, "");
    EXPECT_EQ(video.GetRewards()[1].name, "coins");
    EXPECT_EQ(video.GetRewards()[1].amount, 1);
    EXPECT_EQ(video.GetRewardState(), AD_REWARD_IDLE);

    // The states a rewarded view goes through; SetRewardGiven acts only on an earned reward.
    EXPECT_TRUE(video.IsPrepared());
    // IsPrepared is more than a query: with rewards present, it moves an idle state on to
    // prepared.
    EXPECT_EQ(video.GetRewardState(), AD_REWARD_PREPARED);
    video.SetRewardGiven();
    EXPECT_EQ(video.GetRewardState(), AD_REWARD_PREPARED);
    video.SetRewardState(AD_REWARD_EARNED);
    video.SetRewardGiven();
    EXPECT_EQ(video.GetRewardState(), AD_REWARD_GIVEN);

    // Every build starts the rewards again; a JSON build reads none and leaves the state.
    EXPECT_TRUE(video.Build(JsonTreeNode::Parse(R"({"rewards":[{"id":"a","name":"n","amount":3},{}]})")));
    // Two and not four, since the rewards from the XML were dropped first. The empty object still
    // counts as a reward, with the default amount, and the state goes from given back to idle.
    ASSERT_EQ(video.GetRewards().size(), 2u);
    EXPECT_EQ(video.GetRewards()[0].amount, 3);
    EXPECT_EQ(video.GetRewards()[1].amount, 1);
    EXPECT_EQ(video.GetRewardState(), AD_REWARD_IDLE);
    EXPECT_TRUE(video.Build(ParseJson("{}")));
    EXPECT_THAT(video.GetRewards(), IsEmpty());

    // Without rewards the state reads 0 whatever it is given.
    FullscreenAd plain("plain", "");
    // GetRewardState returns the stored field as it is, so the rule about missing rewards takes
    // effect when a state is set. A space that was never built therefore still shows the field's
    // initial value.
    EXPECT_EQ(plain.GetRewardState(), AD_REWARD_IDLE) << "before any build";
    EXPECT_TRUE(plain.Build(JsonTreeNode::Parse(R"({"rewards":[]})")));
    for (AdRewardState state : {AD_REWARD_IDLE, AD_REWARD_PREPARED, AD_REWARD_EARNED, AD_REWARD_GIVEN})
    {
        plain.SetRewardState(state);
        EXPECT_EQ(plain.GetRewardState(), AD_REWARD_NONE);
    }
    // Neither of these may bring a space without rewards out of AD_REWARD_NONE.
    plain.IsPrepared();
    plain.SetRewardGiven();
    EXPECT_EQ(plain.GetRewardState(), AD_REWARD_NONE);
}

// A named callback that records itself and may then do something to the list it sits in.
struct Listener
{
    std::string name;
    // Left empty for a listener that only records.
    std::function<void(AdSpace*)> then;
    // The change runs once, in the first call.
    void On(AdSpace* space)
    {
        // Recorded before the change runs, so the trace shows the call even if the listener then
        // removes itself.
        Record(name);
        if (then && !done)
        {
            // Set before the change is made, so a call that came back in from within it would not
            // start it again.
            done = true;
            then(space);
        }
    }
    bool done = false;
    // The delegate holds this listener's address, so the listener must stay where it is while
    // registered. Each call builds a new delegate, and removal relies on two of them for the same
    // object and method comparing equal.
    AdEventCallback Callback() { return AdEventCallback(this, &Listener::On); }
};

TEST(AdSpace, RemovingACallbackMovesTheLastIntoItsPlace)
{
    // The trace is shared between tests, so what earlier ones recorded has to go first.
    Trace().clear();
    FullscreenAd space("full", "");
    Listener a{"a", {}}, b{"b", {}}, c{"c", {}};
    for (Listener* listener : {&a, &b, &c})
        space.RegisterAdEventCallback(AD_EVENT_CLICKED, listener->Callback());
    // The same callback under a second event shows that removal for one event leaves the other
    // alone.
    space.RegisterAdEventCallback(AD_EVENT_SHOWN, a.Callback());
    space.RemoveAdEventCallback(AD_EVENT_CLICKED, a.Callback());
    space.TiggerCallbackEvents(AD_EVENT_CLICKED);
    // Removing a from a, b, c puts c in the first place, so registration order holds only until
    // something is removed.
    EXPECT_THAT(Trace(), ElementsAre("c", "b"));
    // Removing a callback that is not there changes nothing; removing without an event takes it
    // from every event.
    space.RemoveAdEventCallback(AD_EVENT_DISMISSED, b.Callback());
    space.RemoveAdEventCallback(a.Callback());
    // The answer is false both for an event whose last callback was removed and, below, for one
    // that never had any.
    EXPECT_FALSE(space.RespondsToAdEvent(AD_EVENT_SHOWN));
    EXPECT_TRUE(space.RespondsToAdEvent(AD_EVENT_CLICKED));
    EXPECT_FALSE(space.RespondsToAdEvent(AD_EVENT_LOADED));
}

TEST(AdSpace, ACallbackMayChangeTheListWhileItRuns)
{
    // changer is the index of the listener that makes the change; first and second are the traces
    // expected from the dispatch in which it happens and from the one after it.
    struct Case
    {
        const char* what;
        int changer;
        std::function<void(AdSpace*, Listener*)> change;
        std::vector<std::string> first;
        std::vector<std::string> second;
    };
    // Three callbacks a, b, c; one of them changes the list when it runs.
    std::vector<std::string> many = {"a", "b", "c"};
    many.insert(many.end(), 40, "b");
    // When the first removes itself, c moves into place 0 while the walk goes on to place 1, so b
    // runs and c is passed over until the second dispatch, which gives c, b. When the second
    // removes all three, the list is empty under the running walk, which must stop there.
    const Case cases[] = {
        {"the first removes itself",
         0,
         [](AdSpace* s, Listener* l) { s->RemoveAdEventCallback(AD_EVENT_SHOWN, l[0].Callback()); },
         {"a", "b"},
         {"c", "b"}},
        {"the last removes itself",
         2,
         [](AdSpace* s, Listener* l) { s->RemoveAdEventCallback(AD_EVENT_SHOWN, l[2].Callback()); },
         {"a", "b", "c"},
         {"a", "b"}},
        {"the first removes the others",
         0,
         [](AdSpace* s, Listener* l)
         {
             // The form without an event is used here, so that it too is tried in the middle of a
             // dispatch.
             s->RemoveAdEventCallback(l[1].Callback());
             s->RemoveAdEventCallback(l[2].Callback());
         },
         {"a"},
         {"a"}},
        {"the second removes all three",
         1,
         [](AdSpace* s, Listener* l)
         {
             for (int i = 0; i < 3; ++i)
                 s->RemoveAdEventCallback(AD_EVENT_SHOWN, l[i].Callback());
         },
         {"a", "b"},
         {}},
        {"the first adds many",
         0,
         [](AdSpace* s, Listener* l)
         {
             // Forty additions outgrow the three entries many times over, so the vector's storage
             // may move while a callback from it is running. The first dispatch must still call
             // only the three entries it started with.
             for (int i = 0; i < 40; ++i)
                 s->RegisterAdEventCallback(AD_EVENT_SHOWN, l[1].Callback());
         },
         {"a", "b", "c"},
         many},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FullscreenAd space("full", "");
        Listener listeners[3] = {{"a", {}}, {"b", {}}, {"c", {}}};
        for (Listener& listener : listeners)
            space.RegisterAdEventCallback(AD_EVENT_SHOWN, listener.Callback());
        // Setting this after registration works because the delegates point at the listeners and
        // do not copy them. The captured case and array both outlive the two dispatches below.
        listeners[c.changer].then = [&](AdSpace* s) { c.change(s, listeners); };
        Trace().clear();
        space.TiggerCallbackEvents(AD_EVENT_SHOWN);
        EXPECT_THAT(Trace(), ::testing::ElementsAreArray(c.first));
        Trace().clear();
        space.TiggerCallbackEvents(AD_EVENT_SHOWN);
        EXPECT_THAT(Trace(), ::testing::ElementsAreArray(c.second));
    }
}

TEST(AdSpace, EveryStatusChangeRaisesItsEventAndReadinessFollowsTheStatus)
{
    FullscreenAd space("full", "");
    Listener changed{"changed", {}};
    space.RegisterAdEventCallback(AD_EVENT_STATUS_CHANGED, changed.Callback());
    Trace().clear();
    // Setting the same status twice raises the event twice; it tells that a status was set, not
    // that it differs.
    space.SetStatus(AD_STATUS_LOADING);
    space.SetStatus(AD_STATUS_LOADING);
    EXPECT_THAT(Trace(), ElementsAre("changed", "changed"));

    // IsReady can change the status: a loaded space is moved on to ready by the question itself.
    // The statuses that are not ready stay as they were.
    const struct
    {
        AdStatus status;
        bool ready;
        AdStatus after;
    } cases[] = {{AD_STATUS_READY, true, AD_STATUS_READY},
                 {AD_STATUS_LOADED, true, AD_STATUS_READY},
                 {AD_STATUS_NONE, false, AD_STATUS_NONE},
                 {AD_STATUS_SHOWN, false, AD_STATUS_SHOWN},
                 {AD_STATUS_BLOCKED, false, AD_STATUS_BLOCKED}};
    for (const auto& c : cases)
    {
        space.SetStatus(c.status);
        EXPECT_EQ(space.IsReady(), c.ready) << c.status;
        EXPECT_EQ(space.GetAdStatus(), c.after) << c.status;
    }
    // Asking for the state does not make it. Only CreateMediationState does, and a second call
    // returns the same object.
    EXPECT_EQ(space.GetMediationState(), nullptr);
    AdMediationState* state = space.CreateMediationState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(space.CreateMediationState(), state);
}

TEST(AdSpace, AVideoIsReadyOnlyWhenItsRewardedServiceHasOne)
{
    Trace().clear();
    VideoAd video("video", "");
    Listener changed{"status", {}};
    video.RegisterAdEventCallback(AD_EVENT_STATUS_CHANGED, changed.Callback());
    // Reads the status at the moment of the call, which shows that the new value is already stored
    // when the event fires. The lambda needs a name because the delegate below keeps its address.
    auto statusTrace = [&](AdSpace*) { Record("=" + std::to_string(video.GetAdStatus())); };

    // Without a service the question itself sets the status to load failed. With a service that
    // has no video, the status below becomes unavailable instead.
    EXPECT_FALSE(video.IsReady());
    EXPECT_EQ(video.GetAdStatus(), AD_STATUS_LOAD_FAILED);

    RecordingRewardedService service("R");
    service.m_amount = 10;
    video.SetRewardedAdService(&service);
    EXPECT_FALSE(video.IsReady());
    EXPECT_EQ(video.GetAdStatus(), AD_STATUS_UNAVAILABLE);

    service.m_available = true;
    Trace().clear();
    // Registered after the other listener, so each status change leaves two entries: "status",
    // then the number.
    video.RegisterAdEventCallback(AD_EVENT_STATUS_CHANGED,
                                  AdEventCallback(&statusTrace, &decltype(statusTrace)::operator()));
    EXPECT_TRUE(video.IsReady());
    EXPECT_EQ(video.GetAdStatus(), AD_STATUS_READY);
    // The service's amount of 10 arrives in the reward data as text, filled in by the time IsReady
    // returns true.
    EXPECT_EQ(video.GetRewardData().m_rewardAmount, "10");
    // Loaded first, then ready, each announced.
    EXPECT_THAT(Trace(), ElementsAre("check R", "status", "=4", "status", "=5"));
    Trace().clear();
    EXPECT_TRUE(video.IsReady());
    EXPECT_THAT(Trace(), IsEmpty()) << "a ready video asks nobody";
}

// Writes each click into the shared trace with its four texts in the order they were passed, so
// the test checks the order as well as the values.
class RecordingAnalyticsService : public Recorded<IAnalyticsService>
{
public:
    using Recorded::Recorded;
    void SendAttributionTrackingClick(const char* a, const char* b, const char* c, const char* d) override
    {
        Record(std::string("click ") + a + "|" + b + "|" + c + "|" + d);
    }
    void SetGlobalData(const Json::Value&) override {}
};

class AdSpaceServicesTest : public ServicesTest
{
};

TEST_F(AdSpaceServicesTest, AClickIsTrackedOnlyWithAnAttributionTargetAndAnAnalyticsAggregate)
{
    Start();
    NativeAd ad("native", "");
    ad.SetProperty("provider", "net");
    ad.SetProperty("content", "promo");
    ad.SetProperty("attributionTarget", "target");
    // With no analytics service registered, the click is dropped quietly.
    ad.SendTrackingInfo();
    EXPECT_THAT(Trace(), IsEmpty()) << "no analytics aggregate";

    RecordingAnalyticsService analytics("analytics");
    Backend().AddService<IAnalyticsService>(&analytics);
    analytics.SetInitialised(true);
    ad.SendTrackingInfo();
    // An empty target counts as none, so the second click adds nothing and the trace below holds a
    // single entry.
    ad.SetProperty("attributionTarget", "");
    ad.SendTrackingInfo();
    EXPECT_THAT(Trace(), ElementsAre("click target|net|nativeAd|promo"));
    // The service is a local object registered by address, so it has to be taken out before it
    // goes out of scope.
    Backend().RemoveService<IAnalyticsService>(&analytics);
}

TEST(AdSpace, AnAliasBecomesOnePlainPartOfTheStateFilesName)
{
    const std::string longest(AdSpace::c_maxFileAliasLength, 'a');
    // Characters are replaced one for one and never merged: "../../" becomes six underscores, so
    // no separator or dot is left to lead out of the folder. The accented letter is two bytes in
    // UTF-8 and gives two underscores. An alias of 64 characters still gets a file; one of 65 is
    // not shortened but gets no file at all.
    const struct
    {
        std::string alias;
        std::string file;
    } cases[] = {{"banner_main-1", "advertising/adspace/banner_main-1.state"},
                 {"../../etc/passwd", "advertising/adspace/______etc_passwd.state"},
                 {"a/b\\c:d e.f", "advertising/adspace/a_b_c_d_e_f.state"},
                 {"caf\xc3\xa9", "advertising/adspace/caf__.state"},
                 {"", ""},
                 {longest, "advertising/adspace/" + longest + ".state"},
                 {longest + "a", ""}};
    for (const auto& c : cases)
    {
        FullscreenAd space(c.alias.c_str(), "");
        EXPECT_EQ(space.GetFileName(), c.file) << c.alias;
    }
}
} // namespace
