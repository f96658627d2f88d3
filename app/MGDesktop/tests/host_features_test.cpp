#include <gtest/gtest.h>

#include "MGDesktop/Settings/HostFeaturesModel.hpp"
#include "mg_crypto/keys.hpp"

namespace mgdesktop::testing {
namespace {

TEST(HostFeatures, TheAddressListsEveryWayToTheHostAndADisconnectedHostSaysWhy) {
    mgkit::HostRecord r;
    r.id = "0123456789abcdef";
    r.name = "Bee";
    r.endpoints = {QUrl("ws://10.0.0.2:7000"), QUrl("ws://192.168.1.9:7000")};
    r.relay = QUrl("wss://relay.example.com");
    mgkit::HostModel host(r, mg_crypto::KeyPair::generate(), "t");
    host.restore(mgkit::HostSnapshot{}, mgkit::ConnectionState::disconnected("The host refused the key."));
    HostFeaturesModel m;
    m.setHost(&host);
    const QStringList parts = m.address().split(", ");
    ASSERT_EQ(parts.size(), 3) << m.address().toStdString();
    EXPECT_EQ(parts[0], "ws://10.0.0.2:7000");
    EXPECT_EQ(parts[1], "ws://192.168.1.9:7000");
    EXPECT_TRUE(parts[2].startsWith("wss://relay.example.com")) << parts[2].toStdString();
    EXPECT_EQ(m.status(), "The host refused the key.");
    // Not connected: the code can neither be shown nor hidden.
    EXPECT_FALSE(m.isConnected());
    m.toggleCode();
    EXPECT_FALSE(m.showsCode());
    EXPECT_EQ(m.showCodeTitle(), "Show Pairing Code");

    mgkit::HostRecord local;
    local.id = "local";
    local.isLocal = true;
    mgkit::HostModel mine(local, mg_crypto::KeyPair::generate(), "t");
    m.setHost(&mine);
    EXPECT_EQ(m.address(), "This computer");
    EXPECT_TRUE(HostFeaturesModel::expiryText(0).startsWith("Pairs one device, until "));
}

} // namespace
} // namespace mgdesktop::testing
