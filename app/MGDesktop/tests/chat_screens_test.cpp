// Every screen that shows a chat, on the app's own daemon with the scripted agent: a workspace
// pane, a free chat and a schedule run, and over the built-in sample both friend-chat views. On
// each, every request of the chat's transcript and composer leads somewhere (a table of screens
// and actions): Reply puts a reply chip into that screen's composer, Fork from here opens the new
// chat, Open terminal the terminal's tab, an `mg` target its workspace, and the composer's
// settings button lists the chat's modes and sends the one chosen.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include <QLoggingCategory>
#include <QRegularExpression>

#include <QImage>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "MGDesktop/Friends/FriendsPart.hpp"
#include "MGDesktop/Navigation/ChatRoutes.hpp"
#include "MGDesktop/Schedules/SchedulesController.hpp"
#include "MGDesktop/Workspace/WorkspaceScreenModel.hpp"
#include "MGKit/Chat/ChatController.hpp"
#include "MGKit/Transcript/ChatTranscriptModel.hpp"
#include "MGKit/Workspace/ChatViewModel.hpp"
#include "agent_support.hpp"
#include "git_support.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {


// Two modes to choose from; every prompt is answered with a thought and a line.
constexpr const char* twoModesScript = R"({
  "newSession": {"sessionId": "s-1", "modes": {"currentModeId": "default", "availableModes": [
    {"id": "default", "name": "Default"}, {"id": "plan", "name": "Plan"}]}},
  "turns": [[{"thought": "Looking around"}, {"text": "Done looking."}],
            [{"thought": "Again"}, {"text": "Done again."}],
            [{"thought": "Once more"}, {"text": "Done once more."}]]
})";

// Small enough that the composer is narrower than a long fork chip would be.
constexpr QSize smallWindow(760, 560);
// A name far longer than a chip's row.
const std::string longName = std::string(300, 'L');

// The fork chip of a composer's chip row in every frame drawn while it is watched (read once the
// frame's layout is done): the frames that draw it, and each where the chip or its remove button
// stood outside the row or had no width.
class ChipFrames {
public:
    explicit ChipFrames(QQuickWindow* window) : window_(window) {
        connection_ = QObject::connect(window, &QQuickWindow::afterAnimating, window, [this] { look(); });
    }
    ~ChipFrames() { stop(); }
    ChipFrames(const ChipFrames&) = delete;
    ChipFrames& operator=(const ChipFrames&) = delete;
    void stop() { QObject::disconnect(connection_); }

    int drawn = 0;
    std::vector<std::string> misplaced;

private:
    static QQuickItem* shownNamed(QQuickItem* item, const QString& name) {
        if (!item->isVisible()) return nullptr;
        if (item->objectName() == name) return item;
        for (auto* child : item->childItems())
            if (auto* found = shownNamed(child, name)) return found;
        return nullptr;
    }
    static QRectF onScene(QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }
    static std::string text(const QRectF& r) {
        return "(" + std::to_string(int(r.x())) + "," + std::to_string(int(r.y())) + " " + std::to_string(int(r.width())) + "x" +
               std::to_string(int(r.height())) + ")";
    }
    void look() {
        auto* row = shownNamed(window_->contentItem(), QStringLiteral("composer-chips"));
        auto* chip = row ? shownNamed(row, QStringLiteral("fork-chip")) : nullptr;
        if (!chip) return;
        ++drawn;
        const auto place = onScene(row);
        for (auto* part : {chip, shownNamed(chip, QStringLiteral("fork-remove"))}) {
            const auto at = part ? onScene(part) : QRectF();
            if (!part || at.width() <= 0 || at.left() < place.left() - 0.5 || at.right() > place.right() + 0.5)
                misplaced.push_back("frame " + std::to_string(drawn) + ": " + (part ? part->objectName().toStdString() : "no fork-remove") +
                                    " at " + text(at) + " in the row at " + text(place));
        }
    }

    QQuickWindow* window_;
    QMetaObject::Connection connection_;
};

struct ChatScreen {
    const char* name;
    QString view; // the chat view's identifier there
    std::function<std::string()> show;
};

