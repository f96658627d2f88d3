// The shared host settings sections, placed in the settings window, on the sandboxed daemon.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include "MGKit/Protocol/HostMessage.hpp"
#include "MGKit/Protocol/HostRequest.hpp"
#include "MGKit/Records/ClaudeAccounts.hpp"
#include "MGKit/Records/RateLimits.hpp"
#include "MGUI/Settings/BrowserControlSection.hpp"
#include "MGUI/Settings/CloneWorkspacesSection.hpp"
#include "MGUI/Settings/HostSettingSection.hpp"
#include "MGUI/Settings/HostUpdateSection.hpp"
#include "MGUI/Settings/ImportProjectsSection.hpp"
#include "mg_crypto/keys.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

using namespace mgui;

// Setting checked from code does not raise toggled on a Qt Quick button, so the signal is invoked
// by hand to stand for a user's press. The property must change first, because a handler of
// toggled reads the new value from it.
void toggle(QObject* control, bool on) {
    control->setProperty("checked", on);
    QMetaObject::invokeMethod(control, "toggled");
}

// Drives one live host from two clients, then cuts the connection. The steps build on each other:
// the second client sets resume back to true, and that is the value the row must still show once
// the host is gone.
TEST_F(ViewFixture, AToggleRowWritesItsOneFieldAndFollowsOtherClients) {
    auto* local = localHost();
    ASSERT_NE(local, nullptr);
    ASSERT_NE(load(settingsWindowUrl()), nullptr);
    auto* resume = awaitItem("resume-chats-toggle");
    auto* emojis = awaitItem("pick-project-emojis-toggle");
    auto* clone = awaitItem("clone-workspaces-toggle");
    ASSERT_TRUE(resume && emojis && clone);
    ASSERT_TRUE(spinUntil([&] { return local->hostSettings().has_value(); }));
    // A copy, not a reference: the host object's settings change during the test, and the expected
    // values are built from these starting ones.
    const auto defaults = *local->hostSettings();

    // Quick changes of three rows before any answer: each builds on the others, none is undone.
    toggle(resume, false);
    // No event loop runs between the three calls, so no answer can arrive in between. If each
    // write started from the stored settings alone, the last one would carry the old true for the
    // first two fields.
    toggle(emojis, false);
    toggle(clone, false);
    EXPECT_TRUE(resume->property("checked").toBool()); // the stored value until the host answers
    auto expected = defaults;
    expected.resumeInterruptedChats = expected.pickProjectEmojis = expected.cloneWorkspaces = false;
    // Compares the whole struct, so a write that disturbs a field other than these three fails
    // here too.
    ASSERT_TRUE(spinUntil([&] { return *local->hostSettings() == expected; })) << "quick changes undid each other";
    EXPECT_FALSE(resume->property("checked").toBool());
    EXPECT_FALSE(emojis->property("checked").toBool());

    // A second client sees what this one wrote, and its change moves the toggle here.
    auto phone = otherClient(*app_, "phone");
    // The request yields an optional, and the test goes on only if the host holds settings to hand
    // out.
    auto got = await(phone->request<std::optional<mgkit::HostSettings>>(mgkit::HostRequest::hostSettingsGet));
    ASSERT_TRUE(got);
    auto seen = *got;
    EXPECT_EQ(seen, expected);
    // hostSettingsSet takes the complete settings, so the change starts from the values just read.
    // Flipping one field of that copy leaves the other two at false.
    seen.resumeInterruptedChats = true;
    await(phone->perform(mgkit::HostRequest::hostSettingsSet(seen)));
    EXPECT_TRUE(spinUntil([&] { return resume->property("checked").toBool(); }));

    // Without the host the row says why and keeps the stored value.
    auto* row = qobject_cast<HostSettingRowModel*>(find("resumeChats-model"));
    ASSERT_NE(row, nullptr);
    box_.stopAll();
    ASSERT_TRUE(spinUntil([&] { return !local->isConnected(); }, 30s));
    toggle(resume, false);
    // The outcome of a change arrives through the event loop. Reading error() before busy() drops
    // could look at the row too early.
    ASSERT_TRUE(spinUntil([&] { return !row->busy(); }));
    EXPECT_EQ(row->error(), "The connection closed.");
    // The toggle asked for false, but the last value the host confirmed is the second client's
    // true, so the switch goes back to it.
    EXPECT_TRUE(resume->property("checked").toBool());
    toggle(resume, false);
    EXPECT_EQ(row->error(), "The connection closed."); // kept while the next change runs
    ASSERT_TRUE(spinUntil([&] { return !row->busy(); }));
}

