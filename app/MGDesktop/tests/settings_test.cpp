/*
 * Checks settings on two levels: plain tests call the value types and the update controller
 * directly, and ViewFixture tests load a QML window and work it through object names. In the view
 * tests a click or a call on app_ starts a change, the event loop is spun until a property shows
 * it, and the test then reads the item or the host's model. Tests that need a host assert
 * localHost() before they load the window. Items that a pane or a query brings in are awaited
 * before they are clicked or read. The update tests serve their manifests from a small server on
 * the loopback address, so they need no outside network.
 */
#include <set>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTest>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "MGDesktop/App/UpdateController.hpp"
#include "MGDesktop/Settings/ChatsSettingsModel.hpp"
#include "MGDesktop/Settings/HostsSettingsModel.hpp"
#include "MGDesktop/Settings/MacSetting.hpp"
#include "MGDesktop/Settings/SettingsSearchModel.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

TEST(MacSetting, TheCatalogueHas29SettingsThatReadBackByTheirIds) {
    const auto& all = MacSetting::all();
    // Fatal, because front() and back() further down need a list with entries.
    ASSERT_EQ(all.size(), 29u);
    ASSERT_EQ(MacSetting::searchable().size(), 29u);
    // A set drops duplicates, so it ends with 29 entries only if no two settings share an id.
    std::set<QString> ids;
    for (const auto& s : all) {
        ids.insert(s.id());
        EXPECT_EQ(MacSetting::fromId(s.id().toStdString()), s) << s.id().toStdString();
    }
    EXPECT_EQ(ids.size(), 29u);
    // The catalogue's order is pinned at both ends, so a new setting put first or last must change
    // these two lines.
    EXPECT_EQ(all.front().id(), "rowInfo.host");
    EXPECT_EQ(all.back().id(), "checkForUpdates");
    EXPECT_EQ(MacSetting::fromId("nothing"), std::nullopt);

    // Dereferences the optional without a check, so it may be given only ids that are in the
    // catalogue.
    auto at = [](const char* id) { return *MacSetting::fromId(id); };
    // These pairs carry the same keywords, so a change to one list has to be made to its partner
    // too.
    EXPECT_EQ(at("rowInfo.host").keywords(), at("rowInfo.unity").keywords());
    EXPECT_EQ(at("folders.project").keywords(), at("folders.workspace").keywords());
    EXPECT_EQ(at("automaticUpdates").keywords(), at("checkForUpdates").keywords());

    struct Pane {
        const char* id;
        // Holds nullopt for a setting that lives outside the settings panes. groupBy is one, and
        // the view test below sees it open the sidebar's options.
        std::optional<QString> pane;
    };
    for (const auto& c : {Pane{"groupBy", std::nullopt}, Pane{"pairDevice", "hosts"}, Pane{"archiveAfter", "chats"},
                          Pane{"permissions", "permissions"}, Pane{"version", "updates"}})
        EXPECT_EQ(at(c.id).pane(), c.pane) << c.id;
}

TEST(MacSetting, SearchMatchesTitlesAndKeywords) {
    // Keeps the order in which matching() returns the settings. Whole vectors are compared, so a
    // changed order or one extra hit fails the test.
    auto ids = [](const QString& q) {
        std::vector<QString> out;
        for (const auto& s : MacSetting::matching(q)) out.push_back(s.id());
        return out;
    };
    EXPECT_EQ(ids("full disk"), (std::vector<QString>{"permissions"}));
    // The upper-case query finds the setting titled "Archive idle chats", so matching ignores
    // case.
    EXPECT_EQ(ids("IDLE"), (std::vector<QString>{"agentSleep", "archiveAfter"}));
    // Blanks count as no query and give no result, not the whole catalogue.
    EXPECT_TRUE(ids("  ").empty());
}

