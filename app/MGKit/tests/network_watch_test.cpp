// What the network watch reads of the kernel's routing tables: a move to another network with
// the same medium shows as another gateway.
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

TEST(NetworkWatch, ListensToTheKernel) {
    NetworkWatch w;
    EXPECT_TRUE(w.isWatching());
    EXPECT_FALSE(networkPathKey("r").isEmpty());
}

} } // namespace
} // namespace mgkit
