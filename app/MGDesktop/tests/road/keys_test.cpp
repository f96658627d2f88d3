// Where the keys land and what becomes of the typing, in the real main window against the real
// mgd and the scripted agent: after every move a person makes the keys are in the composer of
// the chat shown; a chat's typing has one composer, whose saves alone reach the host; quitting
// saves the typing of the last moment.
#include <set>

#include <QQuickItem>
#include <QTimer>

#include "MGDesktop/Sidebar/DesktopSidebarModel.hpp"
#include "MGKit/Chat/ComposerDrafts.hpp"
#include "MGUI/Controls/KeysHome.hpp"
#include "road/road_fixture.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

class Keys : public Road {
protected:
    // A workspace of a fresh project, shown from its sidebar row.
    std::string openWorkspace() {
        const auto repo = gitRepository(box_.path() + "/gecko");
        await(host_->addProject(repo.toStdString()));
        EXPECT_TRUE(spinUntil([&] { return host_->workspaces().size() == 1; }));
        EXPECT_TRUE(click("workspace-row-main"));
        EXPECT_NE(shown("new-chat-composer"), nullptr);
        return host_->workspaces().begin()->second.id;
    }
    // A chat of the scripted agent from the tab bar's menu, shown as the selected tab.
    WorkspaceTab newChatTab(const std::string& workspace) {
        const auto before = host_->sessionsIn(workspace).size();
        EXPECT_TRUE(click("new-tab-menu"));
        EXPECT_TRUE(click("new-tab-agent-scripted"));
        EXPECT_TRUE(spinUntil([&] { return host_->sessionsIn(workspace).size() == before + 1; }));
        auto sessions = host_->sessionsIn(workspace);
        std::string id;
        for (const auto& s : sessions)
            if (!known_.contains(s.id)) id = s.id;
        known_.insert(id);
        const auto tab = WorkspaceTab::session(id);
        EXPECT_TRUE(spinUntil([&] { return screen() && screen()->storedLayout().selected == tab; }));
        return tab;
    }
    // The chat whose composer holds the keys; empty when they are elsewhere.
    std::string keysChat() const { return chatOf(window_->activeFocusItem()); }
    // The chat whose composer field `field` is; empty for any other item.
    static std::string chatOf(QQuickItem* field) {
        if (!field || field->objectName() != "composer-field") return {};
        for (auto* i = field; i; i = i->parentItem())
            if (i->inherits("ComposerView_QMLTYPE_0") || (i->property("controller").isValid() && i->property("composer").isValid()))
                return i->property("sessionId").toString().toStdString();
        return {};
    }
    // Whether the sidebar's list holds the keys.
    bool listHasKeys() const {
        for (auto* i = window_->activeFocusItem(); i; i = i->parentItem())
            if (i->objectName() == "sidebar-lanes") return true;
        return false;
    }
    QQuickItem* home() const { return mgui::WindowKeys::of(window_)->home(); }
    mgkit::ComposerModel* composerOf(const WorkspaceTab& chat) const { return app_->drafts()->existing(chat.name()); }
    const std::optional<mgkit::ChatDraft>& hostDraft(const WorkspaceTab& chat) const {
        return host_->sessions().at(chat.name()).draft;
    }
    // The first paragraph of the chat's agent reply that shows.
    QQuickItem* replyParagraph() {
        QQuickItem* found = nullptr;
        spinUntil([&] {
            std::vector<QQuickItem*> all;
            collect(window_->contentItem(), "assistant-message", all);
            std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
                if (!found && i->inherits("QQuickTextEdit") && onScreen(i) && !i->property("text").toString().isEmpty()) found = i;
                for (auto* c : i->childItems()) walk(c);
            };
            for (auto* message : all) walk(message);
            return found != nullptr;
        }, 30s);
        return found;
    }
    // The chat's tab closed by its chip's close button, which shows under the pointer.
    void closeTab(const WorkspaceTab& chat) {
        auto* mine = chipOf(chat);
        ASSERT_NE(mine, nullptr);
        std::vector<QQuickItem*> closes;
        collect(mine, "close-tab-" + mgkit::title(*host_, chat), closes);
        ASSERT_EQ(closes.size(), 1u);
        const auto middle = closes[0]->mapToScene(QPointF(closes[0]->width() / 2, closes[0]->height() / 2)).toPoint();
        QTest::mouseMove(window_, middle);
        ASSERT_TRUE(spinUntil([&] { return onScreen(closes[0]); }));
        QTest::mouseClick(window_, Qt::LeftButton, {}, middle);
        ASSERT_TRUE(spinUntil([&] {
            const auto* s = screen();
            return s && !(s->storedLayout().selected && s->storedLayout().selected->name() == chat.name());
        }));
    }
    // The chat's own chip: new chats of one agent share a title.
    QQuickItem* chipOf(const WorkspaceTab& chat) {
        std::vector<QQuickItem*> chips;
        collect(window_->contentItem(), chipName(chat), chips);
        auto mine = std::find_if(chips.begin(), chips.end(), [&](QQuickItem* c) {
            return c->property("tabId").toString().contains(QString::fromStdString(chat.name()));
        });
        return mine == chips.end() ? nullptr : *mine;
    }
    std::set<std::string> known_;
};