class ChatScreens : public ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        host_ = localHost();
        ASSERT_NE(host_, nullptr);
        log_ = std::filesystem::path(box_.path().toStdString()) / "agent.log";
        ASSERT_TRUE(saveScriptedAgent(*host_, std::filesystem::path(box_.path().toStdString()) / "agent.json", twoModesScript, log_));
        project_ = await(host_->addProject(gitRepository(box_.path() + "/repo").toStdString()));
        ASSERT_TRUE(spinUntil([&] { return !host_->workspacesIn(project_.id).empty(); }));
        workspace_ = host_->workspacesIn(project_.id).front();
        terminal_ = await(host_->createTerminal(workspace_.id, 80, 24)).id;
        window_ = qobject_cast<QQuickWindow*>(load(mainWindowUrl()));
        ASSERT_NE(window_, nullptr);
    }

    // A chat of the workspace (or outside any), shown where it lives, whose first turn has ended
    // (a chat's entries stream to the app while a view shows it).
    std::string answeredChat(std::optional<std::string> workspaceId) {
        const auto chat = await(host_->createSession(workspaceId, "scripted", std::nullopt)).id;
        EXPECT_TRUE(spinUntil([&] { return host_->sessions().contains(chat); }, 10s));
        app_->openChat(host_->sessions().at(chat), "local");
        EXPECT_TRUE(spinUntil([&] { return host_->journals().contains(chat); }, 10s));
        await(host_->prompt(chat, {mg_proto::domain::PromptContent{mg_proto::domain::prompt::Text{"Look around"}}}));
        EXPECT_TRUE(spinUntil([&] { return endedTurns(chat) >= 1 && idle(chat); }, 30s)) << agentLog();
        return chat;
    }
    bool idle(const std::string& id) const {
        auto it = host_->sessions().find(id);
        return it != host_->sessions().end() && it->second.activity != mg_proto::domain::AgentActivity::Working;
    }
    int endedTurns(const std::string& id) const {
        auto it = host_->journals().find(id);
        if (it == host_->journals().end()) return 0;
        int n = 0;
        for (const auto& i : it->second) n += std::holds_alternative<mg_proto::domain::journal::TurnEnded>(i.body);
        return n;
    }
    // The chat view of that name (any screen's without one) once it shows `chat`.
    QQuickItem* chatView(const QString& name, const std::string& chat) {
        const QStringList names = name.isEmpty() ? QStringList{"chat-view", "free-chat-view", "run-chat-view"} : QStringList{name};
        QQuickItem* found = nullptr;
        spinUntil([&] {
            for (const auto& n : names) {
                found = qobject_cast<QQuickItem*>(find(n));
                // A named screen's chat has had its turn; a fork may start without rows.
                if (found && found->property("sessionId").toString().toStdString() == chat && found->isVisible() &&
                    transcriptOf(found) && (name.isEmpty() || transcriptOf(found)->count() > 0))
                    return true;
            }
            return false;
        }, 20s);
        return found;
    }
    static mgkit::ChatTranscriptModel* transcriptOf(QQuickItem* view) {
        auto* t = view->property("transcript").value<QObject*>();
        return t ? t->property("model").value<mgkit::ChatTranscriptModel*>() : nullptr;
    }
    static QObject* composerOf(QQuickItem* view) { return view->property("composer").value<QObject*>(); }
    static mgkit::ChatController* controllerOf(QQuickItem* view) {
        return composerOf(view)->property("controller").value<mgkit::ChatController*>();
    }
    static std::int64_t lastSeq(const mgkit::HostModel& host, const std::string& id) {
        return host.journals().at(id).back().seq;
    }
    std::string agentLog() const {
        std::ifstream in(log_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool logHas(const std::string& needle) const {
        std::ifstream in(log_);
        std::string line;
        while (std::getline(in, line))
            if (line.find(needle) != std::string::npos) return true;
        return false;
    }
    // The chat shown where it lives now: a workspace tab, a free chat or a run.
    bool shows(const std::string& chat) const {
        if (app_->detailRoute() == "chats") return app_->selectedFreeChat() && app_->selectedFreeChat()->sessionId == chat;
        if (app_->detailRoute() == "schedules") return app_->selectedRun() && app_->selectedRun()->sessionId == chat;
        return app_->selection() && host_->selectedTab(app_->selection()->workspaceId) == mgkit::WorkspaceTab::session(chat);
    }
    bool showsTerminal() const {
        return app_->detailRoute() == "workspace" && app_->selection() && app_->selection()->workspaceId == workspace_.id &&
               host_->selectedTab(workspace_.id) == mgkit::WorkspaceTab::terminal(terminal_);
    }

    // The workspace pane, a free chat and a schedule run: each shows its chat with one turn ended.
    std::vector<ChatScreen> screens() {
        return {
            {"workspace pane", "chat-view", [this] { return answeredChat(workspace_.id); }},
            {"free chat", "free-chat-view", [this] { return answeredChat(std::nullopt); }},
            {"schedule run", "run-chat-view",
             [this] {
                 const auto run = startedRun(longName);
                 if (run.empty()) return run;
                 SchedulesController(*app_).showRun(RunSelection{"local", run});
                 EXPECT_TRUE(spinUntil([&] { return endedTurns(run) >= 1 && idle(run); }, 30s));
                 return run;
             }},
        };
    }

    // The run of a new schedule (off, started at once) that looks around in the workspace, or
    // does nothing when not `prompted`; empty when it did not start.
    std::string startedRun(std::string name, bool prompted = true) {
        auto s = scriptedSchedule(std::move(name), project_.id, mg_proto::schedule::WorkspaceTarget{workspace_.id},
                                  mg_proto::schedule::EveryFrequency{60, std::nullopt});
        if (prompted) s.prompt = {mg_proto::domain::PromptContent{mg_proto::domain::prompt::Text{"Look around"}}};
        s.enabled = false;
        const auto schedule = await(host_->createSchedule(s));
        const auto run = await(host_->runScheduleNow(schedule.id, true));
        EXPECT_TRUE(run.has_value());
        if (!run) return {};
        EXPECT_TRUE(spinUntil([&] { return host_->sessions().contains(run->id); }, 10s));
        return run->id;
    }

    // The screen's chat view once it shows its chat.
    QQuickItem* shownOn(const ChatScreen& screen) {
        const auto chat = screen.show();
        return chat.empty() ? nullptr : chatView(screen.view, chat);
    }

    mgkit::HostModel* host_ = nullptr;
    std::filesystem::path log_;
    mgkit::Project project_;
    mgkit::Workspace workspace_;
    std::uint32_t terminal_ = 0;
    QQuickWindow* window_ = nullptr;
};

TEST_F(ChatScreens, EveryScreenLeadsEachRequestOfItsChatSomewhere) {
    for (const auto& screen : screens()) {
        SCOPED_TRACE(screen.name);
        const auto chat = screen.show();
        ASSERT_FALSE(chat.empty());
        auto* view = chatView(screen.view, chat);
        ASSERT_NE(view, nullptr);
        auto* routes = view->property("routes").value<ChatRoutes*>();
        ASSERT_NE(routes, nullptr);
        EXPECT_EQ(routes->appModel(), app_.get());
        EXPECT_EQ(routes->host(), host_);
        EXPECT_EQ(routes->sessionId().toStdString(), chat);
        auto* transcript = transcriptOf(view);
        auto* controller = controllerOf(view);
        ASSERT_NE(transcript, nullptr);
        ASSERT_NE(controller, nullptr);

        // A finished thought tells how long it took.
        // (The rows are revealed a step at a time.)
        QStringList labels, rows;
        spinUntil([&] {
            labels.clear();
            rows.clear();
            for (const auto& r : transcript->rows()) {
                rows << QString::fromStdString(r.entry.rowId());
                if (r.entry.as<mgkit::ThoughtEntry>()) labels << transcript->thoughtLabel(rows.back(), 0);
            }
            return labels.size() == 1;
        }, 10s);
        ASSERT_EQ(labels.size(), 1) << rows.join(" ").toStdString();
        EXPECT_TRUE(QRegularExpression("^Thought( for .+)?$").match(labels.front()).hasMatch()) << labels.front().toStdString();

        // Reply: the sheet opens over this screen's composer and its reply becomes a chip there.
        transcript->reply("Done looking");
        auto* composer = controller->composer();
        ASSERT_TRUE(spinUntil([&] { return composer->replyDraft() != nullptr; }, 5s));
        composer->replyDraft()->composer()->setText("Why?");
        composer->saveReplyDraft();
        EXPECT_EQ(composer->replies().size(), 1u);
        EXPECT_TRUE(spinUntil([&] { return controller->chips()->count() == 1; }, 5s));
        composer->removeReply(composer->replies().front().id);

        // The composer's settings: the chat's modes, and the one chosen goes to the agent.
        auto* settings = qobject_cast<QQuickItem*>(findItem(view, "session-settings"));
        ASSERT_NE(settings, nullptr);
        EXPECT_TRUE(settings->isVisible());
        click(settings);
        // This button's own panel: every composer has one.
        QObject* modes = nullptr;
        auto menuOfThisButton = [&]() -> QObject* {
            for (auto* child : settings->parentItem()->children())
                if (child->inherits("QQuickPopup") && child->property("visible").toBool())
                    return findItem(child->property("contentItem").value<QQuickItem*>(), "mode-menu");
            return nullptr;
        };
        ASSERT_TRUE(spinUntil([&] { return (modes = menuOfThisButton()) != nullptr; }, 5s));
        QStringList tags;
        for (const auto& e : modes->property("model").toList()) tags << e.toMap().value("tag").toString();
        EXPECT_EQ(tags, (QStringList{"default", "plan"}));
        QMetaObject::invokeMethod(modes, "activated", Q_ARG(int, 1));
        EXPECT_TRUE(spinUntil([&] { return host_->sessions().at(chat).modeId == std::optional<std::string>("plan"); }, 10s));
        EXPECT_TRUE(logHas("session/set_mode"));
        QTest::keyClick(window_, Qt::Key_Escape);

        // An `mg` target: its workspace shows. 
        transcript->openTarget("workspace", QString::fromStdString(workspace_.id));
        EXPECT_TRUE(spinUntil([&] { return app_->detailRoute() == "workspace" && app_->selection() &&
                                           app_->selection()->workspaceId == workspace_.id; }, 5s));

        // Open terminal: the terminal's tab in its workspace.
        view = chatView(screen.view, screen.show());
        ASSERT_NE(view, nullptr);
        const auto shownChat = view->property("sessionId").toString().toStdString();
        transcriptOf(view)->openTerminal(terminal_);
        EXPECT_TRUE(spinUntil([&] { return showsTerminal(); }, 10s)) << app_->detailRoute().toStdString();

        // The composer's own request to open a chat (a fork made from it) shows that chat.
        view = chatView(screen.view, screen.show());
        ASSERT_NE(view, nullptr);
        QMetaObject::invokeMethod(composerOf(view), "openSession", Q_ARG(QString, QString::fromStdString(chat)));
        EXPECT_TRUE(spinUntil([&] { return shows(chat); }, 10s)) << app_->detailRoute().toStdString();

        // Fork from here: the new chat opens. From a chat of a very long name (the run's) and in
        // a small window on one screen, the fork chip still fits its row.
        view = chatView(screen.view, screen.show());
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->property("sessionId").toString().toStdString(), shownChat);
        const auto forked = view->property("sessionId").toString().toStdString();
        const auto windowSize = window_->size();
        if (screen.view == "run-chat-view") window_->resize(smallWindow);
        std::set<std::string> before;
        for (const auto& [id, s] : host_->sessions()) before.insert(id);
        // Every frame from the one that first draws the chip: chip and remove button stand whole
        // inside the composer's chip row, at a width of their own.
        ChipFrames chipFrames(window_);
        transcriptOf(view)->fork(lastSeq(*host_, forked));
        std::string fork;
        ASSERT_TRUE(spinUntil([&] {
            for (const auto& [id, s] : host_->sessions())
                if (!before.contains(id)) fork = id;
            return !fork.empty();
        }, 20s));
        EXPECT_TRUE(spinUntil([&] { return shows(fork); }, 10s)) << app_->detailRoute().toStdString();

        // Its composer carries the fork's chip, which previews the copied messages.
        view = chatView({}, fork);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(spinUntil([&] { return chipFrames.drawn >= 3; }, 10s)) << "the chip is never drawn";
        chipFrames.stop();
        EXPECT_TRUE(chipFrames.misplaced.empty()) << chipFrames.misplaced.size() << " frames, first: " << chipFrames.misplaced.front();
        auto* forkButton = qobject_cast<QQuickItem*>(findItem(view, "fork-preview-button"));
        ASSERT_NE(forkButton, nullptr);
        if (screen.view == "run-chat-view") {
            EXPECT_TRUE(findItem(view, "fork-chip-summary")->property("truncated").toBool()) << "the long name is cut";
        }
        clickAt(forkButton);
        auto* preview = findItem(view, "fork-preview");
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(spinUntil([&] { return preview->property("visible").toBool(); }, 5s));
        auto* content = preview->property("contentItem").value<QQuickItem*>();
        EXPECT_TRUE(findItem(content, "fork-preview-summary")->property("title").toString().startsWith("Forked from "));
        EXPECT_NE(findItem(content, "fork-preview-message"), nullptr) << "the copied messages";
        saveShot(window_, QStringLiteral("fork-preview-%1.png").arg(QString::fromLatin1(screen.name).replace(' ', '-')));
        QMetaObject::invokeMethod(preview, "close");
        EXPECT_TRUE(spinUntil([&] { return !preview->property("visible").toBool(); }, 5s));

        // Its remove button takes the fork from the chat's draft: the host drops it and the chip goes.
        ASSERT_TRUE(host_->sessions().at(fork).pendingFork.has_value());
        auto* remove = qobject_cast<QQuickItem*>(findItem(view, "fork-remove"));
        ASSERT_NE(remove, nullptr);
        EXPECT_EQ(QQmlProperty::read(remove, "Accessible.name", qmlContext(remove)).toString(), "Remove");
        clickAt(remove);
        EXPECT_TRUE(spinUntil([&] { return !host_->sessions().at(fork).pendingFork.has_value(); }, 10s));
        EXPECT_TRUE(spinUntil([&] {
            auto* chip = qobject_cast<QQuickItem*>(findItem(view, "fork-chip"));
            return !chip || !chip->isVisible();
        }, 5s));
        window_->resize(windowSize);
    }
}

