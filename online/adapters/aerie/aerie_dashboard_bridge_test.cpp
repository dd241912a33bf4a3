/*
 * Checks the bridge's parser, its parameter reader and its address builder with tables of
 * addresses and expected results. Each row is independent, and a failing row prints its address.
 * The functions keep no state, so the order of the rows does not matter.
 */
#include "online/adapters/aerie/aerie_dashboard_bridge.h"

#include <gtest/gtest.h>

namespace Plinth
{
namespace
{
TEST(AerieDashboardBridge, OnlyTheBridgesSchemeIsARequestAndOnlyKnownNamesAreActedOn)
{
    struct Case
    {
        const char* url;
        AerieBridgeRequest request;
    };
    // Capitals are accepted in the scheme but not in the request name. "revoked" and "revoke/x"
    // show that the whole name must match once a single trailing slash is dropped, and the leading
    // space shows that the scheme must start the address.
    const Case cases[] = {
        {"aerie-bridge:revoke", AerieBridgeRequest::Revoke},
        {"Aerie-Bridge://cancel/", AerieBridgeRequest::Cancel},
        {"aerie-bridge:close?id=7#done", AerieBridgeRequest::Close},
        {"aerie-bridge:log-in?provider=Provider_Facebook", AerieBridgeRequest::LogIn},
        {"aerie-bridge:REVOKE", AerieBridgeRequest::Unknown},
        {"aerie-bridge:revoked", AerieBridgeRequest::Unknown},
        {"aerie-bridge:revoke/x", AerieBridgeRequest::Unknown},
        {"aerie-bridge:", AerieBridgeRequest::Unknown},
        {"aerie-bridge:?revoke", AerieBridgeRequest::Unknown},
        {"aerie-bridg:revoke", AerieBridgeRequest::None},
        {"https://127.0.0.1/aerie-bridge:revoke", AerieBridgeRequest::None},
        {" aerie-bridge:revoke", AerieBridgeRequest::None},
        {"", AerieBridgeRequest::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseAerieBridgeNavigation(c.url), c.request) << c.url;
    // Round trip: the address built for a request must parse back to the same request.
    for (AerieBridgeRequest request : {AerieBridgeRequest::Revoke, AerieBridgeRequest::Cancel, AerieBridgeRequest::Close,
                                       AerieBridgeRequest::LogIn})
        EXPECT_EQ(ParseAerieBridgeNavigation(AerieBridgeAddress(request)), request);
    EXPECT_EQ(AerieBridgeAddress(AerieBridgeRequest::Unknown), "");
}

// A parameter is read only from a bridge address's query, whole keys only, decoded, the first of
// its name; the fragment is no part of the query.
TEST(AerieDashboardBridge, AParameterIsTheFirstOfItsNameInTheQueryDecoded)
{
    struct Case
    {
        const char* url;
        const char* value;
    };
    // "%26" is decoded only after the query has been split, so it ends up as an ampersand inside
    // the value instead of ending it. "myprovider" does not match, since keys are compared from
    // the start of a parameter. A key without "=" reads the same as an absent one.
    const Case cases[] = {
        {"aerie-bridge:log-in?provider=Provider_Facebook", "Provider_Facebook"},
        {"aerie-bridge:log-in?a=1&provider=Provider%5FGoogle&provider=x", "Provider_Google"},
        {"aerie-bridge:log-in?provider=a+b%26c#provider=d", "a b&c"},
        {"aerie-bridge:log-in?myprovider=x&provider=y", "y"},
        {"aerie-bridge:log-in?provider", ""},
        {"aerie-bridge:log-in?provider=", ""},
        {"aerie-bridge:log-in#?provider=x", ""},
        {"aerie-bridge:log-in?other=1#provider=x", ""},
        {"https://example.com/?provider=x", ""},
        {"aerie-bridge:log-in", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AerieBridgeParameter(c.url, "provider"), c.value) << c.url;
}
} // namespace
} // namespace Plinth