TEST(SettingFlash, ClearsAfterItsPauseUnlessAnotherSettingTookItsPlace) {
    SettingFlash flash;
    std::vector<std::function<void()>> pending;
    std::vector<std::chrono::milliseconds> pauses;
    // Replaces the timer: the callbacks are kept, not run, so the test itself decides when a pause
    // ends and no real time passes.
    flash.after = [&](std::chrono::milliseconds d, std::function<void()> f) {
        pauses.push_back(d);
        pending.push_back(std::move(f));
    };
    flash.flash("version");
    EXPECT_EQ(flash.current(), "version");
    flash.flash("permissions"); // moves at once
    EXPECT_EQ(flash.current(), "permissions");
    // This callback belongs to "version", while "permissions" is current by now. It has to compare
    // before it clears, or a second flash would be cut short by the first one's pause.
    pending[0]();
    EXPECT_EQ(flash.current(), "permissions"); // the first pause no longer clears
    pending[1]();
    EXPECT_EQ(flash.current(), "");
    EXPECT_EQ(pauses.front(), std::chrono::milliseconds(2500));
}

TEST(ArchiveAfter, ChoicesAndTitles) {
    using V = ArchiveAfter::Value;
    // The stored value is added behind the four standard choices when it is not one of them: 7200
    // makes a fifth entry, while 604800 is already there and leaves the count at four. Without
    // this the picker would have no entry for the value in force.
    EXPECT_EQ(ArchiveAfter::options(V(7200)), (std::vector<V>{86400, 259200, 604800, std::nullopt, 7200}));
    EXPECT_EQ(ArchiveAfter::options(V(172800)).back(), V(172800)); // 2 days, stored elsewhere: last
    EXPECT_EQ(ArchiveAfter::options(V(604800)).size(), 4u);
    // nullopt is the "Never" choice itself, so it adds nothing.
    EXPECT_EQ(ArchiveAfter::options(std::nullopt).size(), 4u);
    struct Case {
        V value;
        const char* title;
    };
    // The title uses the largest unit that fits at least once and drops the rest: 90000 is 86400 +
    // 3600 and reads "1 day", 61 reads "1 minute", and 1209600 is 2 x 604800 and reads "2 weeks".
    // A count of one takes the singular. Zero fits no unit and is given in weeks.
    for (const auto& c : {Case{std::nullopt, "Never"}, Case{86400, "1 day"}, Case{259200, "3 days"},
                          Case{604800, "1 week"}, Case{1209600, "2 weeks"}, Case{90000, "1 day"}, Case{7200, "2 hours"},
                          Case{0, "0 weeks"}, Case{59, "59 seconds"}, Case{61, "1 minute"}, Case{1, "1 second"}})
        EXPECT_EQ(ArchiveAfter::title(c.value), c.title);
    mgkit::UserPreferences p;
    p.updatedAt = 5000;
    // Stamps move forward even if the clock lags behind the stored one: with 5000 stored, a clock
    // at 4000 gives 5000 + 1, while 9000 is later already and is used as it is.
    EXPECT_EQ(nextPreferencesTime(p, 4000), 5001);
    EXPECT_EQ(nextPreferencesTime(p, 9000), 9000);
}