// The requests the app sends its hosts, by method, from the connection's debug log.
std::map<std::string, int> requestsSent;
QtMessageHandler previousHandler = nullptr;
void countRequest(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    static const QRegularExpression request(QStringLiteral("^request \\d+ (\\w+)$"));
    if (type == QtDebugMsg && context.category && std::string_view(context.category) == "orvel.mossy.gecko.connection") {
        if (const auto m = request.match(text); m.hasMatch()) ++requestsSent[m.captured(1).toStdString()];
        return;
    }
    if (previousHandler) previousHandler(type, context, text);
}

// The requests sent while `act` runs and for a moment after, by method.
std::map<std::string, int> requestsDuring(const std::function<void()>& act) {
    requestsSent.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("orvel.mossy.gecko.connection.debug=true"));
    previousHandler = qInstallMessageHandler(countRequest);
    act();
    mgkit::testing::spinFor(1500ms);
    qInstallMessageHandler(previousHandler);
    QLoggingCategory::setFilterRules(QString());
    return requestsSent;
}
std::string describe(const std::map<std::string, int>& sent) {
    std::string out;
    for (const auto& [method, n] : sent) out += method + " " + std::to_string(n) + "\n";
    return out;
}

// Opening a workspace chat asks the host for its journal and its commands once; showing the
// workspace's changes asks for them once.
TEST_F(ChatScreens, OpeningAWorkspaceChatAndItsChangesAsksForEachOnce) {
    const auto chat = await(host_->createSession(workspace_.id, "scripted", std::nullopt)).id;
    ASSERT_TRUE(spinUntil([&] { return host_->sessions().contains(chat); }, 10s));
    app_->showInbox();
    mgkit::testing::spinFor(500ms);
    QQuickItem* view = nullptr;
    auto sent = requestsDuring([&] {
        app_->openChat(host_->sessions().at(chat), "local");
        // Any screen's view: this chat has had no turn, so it shows no rows.
        view = chatView({}, chat);
    });
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(sent["sessionJournal"], 1) << describe(sent);
    EXPECT_LE(sent["sessionCommands"], 1) << describe(sent);
    EXPECT_EQ(sent["workspaceChanges"], 0) << describe(sent);

    auto* screen = find("workspace-screen")->property("model").value<WorkspaceScreenModel*>();
    ASSERT_NE(screen, nullptr);
    sent = requestsDuring([&] {
        screen->select(QString::fromStdString(mgkit::WorkspaceTab::panel(mgkit::PanelKind::changes).id()));
        ASSERT_NE(awaitItem("changes-panel"), nullptr);
    });
    EXPECT_EQ(sent["workspaceChanges"], 1) << describe(sent);
}

