/*
 * Tests the desktop app's windows and its program from the outside. The fixture tests load a real
 * window over a sandboxed daemon, reach its items by object name and wait in the event loop for
 * what the daemon answers. The pairing link test needs neither window nor daemon and works on an
 * app that is never started. The screenshot tests run the built program as a child process and
 * judge it by its exit code, its error output and the files it leaves. Daemons that outlive the
 * call that began them are handed to the sandbox by process id.
 */
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <gtest/gtest.h>

#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/App/Screenshot.hpp"
#include "MGKit/Crypto/DeviceIdentity.hpp"
#include "MGDesktop/App/WindowViews.hpp"
#include "MGDesktop/Settings/HostsSettingsModel.hpp"
#include "mgd/tests/support/beside_program.hpp"
#include "MGDesktop/Sheets/AddProjectModel.hpp"
#include "desktop_support.hpp"
#include "view_support.hpp"
#include "git_support.hpp"
#include "mg_crypto/keys.hpp"

namespace mgdesktop::testing {
namespace {

TEST_F(ViewFixture, TheMainWindowShowsTheNoProjectsStateAndAddsAProjectThroughItsSheet) {
    auto* root = load(mainWindowUrl());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->property("title").toString(), "mossy.gecko");
    EXPECT_EQ(root->property("width").toInt(), 1280);
    // find looks once and gives null for a name that is not there, so an item is asserted before
    // its properties are read; awaitItem is for items that appear later.
    ASSERT_NE(find("navigate-back"), nullptr);
    EXPECT_FALSE(find("navigate-back")->property("enabled").toBool());
    EXPECT_FALSE(find("navigate-forward")->property("enabled").toBool());
    EXPECT_FALSE(find("startup-error")->property("visible").toBool());
    EXPECT_FALSE(find("daemon-restart-banner")->property("visible").toBool());

    // The local host is connected and has no project: the empty state offers to add one.
    ASSERT_NE(awaitItem("no-projects"), nullptr);
    EXPECT_EQ(find("empty-title")->property("text").toString(), "Add your first project");
    auto* add = find("empty-add-project");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->property("text").toString(), "Add Project\u2026");
    // click emits the button's clicked signal without a mouse event. It does so whatever the
    // button's enabled state, which is why that is read on its own, and the handlers on this
    // thread have run when it returns.
    click(add);
    auto* sheet = find("add-project-sheet");
    // The sheet can be found whether it shows or not, so its visible property is what tells. The
    // same pointer is read again after the sheet has closed.
    ASSERT_TRUE(spinUntil([&] { return sheet->property("visible").toBool(); }, 5s));
    // value gives null when the property is absent or holds another type, so the assertion below
    // also checks that the sheet has its model.
    auto* model = sheet->property("model").value<AddProjectModel*>();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->hostId(), "local");

    // A folder that is not there: the error shows in the sheet, which stays open.
    model->setPath(box_.path() + "/missing");
    click(find("add-project-confirm"));
    ASSERT_TRUE(spinUntil([&] { return !model->error().isEmpty(); }));
    EXPECT_TRUE(find("add-project-error")->property("visible").toBool());
    EXPECT_TRUE(sheet->property("visible").toBool());

    // The second try uses the sheet still open from the first, so it also shows that a success
    // clears the earlier error.
    model->setPath(gitRepository(box_.path() + "/repo"));
    click(find("add-project-confirm"));
    ASSERT_TRUE(spinUntil([&] { return app_->detailRoute() == "workspace"; }));
    EXPECT_EQ(model->error(), "");
    EXPECT_TRUE(app_->selectedWorkspace()->isMain);
    EXPECT_NE(awaitItem("workspace-screen"), nullptr);
    // The route and the sheet change separately: the route may already be the workspace while the
    // sheet is still closing, so each has its own wait.
    EXPECT_TRUE(spinUntil([&] { return !sheet->property("visible").toBool(); }, 5s));
    EXPECT_EQ(find("toolbar-title")->property("text").toString(), "main");

    // The start-up error shows at the bottom while it is set.
    app_->showInbox();
    EXPECT_NE(awaitItem("route-inbox"), nullptr);
    // At the start this button was disabled. Going from the workspace to the inbox gives it a
    // place to return to, and the click below must lead there at once, without a wait.
    EXPECT_TRUE(find("navigate-back")->property("enabled").toBool());
    click(find("navigate-back"));
    EXPECT_EQ(app_->detailRoute(), "workspace");
}

