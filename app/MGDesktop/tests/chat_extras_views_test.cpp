// The views around a chat, loaded offscreen and found by their accessibility identifiers: the
// sample chat's tab bar, panels, tray and badges, and a live shell typed into through the
// window's keyboard.
#include <functional>

#include <QDateTime>
#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include "MGKit/Model/HostModel.hpp"
#include "MGUI/Controls/TerminalView.hpp"
#include "mg_proto/messages/event.hpp"
#include "mg_proto/terminal.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

struct ChatExtrasViews : ViewFixture {
    QVariant value(const QString& name, const char* property) {
        auto* o = awaitItem(name);
        EXPECT_NE(o, nullptr) << name.toStdString();
        return o ? o->property(property) : QVariant();
    }
    // The terminal window on a new shell of the local host, once its prompt shows.
    void openShell() {
        auto* root = load(QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/TerminalWindow.qml")));
        ASSERT_TRUE(root);
        root->setProperty("demo", false);
        window = qobject_cast<QQuickWindow*>(root);
        ASSERT_TRUE(window);
        window->requestActivate();
        screen = qobject_cast<mgui::TerminalView*>(awaitItem("terminal-screen"));
        ASSERT_TRUE(screen);
        ASSERT_TRUE(spinUntil([&] { return screen->isVisible() && !screen->screenText().trimmed().isEmpty(); }, 60s))
            << "no prompt";
    }
    // A window of `body` (QML items beside a ChatExtrasSample named "sample"), loaded.
    QQuickWindow* loadOverSample(const QByteArray& body, int width = 1000, int height = 600) {
        engine_ = std::make_unique<QQmlApplicationEngine>();
        prepareEngine(*engine_);
        engine_->loadData("import QtQuick\nimport QtQuick.Controls\nimport MossyGecko.UI\nimport MossyGecko.Desktop\n"
                          "ApplicationWindow { width: " + QByteArray::number(width) + "; height: " + QByteArray::number(height) +
                          "; visible: true\n ChatExtrasSample { id: sample; objectName: \"sample\" }\n" + body + "\n}");
        return engine_->rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst());
    }
    QQuickWindow* window = nullptr;
    mgui::TerminalView* screen = nullptr;
};

