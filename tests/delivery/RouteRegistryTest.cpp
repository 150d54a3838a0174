#include "delivery/RouteRegistry.h"
#include "delivery/web/GatewayRoute.h"
#include "gateway/InstallationSettings.h"

#include "TestRoute.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(RouteRegistry, TheFirstRouteIsTheDefaultAndNamesMatchIgnoringCase)
{
    RouteRegistry routes;
    EXPECT_EQ(routes.Default(), nullptr);
    ASSERT_TRUE(
        routes.Add(std::make_unique<GatewayRoute>(SendSmartProvider::BuiltIn(InstallationSettings()))));
    ASSERT_TRUE(routes.Add(std::make_unique<test::TestRoute>("Telefono")));
    // A second route of a name already taken would make the records' names ambiguous.
    EXPECT_FALSE(routes.Add(std::make_unique<test::TestRoute>("TELEFONO")));

    ASSERT_NE(routes.Default(), nullptr);
    EXPECT_EQ(routes.Default()->Name(), GatewayRoute::kName);
    ASSERT_NE(routes.Find("telefono"), nullptr);
    EXPECT_EQ(routes.Find("telefono")->Name(), "Telefono");
    EXPECT_EQ(routes.Find("Modem"), nullptr);
    EXPECT_EQ(routes.FindOrDefault("Modem"), routes.Default());
    EXPECT_EQ(routes.Routes().size(), 2u);
}

// The gateway declares what its form rules allow: Windows-1252 parts of its length, numbered parts
// split by the program, a login.
TEST(GatewayRoute, DeclaresTheGatewaysRules)
{
    const GatewayRoute route(SendSmartProvider::BuiltIn(InstallationSettings()));
    const RouteCapabilities caps = route.Capabilities();
    EXPECT_EQ(route.Name(), "Marrowby");
    EXPECT_EQ(caps.alphabet, RouteCapabilities::Alphabet::Windows1252);
    EXPECT_EQ(caps.partChars, 160);
    EXPECT_FALSE(caps.concatenates);
    EXPECT_TRUE(caps.needsLogin);
    EXPECT_TRUE(caps.senderName);
    EXPECT_TRUE(caps.flash);
    EXPECT_FALSE(caps.timerOnRoute);
}

} // namespace
} // namespace quillon