// Showing an unread run marks it read once: its chat view sends nothing of its own, and the run
// turning unread again while shown is left so; showing it again marks it again.
// (Showing it again still sends a second request, from a source not yet found.)
TEST_F(ChatScreens, AnUnreadRunIsMarkedReadOncePerShowing) {
    // A run without a turn: no turn's end changes the flag under the test.
    const auto run = startedRun("Quiet", false);
    ASSERT_FALSE(run.empty());
    mgkit::testing::spinFor(1000ms);
    const auto unread = [&] { return host_->sessions().at(run).unread; };
    await(host_->markSessionUnread(run));
    ASSERT_TRUE(spinUntil(unread, 10s));
    app_->showInbox();

    auto sent = requestsDuring([&] {
        SchedulesController(*app_).showRun(RunSelection{"local", run});
        ASSERT_NE(chatView("run-chat-view", run), nullptr);
        ASSERT_TRUE(spinUntil([&] { return !unread(); }, 10s));
        await(host_->markSessionUnread(run));
        ASSERT_TRUE(spinUntil(unread, 10s));
    });
    EXPECT_EQ(sent["sessionMarkRead"], 1) << describe(sent);
    EXPECT_TRUE(unread());

    sent = requestsDuring([&] {
        app_->showInbox();
        SchedulesController(*app_).showRun(RunSelection{"local", run});
        ASSERT_TRUE(spinUntil([&] { return !unread(); }, 10s));
    });
    EXPECT_EQ(sent["sessionMarkRead"], 1) << describe(sent);
}