QPoint at(QQuickItem* item, QPointF p) { return item->mapToScene(p).toPoint(); }

// One table: each move, then letters typed; they land in the composer of the chat shown.
TEST_F(Keys, AfterEveryMoveTheKeysAreInTheComposerOfTheChatShown) {
    ASSERT_NO_FATAL_FAILURE(openWindow());
    // Modes, for the chat's settings button.
    ASSERT_NO_FATAL_FAILURE(installScriptedAgent(R"({"newSession": {"sessionId": "s-1", "modes": {"currentModeId": "ask",
        "availableModes": [{"id": "ask", "name": "Ask"}, {"id": "code", "name": "Code"}]}},
        "turns": [[{"text": "A plain answer to quote from."}]]})"));
    const auto workspace = openWorkspace();
    const auto first = newChatTab(workspace);
    ASSERT_TRUE(spinUntil([&] { return keysChat() == first.name(); }, 20s)) << "a new chat";
    type("hello");
    press(Qt::Key_Return);
    auto* para = replyParagraph();
    shot("keys-first-reply");
    ASSERT_NE(para, nullptr) << composerOf(first)->text().toStdString() << " / " << keysChat();
    const auto second = newChatTab(workspace);

    // The agent's text selected and its menu opened on the selection.
    auto selectionMenu = [&] {
        auto* text = replyParagraph();
        ASSERT_NE(text, nullptr);
        const double y = text->height() / 2;
        QTest::mousePress(window_, Qt::LeftButton, {}, at(text, {1, y}));
        QTest::mouseMove(window_, at(text, {text->width() / 2, y}));
        QTest::mouseMove(window_, at(text, {text->width() - 2, y}));
        QTest::mouseRelease(window_, Qt::LeftButton, {}, at(text, {text->width() - 2, y}));
        QTest::mouseClick(window_, Qt::RightButton, {}, at(text, {5, y}));
    };
    auto reply = [&](const std::function<void()>& close) {
        return [this, close, selectionMenu] {
            ASSERT_NO_FATAL_FAILURE(selectionMenu());
            ASSERT_TRUE(click("selection-reply"));
            ASSERT_NE(shown("reply-draft-view"), nullptr);
            shot("keys-reply-open");
            close();
            ASSERT_TRUE(spinUntil([&] { return shown("reply-draft-view", 0s) == nullptr; }, 10s));
        };
    };
    // A menu, popup or sheet opened, then closed: gone from the overlay.
    auto closing = [this](const std::function<void()>& open, const std::function<void()>& close) {
        return [this, open, close] {
            ASSERT_NO_FATAL_FAILURE(open());
            ASSERT_TRUE(spinUntil([&] { return popupShown(); }, 10s));
            ASSERT_NO_FATAL_FAILURE(close());
            ASSERT_TRUE(spinUntil([&] { return !popupShown(); }, 10s));
        };
    };
    auto left = [this](const QString& name) { return [this, name] { ASSERT_TRUE(click(name)); }; };
    auto right = [this](const QString& name) { return [this, name] { ASSERT_TRUE(click(name, Qt::RightButton)); }; };
    auto then = [](const std::function<void()>& a, const std::function<void()>& b) {
        return [a, b] {
            ASSERT_NO_FATAL_FAILURE(a());
            ASSERT_NO_FATAL_FAILURE(b());
        };
    };
    const auto escape = [this] { press(Qt::Key_Escape); };
    // A press on the window's title, which takes no keys.
    const auto outside = left("toolbar-title");
    const auto newWorkspaceSheet = [this] { QTest::keyClick(window_, Qt::Key_N, Qt::ControlModifier); };
    // A chat outside the workspace, for the Chats section.
    const auto free = await(host_->createSession(std::nullopt, "scripted", std::nullopt)).id;
    auto selected = [this]() -> std::string {
        const auto* s = screen();
        return s && s->storedLayout().selected ? s->storedLayout().selected->name() : std::string();
    };
    auto tab = [](const WorkspaceTab& t) { return [t] { return t.name(); }; };
    // A screen's own field rather than a chat's composer.
    const auto newChat = [] { return std::string("new-chat-field"); };
    auto freeRow = [&] {
        ASSERT_TRUE(click("sidebar-chats"));
        ASSERT_TRUE(click("free-chat-row"));
    };
    auto toSearchHit = [&] {
        ASSERT_TRUE(click("sidebar-search-field"));
        type("plain answer");
        const QString hit = searchHit(first);
        ASSERT_FALSE(hit.isEmpty());
        ASSERT_TRUE(click(hit));
    };
    WorkspaceTab third = first;
    struct Move {
        const char* name;
        std::function<void()> make;
        std::function<std::string()> lands;
        // A click on the sidebar's list, which keeps the arrows: the letters go on to `lands`.
        bool list = false;
    };
    const Move moves[] = {
        {"the other chat's tab chip", [&] { ASSERT_TRUE(click(chipName(first))); }, tab(first)},
        {"the same chip clicked again", [&] { ASSERT_TRUE(click(chipName(first))); }, tab(first)},
        {"the workspace's row while it shows", [&] { ASSERT_TRUE(click("workspace-row-main")); }, tab(first), true},
        {"the inbox, then the workspace's row", [&] {
             ASSERT_TRUE(click("sidebar-inbox"));
             ASSERT_TRUE(spinUntil([&] { return app_->detailRoute() == "inbox"; }));
             ASSERT_TRUE(click("workspace-row-main"));
         }, tab(first), true},
        {"the composer's keep-in-review flag", left("keep-in-review-button"), tab(first)},
        {"the keep-in-review flag held as a hand holds it", [&] { ASSERT_TRUE(click("keep-in-review-button", Qt::LeftButton, 120ms)); },
         tab(first)},
        {"a reply on the agent's text closed by Escape", reply([&] { press(Qt::Key_Escape); }), tab(first)},
        {"a reply on the agent's text closed by Cancel", reply([&] { ASSERT_TRUE(click("reply-cancel")); }), tab(first)},
        {"a reply on the agent's text saved", reply([&] {
             type("why");
             ASSERT_TRUE(click("reply-save"));
         }), tab(first)},
        {"the selection's menu closed by Escape", closing(selectionMenu, escape), tab(first)},
        {"the selection's menu closed by a click outside", closing(selectionMenu, outside), tab(first)},
        {"the chip's menu closed by Escape", closing(right(chipName(first)), escape), tab(first)},
        {"the chip's menu closed by a click outside", closing(right(chipName(first)), outside), tab(first)},
        {"the new-tab menu closed by Escape", closing(left("new-tab-menu"), escape), tab(first)},
        {"the new-tab menu closed by a click outside", closing(left("new-tab-menu"), outside), tab(first)},
        {"the workspace row's menu closed by Escape", closing(right("workspace-row-main"), escape), tab(first)},
        {"the workspace row's menu closed by a click outside", closing(right("workspace-row-main"), outside), tab(first)},
        {"the back button's menu closed by Escape", closing(right("navigate-back"), escape), tab(first)},
        {"the chat's settings closed by Escape", closing(left("session-settings"), escape), tab(first)},
        {"the chat's settings closed by a click outside", closing(left("session-settings"), outside), tab(first)},
        {"the File menu closed by Escape", closing(left("menu-bar-title-File"), escape), tab(first)},
        {"the File menu closed by a click outside", closing(left("menu-bar-title-File"), outside), tab(first)},
        {"the new workspace sheet closed by Escape", closing(newWorkspaceSheet, escape), tab(first)},
        {"the new workspace sheet closed by Cancel", closing(newWorkspaceSheet, left("new-workspace-cancel")), tab(first)},
        {"the project's rename closed by Escape", closing(then(right("sidebar-group-gecko"), left("rename-project")), escape), tab(first)},
        {"the project's rename closed by Cancel",
         closing(then(right("sidebar-group-gecko"), left("rename-project")), left("sidebar-prompt-cancel")), tab(first)},
        {"the project's rename confirmed",
         closing(then(right("sidebar-group-gecko"), left("rename-project")), left("sidebar-prompt-confirm")), tab(first)},
        {"the project's emoji closed by Escape", closing(then(right("sidebar-group-gecko"), left("change-project-emoji")), escape),
         tab(first)},
        {"the project's emoji closed by a click outside",
         closing(then(right("sidebar-group-gecko"), left("change-project-emoji")), outside), tab(first)},
        {"the reply's chip opened, closed by Escape", closing(left("reply-chip"), escape), tab(first)},
        {"the reply's chip removed", left("reply-chip-remove"), tab(first)},
        {"the add project sheet closed by Escape", closing(left("add-project-button"), escape), tab(first)},
        {"the add project sheet closed by Cancel", closing(left("add-project-button"), left("add-project-cancel")), tab(first)},
        {"the second chat's tab chip", [&] { ASSERT_TRUE(click(chipName(second))); }, tab(second)},
        {"the Chats button, then a chat's row", freeRow, [&] { return free; }},
        {"the Chats button while in Chats, then the row", freeRow, [&] { return free; }},
        {"back", [&] { ASSERT_TRUE(click("navigate-back")); }, tab(second)},
        {"forward", [&] { ASSERT_TRUE(click("navigate-forward")); }, [&] { return free; }},
        {"a search result", toSearchHit, tab(first)},
        {"a new chat from the tab bar's menu", [&] { third = newChatTab(workspace); }, [&] { return third.name(); }},
        {"its tab closed", [&] {
             ASSERT_NO_FATAL_FAILURE(closeTab(third));
             shot("keys-tab-closed");
         }, selected},
        {"the archived chats closed by Escape", closing(left("archived-chats"), escape), selected},
        {"the archived chats closed by a click outside", closing(left("archived-chats"), outside), selected},
        {"another new chat", [&] { third = newChatTab(workspace); }, [&] { return third.name(); }},
        {"its chip's Archive Chat", [&] {
             auto* mine = chipOf(third);
             ASSERT_NE(mine, nullptr);
             QTest::mouseClick(window_, Qt::RightButton, {}, at(mine, {mine->width() / 2, mine->height() / 2}));
             ASSERT_TRUE(click("chat-archive"));
             ASSERT_TRUE(spinUntil([&] { return host_->sessions().at(third.name()).archived && selected() != third.name(); }));
         }, selected},
        // The workspace without a chat: the new chat's field is where typing goes.
        {"the last tabs closed", [&] {
             ASSERT_NO_FATAL_FAILURE(closeTab(first));
             ASSERT_NO_FATAL_FAILURE(closeTab(second));
             ASSERT_NE(shown("new-chat-composer"), nullptr);
             shot("keys-no-chat");
         }, newChat},
        {"the new chat's agent picker closed by Escape", closing(left("new-chat-agent-picker"), escape), newChat},
        {"the new chat's agent picker closed by a click outside", closing(left("new-chat-agent-picker"), outside), newChat},
        {"an agent chosen in the new chat's picker", closing(left("new-chat-agent-picker"), left("new-chat-agent-scripted")), newChat},
        {"the add project sheet closed by Escape beside the new chat", closing(left("add-project-button"), escape), newChat},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.name);
        EXPECT_NO_FATAL_FAILURE(move.make());
        auto field = [&]() -> QQuickItem* {
            auto* focus = window_->activeFocusItem();
            return focus && focus->objectName().toStdString() == move.lands() ? focus : nullptr;
        };
        const bool landed = move.list ? spinUntil([&] { return listHasKeys() && chatOf(home()) == move.lands(); }, 10s)
                                      : spinUntil([&] { return keysChat() == move.lands() || field(); }, 10s);
        EXPECT_TRUE(landed) << "the keys are on "
                            << keysOn(window_)
                            << " of " << keysChat() << ", not " << move.lands();
        if (!landed) {
            // The next move starts from the composer, as it would after a click in it.
            for (int i = 0; i < 3 && popupShown(); ++i) {
                press(Qt::Key_Escape);
                spinUntil([&] { return !popupShown(); }, 2s);
            }
            if (auto* home = mgui::WindowKeys::of(window_)->home()) home->forceActiveFocus();
            continue;
        }
        if (auto* f = field()) {
            const auto before = f->property("text").toString();
            type("kq");
            EXPECT_EQ(f->property("text").toString().toStdString(), (before + "kq").toStdString());
            continue;
        }
        auto* composer = app_->drafts()->existing(move.lands());
        ASSERT_NE(composer, nullptr);
        const auto before = composer->text();
        type("kq");
        EXPECT_EQ(composer->text().toStdString(), (before + "kq").toStdString());
        composer->setText(before);
    }
}