// A second daemon with a name of its own, and a one-time pairing link to it.
struct SecondHost {
    // Starts the daemon first, because the pair command needs the port from its pairing, then
    // takes the link from what that command prints.
    explicit SecondHost(DaemonSandbox& box) : data(box.path() + "/second") {
        // A data folder of its own keeps this daemon apart from the one the app already runs in
        // the same sandbox.
        env = box.environment(data);
        // The test looks for this name in the confirmation question and in the object names of the
        // new host's row.
        env.insert("MG_HOST_NAME", "second host");
        DaemonController daemon(env);
        pairing = await(daemon.ensureRunning());
        // The controller ends with this constructor while the daemon must run on for the test, so
        // the sandbox takes over its process before any later step can go wrong.
        box.adopt(pairing.pid);
        QProcess pair;
        // A copy, so that the pairing address is set for the pair command alone and env stays as
        // the daemon got it.
        auto pairEnv = env;
        pairEnv.insert("MG_PAIRING_ADDRESS", QStringLiteral("127.0.0.1:%1").arg(pairing.port));
        pair.setProcessEnvironment(pairEnv);
        pair.start(MGD_BINARY, {"pair", "--minutes", "5"});
        pair.waitForFinished(30000);
        auto out = QString::fromUtf8(pair.readAllStandardOutput());
        auto at = out.indexOf("mossygecko://pair?");
        if (at >= 0) link = out.mid(at).section(QRegularExpression("\\s"), 0, 0);
    }
    QString data;
    QProcessEnvironment env;
    LocalPairing pairing;
    QString link;
};