TEST(ReleaseManifest, VersionsCompareByTheirNumbers) {
    // Parts compare as numbers, 9 below 10. Compared as text, "1.10" would come before "1.9".
    EXPECT_LT(compareVersions("1.9", "1.10"), 0);
    // A missing part counts as zero. The update test below relies on this when the manifest says
    // "1.2" and 1.2.0 is running.
    EXPECT_EQ(compareVersions("1.2", "1.2.0"), 0);
    EXPECT_GT(compareVersions("2.0.0", "1.99.99"), 0);
    // A part that is not a number ranks above 0, so such versions still have an order.
    EXPECT_LT(compareVersions("1.2.0", "1.2.x"), 0);
    // Blanks around the version are trimmed, and the further key "notes" does not disturb the
    // parse.
    EXPECT_EQ(ReleaseManifest::parse(R"({"version":" 1.4.0 ","notes":"n"})").version, "1.4.0");
    // Both inputs are valid JSON of the wrong shape, an array and a number as the version. They
    // must throw, not yield a manifest without a version.
    EXPECT_THROW(ReleaseManifest::parse("[1]"), mgkit::Error);
    EXPECT_THROW(ReleaseManifest::parse(R"({"version":3})"), mgkit::Error);
    EXPECT_TRUE(isAllowedManifestUrl(QUrl("https://example.com/r.json")));
    // Plain http is accepted for the loopback address, which is what lets ManifestServer serve the
    // update test below.
    EXPECT_TRUE(isAllowedManifestUrl(QUrl("http://127.0.0.1:8/r.json")));
    EXPECT_FALSE(isAllowedManifestUrl(QUrl("http://example.com/r.json")));
    EXPECT_FALSE(isAllowedManifestUrl(QUrl("file:///etc/passwd")));
}

// A one-document HTTP server on the loopback address.
class ManifestServer {
public:
    // The connection handler holds its own copies of body and status, so the arguments may go out
    // of scope and each connection gets the same answer.
    explicit ManifestServer(QByteArray body, QByteArray status = "200 OK") {
        // Port 0 lets the system pick a free port, so several servers can live side by side in one
        // test.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this, body, status] {
            auto* s = server_.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, body, status] {
                // An empty line ends the request's headers. A GET has no body, so the answer can
                // go out as soon as that line is seen.
                if (!s->readAll().contains("\r\n\r\n")) return;
                // Content-Length is taken from the body, so the client knows when it has the whole
                // document, and "Connection: close" tells it not to reuse the socket.
                s->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\n\r\n" + body);
                // Closes only after the pending bytes are written, so the answer is not cut off.
                s->disconnectFromHost();
            });
            // The server would otherwise keep the socket until its own end. The deletion is
            // deferred because the signal comes from the socket itself.
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        });
    }
    // The port is read from the listening server, as it is unknown until listen() has run.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/release.json").arg(server_.serverPort()); }

private:
    QTcpServer server_;
};

TEST(UpdateController, ChecksTheManifestOnlyWhenAskedAndSaysHowToInstall) {
    // Keeps the settings file out of the user's own configuration. It is declared before the
    // controllers, so the folder outlives them.
    QTemporaryDir dir;
    const QString settings = dir.path() + "/settings.ini";
    UpdateController updates("1.2.0", settings);
    EXPECT_FALSE(updates.automaticallyChecks());
    EXPECT_EQ(updates.manifestUrl(), "");
    // No address has been set yet, so the check ends with the text for a missing address. await()
    // returns once the check is done, which makes the status final.
    mgkit::testing::await(updates.checkForUpdates());
    EXPECT_EQ(updates.status(), UpdateController::noAddressText());

    // 1.10.0 is newer than the running 1.2.0 because 10 is above 2; a text comparison would call
    // it older.
    ManifestServer newer(R"({"version":"1.10.0"})");
    updates.setManifestUrl(newer.url());
    mgkit::testing::await(updates.checkForUpdates());
    EXPECT_EQ(updates.status(), UpdateController::availableText("1.10.0"));
    // The notice for a new version sends the user to the package manager.
    EXPECT_TRUE(updates.status().contains("package manager"));
    EXPECT_EQ(updates.availableVersion(), "1.10.0");

    // "1.2" equals the running 1.2.0 by the zero rule, so this counts as up to date.
    ManifestServer same(R"({"version":"1.2"})");
    updates.setManifestUrl(same.url());
    mgkit::testing::await(updates.checkForUpdates());
    EXPECT_EQ(updates.status(), UpdateController::upToDateText());
    EXPECT_EQ(updates.availableVersion(), "");

    ManifestServer broken("not json");
    updates.setManifestUrl(broken.url());
    mgkit::testing::await(updates.checkForUpdates());
    // Only the start is compared, because the reason that follows is not pinned here.
    EXPECT_TRUE(updates.status().startsWith(UpdateController::failedText(""))) << updates.status().toStdString();

    // The setter stores this address as given and the check refuses it, so it is still there when
    // the second controller reads the settings below.
    updates.setManifestUrl("http://example.com/release.json");
    mgkit::testing::await(updates.checkForUpdates());
    EXPECT_EQ(updates.status(), UpdateController::failedText("the address must start with https://"));

    // Both settings survive a restart.
    updates.setAutomaticallyChecks(true);
    // Opened on the same file while the first controller is still alive, so the values must be
    // stored when they are set, not when a controller is destroyed.
    UpdateController again("1.2.0", settings);
    EXPECT_TRUE(again.automaticallyChecks());
    EXPECT_EQ(again.manifestUrl(), "http://example.com/release.json");
    EXPECT_EQ(UpdateController("", settings).version(), "\u2014");
}

