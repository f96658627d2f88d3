// The road a person takes, in the real main window on an X display, against the real mgd and the
// scripted agent, driven by mouse and keys only: add a project, open its workspace from the
// sidebar, start a chat, approve the agent's permission, review the file it wrote in the changes
// panel, run a command in a terminal tab, open a second chat, land on a search hit in the first;
// then close the window, start a fresh app on the same data folder and daemon, and find the same
// tabs and transcript.
// A second road: an image pasted into the new-chat composer uploads at once and goes with the
// prompt, and the stop button ends the agent's long turn. A third: a finished thought reads
// "Thought for", the composer's settings change the chat's mode, Open terminal on a terminal ask
// opens the chat's terminal, a file picked in the attach button's chooser goes with the next
// prompt, and Fork from here opens the new chat. A fourth: a panel opened from its chip is drawn
// in place from its first frame, a table above a button included. A fifth, in the threaded render
// loop: a long chat at rest turns no spinner it does not show and stops its caret blinking, and
// read back with the wheel it shows no parked row in any frame.
// MG_ROAD_SHOTS=DIR saves the key screens there.
#include <mutex>
#include <optional>

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QStyleHints>
#include <QWheelEvent>

#include "MGKit/Chat/ComposerDrafts.hpp"
#include "MGUI/Controls/TerminalView.hpp"
#include "road/road_fixture.hpp"

namespace mgdesktop::testing {
namespace {

// The scripted agent's one turn: a word, a file write it asks permission for, a closing word.
std::string agentTurn(const fs::path& file) {
    const auto path = file.string();
    return R"({"turns": [[
        {"text": "Let me add the notes file."},
        {"toolCall": {"toolCallId": "w1", "title": "Write notes.txt", "kind": "edit", "status": "pending",
                      "locations": [{"path": ")" + path + R"("}]}},
        {"permission": {"toolCall": {"toolCallId": "w1", "title": "Write notes.txt", "kind": "edit"},
                        "options": [{"optionId": "allow", "name": "Allow", "kind": "allow_once"},
                                    {"optionId": "reject", "name": "Reject", "kind": "reject_once"}]}},
        {"spawn": ["sh", "-c", "printf 'first note\\nsecond note\\n' > )" + path + R"("]},
        {"waitFile": ")" + path + R"("},
        {"toolUpdate": {"toolCallId": "w1", "status": "completed"}},
        {"text": "I wrote notes.txt with two notes."}]]})";
}

