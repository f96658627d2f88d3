/*
 * Checks the host's part of the settings: its address and pairing code, the QR image, login
 * terminals, paired devices and agent sleep. The plain tests use a HostModel that they never
 * connect, so a model's answers for a missing or closed host can be read at once. The ViewFixture
 * tests load the settings window over a running host and reach its items by object name. There a
 * change goes to the host as a request and comes back as stored state, so the tests spin the event
 * loop until it arrives. Steps within such a test build on the settings and devices that earlier
 * steps left.
 */
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "MGDesktop/Settings/HostFeaturesModel.hpp"
#include "MGDesktop/Settings/LoginTerminalOpener.hpp"
#include "MGUI/Settings/AgentSleepSection.hpp"
#include "MGUI/Settings/PairedDevicesSection.hpp"
#include "MGUI/Controls/QrCodeItem.hpp"
#include "MGKit/Client/HostConnection.hpp"
#include "mg_crypto/keys.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

using mgui::AgentSleepModel;
using mgui::PairedDevicesModel;

TEST(HostFeatures, TheAddressListsEveryWayToTheHostAndADisconnectedHostSaysWhy) {
    mgkit::HostRecord r;
    r.id = "0123456789abcdef";
    r.name = "Bee";
    r.endpoints = {QUrl("ws://10.0.0.2:7000"), QUrl("ws://192.168.1.9:7000")};
    r.relay = QUrl("wss://relay.example.com");
    mgkit::HostModel host(r, mg_crypto::KeyPair::generate(), "t");
    // restore() puts the model into a state without any network. The reason given here is what the
    // status has to repeat.
    host.restore(mgkit::HostSnapshot{}, mgkit::ConnectionState::disconnected("The host refused the key."));
    HostFeaturesModel m;
    m.setHost(&host);
    // The address is one string joined with ", ": the two direct endpoints in the record's order,
    // then the relay.
    const QStringList parts = m.address().split(", ");
    ASSERT_EQ(parts.size(), 3) << m.address().toStdString();
    EXPECT_EQ(parts[0], "ws://10.0.0.2:7000");
    EXPECT_EQ(parts[1], "ws://192.168.1.9:7000");
    // Only the start is compared, so the relay part may carry more than its bare URL.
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
    // The same model is pointed at a second host. A local record has no URL to show, so the
    // address is given in words.
    m.setHost(&mine);
    EXPECT_EQ(m.address(), "This computer");
    // Only the fixed words are compared, because the rest depends on how the time is formatted.
    EXPECT_TRUE(HostFeaturesModel::expiryText(0).startsWith("Pairs one device, until "));
    EXPECT_EQ(m.relayAccount(), "No account");
}