TEST_F(ChatExtrasViews, TheSampleChatsPiecesShowByTheirIdentifiers) {
    ASSERT_TRUE(load(QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/ChatExtrasWindow.qml"))));
    for (auto name : {"chat-tab-Chat", "chat-tab-npm test", "chat-background-tasks", "background-task-monitor",
                      "background-task", "chat-alarms", "chat-alarm-a1", "chat-alarm-cancel-a1", "chat-alarm-cancelling-a2",
                      "limitRetryBar", "limitRetryButton", "session-settings", "keep-in-review-button", "chat-asleep",
                      "subagent-tray", "subagent-detail", "subagent-chip-Explore", "subagent-stop", "agent-terminal-header",
                      "agent-terminal-command", "config-model", "mode-menu"})
        EXPECT_NE(awaitItem(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_TRUE(value("chat-alarm-cancel-a1", "visible").toBool());
    EXPECT_FALSE(value("chat-alarm-cancel-a2", "visible").toBool()); // cancelling
    EXPECT_TRUE(value("chat-alarm-cancelling-a2", "visible").toBool());
    EXPECT_TRUE(value("limitRetryButton", "text").toString().startsWith("Resend when the limit resets ("));
    EXPECT_FALSE(value("limitRetryCancel", "visible").toBool());
    EXPECT_TRUE(value("session-settings", "text").toString().startsWith("Opus 4.1"));
    EXPECT_EQ(value("agent-terminal-command", "text").toString(), "npm test -- --watch=false --reporter=dot");
    EXPECT_TRUE(value("agent-terminal-status", "text").toString().startsWith("Opened by Fix the login tests"));

    // The expanded sub-agent's own entries show in the transcript's entry views: its call as a
    // tool run, its reply as an assistant message.
    auto* detail = qobject_cast<QQuickItem*>(awaitItem("subagent-detail"));
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(spinUntil([&] { return findItemNamed(detail, "assistant-message") != nullptr; }));
    EXPECT_EQ(findItemNamed(detail, "assistant-message")->property("text").toString(), "The form is tested in login.test.ts.");
    auto* run = findItemNamed(detail, "tool-run");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->property("details").toMap().value("calls").toList().value(0).toMap().value("title").toString(),
              "Read login.test.ts");
    EXPECT_FALSE(findItemNamed(detail, "assistant-message")->property("canFork").toBool()); // no fork from a sub-agent's row

    // The stopped review sub-agent has a dismiss button; collapsing closes the detail.
    click(awaitItem("subagent-collapse"));
    ASSERT_TRUE(spinUntil([&] { return !value("subagent-detail", "visible").toBool(); }));
}

// A background task's title and command give way in a narrow pane, to their middles; its time
// and stop button stay inside the block. With room, nothing is cut.
TEST_F(ChatExtrasViews, ABackgroundTaskKeepsItsStopButtonInANarrowPane) {
    auto* window = loadOverSample("BackgroundTasksView { host: sample.host; sessionId: sample.sessionId; width: parent.width - 40 }",
                                  1000, 400);
    ASSERT_TRUE(window);
    auto* block = qobject_cast<QQuickItem*>(awaitItem("chat-background-tasks"));
    ASSERT_TRUE(block);
    std::vector<QQuickItem*> stops, labels;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->objectName() == "background-task-stop") stops.push_back(item);
        if (item->objectName() == "background-task-title" || item->objectName() == "background-task-detail") labels.push_back(item);
        for (auto* c : item->childItems()) walk(c);
    };
    ASSERT_TRUE(spinUntil([&] {
        stops.clear();
        labels.clear();
        walk(block);
        return stops.size() >= 2;
    }));
    const auto cut = [&] {
        return std::count_if(labels.begin(), labels.end(), [](QQuickItem* l) { return l->isVisible() && l->property("truncated").toBool(); });
    };
    const auto inside = [&] {
        return std::all_of(stops.begin(), stops.end(),
                           [&](QQuickItem* b) { return b->mapToItem(block, QPointF(b->width(), 0)).x() <= block->width() + 0.5; });
    };
    window->setWidth(1000);
    EXPECT_TRUE(spinUntil([&] { return cut() == 0 && inside(); })) << cut() << " cut";
    window->setWidth(300);
    EXPECT_TRUE(spinUntil([&] { return block->width() == 260 && cut() > 0 && inside(); }))
        << block->width() << " wide, " << cut() << " cut";
}

// The composer of a chat whose host cannot be reached: the limit-retry switch and an account
// change fail, and each failure shows in the composer's error line (a click there clears it).
// The resend button shows its symbol beside its text.
TEST_F(ChatExtrasViews, AFailedSwitchOrAccountChangeShowsInTheComposersErrorLine) {
    ASSERT_TRUE(loadOverSample("ComposerView { anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom\n"
                               "               host: sample.host; sessionId: sample.sessionId }"));
    auto* resend = awaitItem("limitRetryButton");
    ASSERT_NE(resend, nullptr);
    auto* symbol = findItem(qobject_cast<QQuickItem*>(resend), "limitRetryButton-symbol");
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->property("name").toString(), "clock.arrow.circlepath");
    EXPECT_TRUE(symbol->property("visible").toBool());
    auto* error = qobject_cast<QQuickItem*>(awaitItem("composer-error"));
    ASSERT_NE(error, nullptr);
    EXPECT_FALSE(error->isVisible());

    click(resend);
    ASSERT_TRUE(spinUntil([&] { return error->isVisible(); }, 10s));
    EXPECT_EQ(error->property("title").toString(), "The connection closed.");
    EXPECT_TRUE(value("limitRetryButton", "visible").toBool()); // the record is unchanged
    saveShot(qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst()), "composer-error.png");
    clickAt(error);
    ASSERT_TRUE(spinUntil([&] { return !error->isVisible(); }));

    // The account menu of the settings panel: the main login chosen, and refused.
    auto* settings = qobject_cast<QQuickItem*>(awaitItem("session-settings"));
    ASSERT_NE(settings, nullptr);
    click(settings);
    QObject* accounts = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (auto* child : settings->parentItem()->children())
            if (child->inherits("QQuickPopup") && child->property("visible").toBool())
                accounts = findItem(child->property("contentItem").value<QQuickItem*>(), "account-menu");
        return accounts != nullptr;
    }, 5s));
    QStringList tags;
    for (const auto& e : accounts->property("model").toList()) tags << e.toMap().value("tag").toString();
    ASSERT_TRUE(tags.contains("")) << tags.join(",").toStdString();
    QMetaObject::invokeMethod(accounts, "activated", Q_ARG(int, int(tags.indexOf(""))));
    ASSERT_TRUE(spinUntil([&] { return error->isVisible(); }, 10s));
    EXPECT_EQ(error->property("title").toString(), "The connection closed.");
}