TEST_F(Road, AddAProjectChatApproveReviewTheChangeRunACommandAndFindItAllAgain) {
    ASSERT_NO_FATAL_FAILURE(openWindow());
    // An installed agent: the scripted one, its turn written once the worktree is known.
    ASSERT_NO_FATAL_FAILURE(installScriptedAgent(R"({"turns": []})"));
    ASSERT_NE(shown("sidebar-empty"), nullptr);
    shot("road-1-empty");

    // Add Project: the folder typed straight into the sheet's field, which has the focus, and
    // Return presses "Add".
    const auto repo = gitRepository(box_.path() + "/gecko");
    ASSERT_TRUE(click("add-project-button"));
    auto* pathField = shown("project-path-field");
    ASSERT_NE(pathField, nullptr);
    ASSERT_TRUE(spinUntil([&] { return pathField->hasActiveFocus(); }, 5s)) << "the folder field has no focus";
    type(repo);
    shot("road-2-add-project");
    press(Qt::Key_Return);
    ASSERT_NE(shown("workspace-row-main"), nullptr);
    auto* sheet = engine_->rootObjects().constFirst()->findChild<QObject*>("add-project-sheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !sheet->property("visible").toBool(); }));
    ASSERT_EQ(host_->workspaces().size(), 1u);
    const auto workspace = host_->workspaces().begin()->second;
    const fs::path notes = fs::path(workspace.worktreePath) / "notes.txt";
    std::ofstream(agentScriptFile()) << agentTurn(notes);

    // The sheet opened the workspace; away to the inbox and back by its row, which opens the
    // workspace on the new-chat composer.
    ASSERT_TRUE(click("sidebar-inbox"));
    ASSERT_TRUE(spinUntil([&] { return app_->detailRoute() == "inbox"; }));
    ASSERT_TRUE(click("workspace-row-main"));
    ASSERT_TRUE(spinUntil([&] { return app_->detailRoute() == "workspace"; }));
    EXPECT_EQ(app_->selectionWorkspaceId().toStdString(), workspace.id);
    ASSERT_NE(shown("new-chat-composer"), nullptr);

    // The agent picked from the composer's menu, a prompt typed, Return.
    ASSERT_TRUE(click("new-chat-agent-picker"));
    ASSERT_TRUE(click("new-chat-agent-scripted"));
    ASSERT_TRUE(spinUntil([&] { return shown("new-chat-agent-scripted", 0s) == nullptr; }));
    ASSERT_TRUE(click("new-chat-field"));
    type("Add a notes file");
    shot("road-3-new-chat");
    press(Qt::Key_Return);

    // The chat opens as a tab; the agent's words stream in, then its permission card.
    ASSERT_TRUE(spinUntil([&] { return host_->sessionsIn(workspace.id).size() == 1; }));
    const auto chat = WorkspaceTab::session(host_->sessionsIn(workspace.id).front().id);
    ASSERT_TRUE(spinUntil([&] { return screen() && screen()->storedLayout().selected == chat; }));
    ASSERT_NE(shown(chipName(chat)), nullptr);
    ASSERT_NE(shown("chat-view"), nullptr);
    ASSERT_TRUE(spinUntil([&] { return showsText("assistant-message", "Let me add the notes file."); }, 30s));
    ASSERT_NE(shown("permission-card", 30s), nullptr);
    EXPECT_FALSE(fs::exists(notes)) << "written before the approval";
    shot("road-4-permission");
    ASSERT_TRUE(click("permission-option-allow"));
    ASSERT_TRUE(spinUntil([&] { return agentLog().find(R"("optionId":"allow")") != std::string::npos; }, 30s));
    ASSERT_NE(shown("permission-resolved", 30s), nullptr);
    ASSERT_TRUE(spinUntil([&] { return showsText("assistant-message", "I wrote notes.txt with two notes."); }, 30s));
    EXPECT_TRUE(fs::exists(notes));
    const auto transcript = settledRows(chat);
    ASSERT_GE(transcript.size(), 4u) << joined(transcript);
    shot("road-5-reply");

    // The changes panel lists the new file with its two added lines, and shows its diff.
    const auto changesTab = WorkspaceTab::panel(mgkit::PanelKind::changes);
    if (!screen()->storedLayout().panes->contains(changesTab)) {
        ASSERT_TRUE(click("new-tab-menu"));
        ASSERT_TRUE(click("new-tab-panel-changes"));
    } else {
        ASSERT_TRUE(click(chipName(changesTab)));
    }
    auto* row = shown("changed-file-notes.txt", 30s);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->property("additions").toString(), "+2");
    ASSERT_TRUE(click("changed-file-notes.txt"));
    auto* changes = shown("changes-panel")->findChild<mgkit::ChangesPanelModel*>();
    ASSERT_NE(changes, nullptr);
    ASSERT_TRUE(spinUntil([&] {
        std::vector<std::string> texts;
        for (const auto& l : changes->lines()->lines()) texts.push_back(l.text);
        return std::find(texts.begin(), texts.end(), "+first note") != texts.end() &&
               std::find(texts.begin(), texts.end(), "+second note") != texts.end();
    }));
    EXPECT_EQ(changes->selectedPath(), "notes.txt");
    ASSERT_NE(shown("unified-diff"), nullptr);
    shot("road-6-changes");

    // A terminal tab runs a command; its output shows.
    ASSERT_TRUE(click("new-tab-menu"));
    ASSERT_TRUE(click("new-tab-terminal"));
    ASSERT_TRUE(spinUntil([&] { return host_->terminalsIn(workspace.id).size() == 1; }));
    const auto terminal = WorkspaceTab::terminal(host_->terminalsIn(workspace.id).front().id);
    ASSERT_TRUE(click("terminal-screen"));
    auto* screenItem = shown("terminal-screen");
    ASSERT_TRUE(spinUntil([&] { return screenItem->hasActiveFocus(); }));
    type("echo road-$((6*7))");
    press(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return screenItem->property("screenText").toString().contains("\nroad-42"); }, 30s))
        << screenItem->property("screenText").toString().toStdString();
    shot("road-7-terminal");

    // A second chat from the tab bar's menu: a second chat tab.
    ASSERT_TRUE(click("new-tab-menu"));
    ASSERT_TRUE(click("new-tab-agent-scripted"));
    ASSERT_TRUE(spinUntil([&] { return host_->sessionsIn(workspace.id).size() == 2; }));
    WorkspaceTab second = chat;
    for (const auto& s : host_->sessionsIn(workspace.id))
        if (s.id != chat.name()) second = WorkspaceTab::session(s.id);
    ASSERT_TRUE(spinUntil([&] { return screen()->storedLayout().selected == second; }));
    ASSERT_NE(shown(chipName(second)), nullptr);
    ASSERT_NE(shown(chipName(chat)), nullptr);
    ASSERT_NE(shown(chipName(terminal)), nullptr);
    const auto tabs = chipNames();
    EXPECT_EQ(tabs.size(), 4) << tabs.join(", ").toStdString();
    // Stored on the host before the window goes.
    ASSERT_TRUE(spinUntil([&] { return host_->selectedTab(workspace.id) == second; }));
    shot("road-8-second-chat");

    // The sidebar's search finds the first chat by a word of its answer; clicking the hit opens
    // that chat's tab with the matched entry marked, and the rows come back.
    ASSERT_TRUE(click("sidebar-search-field"));
    type("two notes");
    const QString hit = searchHit(chat);
    ASSERT_FALSE(hit.isEmpty());
    shot("road-8-search");
    ASSERT_TRUE(click(hit));
    ASSERT_TRUE(spinUntil([&] { return screen() && screen()->storedLayout().selected == chat; }));
    ASSERT_TRUE(spinUntil([&] {
        auto* m = transcriptOf(chat);
        return m && !m->revealedRowIdText().isEmpty();
    }, 20s));
    EXPECT_FALSE(transcriptOf(chat)->revealedRowIdText().startsWith("user-")) << "the answer, not the prompt";
    ASSERT_NE(shown("workspace-row-main"), nullptr);
    shot("road-8-search-hit");
    // Back to the second chat, as the fresh app below expects to find it.
    ASSERT_TRUE(click(chipName(second)));
    ASSERT_TRUE(spinUntil([&] { return host_->selectedTab(workspace.id) == second; }));

    // The window closed, a fresh app on the same data folder reuses the daemon.
    const auto daemon = app_->daemon().lastPairing()->pid;
    closeWindow();
    ASSERT_NO_FATAL_FAILURE(openWindow());
    EXPECT_EQ(app_->daemon().lastPairing()->pid, daemon);
    ASSERT_TRUE(click("workspace-row-main"));
    ASSERT_TRUE(spinUntil([&] { return chipNames() == tabs; })) << chipNames().join(", ").toStdString();
    for (const auto& name : tabs) EXPECT_NE(shown(name), nullptr) << name.toStdString();
    EXPECT_TRUE(screen()->storedLayout().selected == second);
    ASSERT_TRUE(click(chipName(chat)));
    ASSERT_TRUE(spinUntil([&] { return showsText("assistant-message", "I wrote notes.txt with two notes."); }, 30s));
    EXPECT_TRUE(showsText("assistant-message", "Let me add the notes file."));
    EXPECT_EQ(settledRows(chat), transcript) << joined(settledRows(chat)) << "\nwas " << joined(transcript);
    ASSERT_NE(shown("permission-resolved"), nullptr);
    EXPECT_EQ(shown("permission-resolved")->property("text").toString(), "Allow");
    shot("road-9-again");
}