// A section button clicked as a hand clicks, the button held a moment while the window goes on:
// from a workspace shown by its row, the Chats button shows the chats at the first click, every
// time.
TEST_F(Keys, TheChatsButtonShowsTheChatsAtTheFirstClickFromAWorkspaceRow) {
    ASSERT_NO_FATAL_FAILURE(openWindow());
    ASSERT_NO_FATAL_FAILURE(installScriptedAgent(R"({"turns": []})"));
    const auto workspace = openWorkspace();
    newChatTab(workspace);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("try " + std::to_string(i));
        ASSERT_TRUE(click("workspace-row-main", Qt::LeftButton, 100ms));
        ASSERT_TRUE(spinUntil([&] { return app_->detailRoute() == "workspace"; }));
        ASSERT_TRUE(click("sidebar-chats", Qt::LeftButton, 100ms));
        EXPECT_TRUE(spinUntil([&] { return app_->detailRoute() == "chats"; }, 5s)) << "the route is " << app_->detailRoute().toStdString();
    }
}

// After a click on a workspace's row the list has the arrows, which move the selection, and the
// letters typed go to the composer of the chat shown, or the field of the workspace reached by
// the arrows: none is lost.
TEST_F(Keys, AfterAWorkspaceRowTheArrowsMoveTheListAndTheLettersGoToTheScreenShown) {
    ASSERT_NO_FATAL_FAILURE(openWindow());
    ASSERT_NO_FATAL_FAILURE(installScriptedAgent(R"({"turns": []})"));
    const auto workspace = openWorkspace();
    const auto chat = newChatTab(workspace);
    ASSERT_TRUE(spinUntil([&] { return keysChat() == chat.name(); }, 20s));
    const auto project = host_->workspaces().at(workspace).projectId;
    const auto other = await(host_->createWorkspace(project, "second", std::nullopt)).id;
    ASSERT_NE(shown("workspace-row-second"), nullptr);
    // The arrow from one workspace's row to the other's, as the lanes order them now.
    auto* sidebar = shown("desktop-sidebar");
    ASSERT_NE(sidebar, nullptr);
    auto* lines = sidebar->property("model").value<DesktopSidebarModel*>()->lines();
    auto arrow = [&](const std::string& from, const std::string& to) {
        auto at = [&](const std::string& id) {
            const auto& rows = lines->rows();
            return std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.itemId == "local/" + id; }) - rows.begin();
        };
        return at(to) > at(from) ? Qt::Key_Down : Qt::Key_Up;
    };
    auto selected = [&] { return app_->selectionWorkspaceId().toStdString(); };
    auto homeIs = [&](const QString& name) { return spinUntil([&] { return home() && home()->objectName() == name && onScreen(home()); }, 20s); };
    struct Reach {
        const char* name;
        std::function<void()> make;
    };
    const Reach reaches[] = {
        {"the row while it shows", [&] { ASSERT_TRUE(click("workspace-row-main")); }},
        {"the row from the inbox", [&] {
             ASSERT_TRUE(click("sidebar-inbox"));
             ASSERT_TRUE(spinUntil([&] { return app_->detailRoute() == "inbox"; }));
             ASSERT_TRUE(click("workspace-row-main"));
         }},
        {"the row from the other workspace", [&] {
             ASSERT_TRUE(click("workspace-row-second"));
             ASSERT_TRUE(spinUntil([&] { return selected() == other; }));
             ASSERT_TRUE(click("workspace-row-main", Qt::LeftButton, 100ms));
         }},
    };
    auto* composer = composerOf(chat);
    ASSERT_NE(composer, nullptr);
    // Each draft saved is activity of its chat, which moves its workspace up the recent list once
    // the host tells: the rows then slide past each other, and a click aimed at one while they did
    // landed on the other.
    auto settled = [&] {
        const auto& draft = hostDraft(chat);
        return (draft ? draft->text : std::string()) == composer->text().toStdString() &&
               host_->workspaces().at(workspace).lastActivityAt >= host_->sessions().at(chat.name()).lastActivityAt;
    };
    for (const auto& reach : reaches) {
        SCOPED_TRACE(reach.name);
        composer->setText({});
        ASSERT_TRUE(spinUntil(settled, 10s)) << "the cleared draft was not saved, or its workspace did not follow its chat";
        ASSERT_NO_FATAL_FAILURE(reach.make());
        ASSERT_TRUE(spinUntil([&] { return selected() == workspace && chatOf(home()) == chat.name(); }, 20s))
            << "selected " << selected() << " (main " << workspace << ") route " << app_->detailRoute().toStdString() << " home "
            << (home() ? home()->objectName().toStdString() : "none") << " of " << chatOf(home()) << " screen tab "
            << (screen() ? screen()->selectedTabId().toStdString() : "no screen") << " keys on "
            << keysOn(window_);
        EXPECT_TRUE(spinUntil([&] { return listHasKeys(); }, 5s)) << "the keys are on "
            << keysOn(window_);
        type("ab");
        EXPECT_EQ(composer->text().toStdString(), "ab");
        // The letters took the keys to the composer; a click on the row gives the list the arrows.
        ASSERT_TRUE(click("workspace-row-main"));
        ASSERT_TRUE(spinUntil([&] { return listHasKeys(); }, 5s));
        const auto down = arrow(workspace, other);
        press(down);
        ASSERT_TRUE(spinUntil([&] { return selected() == other; }, 10s)) << "the arrow did not move the selection: "
            << (down == Qt::Key_Down ? "down" : "up") << " selected " << selected() << " main " << workspace << " keys on "
            << keysOn(window_);
        ASSERT_TRUE(homeIs("new-chat-field"));
        EXPECT_TRUE(listHasKeys());
        type("cd");
        auto* field = home();
        EXPECT_EQ(field->property("text").toString().toStdString(), "cd");
        field->setProperty("text", QString());
        ASSERT_TRUE(click("workspace-row-second"));
        press(arrow(other, workspace));
        ASSERT_TRUE(spinUntil([&] { return selected() == workspace && chatOf(home()) == chat.name(); }, 20s));
        EXPECT_TRUE(listHasKeys());
        type("ef");
        EXPECT_EQ(composer->text().toStdString(), "abef");
    }
}