// The composer is open when the chat's usage limit is reached: the bar comes with the record,
// goes when the record drops it, and a later limit brings it back.
TEST_F(ChatExtrasViews, ALimitReachedWhileTheComposerIsOpenShowsItsBar) {
    ASSERT_TRUE(loadOverSample("ComposerView { anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom\n"
                               "               host: sample.host; sessionId: sample.sessionId }"));
    auto* host = find("sample")->property("host").value<mgkit::HostModel*>();
    ASSERT_NE(host, nullptr);
    auto* bar = qobject_cast<QQuickItem*>(awaitItem("limitRetryBar"));
    ASSERT_NE(bar, nullptr);
    auto change = [&](std::optional<mgkit::LimitRetry> retry) {
        auto session = host->sessions().at("sample");
        session.limitRetry = retry;
        host->apply(mgkit::HostEvent::read(
            mg_proto::json::to_value(mg_proto::messages::Event{mg_proto::messages::events::SessionChanged{session}})));
    };
    const auto shown = [&] { return bar->isVisible() && bar->height() > 0 && bar->parentItem()->height() > 0; };
    ASSERT_TRUE(spinUntil(shown));
    change(std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return !bar->isVisible(); }));
    const auto inTwoHours = QDateTime::currentMSecsSinceEpoch() + 2 * 3600 * 1000;
    change(mgkit::LimitRetry{inTwoHours, true});
    EXPECT_TRUE(spinUntil(shown)) << "a limit reached with the composer open shows its bar";
    EXPECT_TRUE(value("limitRetryCancel", "visible").toBool());
    change(std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return !bar->isVisible(); }));
    change(mgkit::LimitRetry{inTwoHours, false});
    EXPECT_TRUE(spinUntil(shown)) << "a later limit shows again";
    EXPECT_TRUE(value("limitRetryButton", "visible").toBool());
}

