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
    const Case cases[] = {
        {"aerie-bridge:revoke", AerieBridgeRequest::Revoke},
        {"Aerie-Bridge://cancel/", AerieBridgeRequest::Cancel},
        {"aerie-bridge:close?id=7#done", AerieBridgeRequest::Close},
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
    for (AerieBridgeRequest request : {AerieBridgeRequest::Revoke, AerieBridgeRequest::Cancel, AerieBridgeRequest::Close})
        EXPECT_EQ(ParseAerieBridgeNavigation(AerieBridgeAddress(request)), request);
    EXPECT_EQ(AerieBridgeAddress(AerieBridgeRequest::Unknown), "");
}
} // namespace
} // namespace Plinth