TEST_F(ViewFixture, TheSettingsPanesShowAndSearchOpensTheSettingsPane) {
    auto* local = localHost();
    ASSERT_NE(local, nullptr);
    auto* root = load(settingsWindowUrl());
    ASSERT_NE(root, nullptr);
    // The width depends on the pane: 760 at first, 560 once Chats is shown.
    EXPECT_EQ(root->property("width").toInt(), 760);

    // Search: picking "Archive idle chats" shows the Chats pane and flashes its row.
    auto* search = root->findChild<SettingsSearchModel*>();
    ASSERT_NE(search, nullptr);
    search->setQuery("archive");
    // The result rows appear after the query changes, so the row is awaited before the click needs
    // it.
    ASSERT_NE(awaitItem("settings-result-archiveAfter"), nullptr);
    click(find("settings-result-archiveAfter"));
    EXPECT_EQ(app_->settingsPane(), "chats");
    EXPECT_TRUE(app_->settingsVisible());
    // Read straight after the click, within the flash's pause of 2.5 seconds, after which
    // current() is cleared.
    EXPECT_EQ(app_->settingFlash()->current(), "archiveAfter");
    EXPECT_EQ(search->query(), "");
    EXPECT_TRUE(spinUntil([&] { return root->property("width").toInt() == 560; }, 5s));
    EXPECT_TRUE(spinUntil([&] { return find("setting-highlight-archiveAfter")->property("visible").toBool(); }, 5s));

    // The Chats pane shows the host's value and stores a choice on the host.
    auto* picker = find("archive-after-setting");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->property("currentText").toString(), "1 day");
    auto* chats = find("settings-chats")->property("model").value<ChatsSettingsModel*>();
    ASSERT_NE(chats, nullptr);
    // Takes an index into the choices: 0 is 1 day, 1 is 3 days and 2 is 1 week, which is 604800
    // seconds.
    chats->choose(2);
    // The host's stored value is awaited first and the picker after it, so a failure tells whether
    // the storing or the display broke.
    ASSERT_TRUE(spinUntil([&] { return local->preferences().archiveAfterSecs == std::optional<std::uint64_t>(604800); }));
    EXPECT_TRUE(spinUntil([&] { return picker->property("currentText").toString() == "1 week"; }, 5s));

    // A sidebar setting opens the view options instead.
    app_->openSetting("groupBy");
    EXPECT_EQ(app_->sidebarPopover(), "viewOptions");
    // groupBy has no pane, so opening it leaves the pane chosen before in place.
    EXPECT_EQ(app_->settingsPane(), "chats");

    app_->setSettingsPane("updates");
    // Awaited because the pane's items come with the switch, and the find() results below are
    // dereferenced without a check.
    ASSERT_NE(awaitItem("updates-version"), nullptr);
    // Compared with the build's own version macro, so a release needs no change here.
    EXPECT_EQ(find("updates-version")->property("text").toString(), QStringLiteral(MG_APP_VERSION));
    EXPECT_FALSE(find("updates-automatic")->property("checked").toBool());
    EXPECT_TRUE(find("updates-footer")->property("text").toString().contains("package manager"));

    app_->setSettingsPane("permissions");
    ASSERT_NE(awaitItem("permission-row-fda"), nullptr);
    // The state may arrive after the row does, so it is waited for.
    EXPECT_TRUE(spinUntil([&] { return find("permission-state-automation")->property("text").toString() == "Not needed"; }));
    EXPECT_EQ(find("permission-state-localNetwork")->property("text").toString(), "Optional");
    EXPECT_FALSE(find("permission-action-localNetwork")->property("enabled").toBool());
}