// With a terminal tab shown, the keys go to the terminal after a click on the workspace's row
// and after the new-tab menu closed by Escape: the letters reach the shell, and a Space opens
// no menu.
TEST_F(Keys, WithATerminalShownTheKeysGoToTheTerminal) {
    ASSERT_NO_FATAL_FAILURE(openWindow());
    ASSERT_NO_FATAL_FAILURE(installScriptedAgent(R"({"turns": []})"));
    const auto workspace = openWorkspace();
    ASSERT_TRUE(click("new-tab-menu"));
    ASSERT_TRUE(click("new-tab-terminal"));
    ASSERT_TRUE(spinUntil([&] { return host_->terminalsIn(workspace).size() == 1; }));
    auto* terminal = shown("terminal-screen");
    ASSERT_NE(terminal, nullptr);
    auto screenText = [&] { return terminal->property("screenText").toString(); };
    struct Move {
        const char* name;
        std::function<void()> make;
    };
    const Move moves[] = {
        {"the terminal shown", [] {}},
        {"the workspace's row", [&] { ASSERT_TRUE(click("workspace-row-main")); }},
        {"the workspace's row held as a hand holds it", [&] { ASSERT_TRUE(click("workspace-row-main", Qt::LeftButton, 100ms)); }},
        {"the new-tab menu closed by Escape", [&] {
             ASSERT_TRUE(click("new-tab-menu"));
             ASSERT_TRUE(spinUntil([&] { return popupShown(); }, 10s));
             press(Qt::Key_Escape);
             ASSERT_TRUE(spinUntil([&] { return !popupShown(); }, 10s));
         }},
    };
    int n = 0;
    for (const auto& move : moves) {
        SCOPED_TRACE(move.name);
        ASSERT_NO_FATAL_FAILURE(move.make());
        EXPECT_TRUE(spinUntil([&] { return terminal->hasActiveFocus() || listHasKeys(); }, 10s)) << "the keys are on "
            << keysOn(window_);
        press(Qt::Key_Space);
        EXPECT_FALSE(spinUntil([&] { return popupShown(); }, 500ms)) << "a Space opened a menu";
        if (popupShown()) press(Qt::Key_Escape);
        const auto word = "seen" + QString::number(n++ * 7);
        type("echo " + word);
        press(Qt::Key_Return);
        EXPECT_TRUE(spinUntil([&] { return screenText().contains("\n" + word); }, 20s)) << screenText().toStdString();
    }
}