TEST_F(Road, APastedImageGoesWithThePromptAndStopEndsALongTurn) {
    ASSERT_NO_FATAL_FAILURE(openWindow());
    ASSERT_NO_FATAL_FAILURE(
        installScriptedAgent(R"({"turns": [[{"text": "Looking at the picture."}, {"hang": "untilCancel"}]]})"));
    const auto repo = gitRepository(box_.path() + "/gecko");
    await(host_->addProject(repo.toStdString()));
    ASSERT_TRUE(spinUntil([&] { return host_->workspaces().size() == 1; }));
    ASSERT_TRUE(click("workspace-row-main"));
    ASSERT_NE(shown("new-chat-composer"), nullptr);
    const auto workspace = host_->workspaces().begin()->second;

    ASSERT_TRUE(click("new-chat-agent-picker"));
    ASSERT_TRUE(click("new-chat-agent-scripted"));
    ASSERT_TRUE(spinUntil([&] { return shown("new-chat-agent-scripted", 0s) == nullptr; }));
    ASSERT_TRUE(click("new-chat-field"));
    // A picture on the clipboard, pasted: it is staged as a chip and uploads at once.
    QImage picture(48, 32, QImage::Format_RGB32);
    picture.fill(QColor(40, 160, 90));
    QGuiApplication::clipboard()->setImage(picture);
    QTest::keyClick(window_, Qt::Key_V, Qt::ControlModifier);
    auto* staged = shown("pending-attachment-pasted.png");
    ASSERT_NE(staged, nullptr);
    ASSERT_TRUE(spinUntil([&] { return staged->property("uploadState").toString() == "uploaded"; }, 30s))
        << "uploaded before the send: " << staged->property("uploadState").toString().toStdString();
    type("What is in this picture?");
    shot("road-10-pasted-image");
    press(Qt::Key_Return);

    // The prompt reaches the agent with the picture.
    ASSERT_TRUE(spinUntil([&] { return host_->sessionsIn(workspace.id).size() == 1; }));
    const auto chat = WorkspaceTab::session(host_->sessionsIn(workspace.id).front().id);
    ASSERT_TRUE(spinUntil([&] { return agentLog().find("\"session/prompt\"") != std::string::npos; }, 30s));
    const auto prompted = agentLog();
    EXPECT_NE(prompted.find("What is in this picture?"), std::string::npos) << prompted;
    EXPECT_NE(prompted.find("\"type\":\"image\""), std::string::npos) << prompted;
    EXPECT_NE(prompted.find("\"mimeType\":\"image/png\""), std::string::npos) << prompted;

    // A long turn: the stop button ends it.
    ASSERT_TRUE(spinUntil([&] { return showsText("assistant-message", "Looking at the picture."); }, 30s));
    const auto working = [&] {
        const auto s = host_->sessions().find(chat.name());
        return s != host_->sessions().end() && s->second.activity == mgkit::AgentActivity::Working;
    };
    EXPECT_TRUE(working());
    shot("road-11-long-turn");
    ASSERT_TRUE(click("stop-button"));
    ASSERT_TRUE(spinUntil([&] { return agentLog().find("\"session/cancel\"") != std::string::npos; }, 30s));
    ASSERT_TRUE(spinUntil([&] {
        const auto s = host_->sessions().find(chat.name());
        return s != host_->sessions().end() && s->second.activity == mgkit::AgentActivity::Idle;
    }, 30s));
    ASSERT_NE(shown("send-button"), nullptr) << "the composer can send again";
    shot("road-12-stopped");
}