TEST_F(ViewFixture, TheHostsPaneListsTheLocalHostAndPairsASecondThroughItsConfirmation) {
    auto* root = load(settingsWindowUrl());
    ASSERT_NE(root, nullptr);
    // A QPointer turns null when its object is destroyed, so it can later tell a row that was kept
    // from one that was rebuilt under the same name.
    QPointer<QObject> localRow = awaitItem("settings-host-test-host");
    ASSERT_NE(localRow, nullptr);
    ASSERT_TRUE(spinUntil([&] { return find("settings-host-status-test-host")->property("text").toString() ==
                                       "This computer \u00b7 Connected"; }));
    EXPECT_FALSE(find("remove-host-button")->property("visible").toBool());
    EXPECT_FALSE(find("pair-host-button")->property("enabled").toBool());

    auto* pane = find("settings-hosts");
    auto* hosts = pane->property("model").value<HostsSettingsModel*>();
    ASSERT_NE(hosts, nullptr);
    // Text in the field is enough to enable the button; whether it is a link is decided on the
    // click, which leaves the host list as it was.
    hosts->setPairingLink("not a link");
    EXPECT_TRUE(find("pair-host-button")->property("enabled").toBool());
    click(find("pair-host-button"));
    EXPECT_EQ(find("pairing-error")->property("text").toString(), "That is not a valid pairing link.");
    EXPECT_EQ(app_->hosts()->hosts().size(), 1u);

    // A selection elsewhere keeps the rows' items.
    app_->selectWorkspace("local", "none");
    app_->clearSelection();
    // Time for the event loop to run deferred deletions and binding updates. Without it a replaced
    // row could still be alive at the check below.
    mgkit::testing::spinFor(100ms);
    EXPECT_FALSE(localRow.isNull());
    EXPECT_EQ(find("settings-host-test-host"), localRow.data());

    SecondHost second(box_);
    ASSERT_FALSE(second.link.isEmpty());
    // Blanks and a line break around the link, as a paste may bring them, must not make it
    // invalid.
    hosts->setPairingLink("  " + second.link + "\n");
    click(find("pair-host-button"));
    // Nothing is added until the user confirms what the link names.
    EXPECT_EQ(app_->hosts()->hosts().size(), 1u);
    EXPECT_EQ(hosts->pairingLink(), "");
    EXPECT_EQ(hosts->pairingError(), "");
    auto* confirmation = find("pairing-confirmation");
    ASSERT_TRUE(spinUntil([&] { return confirmation->property("visible").toBool(); }, 5s));
    auto question = find("pairing-question")->property("text").toString();
    EXPECT_TRUE(question.contains("second host")) << question.toStdString();
    EXPECT_TRUE(question.contains(QString::number(second.pairing.port))) << question.toStdString();
    QMetaObject::invokeMethod(confirmation, "accept");

    ASSERT_TRUE(spinUntil([&] { return app_->hosts()->hosts().size() == 2u; }));
    EXPECT_EQ(app_->hosts()->hosts().front()->id(), "local");
    ASSERT_NE(awaitItem("settings-host-second host"), nullptr);
    EXPECT_TRUE(spinUntil([&] { return find("settings-host-status-second host")->property("text").toString() == "Connected"; }));

    // Picking it shows it, and a remote host can be forgotten.
    hosts->choose(QString::fromStdString(app_->hosts()->hosts().back()->id()));
    EXPECT_TRUE(find("remove-host-button")->property("visible").toBool());
    EXPECT_EQ(find("remove-host-button")->property("text").toString(), "Remove second host");
    // The host list lets go of the model after the click, so the pointer is a guarded one and the
    // record is copied beforehand.
    QPointer<mgkit::HostModel> removed = app_->hosts()->hosts().back();
    const auto record = removed->record();
    click(find("remove-host-button"));
    EXPECT_EQ(app_->hosts()->hosts().size(), 1u);
    EXPECT_EQ(hosts->shownHostId(), "local");

    // The host was asked to forget this device: once the removed model is gone, the same
    // device with the same record is refused.
    ASSERT_TRUE(spinUntil([&] { return removed.isNull(); }, 30s));
    // The record and the identity are those that connected before, so a refusal can only come from
    // the host having forgotten them.
    mgkit::HostModel again(record, *app_->hosts()->identity(), "view test");
    bool connected = false;
    // Remembers a connection even if it lasts only a moment between two polls; looking at the
    // state at the end would miss it.
    QObject::connect(&again, &mgkit::HostModel::stateChanged, [&] { connected = connected || again.isConnected(); });
    again.start();
    EXPECT_TRUE(spinUntil([&] {
        // A reason is asked for too, so that a disconnected state that explains nothing does not
        // end the wait.
        return again.state().kind == mgkit::ConnectionState::Case::disconnected && !again.state().reason.isEmpty();
    }, 30s));
    EXPECT_FALSE(connected);
    again.stop();
}