TEST(HostFeatures, TheQrCodeHasEightPixelModulesAQuietZoneAndTheSizeOfItsVersion) {
    // 19 bytes at the medium level need version 2: 25 modules a side.
    const QString link = QStringLiteral("https://example.com");
    // Version 1 holds 14 bytes at this level and version 2 holds 26. Version v is 17 + 4v modules
    // wide, so version 2 gives 17 + 8 = 25.
    EXPECT_EQ(mgui::qrModuleCount(link), 25);
    const QImage image = mgui::qrImage(link);
    // One module of quiet zone on each side makes 25 + 2 = 27 modules, and 27 × 8 = 216 pixels.
    ASSERT_EQ(image.size(), QSize(27 * 8, 27 * 8));
    // Skips the 8 pixels of quiet zone and reads 3 pixels into the block, away from its edges:
    // module (0, 0) is read at pixel (11, 11).
    auto module = [&](int x, int y) { return image.pixel(x * 8 + 8 + 3, y * 8 + 8 + 3) == qRgb(0, 0, 0); };
    for (int i = 0; i < 27 * 8; ++i) {
        EXPECT_EQ(image.pixel(i, 3), qRgb(255, 255, 255)); // the quiet zone
        EXPECT_EQ(image.pixel(3, i), qRgb(255, 255, 255));
    }
    // The three finder patterns: dark outer ring, light ring, dark centre.
    for (auto [ox, oy] : {std::pair{0, 0}, std::pair{18, 0}, std::pair{0, 18}}) {
        // A finder pattern is 7 modules wide, so the ones on the right and at the bottom start at
        // 25 − 7 = 18. Offsets 0 and 6 lie on the outer ring, 3 is the centre and 1 the light
        // ring.
        EXPECT_TRUE(module(ox, oy) && module(ox + 6, oy + 6) && module(ox + 3, oy + 3));
        EXPECT_FALSE(module(ox + 1, oy + 1));
    }
    // Every module is a whole 8 × 8 block.
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 25; ++x)
            EXPECT_EQ(image.pixel(x * 8 + 8, y * 8 + 8), image.pixel(x * 8 + 15, y * 8 + 15));
    // A pairing link fits; far too long a text gives nothing.
    EXPECT_GT(mgui::qrModuleCount(QStringLiteral("mossygecko://pair?host=0123456789abcdef&key=") + QString(43, 'A') +
                            QStringLiteral("&token=") + QString(32, 'b')),
              25);
    // The largest version, 40, holds 2331 bytes at the medium level. 4000 characters cannot be
    // encoded, and the result is a null image instead of a shortened code.
    EXPECT_TRUE(mgui::qrImage(QString(4000, 'x')).isNull());
    mgui::QrCodeItem item;
    // Text that does not fit leaves the item with 0 modules. The next text that fits must bring it
    // back.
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
    // Declared before the app so that it is destroyed after it: the app's directory still exists
    // while the app shuts down.
    QTemporaryDir dir;
    AppModel app(unstartedEnvironment(dir));
    // A chat is selected first, so that opening the terminal has a selection to replace. The two
    // are exclusive: afterwards the chat is gone and the terminal is set.
    app.setSelectedFreeChat(FreeChatSelection{"local", "s1"});
    LoginTerminalOpener opener;
    opener.setApp(&app);
    opener.open("local", 7);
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
    // The toggle is enabled some time after the window loads, so wait for that before reading its
    // value as the host's.
    EXPECT_TRUE(spinUntil([&] { return toggle->property("enabled").toBool(); }));
    EXPECT_TRUE(toggle->property("checked").toBool()); // the host's default
    // Pairs of object name and expected text. A null text means that only the item's presence is
    // checked.
    const std::pair<const char*, const char*> headers[] = {
        {"host-updates-header", "Updates"},
        {"paired-devices-header", "Paired devices"},
        {"import-projects-header", "Import projects"},
        {"browser-control-label", "Browser control (Claude in Chrome)"},
        {"resume-chats-toggle-label", "Resume interrupted chats after a restart"},
        {"pick-project-emojis-toggle-label", nullptr},
        {"agent-sleep-toggle-label", "Agent sleep"},
        {"claude-accounts-header", "Claude accounts"},
        {"providers-header", "Providers"},
        {"clone-workspaces-toggle-label", "Copy-on-write workspaces"},
    };
    for (auto [name, text] : headers) {
        auto* header = find(name);
        ASSERT_NE(header, nullptr) << name;
        if (text) {
            EXPECT_EQ(header->property("text").toString(), QString::fromUtf8(text)) << name;
        }
    }
    EXPECT_EQ(find("host-settings-account")->property("text").toString(), "No account");

    // The toggle writes the host's setting, and the host still has it after a reconnect.
    toggle->setProperty("checked", false);
    // Setting the property from code does not emit the control's toggled signal, which stands for
    // a user's action. It is invoked by hand so that the handler runs.
    QMetaObject::invokeMethod(toggle, "toggled");
    // The settings are optional, so they are tested before the dereference. The wait ends when the
    // host's stored value has changed, not when the toggle has.
    ASSERT_TRUE(spinUntil([&] { return local->hostSettings() && !local->hostSettings()->resumeInterruptedChats; }));
    // Counted before reconnecting, because isConnected() alone could still be true from the old
    // connection.
    const int runs = local->connections();
    local->reconnect();
    ASSERT_TRUE(spinUntil([&] { return local->connections() > runs && local->isConnected(); }, 30s));
    ASSERT_TRUE(local->hostSettings());
    EXPECT_FALSE(local->hostSettings()->resumeInterruptedChats);
    // The neighbouring setting must not change when the other one is written.
    EXPECT_TRUE(local->hostSettings()->pickProjectEmojis);
    EXPECT_FALSE(toggle->property("checked").toBool());

    // Flashing agent sleep highlights its label; the accounts header is under no setting at all.
    app_->openSetting("agentSleep");
    EXPECT_TRUE(spinUntil([&] { return find("setting-highlight-agentSleep")->property("visible").toBool(); }, 5s));
    EXPECT_FALSE(find("setting-highlight-resumeChats")->property("visible").toBool());
    // Walks up through all parents. If one of them had a "setting" property, highlighting that
    // setting would take in the accounts header too.
    for (QObject* o = find("claude-accounts-header"); o; o = o->parent())
        EXPECT_FALSE(o->property("setting").isValid()) << o->metaObject()->className();

    // Another host: the pairing code starts closed again.
    auto* view = find("host-features");
    ASSERT_NE(view, nullptr);
    auto* features = view->property("model").value<HostFeaturesModel*>();
    ASSERT_TRUE(features);
    features->toggleCode();
    // The link comes from the host, so it is still missing right after the toggle.
    ASSERT_TRUE(spinUntil([&] { return !features->inviteUrl().isEmpty(); }));
    // The QR code of the shown link.
    EXPECT_TRUE(spinUntil([&] { return find("pairing-code-image")->property("modules").toInt() >= 25; }, 5s));

    mgkit::HostRecord r;
    r.id = "0123456789abcdef";
    r.name = "Bee";
    mgkit::HostModel other(r, mg_crypto::KeyPair::generate(), "t");
    view->setProperty("host", QVariant::fromValue(&other));
    EXPECT_FALSE(features->showsCode());
    EXPECT_TRUE(features->inviteUrl().isEmpty());
    // `other` is a local of this test and the view outlives it, so the view gets its real host
    // back before `other` is destroyed. Returning must not open the code again either.
    view->setProperty("host", QVariant::fromValue(local));
    EXPECT_FALSE(features->showsCode());
}