TEST_F(Road, ChangeTheModeOpenAnAskedTerminalAttachAChosenFileAndForkIntoANewChat) {
    ASSERT_NO_FATAL_FAILURE(openWindow());
    ASSERT_NO_FATAL_FAILURE(installScriptedAgent(R"({
        "newSession": {"sessionId": "s-1", "modes": {"currentModeId": "default", "availableModes": [
            {"id": "default", "name": "Default"}, {"id": "plan", "name": "Plan"}]}},
        "turns": [[{"thought": "Looking around"}, {"text": "Done looking."}], [{"text": "Got the file."}]]})"));
    const auto repo = gitRepository(box_.path() + "/gecko");
    await(host_->addProject(repo.toStdString()));
    ASSERT_TRUE(spinUntil([&] { return host_->workspaces().size() == 1; }));
    ASSERT_TRUE(click("workspace-row-main"));
    const auto workspace = host_->workspaces().begin()->second;
    ASSERT_TRUE(click("new-chat-agent-picker"));
    ASSERT_TRUE(click("new-chat-agent-scripted"));
    ASSERT_TRUE(spinUntil([&] { return shown("new-chat-agent-scripted", 0s) == nullptr; }));
    ASSERT_TRUE(click("new-chat-field"));
    type("Look around");
    press(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return host_->sessionsIn(workspace.id).size() == 1; }));
    const auto chat = WorkspaceTab::session(host_->sessionsIn(workspace.id).front().id);
    ASSERT_TRUE(spinUntil([&] { return showsText("assistant-message", "Done looking."); }, 30s));
    settledRows(chat);

    // The finished thought no longer reads "Thinking": it tells how long it took.
    auto thoughtLabels = [&] {
        QStringList out;
        if (auto* t = transcriptOf(chat))
            for (const auto& r : t->rows())
                if (r.entry.as<mgkit::ThoughtEntry>()) out << t->thoughtLabel(QString::fromStdString(r.entry.rowId()), 0);
        return out;
    };
    ASSERT_TRUE(spinUntil([&] { return thoughtLabels().size() == 1 && thoughtLabels().front().startsWith("Thought"); }, 10s))
        << thoughtLabels().join(",").toStdString();
    ASSERT_NE(shown("thought-header"), nullptr);

    // The composer's settings: the mode menu, one down to Plan, which the agent hears.
    ASSERT_TRUE(click("session-settings"));
    auto* modeMenu = shown("mode-menu");
    ASSERT_NE(modeMenu, nullptr);
    ASSERT_TRUE(spinUntil([&] { return modeMenu->property("displayText").toString() == "Default"; }))
        << modeMenu->property("displayText").toString().toStdString();
    ASSERT_TRUE(click("mode-menu"));
    auto* modeList = modeMenu->property("popup").value<QObject*>();
    ASSERT_NE(modeList, nullptr);
    ASSERT_TRUE(spinUntil([&] { return modeList->property("opened").toBool(); })) << "the mode menu opens";
    // Keys alone choose: the list opens under the pointer, and a row sliding under it takes the
    // highlight, on a slow machine after the key.
    QTest::mouseMove(window_, QPoint(2, 2));
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return host_->sessions().at(chat.name()).modeId == std::optional<std::string>("plan"); }, 20s))
        << agentLog();
    EXPECT_NE(agentLog().find("session/set_mode"), std::string::npos);
    press(Qt::Key_Escape);
    shot("road-13-mode");

    // A terminal the chat opened, where the agent asks the person to act; the card's Open
    // terminal opens that terminal's tab, and Done, back in the chat, ends the ask.
    const auto& pairing = *app_->daemon().lastPairing();
    auto asker = await(mgkit::HostConnection::connect(mgkit::ConnectOptions(
        QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(pairing.port)), mg_crypto::KeyPair::generate(), "road asker", pairing.token)));
    const auto asked = await(asker->request<mgkit::TerminalInfo>(
        mgkit::HostRequest::terminalCreate(std::nullopt, chat.name(), std::nullopt, std::nullopt, 80, 24)));
    // Open until the person answers: sent now, awaited at the end.
    auto asking = asker->request<mgkit::TerminalAskOutcome>(mgkit::HostRequest::terminalAsk(asked.id, "Log in, please"));
    ASSERT_TRUE(click("terminalAskOpen"));
    const auto askedTab = WorkspaceTab::terminal(asked.id);
    ASSERT_TRUE(spinUntil([&] { return screen() && screen()->storedLayout().selected == askedTab; }, 20s));
    ASSERT_NE(shown("terminal-screen"), nullptr);
    shot("road-14-terminal-ask");
    ASSERT_TRUE(click(chipName(chat)));
    ASSERT_TRUE(click("terminalAskDone"));
    EXPECT_EQ(await(std::move(asking)), mgkit::TerminalAskOutcome::Done);
    ASSERT_NE(shown("terminalAskResolved"), nullptr);
    asker->close();

    // Attach: the file chooser opens; the file picked there is staged and goes with the prompt.
    const auto notes = box_.path() + "/road-notes.txt";
    std::ofstream(notes.toStdString()) << "notes for the road\n";
    ASSERT_TRUE(click("attach-button"));
    std::vector<QQuickItem*> buttons;
    collect(window_->contentItem(), "attach-button", buttons);
    QObject* chooser = nullptr;
    for (auto* b : buttons)
        if (auto* c = b->findChild<QObject*>("attach-file-chooser"); c && c->property("visible").toBool()) chooser = c;
    ASSERT_NE(chooser, nullptr) << "the chooser shows";
    shot("road-15-chooser");
    chooser->setProperty("selectedFile", QUrl::fromLocalFile(notes));
    // Its Open, as the dialog reports it.
    QMetaObject::invokeMethod(chooser, "accepted");
    auto* staged = shown("pending-attachment-road-notes.txt");
    ASSERT_NE(staged, nullptr);
    ASSERT_TRUE(spinUntil([&] { return staged->property("uploadState").toString() == "uploaded"; }, 30s));
    ASSERT_TRUE(click("composer-field"));
    type("Here it is");
    press(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return showsText("assistant-message", "Got the file."); }, 30s)) << agentLog();
    EXPECT_NE(agentLog().find("road-notes.txt"), std::string::npos) << agentLog();
    settledRows(chat);

    // Fork from here, on the reply's menu: the new chat opens in its own tab.
    auto* reply = shown("assistant-message");
    ASSERT_NE(reply, nullptr);
    std::vector<QQuickItem*> replies;
    collect(window_->contentItem(), "assistant-message", replies);
    for (auto* r : replies)
        if (onScreen(r) && r->property("text").toString().contains("Got the file.")) reply = r;
    QTest::mouseClick(window_, Qt::RightButton, {}, reply->mapToScene(QPointF(8, reply->height() / 2)).toPoint());
    ASSERT_TRUE(click("selection-fork"));
    ASSERT_TRUE(spinUntil([&] { return host_->sessionsIn(workspace.id).size() == 2; }, 20s));
    std::string forked;
    for (const auto& s : host_->sessionsIn(workspace.id))
        if (s.id != chat.name()) forked = s.id;
    ASSERT_TRUE(spinUntil([&] { return screen() && screen()->storedLayout().selected == WorkspaceTab::session(forked); }, 20s));
    ASSERT_NE(shown(chipName(WorkspaceTab::session(forked))), nullptr);
    shot("road-16-fork");
}