// The background tasks' heading, a working sub-agent's chip and its row in the transcript draw
// their state marks moving: monitoring breathes, the working hammer taps; a finished mark is still.
TEST_F(ChatExtrasViews, TheStateMarksOfTasksAndSubagentsMove) {
    ASSERT_TRUE(load(QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/ChatExtrasWindow.qml"))));
    const std::pair<const char*, const char*> marks[] = {
        {"chat-background-tasks", "state-icon-trace"}, {"subagent-chip-Explore", "state-icon-wiggle"}, {"subagent-Explore", "state-icon-wiggle"}};
    for (const auto& [name, motion] : marks) {
        auto* item = awaitItem(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        EXPECT_TRUE(spinUntil([&] {
            auto* moving = item->findChild<QObject*>(QString::fromLatin1(motion));
            return moving && moving->property("running").toBool();
        })) << name << " does not move";
    }
    auto* reference = awaitItem("subagent-Explore");
    reference->setProperty("stateMark", "done");
    mgkit::testing::spinFor(500ms);
    for (auto* motion : reference->findChildren<QObject*>(QStringLiteral("state-icon-wiggle")))
        EXPECT_FALSE(motion->property("running").toBool()) << "a finished sub-agent's mark stands still";
}

// The settings popover holds its panel: every menu stands inside it, and it stays in the window.
TEST_F(ChatExtrasViews, TheSessionSettingsPopoverHoldsItsMenus) {
    auto* window = loadOverSample("ComposerView { anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom\n"
                                  "               host: sample.host; sessionId: sample.sessionId }");
    ASSERT_TRUE(window);
    auto* settings = qobject_cast<QQuickItem*>(awaitItem("session-settings"));
    ASSERT_NE(settings, nullptr);
    click(settings);
    QQuickItem* panel = nullptr;
    QObject* popup = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        popup = find("session-settings-popover");
        panel = popup && popup->property("opened").toBool() ? popup->property("contentItem").value<QQuickItem*>() : nullptr;
        return panel && findItem(panel, "config-model") && findItem(panel, "mode-menu");
    }, 5s));
    auto* frame = panel->parentItem(); // the popup's own item
    ASSERT_NE(frame, nullptr);
    EXPECT_GE(frame->width(), 320);
    for (auto name : {"config-model", "mode-menu"}) {
        auto* menu = qobject_cast<QQuickItem*>(findItem(panel, name));
        ASSERT_NE(menu, nullptr);
        const auto left = menu->mapToItem(frame, QPointF(0, 0)), right = menu->mapToItem(frame, QPointF(menu->width(), menu->height()));
        EXPECT_GE(left.x(), 0) << name;
        EXPECT_LE(right.x(), frame->width() + 0.5) << name;
        EXPECT_LE(right.y(), frame->height() + 0.5) << name;
    }
    const auto inWindow = frame->mapToScene(QPointF(0, 0));
    EXPECT_GE(inWindow.x(), 0);
    EXPECT_GE(inWindow.y(), 0);
    EXPECT_LE(inWindow.x() + frame->width(), window->width() + 0.5);
    saveShot(window, "session-settings-open.png");
}

// The fork preview and the settings popover opened with a real click on the composer's row:
// Escape closes each, and the keys typed next land in the composer's text.
TEST_F(ChatExtrasViews, EscapeClosesTheComposersPopoversAndGivesTheKeysBackToItsText) {
    auto* window = loadOverSample("ComposerView { anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom\n"
                                  "               host: sample.host; sessionId: sample.sessionId }");
    ASSERT_TRUE(window);
    auto* host = find("sample")->property("host").value<mgkit::HostModel*>();
    ASSERT_NE(host, nullptr);
    auto session = host->sessions().at("sample");
    session.pendingFork = mg_proto::domain::ForkContext{"earlier", "The earlier chat", {{mg_proto::domain::ForkRole::User, "Look at this", {}}}};
    host->apply(mgkit::HostEvent::read(mg_proto::json::to_value(mg_proto::messages::Event{mg_proto::messages::events::SessionChanged{session}})));
    auto* composer = find("composer-view")->property("composer").value<mgkit::ComposerModel*>();
    auto* field = qobject_cast<QQuickItem*>(awaitItem("composer-field"));
    ASSERT_TRUE(composer && field);
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    field->forceActiveFocus();
    ASSERT_TRUE(spinUntil([&] { return field->hasActiveFocus(); }));
    composer->setText("");

    struct Case {
        const char* opener;
        const char* popup;
        const char* typed;
        bool intoMenu; // Tab first takes the keys into the popover's first menu
    };
    const Case cases[] = {{"fork-preview-button", "fork-preview", "rst", false},
                          {"session-settings", "session-settings-popover", "uv", false},
                          {"session-settings", "session-settings-popover", "w", true}};
    QString expected;
    for (const auto& c : cases) {
        QQuickItem* opener = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            opener = qobject_cast<QQuickItem*>(find(c.opener));
            return opener && opener->isVisible() && opener->width() > 0 && opener->mapToScene(QPointF(0, 0)).y() > 0;
        })) << c.opener;
        QTest::qWait(100); // the row's layout places the button after giving it its size
        clickAt(opener);
        QObject* popup = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (popup = find(c.popup)) && popup->property("opened").toBool(); })) << c.popup;
        saveShot(window, QString::fromLatin1(c.popup) + "-open.png");
        if (c.intoMenu) {
            QTest::keyClick(window, Qt::Key_Tab);
            ASSERT_TRUE(window->activeFocusItem() && window->activeFocusItem()->inherits("QQuickComboBox"))
                << (window->activeFocusItem() ? window->activeFocusItem()->metaObject()->className() : "nothing");
        }
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(spinUntil([&] { return !popup->property("visible").toBool(); })) << c.popup << " stays open";
        EXPECT_TRUE(field->hasActiveFocus()) << c.popup << ": the keys went to "
                                             << keysOn(window);
        for (const char* k = c.typed; *k; ++k) QTest::keyClick(window, *k);
        expected += QString::fromLatin1(c.typed);
        EXPECT_EQ(composer->text(), expected) << c.popup;
        saveShot(window, QString::fromLatin1(c.popup) + "-closed.png");
    }
}