TEST_F(ViewFixture, ThePermissionsPopupOpensOnDemandAndDontAskAgainClosesIt) {
    ASSERT_NE(load(mainWindowUrl()), nullptr);
    // The popup object exists while closed, so its hidden state can be checked before anything
    // opens it.
    auto* popup = find("permissions-popup");
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->property("visible").toBool()); // the home folder opens: nothing to ask
    app_->permissions()->showPopup();
    ASSERT_TRUE(spinUntil([&] { return popup->property("visible").toBool(); }, 5s));
    ASSERT_NE(awaitItem("permission-state-fda"), nullptr);
    EXPECT_TRUE(spinUntil([&] { return find("permission-state-fda")->property("text").toString() == "Allowed"; }));
    // With access already allowed, Done is the emphasised button.
    EXPECT_TRUE(find("permissions-done")->property("highlighted").toBool());
    click(find("permissions-dont-ask"));
    EXPECT_TRUE(spinUntil([&] { return !popup->property("visible").toBool(); }, 5s));
    // The click has two effects, closing the popup and storing the choice, and both are checked.
    EXPECT_TRUE(app_->permissions()->dontAskAgain());
}

TEST_F(ViewFixture, TheHostFeaturesShowTheHostAndAFreshPairingCodeEachTime) {
    ASSERT_NE(localHost(), nullptr);
    ASSERT_NE(load(settingsWindowUrl()), nullptr);
    ASSERT_NE(awaitItem("host-settings-title"), nullptr);
    // The title is waited for, since the host's name may come in later than the pane itself.
    EXPECT_TRUE(spinUntil([&] { return find("host-settings-title")->property("text").toString() == "test-host"; }));
    EXPECT_EQ(find("host-settings-address")->property("text").toString(), "This computer");
    EXPECT_EQ(find("host-settings-status")->property("text").toString(), "Connected");
    auto* button = find("show-pairing-code-button");
    EXPECT_EQ(button->property("text").toString(), "Show Pairing Code");
    EXPECT_TRUE(button->property("enabled").toBool());

    // Looks the item up anew at each call, so it gives the text of the moment.
    auto code = [&] { return find("pairing-code-link")->property("text").toString(); };
    click(button);
    // The link is not there at once after the click, so its start is waited for before it is kept
    // for the comparison.
    ASSERT_TRUE(spinUntil([&] { return code().startsWith("mossygecko://pair?"); }));
    const QString first = code();
    EXPECT_EQ(button->property("text").toString(), "Hide Pairing Code");
    // Only the fixed start is compared, as the time after it changes from run to run.
    EXPECT_TRUE(find("pairing-code-expiry")->property("text").toString().startsWith("Pairs one device, until "));
    // The same button hides the code, and it must be gone without a further wait.
    click(button);
    EXPECT_EQ(code(), "");
    click(button);
    ASSERT_TRUE(spinUntil([&] { return code().startsWith("mossygecko://pair?"); }));
    EXPECT_NE(code(), first); // every showing is a new invitation
}

