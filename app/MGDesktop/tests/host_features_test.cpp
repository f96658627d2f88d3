#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "MGDesktop/Settings/HostFeaturesModel.hpp"
#include "MGDesktop/Settings/HostSections.hpp"
#include "MGDesktop/Views/QrCodeItem.hpp"
#include "mg_crypto/keys.hpp"
#include "view_support.hpp"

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
    EXPECT_EQ(m.relayAccount(), "No account");
}

TEST(HostFeatures, TheQrCodeHasEightPixelModulesAQuietZoneAndTheSizeOfItsVersion) {
    // 19 bytes at the medium level need version 2: 25 modules a side.
    const QString link = QStringLiteral("https://example.com");
    EXPECT_EQ(qrModuleCount(link), 25);
    const QImage image = qrImage(link);
    ASSERT_EQ(image.size(), QSize(27 * 8, 27 * 8));
    auto module = [&](int x, int y) { return image.pixel(x * 8 + 8 + 3, y * 8 + 8 + 3) == qRgb(0, 0, 0); };
    for (int i = 0; i < 27 * 8; ++i) {
        EXPECT_EQ(image.pixel(i, 3), qRgb(255, 255, 255)); // the quiet zone
        EXPECT_EQ(image.pixel(3, i), qRgb(255, 255, 255));
    }
    // The three finder patterns: dark outer ring, light ring, dark centre.
    for (auto [ox, oy] : {std::pair{0, 0}, std::pair{18, 0}, std::pair{0, 18}}) {
        EXPECT_TRUE(module(ox, oy) && module(ox + 6, oy + 6) && module(ox + 3, oy + 3));
        EXPECT_FALSE(module(ox + 1, oy + 1));
    }
    // Every module is a whole 8 × 8 block.
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 25; ++x)
            EXPECT_EQ(image.pixel(x * 8 + 8, y * 8 + 8), image.pixel(x * 8 + 15, y * 8 + 15));
    // A pairing link fits; far too long a text gives nothing.
    EXPECT_GT(qrModuleCount(QStringLiteral("mossygecko://pair?host=0123456789abcdef&key=") + QString(43, 'A') +
                            QStringLiteral("&token=") + QString(32, 'b')),
              25);
    EXPECT_TRUE(qrImage(QString(4000, 'x')).isNull());
    QrCodeItem item;
    item.setText(QString(4000, 'x'));
    EXPECT_EQ(item.modules(), 0);
    item.setText(link);
    EXPECT_EQ(item.modules(), 25);
    EXPECT_EQ(item.image(), image);
}

TEST(HostFeatures, OpeningALoginTerminalShowsTheChatsWithThatTerminal) {
    mgkit::HostRecord r;
    r.id = "local";
    r.isLocal = true;
    mgkit::HostModel host(r, mg_crypto::KeyPair::generate(), "t");
    QTemporaryDir dir;
    AppEnvironment e;
    e.settingsFile = dir.path() + "/settings.ini";
    e.identity = mg_crypto::KeyPair::generate();
    e.clientName = "test";
    AppModel app(e);
    app.setSelectedFreeChat(FreeChatSelection{"local", "s1"});
    ClaudeAccountsModel accounts;
    accounts.setHost(&host);
    accounts.setApp(&app);
    accounts.openTerminal("local", 7);
    EXPECT_TRUE(app.showsChats());
    EXPECT_FALSE(app.selectedFreeChat());
    ASSERT_TRUE(app.selectedFreeTerminal());
    EXPECT_EQ(app.selectedFreeTerminal()->hostId, "local");
    EXPECT_EQ(app.selectedFreeTerminal()->terminalId, 7u);
}

// The view's sections, on the sandboxed daemon.
TEST_F(ViewFixture, TheHostSectionsFollowTheHostAndWriteItsSettings) {
    auto* local = localHost();
    ASSERT_NE(local, nullptr);
    ASSERT_NE(load(settingsWindowUrl()), nullptr);
    auto* toggle = awaitItem("resume-chats-toggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(spinUntil([&] { return toggle->property("enabled").toBool(); }));
    EXPECT_TRUE(toggle->property("checked").toBool()); // the host's default
    for (auto name : {"host-updates-header", "paired-devices-header", "import-projects-header", "browser-control-label",
                      "resume-chats-toggle-label", "pick-project-emojis-toggle-label", "agent-sleep-toggle-label",
                      "claude-accounts-header", "providers-header", "clone-workspaces-toggle-label"})
        EXPECT_NE(find(name), nullptr) << name;
    EXPECT_EQ(find("agent-sleep-toggle-label")->property("text").toString(), "Agent sleep");
    EXPECT_EQ(find("resume-chats-toggle-label")->property("text").toString(), "Resume interrupted chats after a restart");
    EXPECT_EQ(find("host-settings-account")->property("text").toString(), "No account");

    // The toggle writes the host's setting, and the host still has it after a reconnect.
    toggle->setProperty("checked", false);
    QMetaObject::invokeMethod(toggle, "toggled");
    ASSERT_TRUE(spinUntil([&] { return local->hostSettings() && !local->hostSettings()->resumeInterruptedChats; }));
    const int runs = local->connections();
    local->reconnect();
    ASSERT_TRUE(spinUntil([&] { return local->connections() > runs && local->isConnected(); }, 30s));
    ASSERT_TRUE(local->hostSettings());
    EXPECT_FALSE(local->hostSettings()->resumeInterruptedChats);
    EXPECT_TRUE(local->hostSettings()->pickProjectEmojis);
    EXPECT_FALSE(toggle->property("checked").toBool());

    // Flashing agent sleep highlights its label; the accounts header is under no setting at all.
    app_->openSetting("agentSleep");
    EXPECT_TRUE(spinUntil([&] { return find("setting-highlight-agentSleep")->property("visible").toBool(); }, 5s));
    EXPECT_FALSE(find("setting-highlight-resumeChats")->property("visible").toBool());
    for (QObject* o = find("claude-accounts-header"); o; o = o->parent())
        EXPECT_FALSE(o->property("setting").isValid()) << o->metaObject()->className();

    // Another host: the pairing code and the provider list start closed again.
    auto* view = find("host-features");
    ASSERT_NE(view, nullptr);
    auto* features = view->property("model").value<HostFeaturesModel*>();
    auto* providers = qobject_cast<ProvidersSectionModel*>(find("providers-model"));
    ASSERT_TRUE(features && providers);
    features->toggleCode();
    providers->toggle();
    ASSERT_TRUE(spinUntil([&] { return !features->inviteUrl().isEmpty() && !providers->busy(); }));
    EXPECT_TRUE(providers->expanded());
    EXPECT_TRUE(providers->error().isEmpty()) << providers->error().toStdString();
    EXPECT_FALSE(providers->providers().isEmpty());
    // The QR code of the shown link.
    EXPECT_TRUE(spinUntil([&] { return find("pairing-code-image")->property("modules").toInt() >= 25; }, 5s));

    mgkit::HostRecord r;
    r.id = "0123456789abcdef";
    r.name = "Bee";
    mgkit::HostModel other(r, mg_crypto::KeyPair::generate(), "t");
    view->setProperty("host", QVariant::fromValue(&other));
    EXPECT_FALSE(features->showsCode());
    EXPECT_TRUE(features->inviteUrl().isEmpty());
    EXPECT_FALSE(providers->expanded());
    EXPECT_TRUE(providers->providers().isEmpty());
    view->setProperty("host", QVariant::fromValue(local));
    EXPECT_FALSE(features->showsCode());
    EXPECT_FALSE(providers->expanded());
}

} // namespace
} // namespace mgdesktop::testing