// A long error in a narrow pane with settings, gauge and review flag: the label takes the room
// left and elides; attach, settings and send stay inside the card, and once the error is
// cleared the gauge, the flag and send stand at the row's end again.
TEST_F(ChatExtrasViews, ALongComposerErrorLeavesSendInsideTheCard) {
    auto* window = loadOverSample("ComposerView { anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom\n"
                                  "               host: sample.host; sessionId: sample.sessionId }", 560, 500);
    ASSERT_TRUE(window);
    auto* controls = qobject_cast<QQuickItem*>(awaitItem("composer-controls"));
    auto* error = qobject_cast<QQuickItem*>(awaitItem("composer-error"));
    ASSERT_TRUE(controls && error);
    auto* composer = find("composer-view")->property("composer").value<mgkit::ComposerModel*>();
    ASSERT_NE(composer, nullptr);
    const QString message = QStringLiteral("The attachment “quarterly-report-final-version-with-all-the-appendices-and-figures.pdf” could not be read.");
    ASSERT_GE(message.size(), 100);
    for (int width : {560, 1000}) {
        window->setWidth(width);
        composer->setErrorText(message);
        ASSERT_TRUE(spinUntil([&] { return error->isVisible(); }));
        QQuickItem* send = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            send = qobject_cast<QQuickItem*>(findItem(controls, "send-button"));
            if (!send) send = qobject_cast<QQuickItem*>(findItem(controls, "stop-button"));
            return send && send->isVisible() && controls->width() > 0;
        }));
        QTest::qWait(50);
        const double sendRight = send->mapToItem(controls, QPointF(send->width(), 0)).x();
        const double errorRight = error->mapToItem(controls, QPointF(error->width(), 0)).x();
        const double sendLeft = send->mapToItem(controls, QPointF(0, 0)).x();
        EXPECT_LE(sendRight, controls->width() + 0.5) << width;
        EXPECT_LE(errorRight, sendLeft) << width;
        if (width == 560) {
            EXPECT_TRUE(error->property("truncated").toBool());
            saveShot(window, "composer-long-error.png");
        }
        composer->clearError();
        // The row after the error: send back at its end, the review flag just before it.
        ASSERT_TRUE(spinUntil([&] { return !error->isVisible(); }));
        QTest::qWait(50);
        EXPECT_NEAR(send->mapToItem(controls, QPointF(send->width(), 0)).x(), controls->width(), 0.5) << width;
        auto* review = qobject_cast<QQuickItem*>(findItem(controls, "keep-in-review-button"));
        ASSERT_NE(review, nullptr);
        EXPECT_NEAR(review->mapToItem(controls, QPointF(review->width(), 0)).x(), send->mapToItem(controls, QPointF(0, 0)).x() - 12, 0.5)
            << width;
        if (width == 560) saveShot(window, "composer-error-cleared.png");
    }
}