// The hosts pane's phone block: this computer's code in a popover, a new one at each showing.
TEST_F(ViewFixture, ThePhonePairingBlockShowsAFreshCodeInItsPopover) {
    ASSERT_NE(localHost(), nullptr);
    ASSERT_NE(load(settingsWindowUrl()), nullptr);
    auto* button = awaitItem("show-phone-pairing-code-button");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(find("pair-phone-title")->property("text").toString(), "Pair a phone with this computer");
    EXPECT_EQ(button->property("text").toString(), "Show Pairing Code");
    // A click on a disabled button would do nothing, so the wait comes first.
    ASSERT_TRUE(spinUntil([&] { return button->property("enabled").toBool(); }));
    auto* popover = find("phone-pairing-popover");
    ASSERT_NE(popover, nullptr);
    auto code = [&] {
        // The link item may not exist while the popover is closed, so a missing one reads as no
        // text.
        auto* link = find("phone-pairing-code-link");
        return link ? link->property("text").toString() : QString();
    };
    click(button);
    ASSERT_TRUE(spinUntil([&] { return popover->property("opened").toBool(); }, 5s));
    ASSERT_TRUE(spinUntil([&] { return code().startsWith("mossygecko://pair?"); }));
    const QString first = code();
    EXPECT_TRUE(find("phone-pairing-code-expiry")->property("text").toString().startsWith("Pairs one device, until "));
    // close() belongs to the QML popup and is not declared in the headers used here, so it is
    // called by name.
    QMetaObject::invokeMethod(popover, "close");
    // Waits for the popover to be gone, not just closing: "opened" turns false as soon as the exit
    // transition starts, "visible" only after it.
    ASSERT_TRUE(spinUntil([&] { return !popover->property("visible").toBool(); }, 5s));
    EXPECT_EQ(code(), "");
    click(button);
    ASSERT_TRUE(spinUntil([&] { return code().startsWith("mossygecko://pair?"); }));
    EXPECT_NE(code(), first);
    // The pane's own code view is another one.
    EXPECT_EQ(find("pairing-code-link")->property("text").toString(), "");
}

// Ctrl+W closes the settings window, wherever the keys are in it.
TEST_F(ViewFixture, CtrlWClosesTheSettingsWindow) {
    // Set first, so that the last check can show that closing the window turned it off again.
    app_->setSettingsVisible(true);
    auto* window = qobject_cast<QQuickWindow*>(load(settingsWindowUrl()));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* search = qobject_cast<QQuickItem*>(awaitItem("settings-search"));
    ASSERT_NE(search, nullptr);
    // Puts the keys in a text field, the place most likely to swallow the shortcut.
    search->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(spinUntil([&] { return !window->isVisible(); }, 5s));
    // Closing has to reach the app's state as well, not just hide the window.
    EXPECT_FALSE(app_->settingsVisible());
}