TEST(HostSettingRows, NothingShowsBeforeTheSettingsLoad) {
    // This host has no daemon behind it, so the test sets its state with restore() and every
    // request on it fails.
    auto owned = offlineHost();
    auto& host = *owned;
    HostSettingRowModel row;
    row.setSetting("checkForUpdates");
    row.setHost(&host);
    EXPECT_FALSE(row.shown());
    // The identifier, title and footer follow from the setting's key alone. They are right even
    // while shown() is false because no settings have loaded.
    EXPECT_EQ(row.identifier(), "check-for-updates-toggle");
    EXPECT_EQ(row.title(), "Check for updates automatically");
    EXPECT_EQ(row.footer(), "The host checks releases.mossygecko.invalid for a newer release at startup and every 6 hours.");
    CloneWorkspacesModel clone;
    clone.setHost(&host);
    EXPECT_FALSE(clone.shown());

    mgkit::HostSnapshot last;
    // The snapshot carries a host name but no settings. Having a snapshot is therefore not enough
    // to give the writer a base to apply changes to.
    last.info.hostName = "Bee";
    host.restore(last, mgkit::ConnectionState::disconnected("Gone."));
    auto* writer = HostSettingsWriter::of(&host);
    EXPECT_EQ(writer, HostSettingsWriter::of(&host)); // one per host
    EXPECT_FALSE(writer->base());
    // A change before the settings are there fails as a closed connection and sends nothing.
    row.setChecked(false);
    ASSERT_TRUE(spinUntil([&] { return !row.busy(); }));
    EXPECT_EQ(row.error(), "The connection closed.");
}