// A terminal titled with 100,000 characters: its chip in the chat's tab bar stays a chip's
// width, its title cut on one line.
TEST_F(ChatExtrasViews, AChipOfAVeryLongTitleStaysNarrow) {
    auto* window = loadOverSample("ChatTabBar { width: parent.width; host: sample.host; sessionId: sample.sessionId }", 1000, 300);
    ASSERT_TRUE(window);
    auto* host = find("sample")->property("host").value<mgkit::HostModel*>();
    ASSERT_NE(host, nullptr);
    auto terminal = host->terminals().at(7);
    terminal.title = std::string(100000, 'w');
    host->apply(mgkit::HostEvent::read(
        mg_proto::json::to_value(mg_proto::messages::Event{mg_proto::messages::events::TerminalChanged{terminal}})));
    QQuickItem* chip = nullptr;
    std::function<void(QQuickItem*)> look = [&](QQuickItem* item) {
        if (item->objectName() == QString::fromStdString("chat-tab-" + terminal.title)) chip = item;
        for (auto* child : item->childItems()) look(child);
    };
    ASSERT_TRUE(spinUntil([&] {
        chip = nullptr;
        look(window->contentItem());
        return chip && chip->width() > 0;
    }, 10s));
    EXPECT_LT(chip->width(), 300);
    auto* title = qobject_cast<QQuickItem*>(findItem(chip, chip->objectName() + "-title"));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->property("truncated").toBool());
    EXPECT_EQ(title->property("lineCount").toInt(), 1);
}

TEST_F(ChatExtrasViews, ALiveShellRunsWhatIsTypedIntoTheWindow) {
    ASSERT_NO_FATAL_FAILURE(openShell());
    ASSERT_TRUE(spinUntil([&] { return screen->hasActiveFocus(); }, 10s)) << "the screen does not have the keyboard";
    EXPECT_GT(screen->columns(), 20);
    for (char c : std::string("echo hi-$((40+2))")) QTest::keyClick(window, c);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return screen->screenText().contains("hi-42"); }, 30s)) << screen->screenText().toStdString();
    // A drag selects, and the selection reads back as text.
    const auto cell = screen->cellSize();
    QTest::mousePress(window, Qt::LeftButton, {}, screen->mapToScene({1, cell.height() / 2}).toPoint());
    QTest::mouseMove(window, screen->mapToScene({cell.width() * 6, cell.height() * 3}).toPoint());
    QTest::mouseRelease(window, Qt::LeftButton, {}, screen->mapToScene({cell.width() * 6, cell.height() * 3}).toPoint());
    EXPECT_TRUE(screen->hasSelection());
    EXPECT_FALSE(screen->selectedText().isEmpty());
}

// A program's hyperlinks in a live shell: Ctrl+click on one shows its address before anything
// opens; one that is no web address is not offered.
TEST_F(ChatExtrasViews, AHyperlinkInAShellIsShownBeforeItOpens) {
    ASSERT_NO_FATAL_FAILURE(openShell());
    screen->host()->sendTerminalInput(
        std::uint32_t(screen->terminalId()),
        "printf '\\033]8;;https://example.com/docs\\033\\\\docs\\033]8;;\\033\\\\ x\\n\\033]8;;file:///etc/passwd\\033\\\\bad\\033]8;;\\033\\\\\\n'\r");
    auto rowOf = [&](const QString& line) {
        const auto rows = screen->screenText().split('\n');
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].trimmed() == line) return i;
        return -1;
    };
    ASSERT_TRUE(spinUntil([&] { return rowOf("docs x") >= 0 && rowOf("bad") >= 0; }, 30s)) << screen->screenText().toStdString();
    const auto cell = screen->cellSize();
    auto ctrlClick = [&](int row, int col) {
        const auto at = screen->mapToScene({cell.width() * (col + 0.5), cell.height() * (row + 0.5)}).toPoint();
        QTest::mouseClick(window, Qt::LeftButton, Qt::ControlModifier, at);
    };
    // A plain click opens nothing.
    QTest::mouseClick(window, Qt::LeftButton, {}, screen->mapToScene({cell.width() * 1.5, cell.height() * (rowOf("docs x") + 0.5)}).toPoint());
    EXPECT_EQ(screen->pendingLink(), "");
    ctrlClick(rowOf("bad"), 1);
    EXPECT_EQ(screen->pendingLink(), "");
    ctrlClick(rowOf("docs x"), 2);
    EXPECT_EQ(screen->pendingLink(), "https://example.com/docs");
    EXPECT_TRUE(spinUntil([&] { return value("terminal-link-bar", "visible").toBool(); }, 5s));
    screen->dismissPendingLink();
    EXPECT_FALSE(value("terminal-link-bar", "visible").toBool());
}