// A free chat opened from the sidebar's search, by Return or a click, has the keys in its
// composer, not in the emptied search field.
TEST_F(Keys, AFreeChatOpenedFromTheSearchHasTheKeysInItsComposer) {
    ASSERT_NO_FATAL_FAILURE(openWindow());
    ASSERT_NO_FATAL_FAILURE(installScriptedAgent(R"({"turns": [[{"text": "A plain answer to find again."}]]})"));
    openWorkspace();
    // The chat found, and another free chat that does not match.
    const auto free = await(host_->createSession(std::nullopt, "scripted", std::nullopt)).id;
    const auto before = host_->sessions().at(free).lastActivityAt;
    await(host_->prompt(free, {mg_proto::domain::PromptContent{mg_proto::domain::prompt::Text{"hello"}}}));
    ASSERT_TRUE(spinUntil([&] {
        const auto& s = host_->sessions().at(free);
        return s.activity == mgkit::AgentActivity::Idle && s.lastActivityAt != before;
    }, 30s));
    const auto another = await(host_->createSession(std::nullopt, "scripted", std::nullopt)).id;
    struct Open {
        const char* name;
        std::function<void()> from;
        std::function<void(const QString& hit)> make;
    };
    const auto fromWorkspace = [&] {
        ASSERT_TRUE(click("workspace-row-main"));
        ASSERT_TRUE(spinUntil([&] { return app_->detailRoute() == "workspace"; }));
    };
    // The Chats section showing the other chat, whose composer is then the found one's.
    const auto fromChats = [&] {
        ASSERT_TRUE(click("sidebar-chats"));
        app_->setSelectedFreeChat(FreeChatSelection{"local", another});
        ASSERT_TRUE(spinUntil([&] { return keysChat() == another; }, 10s));
    };
    const auto enter = [&](const QString&) { press(Qt::Key_Return); };
    const auto clickHit = [&](const QString& hit) { ASSERT_TRUE(click(hit)); };
    const Open opens[] = {
        {"Return in a workspace", fromWorkspace, enter},
        {"a click in a workspace", fromWorkspace, clickHit},
        {"Return beside another free chat", fromChats, enter},
        {"a click beside another free chat", fromChats, clickHit},
    };
    for (const auto& open : opens) {
        SCOPED_TRACE(open.name);
        ASSERT_NO_FATAL_FAILURE(open.from());
        ASSERT_TRUE(click("sidebar-search-field"));
        type("plain answer");
        const QString hit = searchHit(WorkspaceTab::session(free));
        ASSERT_FALSE(hit.isEmpty());
        ASSERT_NO_FATAL_FAILURE(open.make(hit));
        ASSERT_TRUE(spinUntil([&] { return app_->detailRoute() == "chats"; }));
        EXPECT_TRUE(spinUntil([&] { return keysChat() == free; }, 10s)) << "the keys are on "
            << keysOn(window_);
        auto* composer = app_->drafts()->existing(free);
        ASSERT_NE(composer, nullptr);
        composer->setText({});
        type("kq");
        EXPECT_EQ(composer->text().toStdString(), "kq");
        composer->setText({});
    }
}