TEST(HostUpdateSection, ShowsTheHostsPhaseAndWaitsWhileTheUpdaterWorks) {
    using Phase = mgkit::HostUpdatePhase;
    // One state of the updater and what the model must derive from it. The kind names the progress
    // display and is empty when there is none to show.
    struct Case {
        mgkit::InstallKind install;
        Phase phase;
        std::uint64_t downloaded, size;
        bool updatesItself, canAct, checking;
        const char* kind;
        const char* text;
    };
    // Idle and Failed allow an action, while the phases in between do not. Downloading appears
    // twice: with a size of 0 the share is unknown and the kind is indeterminate, while 500 of
    // 1000 gives a bar at 0.5.
    const Case cases[] = {
        {mgkit::InstallKind::External, Phase::Idle, 0, 0, false, true, false, "", ""},
        {mgkit::InstallKind::Tarball, Phase::Idle, 0, 0, true, true, false, "", ""},
        {mgkit::InstallKind::Tarball, Phase::Checking, 0, 0, true, false, true, "", ""},
        {mgkit::InstallKind::Tarball, Phase::Downloading, 0, 0, true, false, false, "indeterminate", "Downloading\u2026"},
        {mgkit::InstallKind::Tarball, Phase::Downloading, 500, 1000, true, false, false, "bar", "Downloading\u2026"},
        {mgkit::InstallKind::Tarball, Phase::Installing, 0, 0, true, false, false, "spinner", "Installing\u2026"},
        {mgkit::InstallKind::Tarball, Phase::WaitingForAgents, 0, 0, true, false, false, "text", "Restarts when no agent is busy"},
        {mgkit::InstallKind::Tarball, Phase::Restarting, 0, 0, true, false, false, "spinner", "Restarting\u2026"},
        {mgkit::InstallKind::Tarball, Phase::Failed, 0, 0, true, true, false, "", ""},
    };
    auto owned = offlineHost();
    auto& host = *owned;
    HostUpdateModel m;
    m.setHost(&host);
    EXPECT_FALSE(m.shown());
    // One model goes through all the rows, so each restore must also replace what the row before
    // it left behind, such as a progress text.
    for (const auto& c : cases) {
        mgkit::HostSnapshot s;
        s.info.version = "1.2.3";
        s.info.update.install = c.install;
        s.info.update.phase = c.phase;
        s.info.update.downloaded = c.downloaded;
        s.info.update.downloadSize = c.size;
        // The error is set for the failed phase alone, and the check on hostError() below expects
        // an empty text in all the others.
        if (c.phase == Phase::Failed) s.info.update.error = "The download broke off.";
        host.restore(s, mgkit::ConnectionState::disconnected("Gone."));
        const auto what = std::to_string(static_cast<int>(c.phase));
        EXPECT_TRUE(m.shown());
        EXPECT_EQ(m.versionText(), "Version 1.2.3");
        EXPECT_EQ(m.updatesItself(), c.updatesItself) << what;
        EXPECT_EQ(m.canAct(), c.canAct) << what;
        EXPECT_EQ(m.checking(), c.checking) << what;
        EXPECT_EQ(m.progressKind(), QString::fromUtf8(c.kind)) << what;
        EXPECT_EQ(m.progressText(), QString::fromUtf8(c.text)) << what;
        EXPECT_EQ(m.hostError(), c.phase == Phase::Failed ? "The download broke off." : "") << what;
        // A single row has a size, and 0.5 is its 500 / 1000. A new row with another ratio needs
        // its own expected value.
        if (c.size) {
            EXPECT_DOUBLE_EQ(m.progressValue(), 0.5);
            EXPECT_TRUE(m.downloadedText().contains(" of ")) << m.downloadedText().toStdString();
        }
    }
    // Reads the state the loop left behind, so it relies on the last row being a Tarball install.
    EXPECT_EQ(m.installText(), "Updates itself");
    // While the updater works, neither button sends anything.
    mgkit::HostSnapshot s;
    s.info.update.install = mgkit::InstallKind::Tarball;
    s.info.update.phase = Phase::Installing;
    host.restore(s, mgkit::ConnectionState::disconnected("Gone."));
    m.check();
    m.install();
    // Checked without running the event loop, so a request that had been started would not have
    // had time to finish and hide itself.
    EXPECT_FALSE(m.busy());
    // A failed request names the reason under the row.
    s.info.update.phase = Phase::Idle;
    // Changing the local snapshot does nothing by itself; the model sees the new phase through the
    // host. Back in Idle, check() does go out and fails for want of a connection.
    host.restore(s, mgkit::ConnectionState::disconnected("Gone."));
    m.check();
    ASSERT_TRUE(spinUntil([&] { return !m.busy(); }));
    EXPECT_EQ(m.error(), "The connection closed.");
}