// The error of a newcomer's first prompt, cut in a narrow composer, reads whole on hover, in
// the window.
TEST_F(ChatExtrasViews, ACutComposerErrorReadsWholeOnHover) {
    auto* window = loadOverSample("ComposerView { anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom\n"
                                  "               host: sample.host; sessionId: sample.sessionId }", 560, 500);
    ASSERT_TRUE(window);
    auto* error = qobject_cast<QQuickItem*>(awaitItem("composer-error"));
    ASSERT_NE(error, nullptr);
    auto* composer = find("composer-view")->property("composer").value<mgkit::ComposerModel*>();
    ASSERT_NE(composer, nullptr);
    const QString message = QStringLiteral(
        "Claude Code cannot launch: claude-agent-acp is not an executable. Check its command in Providers settings.");
    composer->setErrorText(message);
    ASSERT_TRUE(spinUntil([&] { return error->isVisible() && error->property("truncated").toBool(); }));
    auto* whole = find("composer-error-whole");
    ASSERT_NE(whole, nullptr);
    EXPECT_FALSE(whole->property("visible").toBool());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::mouseMove(window, QPoint(5, 5));
    QTest::mouseMove(window, error->mapToScene(QPointF(error->width() / 2, error->height() / 2)).toPoint());
    ASSERT_TRUE(spinUntil([&] { return whole->property("visible").toBool(); }, 5s));
    EXPECT_EQ(whole->property("text").toString(), message);
    auto* tip = whole->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(tip, nullptr);
    const auto left = tip->mapToScene(QPointF(0, 0));
    EXPECT_GE(left.x(), 0);
    EXPECT_LE(left.x() + tip->width(), window->width() + 0.5);
    EXPECT_GT(tip->height(), error->height()) << "the whole text wraps inside the window";
    saveShot(window, "composer-error-whole.png");
    // Away from the error the tip goes; a short error is not cut and has none.
    QTest::mouseMove(window, QPoint(5, 5));
    ASSERT_TRUE(spinUntil([&] { return !whole->property("visible").toBool(); }, 5s));
    composer->setErrorText(QStringLiteral("Lost."));
    ASSERT_TRUE(spinUntil([&] { return !error->property("truncated").toBool(); }));
    QTest::mouseMove(window, error->mapToScene(QPointF(error->width() / 2, error->height() / 2)).toPoint());
    QTest::qWait(100);
    EXPECT_FALSE(whole->property("visible").toBool());
    composer->clearError();
}

} // namespace
} // namespace mgdesktop::testing

namespace mgdesktop::testing {
namespace {

// A paste as a person makes it, into a live shell: a big one reaches the program that reads it
// byte for byte; one the terminal cannot take is told in the terminal's view, in words that give
// its size, until dismissed.
TEST_F(ChatExtrasViews, ABigPasteArrivesWholeAndOneTheTerminalCannotTakeIsShownInItsView) {
    ASSERT_NO_FATAL_FAILURE(openShell());
    const auto id = std::uint32_t(screen->terminalId());
    QTemporaryDir dir;
    const auto got = dir.filePath("got");
    constexpr int size = 5 << 20;
    QString text(size, QLatin1Char(' '));
    for (int i = 0; i < size; ++i) text[i] = QLatin1Char(char(' ' + (i * 7 + i / 4093) % 95));
    screen->host()->sendTerminalInput(
        id, ("stty raw -echo; echo RE''ADY; head -c " + QString::number(size) + " > '" + got + "'; stty sane; echo TA''KEN\r").toUtf8());
    ASSERT_TRUE(spinUntil([&] { return screen->screenText().contains("READY"); }, 30s)) << screen->screenText().toStdString();
    screen->bridge()->screen().paste(text);
    ASSERT_TRUE(spinUntil([&] { return screen->screenText().contains("TAKEN"); }, 60s)) << "the paste did not arrive whole";
    QFile file(got);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == text.toLatin1()) << "the paste arrived out of order";
    EXPECT_FALSE(value("terminal-input-refused", "visible").toBool());

