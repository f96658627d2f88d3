// What the network watch reads of the kernel's routing tables: a move to another network with
// the same medium shows as another gateway; and what makes another network path.
#include <gtest/gtest.h>

#include "MGKit/Directory/NetworkWatch.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

const char* ipv4Header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

TEST(NetworkWatch, GatewaysOfBothTables) {
    const QString v4 = QString(ipv4Header) +
                       "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                       "wlan0\t0001A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n"
                       "broken line\n";
    const QString v6 = "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                       "fe800000000000000000000000000001 00000400 00000002 00000000 00000003 wlan0\n"
                       "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 "
                       "00000000000000000000000000000000 00000100 00000001 00000000 00000001 wlan0\n";
    EXPECT_EQ(gatewaysFrom(v4, v6), (QStringList{"wlan0 192.168.1.1", "wlan0 fe80::1"}));

    // Another Wi-Fi network on the same interface: only the gateway differs, and that shows.
    QString other = v4;
    other.replace("0101A8C0", "010A000A");
    EXPECT_EQ(gatewaysFrom(other, {}), QStringList{"wlan0 10.0.10.1"});
    EXPECT_TRUE(gatewaysFrom({}, {}).isEmpty());
}

TEST(NetworkWatch, ThePathChangesWithItsStatusInterfaceNamesOrGatewaysAndNotWithAnAddress) {
    struct State {
        const char* name;
        QString status;
        std::vector<NetworkInterfaceState> interfaces;
        QStringList gateways;
        bool samePath; // as the first state
    };
    const std::vector<NetworkInterfaceState> home{{"wlan0", {"192.168.1.20", "fe80::1a2b"}}};
    const QStringList router{"wlan0 192.168.1.1"};
    const std::vector<State> states{
        {"the same network", "2/1", home, router, true},
        {"a renewed lease with another address", "2/1", {{"wlan0", {"192.168.1.57", "fe80::1a2b"}}}, router, true},
        {"a second IPv4 address", "2/1", {{"wlan0", {"192.168.1.20", "192.168.1.21", "fe80::1a2b"}}}, router, true},
        {"a temporary IPv6 address", "2/1", {{"wlan0", {"192.168.1.20", "fe80::1a2b", "2001:db8::7"}}}, router, true},
        {"no address yet", "2/1", {{"wlan0", {}}}, router, true},
        {"another status", "1/1", home, router, false},
        {"another medium", "2/2", home, router, false},
        {"a cable plugged in", "2/1", {{"eth0", {"10.0.0.5"}}, {"wlan0", {"192.168.1.20"}}}, router, false},
        {"the interfaces in another order", "2/1", {{"wlan0", {}}, {"eth0", {}}}, router, false},
        {"another Wi-Fi network", "2/1", home, {"wlan0 10.0.10.1"}, false},
        {"a second gateway", "2/1", home, {"wlan0 192.168.1.1", "wlan0 fe80::1"}, false},
        {"no gateway", "2/1", home, {}, false},
    };
    const auto first = networkPathKey(states.front().status, states.front().interfaces, states.front().gateways);
    for (const auto& s : states)
        EXPECT_EQ(networkPathKey(s.status, s.interfaces, s.gateways) == first, s.samePath) << s.name;
    // "a cable plugged in" and "the interfaces in another order" differ from each other too.
    EXPECT_NE(networkPathKey("2/1", {{"eth0", {}}, {"wlan0", {}}}, router), networkPathKey("2/1", {{"wlan0", {}}, {"eth0", {}}}, router));
}

TEST(NetworkWatch, ListensToTheKernel) {
    NetworkWatch w;
    EXPECT_TRUE(w.isWatching());
    EXPECT_FALSE(networkPathKey("r").isEmpty());
}

} } // namespace
} // namespace mgkit