// What the frames after `act` draw of the agent panel on screen: its top and the tops of its
// drawn rows in the window, read once each frame's polish is done and before the frame goes to
// the renderer; `count` frames, also once nothing moves.
struct PanelFrame {
    double panel = 0;
    std::map<QString, double> rows;
};
std::vector<PanelFrame> panelFramesAfter(QQuickWindow* window, const std::function<bool()>& act, std::size_t count = 12) {
    std::vector<PanelFrame> frames;
    const auto watch = QObject::connect(window, &QQuickWindow::afterAnimating, window, [&] {
        std::vector<QQuickItem*> panels;
        collect(window->contentItem(), "agent-panel", panels);
        auto it = std::find_if(panels.begin(), panels.end(), onScreen);
        if (it == panels.end()) return;
        PanelFrame f{(*it)->mapToScene(QPointF(0, 0)).y(), {}};
        // The rows the list has placed: one it is still making stands nowhere yet and is not drawn.
        std::vector<QQuickItem*> lists;
        collect(*it, "agent-panel-nodes", lists);
        for (auto* list : lists)
            for (int i = 0; i < list->property("count").toInt(); ++i) {
                QQuickItem* row = nullptr;
                QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, i));
                if (row && onScreen(row)) f.rows[row->objectName()] = row->mapToScene(QPointF(0, 0)).y();
            }
        frames.push_back(std::move(f));
    });
    const auto more = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (frames.size() < count) QTimer::singleShot(0, window, [window] { window->update(); });
    });
    const bool acted = act();
    const bool drawn = acted && spinUntil([&] { return frames.size() >= count; }, 20s);
    QObject::disconnect(watch);
    QObject::disconnect(more);
    if (!drawn) frames.clear();
    return frames;
}

std::string describeFrames(const std::vector<PanelFrame>& frames) {
    std::string out;
    for (const auto& f : frames) {
        out += "\n  panel " + std::to_string(f.panel) + ":";
        for (const auto& [name, y] : f.rows) out += " " + name.mid(10).toStdString() + "=" + std::to_string(int(y));
    }
    return out;
}

// Every frame draws the panel and each of its rows where the last frame does.
void expectStill(const std::vector<PanelFrame>& frames) {
    ASSERT_FALSE(frames.empty());
    const auto& last = frames.back();
    const auto seen = describeFrames(frames);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_NEAR(frames[i].panel, last.panel, 0.5) << "frame " << i << seen;
        for (const auto& [name, y] : frames[i].rows) {
            const auto settled = last.rows.find(name);
            // A row that goes again was never drawn in place.
            ASSERT_NE(settled, last.rows.end()) << name.toStdString() << " in frame " << i << seen;
            EXPECT_NEAR(y, settled->second, 0.5) << name.toStdString() << " in frame " << i << seen;
        }
    }
}

const char* const panelChildren =
    R"([{"type":"text","id":"greeting","markdown":"Hello"},{"type":"table","id":"mixed","columns":["Plain","Bold","Link","Code"],)"
    R"j("rows":[["Database","**decided**","[docs](https://example.com)","`relax` it"],["Release","held","*soon*","all"]]},)j"
    R"({"type":"button","id":"go","title":"Go"}])";

// A panel opened for the first time, from its chip under the tab bar, stands where it stays from
// the first frame that draws it, in the window's own render loop.
TEST_F(Road, APanelOpenedForTheFirstTimeStandsInPlaceFromItsFirstFrame) {
    ASSERT_NO_FATAL_FAILURE(openWindow());
    ASSERT_NO_FATAL_FAILURE(installScriptedAgent(R"({"turns": []})"));
    const auto repo = gitRepository(box_.path() + "/gecko");
    await(host_->addProject(repo.toStdString()));
    ASSERT_TRUE(spinUntil([&] { return host_->workspaces().size() == 1; }));
    const auto workspace = host_->workspaces().begin()->second;
    ASSERT_TRUE(click("workspace-row-main"));
    ASSERT_NE(shown("new-chat-composer"), nullptr);
    const auto chat = await(host_->createSession(workspace.id, "scripted", std::nullopt)).id;
    makePanel(R"({"kind":"workspace","workspaceId":")" + workspace.id + R"("})", chat, panelChildren);

    const auto frames = panelFramesAfter(window_, [&] { return click("tab-Release"); });
    ASSERT_NO_FATAL_FAILURE(expectStill(frames));
    ASSERT_EQ(frames.back().rows.size(), 3u) << describeFrames(frames);
    EXPECT_NEAR(frames.back().rows.at("panel-row-/greeting") - frames.back().panel, 20, 0.5) << describeFrames(frames);
    shot("road-17-panel");
}


// A terminal's emulator crashes for real (the test's marker in the program's output makes it
// raise SIGSEGV): the app, its window and the other terminal go on, and the crashed screen shows
// again, rebuilt from the output the app holds, the line printed after the crash below it. A
// pen of six flags and two RGB colours, which libvterm took badly, costs no more.
TEST_F(Road, ATerminalsEmulatorCrashCostsThatScreenOnly) {
    qputenv("MG_TEST_TERMINAL_FAULTS", "1");
    const auto unset = qScopeGuard([] { qunsetenv("MG_TEST_TERMINAL_FAULTS"); });
    ASSERT_NO_FATAL_FAILURE(openWindow());
    ASSERT_NO_FATAL_FAILURE(addProject());
    const auto workspace = host_->workspaces().begin()->second;

    // Two terminal tabs, each running a command.
    struct Opened {
        WorkspaceTab tab;
        mgui::TerminalView* view;
    };
    auto openTerminal = [&](std::size_t count, const QString& command, const QString& shows) -> std::optional<Opened> {
        if (!click("new-tab-menu") || !click("new-tab-terminal")) return std::nullopt;
        if (!spinUntil([&] { return host_->terminalsIn(workspace.id).size() == count; })) return std::nullopt;
        const auto tab = WorkspaceTab::terminal(host_->terminalsIn(workspace.id).back().id);
        if (!spinUntil([&] { return screen() && screen()->storedLayout().selected == tab; })) return std::nullopt;
        auto* view = qobject_cast<mgui::TerminalView*>(shown("terminal-screen"));
        if (!view || !spinUntil([&] { return view->hasActiveFocus(); })) return std::nullopt;
        type(command);
        press(Qt::Key_Return);
        if (!spinUntil([&] { return view->screenText().contains(shows); }, 30s)) return std::nullopt;
        return Opened{tab, view};
    };
    const auto first = openTerminal(1, "echo before-$((6*7))", "\nbefore-42");
    ASSERT_TRUE(first);
    const auto firstId = first->view->bridge()->terminalId();
    const auto second = openTerminal(2, "echo second-$((1+1))", "\nsecond-2");
    ASSERT_TRUE(second);
    const auto secondId = second->view->bridge()->terminalId();
    EXPECT_EQ(second->view->bridge()->emulator().starts(), 1u);

    // Back to the first; its program prints the marker, then a line.
    ASSERT_TRUE(click(chipName(first->tab)));
    auto* view = qobject_cast<mgui::TerminalView*>(shown("terminal-screen"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(spinUntil([&] { return view->hasActiveFocus() && view->bridge()->terminalId() == firstId; }));
    auto* bridge = view->bridge();
    // The screen shown again has its emulator started by the emulator's own thread: counted
    // before that, the crash's restart was the first start.
    ASSERT_TRUE(spinUntil([&] { return bridge->emulator().starts() >= 1u && view->screenText().contains("\nbefore-42"); }, 30s))
        << view->screenText().toStdString();
    const auto startsBefore = bridge->emulator().starts();
    type("printf '\\033]mg-test;crash\\007'; echo after-$((7*6))");
    press(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return bridge->emulator().crashes() == 1u; }, 30s));
    ASSERT_TRUE(spinUntil([&] { return view->screenText().contains("\nafter-42"); }, 30s)) << view->screenText().toStdString();
    EXPECT_TRUE(view->screenText().contains("\nbefore-42")) << view->screenText().toStdString();
    EXPECT_EQ(bridge->emulator().starts(), startsBefore + 1);
    shot("road-crash-rebuilt");

    // The pen: whatever the emulator makes of it (it may crash again, and in the rebuild, which
    // leaves a fresh screen with a line saying so), the app lives and the terminal goes on.
    type("printf '\\033[1;3;4;5;7;9m\\033[38;2;10;20;30m\\033[48;2;40;50;60mPEN\\033[Hx\\033[0m'");
    press(Qt::Key_Return);
    mgkit::testing::spinFor(1s);
    type("echo pen-$((2*3))");
    press(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return view->screenText().contains("\npen-6"); }, 30s))
        << view->screenText().toStdString() << " fed " << bridge->emulator().fedSinceReset() << " shown " << bridge->screen().parsed()
        << " crashes " << bridge->emulator().crashes() << " frames " << bridge->framesFed() << " focus " << view->hasActiveFocus()
        << " refusal " << bridge->refusal().toStdString() << " attached " << bridge->isAttached();

    // The other terminal lost nothing and still runs.
    ASSERT_TRUE(click(chipName(second->tab)));
    auto* other = qobject_cast<mgui::TerminalView*>(shown("terminal-screen"));
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(spinUntil([&] { return other->hasActiveFocus() && other->bridge()->terminalId() == secondId; }));
    type("echo still-$((3*3))");
    press(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return other->screenText().contains("\nstill-9"); }, 30s)) << other->screenText().toStdString();
    EXPECT_TRUE(other->screenText().contains("\nsecond-2"));
    EXPECT_EQ(other->bridge()->emulator().crashes(), 0u);
    shot("road-crash-other");
}