// As the app is never started, its host list begins without a local host, and the counts below are
// of paired hosts alone.
TEST(PairingLinks, NeverAddTheLocalHostAndShowBothKeysWhenOneChanges) {
    QTemporaryDir dir;
    AppEnvironment e;
    e.settingsFile = dir.path() + "/settings.ini";
    e.identity = mg_crypto::KeyPair::generate();
    AppModel app(e);
    auto keyText = [](const mg_crypto::KeyPair& k) { return mgkit::DeviceIdentity::publicKeyText(k); };
    auto link = [&](const char* id, const std::string& key) {
        auto k = QString::fromStdString(key);
        // Both values go into one arg call, which fills the places in a single pass. Chained calls
        // would take a "%2F" in the encoded key for the place marked %2.
        return QStringLiteral("mossygecko://pair?host=%1&name=Box&key=%2&token=tok&addr=127.0.0.1:1")
            .arg(id, QString::fromLatin1(QUrl::toPercentEncoding(k)));
    };
    auto first = mg_crypto::KeyPair::generate(), second = mg_crypto::KeyPair::generate();
    // The id "local" belongs to this computer's own host, so a link that claims it is refused
    // before there is a proposal.
    EXPECT_THROW(app.hosts()->propose(link("local", keyText(first))), mgkit::Error);
    app.openLink("mossygecko://friend?x=1");
    EXPECT_FALSE(app.hosts()->hasProposal());

    app.openLink(link("0123456789abcdef", keyText(first)));
    ASSERT_TRUE(app.hosts()->hasProposal());
    EXPECT_TRUE(app.hosts()->proposalQuestion().startsWith("Pair with the host \u201cBox\u201d at ws://127.0.0.1:1"))
        << app.hosts()->proposalQuestion().toStdString();
    app.hosts()->confirmProposal();
    // Confirming adds the host at once, without waiting for a connection to its address.
    ASSERT_EQ(app.hosts()->hosts().size(), 1u);

    // The same host id with another key: the question must show both fingerprints for the person
    // to compare, and cancelling must leave the first key in the record.
    app.openLink(link("0123456789abcdef", keyText(second)));
    auto question = app.hosts()->proposalQuestion();
    EXPECT_TRUE(question.contains(mgkit::hostKeyFingerprint(keyText(first)))) << question.toStdString();
    EXPECT_TRUE(question.contains(mgkit::hostKeyFingerprint(keyText(second))));
    app.hosts()->cancelProposal();
    EXPECT_EQ(app.hosts()->hosts().front()->record().hostKey, keyText(first));

    // A name with markup, line breaks and a turned-around run cannot draw an address of its own
    // before the real one: it is one line of characters, cut short.
    const QString name = "<img src=\"http://127.0.0.1:9/n.png\"><b>Box</b>\n\nat ws://10.9.9.9:1 \u202Eevil" + QString(300, 'x');
    app.openLink(QStringLiteral("mossygecko://pair?host=fedcba9876543210&name=%1&key=%2&token=tok&addr=127.0.0.1:1")
                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(name)), QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(keyText(first))))));
    ASSERT_TRUE(app.hosts()->hasProposal());
    question = app.hosts()->proposalQuestion();
    // Each of the two line breaks becomes its own visible symbol, the direction override becomes a
    // replacement character, and the tags stay as plain characters.
    EXPECT_TRUE(question.startsWith("Pair with the host \u201c<img src=\"http://127.0.0.1:9/n.png\"><b>Box</b>\u240A\u240Aat ws://10.9.9.9:1 \uFFFDevil"))
        << question.toStdString();
    EXPECT_FALSE(question.contains('\n'));
    // The 300 added letters push the name over its limit, so it ends in an ellipsis and a closing
    // quote, and the real address is the last thing read.
    EXPECT_TRUE(question.endsWith("\u2026\u201d at ws://127.0.0.1:1?")) << question.toStdString();
    app.hosts()->cancelProposal();
}

} // namespace
} // namespace mgdesktop::testing