// The hosts pane at the settings window's smallest width and at its usual one: every host setting
// row, footer and switch stays inside the pane's right column; labels elide rather than push.
TEST_F(ViewFixture, TheHostsPaneFitsItsColumnFromTheWindowsSmallestWidth) {
    ASSERT_NE(localHost(), nullptr);
    app_->setSettingsVisible(true);
    auto* window = qobject_cast<QQuickWindow*>(load(settingsWindowUrl()));
    ASSERT_NE(window, nullptr);
    // Sizes and pictures mean something only once the window is really showing, so the measuring
    // waits for that.
    ASSERT_TRUE(spinUntil([&] { return window->isVisible(); }, 5s));
    auto* browser = qobject_cast<BrowserControlModel*>(awaitItem("browser-control-model"));
    ASSERT_NE(browser, nullptr);
    // The rows appear after the host has answered, and the column must be filled before it is
    // measured.
    ASSERT_TRUE(spinUntil([&] { return browser->shown() && find("clone-workspaces-toggle") != nullptr; }, 10s));
    auto* column = qobject_cast<QQuickItem*>(find("host-features"));
    ASSERT_NE(column, nullptr);
    // A first account of a 300-character name, logged in and with its usage ring, before the
    // main login, which is logged out.
    const std::string longName = "Work " + std::string(295, 'w');
    mg_proto::claude_accounts::ClaudeAccounts accounts;
    mgkit::RateLimits limits;
    // The window is 42 percent used and its time lies 3'600'000 ms, one hour, ahead of now.
    limits.windows.push_back(mgkit::RateLimitWindow{"five_hour", 0.42, QDateTime::currentMSecsSinceEpoch() + 3'600'000});
    accounts.accounts = {mgkit::ClaudeAccount{"long", longName, mg_proto::claude_accounts::ClaudeLogin{"someone@example.com", std::nullopt}, limits, 1}};
    // The added account sits at position 0, so 1 puts the main login second.
    accounts.mainPosition = 1;
    // The accounts are written as an event's JSON and read back, then applied to the host object
    // directly. The rows thus get their data without a real login on the daemon.
    localHost()->apply(mgkit::HostEvent::read(mg_proto::json::to_value(
        mg_proto::messages::Event{mg_proto::messages::events::ClaudeAccountsChanged{accounts}})));
    ASSERT_TRUE(spinUntil([&] { return find(QString::fromStdString("claude-account-usage-" + longName)) != nullptr; }, 5s));
    // A label that keeps all of its words, or (a name) at least a readable start of them.
    const auto keepsItsWords = [&](const std::string& name, int width, QQuickItem* within = nullptr) {
        // The search can be limited to one account's row, for names that do not contain the login
        // and so could occur in several rows.
        auto* label = qobject_cast<QQuickItem*>(within ? findItemNamed(within, QString::fromStdString(name))
                                                       : find(QString::fromStdString(name)));
        // A failed ASSERT leaves only this lambda. It keeps the null label from being used below,
        // while the caller carries on with the next name.
        ASSERT_NE(label, nullptr) << name;
        EXPECT_TRUE(label->isVisible()) << name << " at " << width;
        EXPECT_FALSE(label->property("truncated").toBool()) << name << " at " << width << ": " << label->width();
        // Half a pixel of slack allows for rounding in the layout.
        EXPECT_GE(label->width(), label->implicitWidth() - 0.5) << name << " at " << width;
    };
    for (const int width : {560, 760}) {
        window->setWidth(width);
        // The content item can follow the window's resize later, so both widths must have arrived
        // before the layout is judged.
        ASSERT_TRUE(spinUntil([&] { return window->width() == width && window->contentItem()->width() == width; }, 5s));
        mgkit::testing::spinFor(300ms);
        // Read again after the settling time: a minimum width or a layout that pushes could have
        // changed the window since.
        EXPECT_EQ(window->width(), width);
        saveShot(window, QStringLiteral("hosts-pane-%1.png").arg(width));
        // The edge is taken in scene coordinates, so it compares directly with the window's width
        // and with the controls' own mapped edges.
        const qreal right = column->mapToScene(QPointF(column->width(), 0)).x();
        EXPECT_LE(right, width + 0.5);
        QStringList past;
        itemsReachingPast(column, right, past);
        EXPECT_TRUE(past.isEmpty()) << "at " << width << " px:\n" << past.join('\n').toStdString();
        for (const char* name : {"resume-chats-toggle", "clone-workspaces-toggle", "browser-control-toggle"}) {
            auto* control = qobject_cast<QQuickItem*>(find(name));
            ASSERT_NE(control, nullptr) << name;
            // A control squeezed to zero width would pass the edge check below, so it must have
            // some width first.
            EXPECT_GT(control->width(), 0) << name;
            EXPECT_LE(control->mapToScene(QPointF(control->width(), 0)).x(), right + 0.5) << name << " at " << width;
        }
        // A picture of the accounts, scrolled into view as a person would.
        if (auto* section = qobject_cast<QQuickItem*>(find("claude-accounts-section")))
            for (auto* p = section->parentItem(); p; p = p->parentItem())
                if (p->inherits("QQuickFlickable")) {
                    auto* content = p->property("contentItem").value<QQuickItem*>();
                    // Leaves 40 pixels above the section and never scrolls before the start: a
                    // section at 500 gives 460, one at 25 gives 0.
                    p->setProperty("contentY", std::max(0.0, section->mapToItem(content, QPointF(0, 0)).y() - 40));
                    mgkit::testing::spinFor(200ms);
                    saveShot(window, QStringLiteral("claude-accounts-%1.png").arg(width));
                    // Only the nearest flickable around the section is scrolled; outer ones stay
                    // where they are.
                    break;
                }
        for (const auto& login : {longName, std::string("Main login")}) {
            for (const auto& part : {"claude-account-email-", "claude-account-login-", "claude-account-menu-"})
                keepsItsWords(part + login, width);
            auto* name = qobject_cast<QQuickItem*>(find(QString::fromStdString("claude-account-name-" + login)));
            ASSERT_NE(name, nullptr);
            // Names may elide, but not to nothing. A name that needs 72 pixels must get all 72,
            // while the 300-character one must get at least 100.
            EXPECT_GE(name->width(), std::min(name->implicitWidth(), 100.0)) << login.substr(0, 10) << " at " << width;
        }
        // Unlike the long name, this one is short enough that it must fit without eliding at both
        // widths.
        keepsItsWords("claude-account-name-Main login", width);
        keepsItsWords("claude-account-remove-" + longName, width);
        keepsItsWords("claude-account-percent-" + longName, width);
        keepsItsWords("claude-account-first", width, qobject_cast<QQuickItem*>(find(QString::fromStdString("claude-account-" + longName))));
        auto* ring = qobject_cast<QQuickItem*>(find(QString::fromStdString("claude-account-usage-" + longName)));
        EXPECT_TRUE(ring->isVisible() && ring->width() > 0) << width;
    }
}