// Opening an unread free chat marks it read once: the section marks the chat it shows, its chat
// view sends nothing of its own. Opened again after another section, it is marked once again.
TEST_F(ChatScreens, AnUnreadFreeChatIsMarkedReadOncePerOpening) {
    const auto chat = await(host_->createSession(std::nullopt, "scripted", std::nullopt)).id;
    ASSERT_TRUE(spinUntil([&] { return host_->sessions().contains(chat); }, 10s));
    mgkit::testing::spinFor(1000ms);
    const auto unread = [&] { return host_->sessions().at(chat).unread; };
    for (int opening = 0; opening < 2; ++opening) {
        await(host_->markSessionUnread(chat));
        ASSERT_TRUE(spinUntil(unread, 10s));
        app_->showInbox();
        mgkit::testing::spinFor(300ms);
        QQuickItem* view = nullptr;
        auto sent = requestsDuring([&] {
            app_->openChat(host_->sessions().at(chat), "local");
            // Any screen's view: this chat has had no turn, so it shows no rows.
            view = chatView({}, chat);
            ASSERT_TRUE(spinUntil([&] { return !unread(); }, 10s));
        });
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->objectName(), "free-chat-view");
        EXPECT_EQ(sent["sessionMarkRead"], 1) << "opening " << opening << ":\n" << describe(sent);
        auto* model = qobject_cast<mgkit::ChatViewModel*>(view->property("model").value<QObject*>());
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->markedRead(), 0);
    }
}