// The settings window and the new schedule sheet open with their first field holding the keys.
TEST_F(Keys, TheSettingsWindowAndTheNewScheduleSheetOpenWithTheKeysInTheirFirstField) {
    ASSERT_NO_FATAL_FAILURE(openWindow());
    ASSERT_NO_FATAL_FAILURE(installScriptedAgent(R"({"turns": []})"));
    openWorkspace();
    engine_->load(settingsWindowUrl());
    auto* settings = qobject_cast<QQuickWindow*>(engine_->rootObjects().constLast());
    ASSERT_TRUE(settings && settings != window_);
    QTest::keyClick(window_, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return settings->isVisible(); }));
    // A new window is given the keyboard by the desktop.
    settings->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    EXPECT_TRUE(spinUntil([&] {
        return settings->activeFocusItem() && settings->activeFocusItem()->objectName() == "settings-search";
    }, 10s)) << "the keys are on " << keysOn(settings);
    for (char c : QByteArray("kq")) QTest::keyClick(settings, c);
    std::vector<QQuickItem*> search;
    collect(settings->contentItem(), "settings-search", search);
    ASSERT_EQ(search.size(), 1u);
    EXPECT_EQ(search[0]->property("text").toString().toStdString(), "kq");
    settings->close();
    ASSERT_TRUE(spinUntil([&] { return !settings->isVisible(); }));
    window_->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));

    ASSERT_TRUE(click("sidebar-schedules"));
    ASSERT_TRUE(click("new-schedule-button"));
    auto* name = shown("schedule-name-field");
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(spinUntil([&] { return name->hasActiveFocus(); }, 10s)) << "the keys are on "
        << keysOn(window_);
    type("kq");
    EXPECT_EQ(name->property("text").toString().toStdString(), "kq");
}