// Outside CI: MG_TERMINAL_SOAK names a command that writes random terminal output (for a
// seconds of MG_TERMINAL_SOAK_SECONDS, 600 by default) run in a terminal tab while the window is
// resized to every kind of size; the app lives, and the terminal then still runs what is typed.
TEST_F(Road, ATerminalTakesRandomOutputWhileTheWindowIsResized) {
    const auto command = qEnvironmentVariable("MG_TERMINAL_SOAK");
    if (command.isEmpty()) GTEST_SKIP() << "MG_TERMINAL_SOAK is not set";
    const int seconds = qEnvironmentVariableIntValue("MG_TERMINAL_SOAK_SECONDS") > 0 ? qEnvironmentVariableIntValue("MG_TERMINAL_SOAK_SECONDS") : 600;
    ASSERT_NO_FATAL_FAILURE(openWindow());
    ASSERT_NO_FATAL_FAILURE(addProject());
    const auto workspace = host_->workspaces().begin()->second;
    ASSERT_TRUE(click("new-tab-menu"));
    ASSERT_TRUE(click("new-tab-terminal"));
    ASSERT_TRUE(spinUntil([&] { return host_->terminalsIn(workspace.id).size() == 1u; }));
    auto* view = qobject_cast<mgui::TerminalView*>(shown("terminal-screen"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(spinUntil([&] { return view->hasActiveFocus(); }));
    type(command);
    press(Qt::Key_Return);
    const QSize sizes[] = {{1200, 800}, {640, 400}, {300, 200}, {1500, 900}, {420, 700}, {1000, 260}, {200, 150}, {900, 600}};
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t bytes = 0, last = 0;
    for (int i = 0; std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds); ++i) {
        window_->resize(sizes[i % std::size(sizes)]);
        mgkit::testing::spinFor(std::chrono::milliseconds(150 + 97 * (i % 7)));
        const auto fed = view->bridge()->emulator().fedSinceReset();
        bytes += fed >= last ? fed - last : fed;
        last = fed;
    }
    window_->resize(1200, 800);
    QTest::keyClick(window_, Qt::Key_C, Qt::ControlModifier);
    type("printf '\\033c'; echo alive-$((5*5))");
    press(Qt::Key_Return);
    EXPECT_TRUE(spinUntil([&] { return view->screenText().contains("alive-25"); }, 60s)) << view->screenText().toStdString();
    std::printf("terminal_soak_seconds %d s\nterminal_soak_mib %.1f MiB\nterminal_soak_emulator_crashes %llu\n", seconds,
                double(bytes) / 1048576.0, static_cast<unsigned long long>(view->bridge()->emulator().crashes()));
    shot("road-soak");
}

// A long chat, opened fresh at its end and at rest: the earlier messages' spinner, far above the
// viewport, does not turn (it kept the window drawing frames for nobody).
TEST_F(ThreadedRoad, ALongChatAtRestTurnsNoSpinnerFarAboveTheViewport) {
    auto* model = openLongChat(36, 1);
    ASSERT_NE(model, nullptr);
    auto* flick = shown("chat-transcript");
    ASSERT_NE(flick, nullptr);
    std::vector<QQuickItem*> spinners;
    collect(flick, "earlier-messages", spinners);
    ASSERT_EQ(spinners.size(), 1u);
    auto* spinner = spinners.front();
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_TRUE(spinUntil([&] { return !spinner->property("running").toBool(); }, 10s))
        << "the spinner far above the viewport turns at rest";
    shot("road-18-long-chat");
}

// A finished chat at rest draws nothing, its caret included: once the person has left the keys
// alone for a while the composer's caret stops blinking, and the next key blinks it again.
TEST_F(ThreadedRoad, AChatAtRestStopsTheComposersCaretBlinkingUntilTheNextKey) {
    ASSERT_NO_FATAL_FAILURE(openWindow());
    ASSERT_NO_FATAL_FAILURE(installScriptedAgent(R"({"turns": [[{"text": "Done."}]]})"));
    const auto repo = gitRepository(box_.path() + "/gecko");
    await(host_->addProject(repo.toStdString()));
    ASSERT_TRUE(spinUntil([&] { return host_->workspaces().size() == 1; }));
    const auto workspace = host_->workspaces().begin()->second;
    const auto chatId = await(host_->createSession(workspace.id, "scripted", std::nullopt)).id;
    await(host_->prompt(chatId, {mg_proto::domain::PromptContent{mg_proto::domain::prompt::Text{"look"}}}));
    ASSERT_TRUE(spinUntil([&] {
        const auto& s = host_->sessions().at(chatId);
        return s.activity == mgkit::AgentActivity::Idle && s.lastActivityAt > 0;
    }, 30s));
    ASSERT_TRUE(click("workspace-row-main"));
    ASSERT_TRUE(spinUntil([&] { return screen() != nullptr; }));
    screen()->select(QStringLiteral("session:") + QString::fromStdString(chatId));
    ASSERT_TRUE(spinUntil([&] {
        auto* focus = window_->activeFocusItem();
        return focus && focus->objectName() == "composer-field" && onScreen(focus);
    }, 20s));
    ASSERT_NE(app_->caretRest(), nullptr);
    ASSERT_GT(QGuiApplication::styleHints()->cursorFlashTime(), 0) << "the platform's caret does not blink";
    app_->caretRest()->setRestAfter(1s);
    // Counted on the render thread.
    const auto swapped = std::make_shared<std::atomic<int>>(0);
    QObject::connect(window_, &QQuickWindow::frameSwapped, window_, [swapped] { ++*swapped; }, Qt::DirectConnection);
    const auto framesOver = [&](std::chrono::milliseconds span) {
        const int before = *swapped;
        QTest::qWait(int(span.count()));
        return *swapped - before;
    };
    // Quiet for a second and a half, within a while for the reply's last steps to settle.
    int seen = -1;
    EXPECT_TRUE(spinUntil([&] { return (seen = framesOver(1500ms)) == 0; }, 30s))
        << seen << " frames in the last second and a half at rest";
    EXPECT_TRUE(app_->caretRest()->resting());
    // A key: the letter shows, and the caret blinks again.
    type("k");
    ASSERT_TRUE(spinUntil([&] {
        auto* composer = app_->drafts()->existing(chatId);
        return composer && composer->text() == "k";
    }, 10s));
    EXPECT_FALSE(app_->caretRest()->resting());
    EXPECT_GE(framesOver(2000ms), 2) << "the caret does not blink after the key";
}

// What each frame shows of the transcript: read at the frame's sync, where the GUI thread waits
// for the render thread, so it is that frame's scene and not one the GUI thread moved on from.
// Counts the frames that stood a parked row's stand-in (drawn blank) inside the viewport.
class ParkedRowsSeen {
public:
    explicit ParkedRowsSeen(QQuickWindow* window, QQuickItem* flick) : flick_(flick) {
        stack_ = rowStackIn(flick);
        EXPECT_NE(stack_, nullptr);
        connection_ = QObject::connect(window, &QQuickWindow::beforeSynchronizing, &context_, [this] { look(); },
                                       Qt::DirectConnection);
    }
    ~ParkedRowsSeen() { QObject::disconnect(connection_); }
    int frames() const {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    // The frames that showed a parked row, and the first of them.
    std::string seen() const {
        std::lock_guard lock(mutex_);
        if (blankFrames_ == 0) return {};
        return std::to_string(blankFrames_) + " of " + std::to_string(frames_) + " frames, at most " + std::to_string(most_) +
               " rows; first: " + first_;
    }

private:
    void look() {
        if (!stack_) return;
        const QRectF view(0, 0, flick_->width(), flick_->height());
        int inView = 0;
        std::string where;
        // The stack's rows are its children: the parked ones stand as bare items marked so.
        for (auto* row : stack_->childItems()) {
            if (!row->property("parked").toBool() || !row->isVisible() || row->height() <= 0) continue;
            const auto r = row->mapRectToItem(flick_, QRectF(0, 0, row->width(), row->height()));
            if (r.bottom() <= view.top() || r.top() >= view.bottom()) continue;
            ++inView;
            where += " y " + std::to_string(int(r.top())) + " h " + std::to_string(int(r.height())) + ";";
        }
        if (inView > 0) {
            where += " (contentY " + std::to_string(int(flick_->property("contentY").toDouble())) + " of " +
                     std::to_string(int(flick_->property("contentHeight").toDouble())) + ")";
        }
        std::lock_guard lock(mutex_);
        ++frames_;
        if (inView == 0) return;
        if (blankFrames_++ == 0) first_ = "frame " + std::to_string(frames_) + ":" + where;
        most_ = std::max(most_, inView);
    }

    QQuickItem* flick_;
    QQuickItem* stack_ = nullptr;
    QObject context_;
    QMetaObject::Connection connection_;
    mutable std::mutex mutex_;
    int frames_ = 0, blankFrames_ = 0, most_ = 0;
    std::string first_;
};

// Read back through a long chat with the wheel, earlier pages coming in: no frame stands a
// parked row in the viewport, whether the wheel alone turns, the window is resized while a
// page comes in, or the chat streams a turn meanwhile (read back from the end its prompt took
// the view to).
TEST_F(ThreadedRoad, NoFrameShowsAParkedRowInTheViewportAsEarlierPagesComeIn) {
    // Pages to spare: the steps after a page count in tries, and a loaded machine's slow tries
    // let the next page come in among them.
    auto* model = openLongChat(150, 2);
    ASSERT_NE(model, nullptr);
    auto* flick = shown("chat-transcript");
    ASSERT_NE(flick, nullptr);
    ParkedRowsSeen seen(window_, flick);
    const QSize sizes[] = {{1100, 640}, {900, 760}, {1250, 560}};
    int resizes = 0;
    // The wheel turned up, two notches a step as a quick hand turns it, until `pages` earlier pages
    // came in.
    QElapsedTimer clock;
    clock.start();
    // Paused, the page asked for, just below the first row: the view then holds the first row at
    // its top, which brings what was above the viewport into it.
    auto readBack = [&](int pages, bool resizing, bool pausesNearTheTop = false) {
        for (int page = 0; page < pages; ++page) {
            ASSERT_TRUE(model->hasEarlier()) << "the chat has no page left";
            const int rows = model->rowCount();
            // Past the page's coming in, on through a screenful of it.
            int after = -1;
            const bool read = spinUntil([&] {
                const QPointF at = flick->mapToScene(QPointF(flick->width() / 2, flick->height() / 2));
                QWheelEvent wheel(at, window_->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                // Stamped as the display stamps it: the view's scroll speed is the wheel's over time.
                wheel.setTimestamp(ulong(clock.elapsed()));
                if (!(pausesNearTheTop && after < 0 && flick->property("contentY").toDouble() < 500))
                    QCoreApplication::sendEvent(window_, &wheel);
                // Resized while the page comes in: from the viewport's last screenfuls to a few
                // steps after the page's rows came.
                if (resizing && (after < 0 ? flick->property("contentY").toDouble() < 2 * flick->height() : after < 6))
                    window_->resize(sizes[++resizes % std::size(sizes)]);
                mgkit::testing::spinFor(16ms);
                if (after < 0 && model->rowCount() > rows) after = 0;
                return after >= 0 && ++after > 20;
            }, 60s);
            ASSERT_TRUE(read) << "page " << page << " did not come in: " << model->rowCount() << " rows";
        }
    };
    ASSERT_NO_FATAL_FAILURE(readBack(2, false));
    EXPECT_EQ(seen.seen(), "") << "the wheel alone";
    ASSERT_NO_FATAL_FAILURE(readBack(1, true));
    window_->resize(sizes[0]);
    EXPECT_GT(resizes, 0);
    EXPECT_EQ(seen.seen(), "") << "resized while a page came in";
    await(host_->prompt(chatId_, {mg_proto::domain::PromptContent{mg_proto::domain::prompt::Text{"Write it up"}}}));
    ASSERT_TRUE(spinUntil([&] { return host_->sessions().at(chatId_).activity == mgkit::AgentActivity::Working; }));
    ASSERT_NO_FATAL_FAILURE(readBack(1, false, true));
    EXPECT_EQ(host_->sessions().at(chatId_).activity, mgkit::AgentActivity::Working) << "the turn ended before the page came in";
    // Once more from the end, as the jump to the latest row takes the reader there.
    // What moved the view and the pin after the click, told if it ends away from the end: the
    // model's changes as they come, the view's place at each look.
    std::string trace;
    QElapsedTimer since;
    since.start();
    std::string last;
    const auto note = [&](const char* what) {
        auto now = ": contentY " + std::to_string(int(flick->property("contentY").toDouble())) + " of " +
                   std::to_string(int(flick->property("contentHeight").toDouble())) + ", pinned " + std::to_string(model->isPinnedToBottom()) +
                   ", at the bottom " + std::to_string(model->scrollState().isAtBottom) + ", moving " +
                   std::to_string(flick->property("moving").toBool());
        if (now == last || trace.size() > 4000) return;
        trace += " " + std::to_string(since.elapsed()) + " ms " + what + now + ";";
        last = std::move(now);
    };
    QObject tracing;
    QObject::connect(model, &mgkit::ChatTranscriptModel::stateChanged, &tracing, [&] { note("state"); });
    note("before the click");
    ASSERT_TRUE(click("jump-to-latest"));
    note("clicked");
    ASSERT_TRUE(spinUntil([&] {
        note("look");
        return model->isPinnedToBottom();
    })) << trace << [&] {
        const auto& s = model->scrollState();
        return "at the bottom " + std::to_string(s.isAtBottom) + ", settling " + std::to_string(s.isSettling) + ", scrolling " +
               std::to_string(s.isUserScrolling) + ", a page held " + std::to_string(s.earlierAnchorId.has_value()) +
               ", a reveal settling " + std::to_string(s.isRevealSettling) + ", contentY " +
               std::to_string(flick->property("contentY").toDouble()) + " of " + std::to_string(flick->property("contentHeight").toDouble()) +
               ", moving " + std::to_string(flick->property("moving").toBool());
    }();
    ASSERT_NO_FATAL_FAILURE(readBack(1, false, true));
    EXPECT_EQ(seen.seen(), "") << "while the chat streamed";
    EXPECT_GT(seen.frames(), 100);
    shot("road-19-read-back");
}

} // namespace
} // namespace mgdesktop::testing