// With a question card open, Ctrl+Return in the composer sends the composer's text and leaves
// the card open; with the keys elsewhere it submits the card.
TEST_F(ChatScreens, CtrlReturnSendsFromTheComposerAndSubmitsAnOpenQuestionElsewhere) {
    ASSERT_TRUE(saveScriptedAgent(*host_, std::filesystem::path(box_.path().toStdString()) / "ask.json", R"({"turns": [[
        {"elicitation": {"message": "Which one?", "requestedSchema": {"type": "object",
            "properties": {"pick": {"type": "string", "title": "Pick", "enum": ["a", "b"]}}}}},
        {"text": "done"}], [{"text": "later"}]]})", log_));
    const auto chat = await(host_->createSession(workspace_.id, "scripted", std::nullopt)).id;
    ASSERT_TRUE(spinUntil([&] { return host_->sessions().contains(chat); }, 10s));
    app_->openChat(host_->sessions().at(chat), "local");
    ASSERT_TRUE(spinUntil([&] { return host_->journals().contains(chat); }, 10s));
    await(host_->prompt(chat, {mg_proto::domain::PromptContent{mg_proto::domain::prompt::Text{"ask"}}}));
    auto* view = chatView("chat-view", chat);
    ASSERT_NE(view, nullptr);
    QQuickItem* card = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (card = qobject_cast<QQuickItem*>(findItem(view, "question-card"))) && card->isVisible(); }, 30s))
        << agentLog();
    window_->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));

    auto* composer = controllerOf(view)->composer();
    auto* field = qobject_cast<QQuickItem*>(findItem(view, "composer-field"));
    ASSERT_NE(field, nullptr);
    field->forceActiveFocus();
    composer->setText("meanwhile");
    QTest::keyClick(window_, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(spinUntil([&] { return composer->text().isEmpty(); }, 5s)) << "the composer sent";
    EXPECT_TRUE(spinUntil([&] { return logHas("meanwhile"); }, 20s) || !host_->sessions().at(chat).queuedPrompts.empty());
    auto* resolved = qobject_cast<QQuickItem*>(findItem(card, "question-resolved"));
    ASSERT_NE(resolved, nullptr);
    EXPECT_FALSE(resolved->isVisible()) << "the card stays open";

    click(findItem(card, "question-option-b"));
    qobject_cast<QQuickItem*>(findItem(view, "chat-transcript"))->forceActiveFocus();
    QTest::keyClick(window_, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(spinUntil([&] {
        auto* r = qobject_cast<QQuickItem*>(findItem(view, "question-resolved"));
        return r && r->isVisible() && r->property("text").toString() == "Answered: b";
    }, 20s));
}

// On every screen, Attach's file chooser stages the chosen picture; its chip shows the picture
// and opens it in the media viewer.
TEST_F(ChatScreens, EveryComposerAttachesAChosenFileWhoseChipOpensTheViewer) {
    const auto picture = box_.path() + "/shot.png";
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture));
    for (const auto& screen : screens()) {
        SCOPED_TRACE(screen.name);
        auto* view = shownOn(screen);
        ASSERT_NE(view, nullptr);
        auto* composer = controllerOf(view)->composer();
        auto* attach = findItem(view, "attach-button");
        ASSERT_NE(attach, nullptr);
        ASSERT_TRUE(chooseFile(attach, picture));
        ASSERT_EQ(composer->attachments().size(), 1u);
        const auto upload = composer->attachments().front();
        EXPECT_EQ(upload->name(), "shot.png");
        ASSERT_TRUE(spinUntil([&] { return upload->state() == mgkit::AttachmentUpload::State::finished; }, 20s))
            << upload->failure().toStdString();

        QQuickItem* chip = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (chip = qobject_cast<QQuickItem*>(findItem(view, "pending-attachment-shot.png"))) &&
                                           chip->isVisible(); }, 5s));
        auto* thumbnail = findItem(chip, "pending-attachment-thumbnail");
        ASSERT_NE(thumbnail, nullptr);
        EXPECT_TRUE(spinUntil([&] { return thumbnail->property("status").toInt() == 1; }, 5s)) << "the picture shows on its chip";
        mgkit::testing::spinFor(300ms);
        saveShot(window_, QStringLiteral("chip-%1.png").arg(screen.view));

        auto* loader = findItem(view, "composer-media-viewer");
        ASSERT_NE(loader, nullptr);
        clickAt(qobject_cast<QQuickItem*>(findItem(chip, "pending-attachment-open")));
        QObject* viewer = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (viewer = loader->property("item").value<QObject*>()) && viewer->property("visible").toBool(); }, 5s));
        auto* media = viewer->property("model").value<QObject*>();
        ASSERT_NE(media, nullptr);
        EXPECT_EQ(media->property("currentLocalFile").toString(), picture);
        EXPECT_TRUE(spinUntil([&] { return media->property("title").toString() == "shot.png"; }, 5s));
        mgkit::testing::spinFor(300ms);
        saveShot(window_, QStringLiteral("viewer-%1.png").arg(screen.view));
        QMetaObject::invokeMethod(viewer, "close");
        EXPECT_TRUE(spinUntil([&] { return !loader->property("active").toBool(); }, 5s));
        composer->removeAttachment(upload);
    }
}