// The phone's code shows whole, at its full size and inside the window, whether the window is at
// the smallest size it allows or far larger; the host rows tell which one is shown.
TEST_F(ViewFixture, ThePhonePairingCodeShowsWholeAtEveryWindowSize) {
    ASSERT_NE(localHost(), nullptr);
    app_->setSettingsVisible(true);
    auto* window = qobject_cast<QQuickWindow*>(load(settingsWindowUrl()));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    auto* row = qobject_cast<QQuickItem*>(awaitItem("settings-host-test-host"));
    ASSERT_NE(row, nullptr);
    // The selection is read through the accessibility interface, so a screen reader can tell which
    // host is shown, not only the eye.
    auto* access = QAccessible::queryAccessibleInterface(row);
    ASSERT_NE(access, nullptr);
    EXPECT_TRUE(access->state().selected);
    EXPECT_TRUE(access->state().selectable);
    EXPECT_EQ(access->text(QAccessible::Name), "test-host");

    auto* button = awaitItem("show-phone-pairing-code-button");
    ASSERT_TRUE(spinUntil([&] { return button->property("enabled").toBool(); }));
    auto* popover = find("phone-pairing-popover");
    ASSERT_NE(popover, nullptr);
    struct Size {
        int width, height;
    };
    // The two extremes: the minimum size, where the popover has least room, and one far larger.
    for (auto size : {Size{window->minimumWidth(), window->minimumHeight()}, Size{1400, 1000}}) {
        window->resize(size.width, size.height);
        // A resize goes through the window system and may take effect later, so both sides are
        // awaited before the popover opens.
        ASSERT_TRUE(spinUntil([&] { return window->width() == size.width && window->height() == size.height; }));
        click(button);
        ASSERT_TRUE(spinUntil([&] { return popover->property("opened").toBool(); }, 5s)) << size.height;
        auto* image = qobject_cast<QQuickItem*>(find("phone-pairing-code-image"));
        ASSERT_NE(image, nullptr);
        ASSERT_TRUE(spinUntil([&] { return image->isVisible() && image->width() > 0; }, 10s)) << size.height;
        // The mapping includes any scaling of the items above, so a popover that is still growing
        // would give less than 160.
        const auto place = [&] { return image->mapRectToScene(QRectF(0, 0, image->width(), image->height())); };
        // Placed once the code is in: the popover took its final size.
        spinUntil([] { return false; }, 200ms);
        const auto drawn = place();
        EXPECT_DOUBLE_EQ(drawn.width(), 160) << size.height;
        EXPECT_DOUBLE_EQ(drawn.height(), 160) << size.height;
        EXPECT_TRUE(QRectF(0, 0, window->width(), window->height()).contains(drawn))
            << size.height << ": " << drawn.x() << "," << drawn.y();
        // Not squeezed: the popover is as tall as its content asks, and the code lies inside it.
        auto* popup = qobject_cast<QQuickItem*>(popover->property("contentItem").value<QQuickItem*>()->parentItem());
        // The content item's parent is the popup's own item, which includes padding and
        // background, so its rectangle is the popover as drawn.
        ASSERT_NE(popup, nullptr);
        const auto box = popup->mapRectToScene(QRectF(0, 0, popup->width(), popup->height()));
        EXPECT_TRUE(box.contains(drawn)) << size.height;
        // The half point allows for rounding in the layout.
        EXPECT_GE(popover->property("height").toDouble() + 0.5, popover->property("implicitHeight").toDouble()) << size.height;
        saveShot(window, QStringLiteral("phone-pairing-%1x%2.png").arg(size.width).arg(size.height));
        QMetaObject::invokeMethod(popover, "close");
        // Fully closed before the next size, so the next click opens it afresh.
        ASSERT_TRUE(spinUntil([&] { return !popover->property("visible").toBool(); }, 5s));
    }
}

// Many hosts in the settings window at its smallest size: the list scrolls in the room the pairing
// controls leave it, and no host row is drawn under those controls.
TEST_F(ViewFixture, ManyHostsAtTheSmallestWindowRunUnderNoPairingControl) {
    ASSERT_NE(localHost(), nullptr);
    app_->setSettingsVisible(true);
    auto* window = qobject_cast<QQuickWindow*>(load(settingsWindowUrl()));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->resize(window->minimumWidth(), window->minimumHeight());
    ASSERT_TRUE(spinUntil([&] { return window->height() == window->minimumHeight(); }));
    auto* pane = qobject_cast<QQuickItem*>(awaitItem("settings-hosts"));
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(awaitItem("show-phone-pairing-code-button"), nullptr);
    // The hosts come while the pane shows.
    for (int i = 0; i < 6; ++i) {
        mgkit::HostRecord r;
        r.id = "far-" + std::to_string(i);
        r.name = "Far host " + std::to_string(i);
        r.endpoints = {QUrl("ws://127.0.0.1:2")};
        app_->hosts()->add(r, false, false);
        // Lets the view take in one host before the next, so the list grows while shown and is not
        // laid out once with six rows.
        mgkit::testing::spinFor(30ms);
    }
    ASSERT_NE(awaitItem("settings-host-Far host 5"), nullptr);
    mgkit::testing::spinFor(300ms);
    saveShot(window, QStringLiteral("many-hosts-%1x%2.png").arg(window->width()).arg(window->height()));
    const auto rect = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    // What of a row shows: the part inside the list's viewport.
    auto* list = qobject_cast<QQuickItem*>(find("settings-hosts-list"));
    // A row scrolled out of the list still has a place in the scene, possibly right behind a
    // control. Clipping rows to this rectangle leaves the part that is drawn.
    const QRectF viewport = rect(list ? list : pane);
    // Starts at the list's lower edge and then moves to the bottom of each control, so one
    // comparison checks the order and rules out overlap.
    qreal above = viewport.bottom();
    // Each pairing control below the one before it, inside the window, and under no host row.
    for (const char* name : {"pairing-link-field", "pair-host-button", "pair-phone-title", "show-phone-pairing-code-button"}) {
        auto* control = qobject_cast<QQuickItem*>(find(name));
        ASSERT_NE(control, nullptr) << name;
        const QRectF at = rect(control);
        EXPECT_GE(at.top() + 0.5, above) << name;
        above = at.bottom();
        EXPECT_LE(at.bottom(), window->height() + 0.5) << name;
        for (int i = 0; i < 6; ++i) {
            auto* row = qobject_cast<QQuickItem*>(find(QStringLiteral("settings-host-Far host %1").arg(i)));
            ASSERT_NE(row, nullptr);
            // A row wholly outside the viewport gives an empty rectangle, which intersects
            // nothing.
            EXPECT_FALSE(rect(row).intersected(viewport).intersects(at)) << name << " under host " << i;
        }
    }
}