namespace mgdesktop::testing {
namespace {

// The hidden --screenshot option renders a named view to a PNG and exits, ending the daemon its
// start launched.
TEST(Screenshot, WritesAPngOfEachViewAndRefusesAnUnknownName) {
    // The cases share one sandbox and run in turn, so the daemon of one must have ended before the
    // next begins.
    DaemonSandbox box;
    struct Case {
        const char* view;
        QStringList extra;
        int width; // 0: refused
        // Only the start of the message; the check appends the current view names, so a new view
        // needs no change here.
        const char* error;
    };
    const Case cases[] = {
        {"main", {"--chat", "c1", "--sample"}, 1280, ""},
        {"settings", {}, 760, ""},
        {"sidebar", {}, 290, ""},
        {"workspace", {}, 1280, ""},
        {"nowhere", {}, 0, "Unknown view \u201cnowhere\u201d; the views are: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        const QString file = box.path() + "/" + c.view + ".png";
        QProcess app;
        auto env = box.environment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        app.setProcessEnvironment(env);
        app.start(MOSSYGECKO_BINARY, QStringList{"--screenshot", file, "--view", c.view} + c.extra);
        ASSERT_TRUE(app.waitForFinished(120000));
        const auto errors = QString::fromUtf8(app.readAllStandardError());
        if (auto p = LocalPairing::read(box.data() + "/local-pairing.json")) {
            box.adopt(p->pid);
            // Told to end as the screenshot ends; on a loaded machine it may take a moment more.
            EXPECT_TRUE(spinUntil([&] { return !DaemonController::processExists(p->pid); }, 15s))
                << "the daemon the screenshot started outlived it: " << errors.toStdString();
        }
        if (!c.width) {
            EXPECT_NE(app.exitCode(), 0);
            EXPECT_TRUE(errors.contains(QString::fromUtf8(c.error) + windowViewNames().join(", ") + ".")) << errors.toStdString();
            EXPECT_FALSE(QFile::exists(file));
            continue;
        }
        EXPECT_EQ(app.exitCode(), 0) << errors.toStdString();
        // The image is null when the file is missing or cannot be decoded, so this covers both
        // before the width is compared.
        QImage image(file);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), c.width);
    }
}

// A wrong screenshot option is refused like any wrong option, with or without --screenshot, and
// one given without what it needs says so: the program says why and ends before it starts a daemon or
// opens a window.
TEST(Screenshot, AWrongOrAStrayScreenshotOptionEndsTheProgramBeforeAnythingStarts) {
    const QString names = windowViewNames().join(", ") + ".";
    struct Case {
        QStringList arguments;
        QString error;
    };
    // The pairs fix which complaint wins: a bad value is reported before the missing --screenshot,
    // so "wide" gets the size message while the well-formed 800x600 gets the one about
    // --screenshot. Likewise 70000 is out of range, while 8080 passes and then lacks --sample.
    const Case cases[] = {
        {{"--view", "nosuch", "--sample"}, "Unknown view \u201cnosuch\u201d; the views are: " + names},
        {{"--view", "nosuch"}, "Unknown view \u201cnosuch\u201d; the views are: " + names},
        {{"--view", "main", "--sample"}, "The option --view works only with --screenshot FILE."},
        {{"--sample"}, "The option --sample works only with --screenshot FILE."},
        {{"--chat", "c1"}, "The option --chat works only with --screenshot FILE."},
        {{"--size", "wide"}, "The size \u201cwide\u201d is not WIDTHxHEIGHT."},
        {{"--size", "800x600"}, "The option --size works only with --screenshot FILE."},
        {{"--nosuch"}, "Unknown option 'nosuch'."},
        {{"--screenshot", "never.png", "--sample", "--hostile", "abc"}, "The port \u201cabc\u201d is not a number from 1 to 65535."},
        {{"--screenshot", "never.png", "--sample", "--hostile", "70000"}, "The port \u201c70000\u201d is not a number from 1 to 65535."},
        {{"--screenshot", "never.png", "--hostile", "8080"}, "The option --hostile works only with --sample."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // A new sandbox for each case, because the last check takes the mere existence of the data
        // folder as proof that a daemon ran.
        DaemonSandbox box;
        QProcess app;
        auto env = box.environment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        app.setProcessEnvironment(env);
        app.start(MOSSYGECKO_BINARY, c.arguments);
        // The result is kept rather than asserted here: a failed ASSERT leaves the test at once,
        // and a program still running or a daemon it started must first be dealt with.
        const bool ended = app.waitForFinished(120000);
        if (!ended) {
            app.kill();
            app.waitForFinished();
        }
        if (auto p = LocalPairing::read(box.data() + "/local-pairing.json")) box.adopt(p->pid);
        ASSERT_TRUE(ended) << "the program ran on";
        EXPECT_NE(app.exitCode(), 0);
        const auto errors = QString::fromUtf8(app.readAllStandardError());
        EXPECT_TRUE(errors.contains(c.error)) << errors.toStdString();
        EXPECT_FALSE(QFileInfo::exists(box.data())) << "a daemon was started";
    }
}

// A screenshot that fails before the event loop runs (a view that does not load) still ends
// the program with its status instead of leaving it running.
TEST(Screenshot, AFailureBeforeTheLoopRunsStillEndsIt) {
    QTimer::singleShot(10000, [] { QCoreApplication::exit(99); }); // guard: a hang fails, not stalls
    // QCoreApplication::exit has no effect before the loop runs, so the status must be held until
    // then. With that, exec returns 3; if it were lost, the timer above would make it return 99.
    exitOnceRunning(3);
    EXPECT_EQ(QCoreApplication::exec(), 3);
}

} // namespace
} // namespace mgdesktop::testing