TEST_F(ViewFixture, BrowserControlSwitchesOnTheHostAndNamesTheMissingExtension) {
    auto* local = localHost();
    ASSERT_NE(local, nullptr);
    ASSERT_NE(load(settingsWindowUrl()), nullptr);
    auto* browser = qobject_cast<BrowserControlModel*>(awaitItem("browser-control-model"));
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(spinUntil([&] { return browser->shown(); }));
    auto* control = find("browser-control-toggle");
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(browser->extensionState(), "missing");
    EXPECT_EQ(browser->extensionText(), "Claude in Chrome is not installed in Chrome on test-host.");
    EXPECT_TRUE(spinUntil([&] { return find("browser-extension-install")->property("visible").toBool(); }, 5s));
    // The starting value is read rather than assumed, so the test holds whichever way the host's
    // default is set.
    const bool was = browser->enabled();
    toggle(control, !was);
    // Waits for the host's new state and for the end of the request, since either may come first.
    ASSERT_TRUE(spinUntil([&] { return local->browserControl()->enabled == !was && !browser->busy(); }));
    EXPECT_EQ(control->property("checked").toBool(), !was);
    EXPECT_EQ(browser->error(), "");
    auto phone = otherClient(*app_, "phone");
    // Asking through a second client shows that the daemon itself took the change, not just this
    // app's copy of it.
    auto seen = await(phone->request<mgkit::BrowserControl>(mgkit::HostRequest::browserControlGet));
    EXPECT_EQ(seen.enabled, !was);
}

TEST_F(ViewFixture, ReclaimingDiskSpaceReportsWhatItDidAndCannotRunTwice) {
    auto* local = localHost();
    ASSERT_NE(local, nullptr);
    ASSERT_NE(load(settingsWindowUrl()), nullptr);
    auto* clone = qobject_cast<CloneWorkspacesModel*>(awaitItem("clone-workspaces-model"));
    ASSERT_NE(clone, nullptr);
    ASSERT_TRUE(spinUntil([&] { return clone->shown(); }));
    auto* button = find("reclaim-disk-space");
    click(button);
    // Checked straight after the click, before events run: the model must be marked as running at
    // once for the button to block a second press.
    EXPECT_TRUE(clone->reclaiming());
    EXPECT_FALSE(button->property("enabled").toBool());
    clone->reclaim(); // a second press while it runs does nothing
    // The host lists the files open for writing with lsof, over every process of the machine: on a
    // busy one that takes a while.
    ASSERT_TRUE(spinUntil([&] { return !clone->reclaiming(); }, 90s));
    EXPECT_EQ(clone->outcomeError(), "");
    EXPECT_TRUE(clone->summary().startsWith("Reclaimed ")) << clone->summary().toStdString();
    // No workspace was created in this test's sandbox, so the count of workspaces is 0.
    EXPECT_TRUE(clone->summary().endsWith(" files across 0 workspaces")) << clone->summary().toStdString();
    EXPECT_TRUE(button->property("enabled").toBool());
}