// A host with a long name: its name is elided in its place, and the pane's texts still wrap
// within the pane.
TEST_F(ViewFixture, ALongHostNameLeavesThePanesTextsWrapping) {
    ASSERT_NE(localHost(), nullptr);
    mgkit::HostRecord r;
    r.id = "far";
    r.name = "The build server in the basement rack behind the old printer, second shelf from the top, left side";
    r.endpoints = {QUrl("ws://127.0.0.1:2")};
    app_->hosts()->add(r, false, false);
    app_->setSettingsVisible(true);
    auto* window = qobject_cast<QQuickWindow*>(load(settingsWindowUrl()));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* pane = awaitItem("settings-hosts");
    ASSERT_NE(pane, nullptr);
    auto* model = pane->property("model").value<HostsSettingsModel*>();
    ASSERT_NE(model, nullptr);
    // Chosen by the record's id, not by its long name.
    model->choose("far");
    auto* features = qobject_cast<QQuickItem*>(awaitItem("host-features"));
    auto* title = qobject_cast<QQuickItem*>(awaitItem("host-settings-title"));
    auto* footer = qobject_cast<QQuickItem*>(awaitItem("pair-device-footer"));
    ASSERT_TRUE(features && title && footer);
    // "text" keeps the whole name even when the label draws it shortened, so its start can be
    // compared.
    ASSERT_TRUE(spinUntil([&] { return title->property("text").toString().startsWith("The build server"); }, 5s));
    spinUntil([] { return false; }, 200ms);
    // Gives an item's right edge in the coordinates of the features block, so it can be compared
    // with that block's width whatever lies between them.
    const auto right = [&](QQuickItem* item) { return item->mapRectToItem(features, QRectF(0, 0, item->width(), item->height())).right(); };
    // Proves that the name was shortened, not that it happened to fit.
    EXPECT_TRUE(title->property("truncated").toBool());
    EXPECT_LE(right(title), features->width() + 0.5);
    EXPECT_LE(right(footer), features->width() + 0.5);
    // A name that widened the pane would let this text run on in a single line, so two lines show
    // that the width held.
    EXPECT_GE(footer->property("lineCount").toInt(), 2);
    auto* remove = qobject_cast<QQuickItem*>(awaitItem("remove-host-button"));
    ASSERT_NE(remove, nullptr);
    // The button beside the long name keeps a bounded width and does not stretch with it.
    EXPECT_LE(remove->width(), 230);
}

} // namespace
} // namespace mgdesktop::testing