// A prompt the agent refuses comes back in front of the typing saved meanwhile; what reaches the
// host is only what the field shows: no second composer of the chat writes the prompt alone.
TEST_F(Keys, APromptGivenBackIsSavedWithTheTypingByTheChatsOneComposer) {
    ASSERT_NO_FATAL_FAILURE(openWindow());
    const auto refuse = fs::path(box_.path().toStdString()) / "refuse";
    ASSERT_NO_FATAL_FAILURE(installScriptedAgent(R"({"newSession": {"waitFile": ")" + refuse.string() +
                                                 R"(", "error": {"code": -32000, "message": "Authentication required"}}, "turns": []})"));
    const auto workspace = openWorkspace();
    const auto chat = newChatTab(workspace);
    ASSERT_TRUE(spinUntil([&] { return keysChat() == chat.name(); }, 20s));
    auto* composer = composerOf(chat);
    ASSERT_NE(composer, nullptr);
    type("second try");
    press(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return !composer->text().startsWith("second"); }, 20s));
    type("abcdef");
    shot("keys-given-back-typed");
    ASSERT_TRUE(spinUntil([&] { return hostDraft(chat) && hostDraft(chat)->text == "abcdef"; }, 20s))
        << composer->text().toStdString() << " / " << (hostDraft(chat) ? hostDraft(chat)->text : std::string("none")) << " / " << keysChat();

    std::vector<std::string> written;
    const auto watch = QObject::connect(host_, &mgkit::HostModel::sessionsChanged, window_, [&] {
        const auto& d = hostDraft(chat);
        const auto text = d ? d->text : std::string();
        if (written.empty() || written.back() != text) written.push_back(text);
    });
    std::ofstream(refuse).close();
    ASSERT_TRUE(spinUntil([&] { return composer->text() == "second try\n\nabcdef"; }, 60s)) << composer->text().toStdString();
    type("g");
    const std::string expected = "second try\n\nabcdefg";
    ASSERT_TRUE(spinUntil([&] { return hostDraft(chat) && hostDraft(chat)->text == expected; }, 20s));
    QObject::disconnect(watch);
    for (const auto& w : written)
        EXPECT_TRUE(w == "abcdef" || w.starts_with("second try\n\nabcdef")) << "the host was written \"" << w << "\"";
    EXPECT_EQ(composer->text().toStdString(), expected);
}