// The friend-chat views over the built-in sample: the chat a friend runs here is read through the
// chat view with its routes and no composer; the one run on a friend's host has the reduced
// composer ("Message @handle…", no settings, Escape leaves the friend's turn alone).
struct FriendChatScreens : SampleMainWindow {
    void SetUp() override {
        SampleMainWindow::SetUp();
        loadFriends();
    }
    // The chat view of the page of that name, once it shows.
    QQuickItem* chatViewIn(const QString& pageName) const {
        QQuickItem* view = nullptr;
        spinUntil([&] {
            auto* page = qobject_cast<QQuickItem*>(find(pageName));
            view = page ? qobject_cast<QQuickItem*>(findItemNamed(page, "chat-view")) : nullptr;
            return view && view->isVisible();
        }, 10s);
        return view;
    }
};

TEST_F(FriendChatScreens, BothFriendChatViewsShowTheChatThroughTheChatViewWithItsRoutes) {
    auto* friends = friendsModelOf(*app);
    ASSERT_NE(friends, nullptr);
    const auto owned = app->hosts()->directory().ownerFriendChats(std::nullopt);
    ASSERT_FALSE(owned.empty());
    friends->setPath({mgkit::FriendsRoute::ownerChat(owned.front().host->id(), owned.front().session.id)});
    auto* owner = chatViewIn("friend-owner-chat");
    ASSERT_NE(owner, nullptr);
    auto* routes = owner->property("routes").value<ChatRoutes*>();
    ASSERT_NE(routes, nullptr);
    EXPECT_EQ(routes->appModel(), app.get());
    EXPECT_EQ(routes->sessionId().toStdString(), owned.front().session.id);
    // The owner reads only: no composer, and a reply has nowhere to go.
    EXPECT_FALSE(owner->property("writable").toBool());
    EXPECT_FALSE(qobject_cast<QQuickItem*>(findItemNamed(owner, "chat-composer-slot"))->isVisible());
    // So its texts' menus offer no Reply.
    auto* ownerTranscript = findItemNamed(owner, "friend-chat-transcript");
    ASSERT_NE(ownerTranscript, nullptr);
    EXPECT_FALSE(ownerTranscript->property("model").value<mgkit::ChatTranscriptModel*>()->canReply());
    QObject* text = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        std::function<void(QQuickItem*)> look = [&](QQuickItem* i) {
            if (!text && i->property("replies").isValid() && i->property("chosenText").isValid()) text = i;
            for (auto* c : i->childItems()) look(c);
        };
        look(qobject_cast<QQuickItem*>(ownerTranscript));
        return text != nullptr;
    }, 10s));
    EXPECT_FALSE(text->property("replies").toBool());

    std::optional<mgkit::SenderFriendChat> sent;
    for (auto* h : app->hosts()->directory().hosts())
        if (h->friends() && !h->friends()->chats.empty()) sent = mgkit::SenderFriendChat{h, h->friends()->chats.front()};
    ASSERT_TRUE(sent.has_value());
    friends->setPath({mgkit::FriendsRoute::senderChat(sent->host->id(), sent->chat.session.id)});
    auto* sender = chatViewIn("friend-sender-chat");
    ASSERT_NE(sender, nullptr);
    routes = sender->property("routes").value<ChatRoutes*>();
    ASSERT_NE(routes, nullptr);
    EXPECT_EQ(routes->sessionId().toStdString(), sent->chat.session.id);
    auto* composer = qobject_cast<QQuickItem*>(findItemNamed(sender, "friend-composer"));
    ASSERT_NE(composer, nullptr);
    auto* controller = composer->property("controller").value<mgkit::ChatController*>();
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(controller->isFriendChat());
    auto* placeholder = findItemNamed(composer, "composer-field-placeholder");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->property("text").toString(), controller->friendComposerPrompt());
    EXPECT_TRUE(controller->friendComposerPrompt().startsWith("Message @"));
    EXPECT_FALSE(qobject_cast<QQuickItem*>(findItemNamed(composer, "session-settings"))->isVisible());
    EXPECT_FALSE(qobject_cast<QQuickItem*>(findItemNamed(composer, "attach-button"))->isVisible());
    EXPECT_FALSE(controller->escape());
}

} // namespace
} // namespace mgdesktop::testing