TEST(PairedDevices, LastSeenSaysHowLongAgoInWords) {
    // Times are in milliseconds. `now` is a fixed value, so the results do not depend on the
    // clock.
    constexpr std::int64_t now = 1'800'000'000'000, minute = 60'000, hour = 60 * minute, day = 24 * hour;
    struct Case {
        std::int64_t ago;
        const char* text;
    };
    // Units are rounded down: 59,999 ms is still "now", 60,000 ms is "1 minute ago", and 15 days
    // are 2 whole weeks. A single day, week, month or year has its own words, while minutes and
    // hours keep the number. A time 5 minutes in the future, as from a clock that runs ahead,
    // counts as "now".
    for (auto c : {Case{0, "now"}, Case{-5 * minute, "now"}, Case{59'999, "now"}, Case{minute, "1 minute ago"},
                   Case{59 * minute, "59 minutes ago"}, Case{hour, "1 hour ago"}, Case{23 * hour, "23 hours ago"},
                   Case{day, "yesterday"}, Case{2 * day, "2 days ago"}, Case{6 * day, "6 days ago"},
                   Case{7 * day, "last week"}, Case{15 * day, "2 weeks ago"}, Case{30 * day, "last month"},
                   Case{90 * day, "3 months ago"}, Case{365 * day, "last year"}, Case{3 * 365 * day, "3 years ago"}})
        EXPECT_EQ(PairedDevicesModel::lastSeenText(now - c.ago, now), QStringLiteral("Last seen ") + c.text) << c.ago;
}

TEST(PairedDevices, ADisconnectedHostListsNothingAndRevokesNothing) {
    mgkit::HostRecord r;
    r.id = "0123456789abcdef";
    r.name = "Bee";
    mgkit::HostModel host(r, mg_crypto::KeyPair::generate(), "t");
    mgkit::HostSnapshot last;
    last.info.hostName = "Bee";
    // The model keeps what was known from an earlier connection, such as the host's name, but
    // counts as disconnected.
    host.restore(last, mgkit::ConnectionState::disconnected("Gone."));
    EXPECT_EQ(host.devicePublicKey().size(), 44u);
    EXPECT_TRUE(host.sortedDevices().empty());
    // Both requests have to fail with a message; neither may stay waiting for a connection.
    EXPECT_EQ(mgkit::testing::failureOf(host.loadDevices()), "The connection closed.");
    EXPECT_EQ(mgkit::testing::failureOf(host.revokeDevice(mgkit::Device{})), "The connection closed.");
    // After the failed load there is still no device list at all, which is different from a loaded
    // list that is empty.
    EXPECT_FALSE(host.devices());
    PairedDevicesModel m;
    m.setHost(&host);
    EXPECT_TRUE(m.devices().isEmpty());
    EXPECT_EQ(m.identifier(), "devices-Bee");
    // Without a connection the removal ends at once and does not leave the model busy.
    m.revoke("anything");
    EXPECT_FALSE(m.busy());
    EXPECT_EQ(m.footer(), "Clients paired with each host, and its other hosts, which a client paired with both links so "
                          "they trust each other. Removing one unpairs it.");
}

TEST(AgentSleep, ShowsNothingBeforeTheHostsSettingsAndOffersSixDelays) {
    mgkit::HostRecord r;
    r.id = "0123456789abcdef";
    r.name = "Bee";
    mgkit::HostModel host(r, mg_crypto::KeyPair::generate(), "t");
    AgentSleepModel m;
    m.setHost(&host);
    EXPECT_FALSE(m.shown());
    EXPECT_FALSE(m.agentSleep());
    // -1 is the picker's "no entry", so no delay looks chosen before the real one is known.
    EXPECT_EQ(m.sleepAfterIndex(), -1);
    EXPECT_EQ(m.maxAwakeText(), "");
    // There is no stored value to change or step from yet, so both calls return without a request.
    m.setAgentSleep(false);
    m.step(1);
    EXPECT_FALSE(m.busy()); // nothing was sent
    EXPECT_EQ(m.sleepAfterTexts(), (QStringList{"5 min", "15 min", "30 min", "1 h", "2 h", "6 h"}));
    std::vector<std::uint64_t> seconds;
    for (const auto& c : mgui::AgentSleepSetting::sleepAfterChoices()) seconds.push_back(c.seconds);
    // Same order as the texts above, since an entry's index stands for both: index 0 is 5 × 60 =
    // 300 seconds and index 5 is 6 × 3600 = 21600.
    EXPECT_EQ(seconds, (std::vector<std::uint64_t>{300, 900, 1800, 3600, 7200, 21600}));
    EXPECT_EQ(m.footer(), "Stop idle agents to save memory; messages, opening the chat and scheduled wake-ups wake them.");
    EXPECT_EQ(m.maxAwakeTitle(), "Max awake agents");
    EXPECT_EQ(m.sleepAfterTitle(), "Sleep after");
}

// Keeps the order of the rows, so that comparing the result also checks the sorting. A row without
// a title gives an empty string.
QStringList titles(const QVariantList& rows) {
    QStringList out;
    for (const auto& row : rows) out << row.toMap().value("title").toString();
    return out;
}

TEST_F(ViewFixture, PairedDevicesListThisDeviceFirstAndRevokeTheOthers) {
    auto* local = localHost();
    ASSERT_NE(local, nullptr);
    auto a = otherClient(*app_, "A");
    // Closing the connection does not unpair the client, so A stays in the list. Client b stays
    // connected because it sends a request of its own later.
    a->close();
    auto b = otherClient(*app_, "b");
    ASSERT_NE(load(settingsWindowUrl()), nullptr);
    auto* model = qobject_cast<PairedDevicesModel*>(find("paired-devices-model"));
    ASSERT_NE(model, nullptr);
    // Shown with the view, the list is loaded: this device first, then by title (capitals first).
    ASSERT_TRUE(spinUntil([&] { return model->devices().size() == 3; })) << titles(model->devices()).join(", ").toStdString();
    EXPECT_EQ(titles(model->devices()), (QStringList{"view test", "A", "b"}));
    const auto rows = model->devices();
    EXPECT_TRUE(rows[0].toMap()["isThisDevice"].toBool());
    EXPECT_EQ(rows[0].toMap()["detail"].toString(), "This device");
    EXPECT_FALSE(rows[1].toMap()["isThisDevice"].toBool());
    // A has already disconnected, but less than a minute ago, which still reads as "now".
    EXPECT_EQ(rows[1].toMap()["detail"].toString(), "Last seen now");
    EXPECT_EQ(rows[0].toMap()["publicKey"].toString().toStdString(), local->devicePublicKey());
    auto* column = find("devices-test-host");
    ASSERT_NE(column, nullptr);
    EXPECT_TRUE(column->property("visible").toBool());
    // The model can have its rows before their items exist, so wait for one of the items before
    // looking at the others.
    ASSERT_TRUE(spinUntil([&] { return find("device-remove-A") != nullptr; }, 5s));
    EXPECT_NE(find("device-row-view test"), nullptr);
    // This device's row has the button too, but hidden, so the app cannot unpair itself from here.
    EXPECT_FALSE(find("device-remove-view test")->property("visible").toBool());
    EXPECT_TRUE(find("device-remove-A")->property("visible").toBool());

    // Host info events leave the rows (and their items) as they are.
    QPointer<QObject> rowA = find("device-row-A");
    for (int i = 0; i < 3; ++i) emit local->infoChanged();
    mgkit::testing::spinFor(100ms);
    // A QPointer turns null when its object is destroyed. If the list had been rebuilt, the old
    // row would be gone even though a new one with the same name had taken its place.
    EXPECT_FALSE(rowA.isNull());
    EXPECT_EQ(find("device-row-A"), rowA.data());

    // Removing asks nothing: the host forgets the device and the list is loaded again.
    click(find("device-remove-A"));
    ASSERT_TRUE(spinUntil([&] { return model->devices().size() == 2; }));
    EXPECT_EQ(titles(model->devices()), (QStringList{"view test", "b"}));
    EXPECT_EQ(model->error(), "");

    // Another client unpairs this one: the host ends this connection at once. A removal tried
    // before the app is admitted again fails; its words stay under the list, also across the
    // reload that follows the reconnection, until a removal succeeds.
    const QString bKey = model->devices()[1].toMap()["publicKey"].toString();
    const int runs = local->connections();
    // Client b removes this app by its public key, so the connection ends from the host's side.
    await(b->perform(mgkit::HostRequest::deviceRevoke(local->devicePublicKey())));
    ASSERT_TRUE(spinUntil([&] { return !local->isConnected(); }, 5s));
    EXPECT_TRUE(model->devices().isEmpty());
    model->revoke(bKey);
    ASSERT_TRUE(spinUntil([&] { return !model->error().isEmpty(); }));
    EXPECT_EQ(model->error(), "The connection closed.");

    // The app reconnects on its own and, admitted with its local token, shows the list anew.
    ASSERT_TRUE(spinUntil([&] { return local->connections() > runs && local->isConnected(); }, 30s));
    // The list is loaded again after the reconnection, so being connected does not yet mean that
    // the rows are back.
    ASSERT_TRUE(spinUntil([&] { return titles(model->devices()) == QStringList{"view test", "b"}; }));
    // The reload succeeded, but only a removal that succeeds may clear the message of one that
    // failed.
    EXPECT_EQ(model->error(), "The connection closed.");
    EXPECT_TRUE(spinUntil([&] { return find("paired-devices-error")->property("visible").toBool(); }, 5s));
    click(find("device-remove-b"));
    ASSERT_TRUE(spinUntil([&] { return model->devices().size() == 1; }));
    EXPECT_EQ(model->error(), "");
    EXPECT_TRUE(model->devices()[0].toMap()["isThisDevice"].toBool());

    // A disconnected host: the header and footer stay, the rows go.
    mgkit::HostRecord r;
    r.id = "0123456789abcdef";
    r.name = "Bee";
    mgkit::HostModel other(r, mg_crypto::KeyPair::generate(), "t");
    auto* view = find("host-features");
    ASSERT_NE(view, nullptr);
    view->setProperty("host", QVariant::fromValue(&other));
    EXPECT_TRUE(model->devices().isEmpty());
    EXPECT_NE(find("paired-devices-header"), nullptr);
    // The column takes its name from the host now shown. It exists without rows too, but is
    // hidden.
    EXPECT_FALSE(find("devices-Bee")->property("visible").toBool());
    view->setProperty("host", QVariant::fromValue(local));
}

TEST_F(ViewFixture, TheAgentSleepSectionEditsItsSwitchLimitAndDelayOnTheHost) {
    auto* local = localHost();
    ASSERT_NE(local, nullptr);
    ASSERT_NE(load(settingsWindowUrl()), nullptr);
    auto* section = awaitItem("agent-sleep-section");
    auto* sleep = qobject_cast<AgentSleepModel*>(find("agent-sleep-model"));
    ASSERT_TRUE(section && sleep);
    // Wait for the host's settings first: `stored` below dereferences them without a check.
    ASSERT_TRUE(spinUntil([&] { return sleep->shown() && section->property("visible").toBool(); }));
    auto* toggle = find("agent-sleep-toggle");
    auto* value = find("max-awake-agents-value");
    auto* more = find("max-awake-agents-increase");
    auto* fewer = find("max-awake-agents-decrease");
    auto* picker = find("sleep-after-picker");
    ASSERT_TRUE(toggle && value && more && fewer && picker);
    // Returns a fresh copy on each call, so a waiting loop sees the host's newest values.
    auto stored = [&] { return *local->hostSettings(); };
    // The host's defaults.
    EXPECT_TRUE(toggle->property("checked").toBool());
    EXPECT_EQ(value->property("text").toString(), "10");
    EXPECT_EQ(picker->property("currentIndex").toInt(), 2); // 30 min
    EXPECT_TRUE(more->property("enabled").toBool());

    // Off: the switch shows the stored value until the host answers, then the limits are disabled.
    toggle->setProperty("checked", false);
    // The handler runs inside this call, so the next line reads the switch before the host can
    // have answered.
    QMetaObject::invokeMethod(toggle, "toggled");
    EXPECT_TRUE(toggle->property("checked").toBool());
    ASSERT_TRUE(spinUntil([&] { return !stored().agentSleep && !sleep->busy(); }));
    EXPECT_FALSE(toggle->property("checked").toBool());
    EXPECT_FALSE(more->property("enabled").toBool());
    EXPECT_FALSE(fewer->property("enabled").toBool());
    EXPECT_FALSE(picker->property("enabled").toBool());
    // While agent sleep is off, the limit cannot be changed through the model either. The model
    // not being busy shows that no request went out.
    sleep->step(1);
    EXPECT_FALSE(sleep->busy());
    sleep->setAgentSleep(true);
    ASSERT_TRUE(spinUntil([&] { return stored().agentSleep && more->property("enabled").toBool(); }));
    EXPECT_TRUE(picker->property("enabled").toBool());

    // Each step sends one request; two quick steps both count.
    click(more);
    ASSERT_TRUE(spinUntil([&] { return stored().maxAwakeAgents == 11; }));
    EXPECT_EQ(value->property("text").toString(), "11");
    click(more);
    // The second click comes before the first one's answer. If both counted from the stored 11,
    // both would ask for 12; the result has to be 13.
    click(more);
    ASSERT_TRUE(spinUntil([&] { return stored().maxAwakeAgents == 13 && !sleep->busy(); }));
    EXPECT_EQ(value->property("text").toString(), "13");

    // The stepper stops at 50 and at 1.
    sleep->setMaxAwakeAgents(99);
    // Values outside the range of 1 to 50 are moved to the nearest end: 99 is stored as 50, and -3
    // below as 1.
    ASSERT_TRUE(spinUntil([&] { return stored().maxAwakeAgents == 50 && !sleep->busy(); }));
    EXPECT_FALSE(more->property("enabled").toBool());
    // At the limit a step changes nothing, so no request is sent.
    sleep->step(1);
    EXPECT_FALSE(sleep->busy());
    sleep->setMaxAwakeAgents(-3);
    ASSERT_TRUE(spinUntil([&] { return stored().maxAwakeAgents == 1; }));
    EXPECT_FALSE(fewer->property("enabled").toBool());
    EXPECT_TRUE(more->property("enabled").toBool());

    // The picker writes the delay of its entry.
    QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 4));
    // Entry 4 is "2 h", which is 2 × 3600 = 7200 seconds.
    ASSERT_TRUE(spinUntil([&] { return stored().sleepAfterSecs == 7200; }));
    EXPECT_EQ(picker->property("currentIndex").toInt(), 4);

    // Another client's delay that no entry has: the picker selects nothing.
    auto otherClientConnection = otherClient(*app_, "phone");
    // The request carries the whole settings, so it starts from the stored ones. Built from
    // defaults it would undo the limit of 1 set above.
    auto changed = stored();
    changed.sleepAfterSecs = 1000;
    await(otherClientConnection->perform(mgkit::HostRequest::hostSettingsSet(changed)));
    ASSERT_TRUE(spinUntil([&] { return stored().sleepAfterSecs == 1000; }));
    // 1000 seconds lies between the entries of 900 and 1800. The index is not rounded to the
    // nearest one.
    EXPECT_EQ(sleep->sleepAfterIndex(), -1);
    EXPECT_EQ(picker->property("currentIndex").toInt(), -1);
    // Only the three fields of this section changed.
    auto expected = mgkit::HostSettings::defaults();
    // Agent sleep was switched off and on again, so it is back at its default and just two fields
    // differ.
    expected.maxAwakeAgents = 1;
    expected.sleepAfterSecs = 1000;
    EXPECT_EQ(stored(), expected);

    // Without the host: the one error line says so, and the values stay as stored.
    box_.stopAll();
    ASSERT_TRUE(spinUntil([&] { return !local->isConnected(); }, 30s));
    sleep->setMaxAwakeAgents(5);
    // The request has to end by failing, because a model that stayed busy would never show the
    // error.
    ASSERT_TRUE(spinUntil([&] { return !sleep->busy(); }));
    EXPECT_EQ(sleep->error(), "The connection closed.");
    // The last known settings outlive the connection, and the refused 5 appears neither there nor
    // in the view.
    EXPECT_EQ(stored().maxAwakeAgents, 1u);
    EXPECT_EQ(value->property("text").toString(), "1");
    EXPECT_TRUE(spinUntil([&] { return find("agent-sleep-error")->property("visible").toBool(); }, 5s));
    sleep->setSleepAfterIndex(0);
    EXPECT_EQ(sleep->error(), "The connection closed."); // kept while the next request runs
}

} // namespace
} // namespace mgdesktop::testing