// Ctrl+Q at once after the last letters: the app ends only once the host has them, and a fresh
// app finds them as the chat's draft.
TEST_F(Keys, TypingJustBeforeQuittingIsTheChatsDraftAfterARestart) {
    ASSERT_NO_FATAL_FAILURE(openWindow());
    ASSERT_NO_FATAL_FAILURE(installScriptedAgent(R"({"turns": []})"));
    const auto workspace = openWorkspace();
    const auto chat = newChatTab(workspace);
    ASSERT_TRUE(spinUntil([&] { return keysChat() == chat.name(); }, 20s));
    type("the last words");
    ASSERT_TRUE(composerOf(chat)->hasPendingSave());
    // The program's own loop, which the quit ends.
    QTimer::singleShot(0, window_, [&] { QTest::keyClick(window_, Qt::Key_Q, Qt::ControlModifier); });
    QCoreApplication::exec();

    closeWindow();
    ASSERT_NO_FATAL_FAILURE(openWindow());
    ASSERT_TRUE(spinUntil([&] { return host_->sessions().contains(chat.name()); }));
    ASSERT_TRUE(hostDraft(chat).has_value()) << "the typing is lost";
    EXPECT_EQ(hostDraft(chat)->text, "the last words");
}

} // namespace
} // namespace mgdesktop::testing