// A host whose home holds Paseo's project list naming one plain folder.
class PaseoViewFixture : public ViewFixture {
protected:
    // The files are written before the base set-up runs, so the list is in place for whatever that
    // starts. A failed ASSERT here returns early, and the test body is then not run.
    void SetUp() override {
        folder_ = box_.path() + "/work/beta";
        QDir().mkpath(folder_);
        QDir().mkpath(box_.path() + "/.paseo/projects");
        QFile list(box_.path() + "/.paseo/projects/projects.json");
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        // The path goes into the JSON text as it is, without escaping, so it must hold no quotes
        // or backslashes.
        list.write(QStringLiteral("[{\"projectId\":\"p1\",\"rootPath\":\"%1\",\"customName\":\"Beta!\"}]").arg(folder_).toUtf8());
        // Closing flushes the buffered text, so a reader finds the complete file.
        list.close();
        QFile workspaces(box_.path() + "/.paseo/projects/workspaces.json");
        ASSERT_TRUE(workspaces.open(QIODevice::WriteOnly));
        workspaces.write("[]");
        workspaces.close();
        ViewFixture::SetUp();
    }
    QString folder_;
};

TEST_F(PaseoViewFixture, ImportingFromPaseoAddsItsFolderOnceAndReportsIt) {
    auto* local = localHost();
    ASSERT_NE(local, nullptr);
    ASSERT_NE(load(settingsWindowUrl()), nullptr);
    auto* imports = qobject_cast<ImportProjectsModel*>(awaitItem("import-projects-model"));
    ASSERT_NE(imports, nullptr);
    auto* button = awaitItem("import-paseo");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("text").toString(), "Import from Paseo");
    // The sandboxed home was given Paseo data only, so no button is offered for the other source.
    EXPECT_EQ(find("import-orca"), nullptr);
    EXPECT_FALSE(find("import-projects-empty")->property("visible").toBool());

    // A dry run from another client changes nothing.
    auto phone = otherClient(*app_, "phone");
    // The second argument asks for a dry run: the report names the folder that would be imported,
    // but no project is added.
    auto dry = await(phone->request<mgkit::ImportReport>(mgkit::HostRequest::projectsImport(mgkit::ImportSource::Paseo, true)));
    ASSERT_EQ(dry.imported.size(), 1u);
    EXPECT_EQ(dry.imported[0], folder_.toStdString());
    // A project added by mistake would arrive as a later event, so the test gives it time before
    // checking that the list is empty.
    mgkit::testing::spinFor(200ms);
    EXPECT_TRUE(local->projects().empty());

    click(button);
    EXPECT_TRUE(imports->importing());
    EXPECT_FALSE(button->property("enabled").toBool());
    ASSERT_TRUE(spinUntil([&] { return !imports->importing(); }));
    EXPECT_EQ(imports->outcomeError(), "");
    EXPECT_EQ(imports->summary(), "Imported 1 workspace");
    EXPECT_TRUE(imports->failures().isEmpty());
    // The project list is waited for separately, because the end of the import does not prove that
    // the new project has reached this client.
    ASSERT_TRUE(spinUntil([&] { return local->projects().size() == 1; }));

    // Again: nothing new, and the count of those already there.
    click(button);
    // This wait works only because the click marks the import as running at once. Otherwise it
    // would end immediately and the summary of the first import would be read.
    ASSERT_TRUE(spinUntil([&] { return !imports->importing(); }));
    EXPECT_EQ(imports->summary(), "Imported 0 workspaces, 1 already in mossy.gecko");
    EXPECT_TRUE(find("import-summary")->property("visible").toBool());
}

} // namespace
} // namespace mgdesktop::testing