    // Past what a terminal takes: not sent, and told.
    screen->bridge()->screen().paste(QString(int(mg_proto::terminal::input_limit) + 1, QLatin1Char('x')));
    ASSERT_TRUE(spinUntil([&] { return value("terminal-input-refused", "visible").toBool(); }, 10s));
    EXPECT_EQ(value("terminal-input-refused-text", "text").toString().toStdString(),
              mg_proto::terminal::refusal_text(mg_proto::terminal::input_limit + 1, 0));
    EXPECT_EQ(value("terminal-input-refused-text", "textFormat").toInt(), int(Qt::PlainText));
    saveShot(window, "terminal-input-refused.png");
    screen->dismissInputRefusal();
    EXPECT_FALSE(value("terminal-input-refused", "visible").toBool());

    // Into a program that reads nothing, once what waits fills the terminal: by the app while it
    // still sends, else by the host; told the same way.
    screen->host()->sendTerminalInput(id, "stty raw -echo; echo DE''AF; sleep 600\r");
    ASSERT_TRUE(spinUntil([&] { return screen->screenText().contains("DEAF"); }, 30s)) << screen->screenText().toStdString();
    screen->bridge()->screen().paste(QString(int(mg_proto::terminal::input_limit), QLatin1Char('y')));
    EXPECT_FALSE(value("terminal-input-refused", "visible").toBool()) << "a paste that fits was refused";
    screen->bridge()->screen().paste(QString(1 << 20, QLatin1Char('z')));
    ASSERT_TRUE(spinUntil([&] { return value("terminal-input-refused", "visible").toBool(); }, 30s));
    const auto words = value("terminal-input-refused-text", "text").toString();
    EXPECT_TRUE(words.startsWith("The terminal could not take this input of 1.0 MiB: ")) << words.toStdString();
    EXPECT_TRUE(words.contains("of earlier input still waits")) << words.toStdString();
}

// "OK" on the refusal bar, clicked as a person clicks it, gives the keys back to the terminal:
// what is typed next reaches the shell.
TEST_F(ChatExtrasViews, OkOnTheRefusalBarGivesTheKeysBackToTheTerminal) {
    ASSERT_NO_FATAL_FAILURE(openShell());
    ASSERT_TRUE(spinUntil([&] { return screen->hasActiveFocus(); }, 10s)) << "the screen does not have the keyboard";
    screen->bridge()->screen().paste(QString(int(mg_proto::terminal::input_limit) + 1, QLatin1Char('x')));
    ASSERT_TRUE(spinUntil([&] { return value("terminal-input-refused", "visible").toBool(); }, 10s));
    auto* ok = qobject_cast<QQuickItem*>(find("terminal-input-refused-dismiss"));
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {}, ok->mapToScene(QPointF(ok->width() / 2, ok->height() / 2)).toPoint());
    ASSERT_TRUE(spinUntil([&] { return !value("terminal-input-refused", "visible").toBool(); }, 5s));
    EXPECT_TRUE(spinUntil([&] { return screen->hasActiveFocus(); }, 5s)) << "the keys stayed with the button";
    for (char c : std::string("echo typed-after-$((2*3))")) QTest::keyClick(window, c);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(spinUntil([&] { return screen->screenText().contains("typed-after-6"); }, 30s)) << screen->screenText().toStdString();
}

} // namespace
} // namespace mgdesktop::testing
