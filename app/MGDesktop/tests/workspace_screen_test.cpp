// The workspace screen in the main window, offscreen, against the real mgd: a selected workspace
// shows its new-chat composer, then its chats and terminals as tabs; tabs dragged with the mouse
// move between panes and the host stores the layout; the changes panel shows the worktree's git
// diff; the files panel reveals and previews a file.
#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTest>

#include <QJSValue>

#include <gtest/gtest.h>

#include "MGDesktop/Workspace/FilesPanelModel.hpp"
#include "MGDesktop/Workspace/WorkspaceScreenModel.hpp"
#include "MGUI/Controls/PopupPlacement.hpp"
#include "MGUI/Symbols/SymbolCatalog.hpp"
#include "MGUI/Symbols/SymbolMap.hpp"
#include "MGKit/ChatTabs/ChatTabBarModel.hpp"
#include "MGKit/Model/Orchestration.hpp"
#include "MGKit/Model/TypingActivity.hpp"
#include "MGKit/Records/StateIcon.hpp"
#include "MGKit/Transcript/ChatTranscriptModel.hpp"
#include "MGKit/Workspace/ChangesPanelModel.hpp"
#include "MGKit/Workspace/WorkspaceTabTexts.hpp"
#include "agent_support.hpp"
#include "git_support.hpp"
#include "mgd/tests/rpc/client.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

using mgkit::WorkspaceTab;

// Writes a file of the worktree, its folders made first.
void write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

class WorkspaceScreen : public ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        host_ = localHost();
        ASSERT_NE(host_, nullptr);
        // The scripted agent stands in for a real one.
        mgkit::ProviderConfig config{"scripted", "Scripted", true, mgkit::testing::node(),
                                     std::vector<std::string>{mgkit::testing::agentScript().string(),
                                                              (box_.path() + "/agent.json").toStdString()},
                                     {}};
        std::ofstream((box_.path() + "/agent.json").toStdString()) << R"({"turns": [[{"text": "hello"}]]})";
        await(host_->saveProvider(config));
        ASSERT_TRUE(spinUntil([&] {
            for (const auto& a : host_->agents())
                if (a.id == "scripted") return true;
            return false;
        }));
        repo_ = gitRepository(box_.path() + "/repo");
        project_ = await(host_->addProject(repo_.toStdString()));
        ASSERT_TRUE(spinUntil([&] { return !host_->workspacesIn(project_.id).empty(); }));
        workspace_ = host_->workspacesIn(project_.id).front();
        worktree_ = QString::fromStdString(workspace_.worktreePath);
        window_ = qobject_cast<QQuickWindow*>(load(mainWindowUrl()));
        ASSERT_NE(window_, nullptr);
        app_->selectWorkspace("local", QString::fromStdString(workspace_.id));
        auto* screen = awaitItem("workspace-screen");
        ASSERT_NE(screen, nullptr);
        screen_ = screen->property("model").value<WorkspaceScreenModel*>();
        ASSERT_NE(screen_, nullptr);
    }

    QQuickItem* item(const QString& name) { return qobject_cast<QQuickItem*>(awaitItem(name)); }
    // The item of that name that shows and takes clicks, among several of one name (each pane's
    // and the flat bar's), once it does.
    QQuickItem* shown(const QString& name) {
        QQuickItem* found = nullptr;
        std::function<QQuickItem*(QQuickItem*)> walk = [&](QQuickItem* at) -> QQuickItem* {
            if (at->objectName() == name && at->isVisible() && at->width() > 0) return at;
            for (auto* child : at->childItems())
                if (auto* hit = walk(child)) return hit;
            return nullptr;
        };
        spinUntil([&] { return (found = walk(window_->contentItem())) != nullptr; }, 10s);
        if (found) QTest::qWait(100);
        return found;
    }
    static QPoint centre(QQuickItem* i) { return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint(); }
    QString titleOf(const WorkspaceTab& tab) const { return mgkit::title(*host_, tab); }
    // The tab's chip, once it is laid out.
    QQuickItem* chip(const WorkspaceTab& tab) {
        QQuickItem* found = nullptr;
        spinUntil([&] { return (found = qobject_cast<QQuickItem*>(find("tab-" + titleOf(tab)))) && found->width() > 0; }, 20s);
        return found;
    }
    // The model of a panel view, looked up afresh: a panel's view is rebuilt when its tab is.
    template <class M>
    M* panelModel(const QString& view) const {
        auto* panel = qobject_cast<QQuickItem*>(find(view));
        return panel ? panel->findChild<M*>() : nullptr;
    }
    bool holds(const WorkspaceTab& tab) const {
        return screen_->storedLayout().panes && screen_->storedLayout().panes->contains(tab);
    }
    std::vector<std::vector<WorkspaceTab>> paneTabs() const {
        std::vector<std::vector<WorkspaceTab>> out;
        if (screen_->storedLayout().panes)
            for (const auto& p : screen_->storedLayout().panes->panes()) out.push_back(p.tabs);
        return out;
    }
    static std::string describe(const mgkit::WorkspaceLayout& l) {
        std::string out = "selected " + (l.selected ? l.selected->id() : "none") + " panels";
        for (auto k : l.panels) out += " " + std::string(mgkit::rawValue(k));
        if (l.panes)
            for (const auto& p : l.panes->panes()) {
                out += " [";
                for (const auto& t : p.tabs) out += t.id() + " ";
                out += "]";
            }
        return out;
    }
    // Presses on `from`, moves in steps to `to` and lets go there.
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(window_, Qt::LeftButton, {}, from);
        const int steps = 12;
        for (int i = 1; i <= steps; ++i) {
            QTest::mouseMove(window_, from + (to - from) * i / steps);
            QTest::qWait(10);
        }
        QTest::mouseRelease(window_, Qt::LeftButton, {}, to);
    }
    // A panel made as the agent's tool makes it, with that scope (its JSON) and owner.
    WorkspaceTab makePanel(const std::string& title, const std::string& scope, const std::string& owner) {
        const auto& pairing = *app_->daemon().lastPairing();
        mgd::rpc_testing::Client agent("ws://127.0.0.1:" + std::to_string(pairing.port) + "/", pairing.token);
        const auto request = R"({"method":"panelCreate","params":{"panel":{"scope":)" + scope + R"(,"ownerSessionId":")" + owner +
                             R"(","title":")" + title + R"(","purpose":"p","body":{"type":"column","id":"root","children":[]}}}})";
        auto made = agent.call(mg_proto::messages::read_nested_request(mg_proto::json::parse(request), mg_proto::json::ReadContext{}));
        return WorkspaceTab::agentPanel(mg_proto::json::from_value<mg_proto::panel::AgentPanel>(made).id);
    }
    // Right-clicks `on` and gives the entry titled `title` of the context menu it opens, once a
    // click reaches it (the menu's list places its entries before the next frame).
    QQuickItem* menuEntry(QQuickItem* on, const QString& title) {
        QTest::mouseClick(window_, Qt::RightButton, {}, centre(on));
        QQuickItem* entry = nullptr;
        spinUntil([&] {
            entry = nullptr;
            if (auto* menu = find("context-menu"))
                for (auto* i : menu->findChildren<QQuickItem*>())
                    if (i->inherits("QQuickMenuItem") && i->property("text").toString() == title) entry = i;
            return entry && entry->isVisible() && entry->width() > 0;
        }, 10s);
        QTest::qWait(100);
        return entry;
    }
    WorkspaceTab newChat() {
        const auto before = host_->sessionsIn(workspace_.id).size();
        screen_->newChat("scripted");
        EXPECT_TRUE(spinUntil([&] { return host_->sessionsIn(workspace_.id).size() > before; }, 20s));
        auto sessions = host_->sessionsIn(workspace_.id);
        std::sort(sessions.begin(), sessions.end(), [](auto& a, auto& b) { return a.createdAt < b.createdAt; });
        const auto tab = WorkspaceTab::session(sessions.back().id);
        // Recorded as selected once the creation's reply came back.
        EXPECT_TRUE(spinUntil([&] { return host_->selectedTab(workspace_.id) == tab; }, 20s));
        return tab;
    }
    WorkspaceTab newTerminal() {
        const auto before = host_->terminalsIn(workspace_.id).size();
        screen_->newTerminal();
        EXPECT_TRUE(spinUntil([&] { return host_->terminalsIn(workspace_.id).size() > before; }, 20s));
        const auto tab = WorkspaceTab::terminal(host_->terminalsIn(workspace_.id).back().id);
        EXPECT_TRUE(spinUntil([&] { return host_->selectedTab(workspace_.id) == tab; }, 20s));
        return tab;
    }

    // A chat in the left pane, a terminal dragged into a right one, the chat chosen by its chip.
    struct SideBySide {
        WorkspaceTab chat, terminal;
        std::string left, right;
    };
    std::optional<SideBySide> chatBesideTerminal() {
        const auto chat = newChat();
        const auto terminal = newTerminal();
        auto panes = splitOff(chat, terminal);
        if (panes.first.empty()) return std::nullopt;
        QTest::mouseClick(window_, Qt::LeftButton, {}, centre(chip(chat)));
        if (!settledOn(chat)) return std::nullopt;
        return SideBySide{chat, terminal, panes.first, panes.second};
    }
    std::pair<std::string, std::string> splitOff(const WorkspaceTab& chat, const WorkspaceTab& terminal) {
        EXPECT_TRUE(spinUntil([&] { return paneTabs().size() == 1 && holds(chat) && holds(terminal); }));
        const auto root = screen_->storedLayout().panes->panes().front().id;
        auto* content = item(QString::fromStdString("pane-content-" + root));
        if (!content) return {};
        drag(centre(chip(terminal)), content->mapToScene(QPointF(content->width() - 20, content->height() / 2)).toPoint());
        EXPECT_TRUE(spinUntil([&] { return paneTabs().size() == 2; }, 20s)) << screen_->actionError().toStdString();
        if (paneTabs().size() != 2) return {};
        return {screen_->storedLayout().panes->panes()[0].id, screen_->storedLayout().panes->panes()[1].id};
    }
    // The tab selected here and recorded by the host (no echo of an earlier choice on its way).
    bool settledOn(const WorkspaceTab& tab) {
        return spinUntil([&] { return screen_->storedLayout().selected == tab && host_->selectedTab(workspace_.id) == tab; }, 10s);
    }
    // What lies in a pane, by name, once shown.
    QQuickItem* inPane(const std::string& pane, const QString& name) {
        QQuickItem* found = nullptr;
        spinUntil([&] {
            found = qobject_cast<QQuickItem*>(findItem(item(QString::fromStdString("pane-content-" + pane)), name));
            return found && found->isVisible() && found->width() > 0;
        }, 20s);
        return found;
    }

    mgkit::HostModel* host_ = nullptr;
    QString repo_, worktree_;
    mgkit::Project project_;
    mgkit::Workspace workspace_;
    QQuickWindow* window_ = nullptr;
    WorkspaceScreenModel* screen_ = nullptr;
};

TEST_F(WorkspaceScreen, ShowsTheNewChatComposerThenItsChatsAndTerminalsAsTabs) {
    EXPECT_EQ(screen_->title(), mgkit::title(workspace_));
    ASSERT_NE(item("new-chat-composer-slot"), nullptr);
    EXPECT_TRUE(screen_->showsNewChatComposer());
    EXPECT_TRUE(item("new-chat-composer-slot")->isVisible());
    // The flat bar has no drop target and no chips: only its menu.
    ASSERT_NE(item("flat-tab-bar"), nullptr);

    const auto chat = newChat();
    ASSERT_NE(chip(chat), nullptr);
    EXPECT_FALSE(screen_->showsNewChatComposer());
    EXPECT_TRUE(screen_->showsPanes());
    EXPECT_EQ(screen_->storedLayout().selected, chat);
    ASSERT_NE(item("chat-view"), nullptr);
    EXPECT_NE(item("chat-transcript-slot"), nullptr);
    EXPECT_NE(item("chat-composer-slot"), nullptr);

    const auto terminal = newTerminal();
    ASSERT_NE(chip(terminal), nullptr);
    EXPECT_TRUE(spinUntil([&] { return screen_->storedLayout().selected == terminal; }));
    ASSERT_NE(item("terminal-panel"), nullptr);
    EXPECT_NE(item("terminal-view-slot"), nullptr);
    // One pane with both, beside the project's default changes panel.
    EXPECT_EQ(paneTabs().size(), 1u);
    EXPECT_TRUE(holds(chat));
    EXPECT_TRUE(holds(terminal));

    // A click on the chat's chip selects it again, and the host records it.
    auto* chatChip = chip(chat);
    QTest::mouseMove(window_, centre(chatChip));
    QTest::mouseClick(window_, Qt::LeftButton, {}, centre(chatChip));
    EXPECT_TRUE(spinUntil([&] { return host_->selectedTab(workspace_.id) == chat; }))
        << describe(screen_->storedLayout()) << " chip at " << centre(chatChip).x() << "," << centre(chatChip).y()
        << " " << chatChip->objectName().toStdString();
    EXPECT_EQ(screen_->actionError(), "");
}

// In a workspace with an orchestrator role a chat tab's menu has the "Orchestrator Chat" toggle,
// checked while the chat is the orchestrator; choosing it turns that on or off on the host.
TEST_F(WorkspaceScreen, AChatTabsMenuTogglesTheOrchestratorChat) {
    const auto chat = newChat();
    ASSERT_NE(chip(chat), nullptr);
    const auto toggle = [&]() -> std::optional<QVariantMap> {
        auto menu = chip(chat)->property("menu");
        if (menu.canConvert<QJSValue>()) menu = menu.value<QJSValue>().toVariant();
        for (const auto& e : menu.toList())
            if (e.toMap().value("objectName") == "chat-orchestrator") return e.toMap();
        return std::nullopt;
    };
    EXPECT_FALSE(toggle()); // no orchestrator role yet
    mgkit::OrchestratorRole role{std::string("releases"), std::nullopt, mg_proto::domain::MostRecentIntake{},
                                 mg_proto::domain::Rollover{200000, mg_proto::domain::RolloverMode::Compact, true}};
    await(host_->setOrchestratorRole(role, workspace_.id));
    ASSERT_TRUE(spinUntil([&] { return toggle().has_value(); }, 10s));
    EXPECT_EQ(toggle()->value("title").toString(), "Orchestrator Chat");
    const bool was = toggle()->value("checked").toBool();
    // The chip's menu draws the toggle with its mark and its crown; a click there turns it.
    window_->requestActivate();
    auto* entry = menuEntry(chip(chat), "Orchestrator Chat");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->property("checkable").toBool());
    EXPECT_EQ(entry->property("checked").toBool(), was);
    auto* crown = qobject_cast<QQuickItem*>(findItem(entry, "chat-orchestrator-symbol"));
    ASSERT_NE(crown, nullptr);
    EXPECT_EQ(crown->property("name").toString(), "crown.fill");
    QTest::mouseClick(window_, Qt::LeftButton, {}, centre(entry));
    ASSERT_TRUE(spinUntil([&] { return toggle() && toggle()->value("checked").toBool() == !was; }, 10s));
    entry = menuEntry(chip(chat), "Orchestrator Chat");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->property("checked").toBool(), !was);
    QTest::keyClick(window_, Qt::Key_Escape);
    EXPECT_EQ(host_->sessions().at(chat.name()).orchestrator, !was);
    screen_->menuAction(QString::fromStdString(chat.id()), "orchestrator");
    ASSERT_TRUE(spinUntil([&] { return toggle() && toggle()->value("checked").toBool() == was; }, 10s));
    EXPECT_EQ(screen_->actionError(), "");
}

// A chat's chip shows the idle chat symbol while the chat is idle, and its cycling state stack
// in place of it while the chat is more than idle; the stack follows the chat's states.
TEST_F(WorkspaceScreen, ABusyChatsChipShowsItsStateStack) {
    std::ofstream((box_.path() + "/agent.json").toStdString())
        << R"({"turns": [[{"text": "on it"}, {"hang": "untilCancel"}]]})";
    const auto chat = newChat();
    ASSERT_NE(chip(chat), nullptr);
    auto* stack = item("tab-" + titleOf(chat) + "-states");
    ASSERT_NE(stack, nullptr);
    EXPECT_FALSE(stack->isVisible());
    EXPECT_EQ(chip(chat)->property("symbol").toString(), QString::fromStdString(mgkit::idleChatSymbol(*host_, chat.name())));
    const auto follows = [&] {
        const auto states = stack->property("states").toStringList();
        return stack->isVisible() == !states.isEmpty() && states == mgkit::busyStateIcons(host_->sessions().at(chat.name())) &&
               stack->property("label").toString() == mgkit::stateLabel(*host_, chat);
    };

    await(host_->prompt(chat.name(), {mg_proto::domain::PromptContent{mg_proto::domain::prompt::Text{"go"}}}));
    ASSERT_TRUE(spinUntil([&] { return follows() && stack->property("states").toStringList().contains("doing"); }, 20s))
        << stack->property("states").toStringList().join(",").toStdString();
    // Its icon view draws the stack's shown state.
    auto* icon = qobject_cast<QQuickItem*>(find("tab-" + titleOf(chat) + "-states-icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->property("symbol").toString(), mgui::SymbolCatalog::stateSymbol(stack->property("shownState").toString()));

    // Stopped, the turn no longer works: the chip shows what the chat is now, the idle symbol
    // once nothing more is left.
    await(host_->cancel(chat.name()));
    EXPECT_TRUE(spinUntil([&] { return follows() && !stack->property("states").toStringList().contains("doing"); }, 20s))
        << stack->property("states").toStringList().join(",").toStdString();
    if (!stack->isVisible()) {
        EXPECT_EQ(chip(chat)->property("symbol").toString(), QString::fromStdString(mgkit::idleChatSymbol(*host_, chat.name())));
    }
}

// A finished chat's screen at rest draws no frames: once what the turn's end set moving has
// settled, nothing on it (a hidden mark's motion, a badge's breathing) keeps the window drawing.
TEST_F(WorkspaceScreen, AFinishedChatsScreenAtRestDrawsNoFrames) {
    // The focused composer's caret blinks as the platform says; that is the person's setting, not
    // a motion of the screen's.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    const auto restore = qScopeGuard([flash] { QGuiApplication::styleHints()->setCursorFlashTime(flash); });
    std::ofstream((box_.path() + "/agent.json").toStdString())
        << R"({"turns": [[{"thought": "Looking"}, {"text": "Done: the **tree** is clean."}]]})";
    const auto chat = newChat();
    await(host_->prompt(chat.name(), {mg_proto::domain::PromptContent{mg_proto::domain::prompt::Text{"look"}}}));
    ASSERT_TRUE(spinUntil([&] {
        const auto& s = host_->sessions().at(chat.name());
        return s.activity == mgkit::AgentActivity::Idle && s.lastActivityAt > 0;
    }, 30s));
    ASSERT_NE(shown("chat-transcript"), nullptr);
    // Counted on the render thread, which may swap once more after the test's end.
    const auto swapped = std::make_shared<std::atomic<int>>(0);
    auto& frames = *swapped;
    QObject::connect(window_, &QQuickWindow::frameSwapped, window_, [swapped] { ++*swapped; }, Qt::DirectConnection);
    // The window draws while the screen is shown: a change asks for a frame and gets it.
    window_->update();
    ASSERT_TRUE(spinUntil([&] { return frames > 0; }, 10s));
    // Quiet for a second and a half at a time, within a while for the reply's last steps.
    bool quiet = false;
    QElapsedTimer waited;
    waited.start();
    while (!quiet && waited.elapsed() < 30000) {
        const int before = frames;
        QTest::qWait(1500);
        quiet = frames == before;
    }
    EXPECT_TRUE(quiet) << "still drawing, focus in " << keysOn(window_)
                       << ", moving: " << runningMotions(window_).join("; ").toStdString();
}

TEST_F(WorkspaceScreen, AShownChatIsMarkedReadWheneverItTurnsUnread) {
    const auto chat = newChat();
    ASSERT_NE(item("chat-view"), nullptr);
    auto unread = [&] { return host_->sessions().at(chat.name()).unread; };
    ASSERT_TRUE(spinUntil([&] { return !unread(); }));
    await(host_->markSessionUnread(chat.name()));
    // The view sees it turn unread and marks it read again.
    EXPECT_TRUE(spinUntil([&] { return !unread(); }, 20s));

    // Closing the chat's tab archives it; once another tab is selected it is offered among the
    // archived chats instead.
    screen_->close(QString::fromStdString(chat.id()));
    ASSERT_TRUE(spinUntil([&] { return host_->sessions().at(chat.name()).archived; }));
    screen_->openPanel("changes");
    ASSERT_TRUE(spinUntil([&] { return screen_->archivedCount() == 1; }));
    EXPECT_EQ(screen_->archivedTitle(), "Archived (1)");
    EXPECT_FALSE(holds(chat));
    ASSERT_NE(item("archived-chats"), nullptr);

    // Removed from the list's own menu: "Remove" asks first, and the host then deletes it.
    auto* archived = shown("archived-chats");
    ASSERT_NE(archived, nullptr);
    QTest::mouseClick(window_, Qt::LeftButton, {}, centre(archived));
    auto* row = shown("archived-chat-" + titleOf(chat));
    ASSERT_NE(row, nullptr);
    // Escape closes the list, as a click outside it does; a click opens it again.
    auto* list = find("archived-chats-list");
    ASSERT_NE(list, nullptr);
    QTest::keyClick(window_, Qt::Key_Escape);
    EXPECT_TRUE(spinUntil([&] { return !list->property("visible").toBool(); }, 5s)) << "Escape left the list open";
    QTest::mouseClick(window_, Qt::LeftButton, {}, centre(archived));
    row = shown("archived-chat-" + titleOf(chat));
    ASSERT_NE(row, nullptr);
    auto* remove = menuEntry(row, "Remove");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->objectName(), "archived-chat-menu-remove");
    // Removing is destructive: the entry and the confirmation's button are drawn red.
    const QColor red = mgui::PopupPlacer::destructiveColor();
    auto* removeTitle = qobject_cast<QQuickItem*>(findItemNamed(remove, "archived-chat-menu-remove-title"));
    ASSERT_NE(removeTitle, nullptr);
    EXPECT_EQ(removeTitle->property("color").value<QColor>(), red);
    saveShot(window_, "archived-chat-menu.png");
    QTest::mouseClick(window_, Qt::LeftButton, {}, centre(remove));
    auto* confirm = shown("confirm-remove-chat");
    ASSERT_NE(confirm, nullptr);
    auto* confirmText = qobject_cast<QQuickItem*>(findItemNamed(confirm, "plain-control-text"));
    ASSERT_NE(confirmText, nullptr);
    EXPECT_EQ(confirmText->property("color").value<QColor>(), red);
    saveShot(window_, "archived-chat-confirm.png");
    EXPECT_TRUE(host_->sessions().contains(chat.name())); // nothing yet before the confirmation
    QTest::mouseClick(window_, Qt::LeftButton, {}, centre(confirm));
    EXPECT_TRUE(spinUntil([&] { return !host_->sessions().contains(chat.name()); }, 20s));
    EXPECT_TRUE(spinUntil([&] { return screen_->archivedCount() == 0; }));
}

// Many tabs beside the archived chats: the selected tab, the last one, stands wholly in the strip
// left of the "Archived (1)" button, and a click on it selects it rather than opening the list;
// selected again after the first, it comes back into view there.
TEST_F(WorkspaceScreen, WithManyTabsTheSelectedOneNeverLiesUnderTheArchivedButton) {
    window_->resize(window_->minimumWidth(), 700);
    const auto chat = newChat();
    screen_->close(QString::fromStdString(chat.id()));
    ASSERT_TRUE(spinUntil([&] { return host_->sessions().at(chat.name()).archived; }));
    std::vector<WorkspaceTab> terminals;
    for (int i = 0; i < 14; ++i) terminals.push_back(newTerminal());
    ASSERT_TRUE(spinUntil([&] { return screen_->archivedCount() == 1; }));
    auto* archived = shown("archived-chats");
    ASSERT_NE(archived, nullptr);
    auto* list = find("archived-chats-list");
    ASSERT_NE(list, nullptr);
    // The chip of the selected tab, by its selection (the terminals may share a title).
    const auto selectedChip = [&]() -> QQuickItem* {
        QQuickItem* found = nullptr;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            if (!found && at->objectName().startsWith("tab-") && at->property("isSelected").toBool() && at->isVisible()) found = at;
            for (auto* child : at->childItems()) walk(child);
        };
        walk(window_->contentItem());
        return found;
    };
    const auto clearOfTheButton = [&] {
        auto* selected = selectedChip();
        if (!selected || selected->width() <= 0) return false;
        const double right = selected->mapToScene(QPointF(selected->width(), 0)).x();
        const double left = selected->mapToScene(QPointF(0, 0)).x();
        return left >= 0 && right <= archived->mapToScene(QPointF(0, 0)).x() + 0.5 &&
               archived->mapToScene(QPointF(archived->width(), 0)).x() <= window_->width();
    };
    for (const auto& tab : {terminals.back(), terminals.front(), terminals.back()}) {
        screen_->select(QString::fromStdString(tab.id()));
        ASSERT_TRUE(spinUntil([&] { return host_->selectedTab(workspace_.id) == tab; }, 10s));
        EXPECT_TRUE(spinUntil(clearOfTheButton, 5s)) << "the selected tab lies under the archived button";
        mgkit::testing::spinFor(300ms);
        EXPECT_TRUE(clearOfTheButton()) << "and stays clear of it";
    }
    saveShot(window_, "many-tabs.png");
    auto* selected = selectedChip();
    ASSERT_NE(selected, nullptr);
    QTest::mouseClick(window_, Qt::LeftButton, {}, selected->mapToScene(QPointF(selected->width() - 6, selected->height() / 2)).toPoint());
    QTest::qWait(200);
    EXPECT_FALSE(list->property("visible").toBool()) << "a click on the tab opened the archived chats";
    EXPECT_EQ(host_->selectedTab(workspace_.id), terminals.back());
}

// A chat's draft belongs to the window, not to one view of it: a second window on the same chat
// shows and writes the same text, and a tab closed right after typing still saves it and shows
// it again when it is reopened.
TEST_F(WorkspaceScreen, AChatsDraftIsOneInEveryViewAndOutlivesItsTab) {
    const auto chat = newChat();
    const auto chatId = QString::fromStdString(chat.name());
    auto* view = item("composer-view");
    ASSERT_NE(view, nullptr);
    auto* composer = view->property("composer").value<mgkit::ComposerModel*>();
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(composer, app_->drafts()->existing(chat.name())) << "the pane's composer is the window's";
    auto typeInto = [](QQuickWindow* w, const char* text) {
        for (const char* c = text; *c; ++c) QTest::keyClick(w, *c);
    };
    auto* field = item("composer-field");
    window_->requestActivate();
    field->forceActiveFocus();
    ASSERT_TRUE(spinUntil([&] { return field->hasActiveFocus(); }, 5s));
    typeInto(window_, "first words");
    EXPECT_EQ(composer->text(), "first words");
    EXPECT_TRUE(composer->isFocused());

    // Closed (archived) before its save is due: the save still runs, and the tab opened again
    // from the archived chats shows the text.
    screen_->close(QString::fromStdString(chat.id()));
    ASSERT_TRUE(spinUntil([&] { return host_->sessions().at(chat.name()).archived; }));
    EXPECT_TRUE(spinUntil([&] { return find("composer-field") == nullptr; })) << "the tab's view went";
    EXPECT_TRUE(spinUntil([&] { return !composer->isFocused(); }, 5s)) << "a field that went takes its focus with it";
    ASSERT_TRUE(spinUntil([&] {
        const auto& d = host_->sessions().at(chat.name()).draft;
        return d && d->text == "first words";
    }, 20s));
    screen_->openArchived(chatId);
    auto* reopened = qobject_cast<QQuickItem*>(awaitItem("composer-field"));
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(spinUntil([&] { return reopened->property("text").toString() == "first words"; }));
    EXPECT_EQ(qobject_cast<QQuickItem*>(awaitItem("composer-view"))->property("composer").value<mgkit::ComposerModel*>(), composer);

    // A second window on the chat: one composer, one text, whichever field is written in.
    QQmlApplicationEngine second;
    prepareEngine(second);
    second.setInitialProperties({{"appModel", QVariant::fromValue(app_.get())}, {"chatId", chatId}});
    second.load(QUrl("qrc:/MossyGecko/Desktop/ComposerWindow.qml"));
    ASSERT_FALSE(second.rootObjects().isEmpty());
    auto* other = qobject_cast<QQuickWindow*>(second.rootObjects().constFirst());
    QQuickItem* otherField = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        otherField = qobject_cast<QQuickItem*>(findIn(second, "composer-field"));
        return otherField && otherField->property("text").toString() == "first words";
    }, 20s));
    auto* otherView = qobject_cast<QQuickItem*>(findIn(second, "composer-view"));
    EXPECT_EQ(otherView->property("composer").value<mgkit::ComposerModel*>(), composer);
    other->requestActivate();
    otherField->forceActiveFocus();
    ASSERT_TRUE(spinUntil([&] { return otherField->hasActiveFocus(); }, 5s));
    QTest::keyClick(other, Qt::Key_End, Qt::ControlModifier);
    typeInto(other, " and more");
    EXPECT_EQ(composer->text(), "first words and more");
    EXPECT_EQ(reopened->property("text").toString(), "first words and more");
    EXPECT_TRUE(composer->isFocused());
    ASSERT_TRUE(spinUntil([&] {
        const auto& d = host_->sessions().at(chat.name()).draft;
        return d && d->text == "first words and more";
    }, 20s));

    // Leaving the workspace saves at once instead of waiting for the timer.
    typeInto(other, "!");
    EXPECT_TRUE(composer->hasPendingSave());
    app_->showInbox();
    EXPECT_FALSE(composer->hasPendingSave());
    EXPECT_TRUE(spinUntil([&] {
        const auto& d = host_->sessions().at(chat.name()).draft;
        return d && d->text == "first words and more!";
    }, 20s));
}

// Opening a tab through the app model (a notification, a link, the inbox) selects it in the
// workspace's stored layout, not only the workspace.
TEST_F(WorkspaceScreen, OpeningATabThroughTheAppSelectsItInTheLayout) {
    const auto chat = newChat();
    const auto terminal = newTerminal();
    ASSERT_TRUE(spinUntil([&] { return screen_->storedLayout().selected == terminal; }));
    app_->open(WorkspaceSelection{"local", workspace_.id}, mgdesktop::WorkspaceTab::session(chat.name()));
    EXPECT_TRUE(spinUntil([&] { return host_->workspaceLayout(workspace_).selected == chat; }, 20s));
    EXPECT_TRUE(spinUntil([&] { return screen_->storedLayout().selected == chat; }));
}

// A chat shown from code while the new-chat composer has the keys (a notification's or a link's
// open, then the way back through the history from another screen): the shown chat's composer
// takes them, and what is typed lands in that chat's draft.
TEST_F(WorkspaceScreen, AChatShownFromCodeTakesTheKeysFromTheNewChatComposer) {
    window_->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    auto* newChatField = shown("new-chat-field");
    ASSERT_NE(newChatField, nullptr);
    ASSERT_TRUE(spinUntil([&] { return newChatField->hasActiveFocus(); }));
    const auto chat = await(host_->createSession(workspace_.id, "scripted", std::nullopt));
    const auto keysAt = [&] {
        auto* item = window_->activeFocusItem();
        return item ? item->objectName().toStdString() + (item->isVisible() ? "" : " (hidden)") : std::string("nothing");
    };
    // The keys are in the shown chat's field: typing reaches that chat's composer, after what it
    // held.
    const auto typesIntoTheChat = [&](const char* keys, const QString& expected, const char* how) {
        QQuickItem* field = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            auto* view = qobject_cast<QQuickItem*>(find("chat-view"));
            field = view ? qobject_cast<QQuickItem*>(findItem(view, "composer-field")) : nullptr;
            return field && field->isVisible() && field->hasActiveFocus();
        }, 20s)) << how << ": the keys are at " << keysAt();
        auto* composer = app_->drafts()->existing(chat.id);
        ASSERT_NE(composer, nullptr) << how;
        for (const char* k = keys; *k; ++k) QTest::keyClick(window_, *k);
        EXPECT_EQ(composer->text().toStdString(), expected.toStdString()) << how;
    };

    app_->openChat(chat, "local");
    typesIntoTheChat("hi", "hi", "opened as a notification or a link opens it");

    app_->showChats();
    ASSERT_NE(awaitItem("route-chats"), nullptr);
    // Leaving saved the draft; the chat shown again takes it from the host.
    ASSERT_TRUE(spinUntil([&] {
        const auto& d = host_->sessions().at(chat.id).draft;
        return d && d->text == "hi";
    }, 20s));
    app_->goBack();
    typesIntoTheChat("!", "hi!", "shown again through the history");
}

TEST_F(WorkspaceScreen, WhileTheUserTypesALayoutFromTheHostDoesNotMoveTheTabs) {
    mgkit::ManualClock clock;
    mgkit::TypingActivity typing(clock);
    screen_->setTyping(&typing);
    const auto chat = newChat();
    const auto terminal = newTerminal();
    ASSERT_EQ(screen_->storedLayout().selected, terminal);

    typing.note();
    // Another window selects the chat: the host's layout moves, the held one does not.
    auto elsewhere = host_->workspaceLayout(workspace_);
    elsewhere.select(chat);
    await(host_->focusWorkspaceLayout(elsewhere, workspace_.id));
    ASSERT_EQ(host_->selectedTab(workspace_.id), chat);
    EXPECT_EQ(screen_->storedLayout().selected, terminal);
    // A terminal opened elsewhere still shows as a tab while held.
    const auto second = WorkspaceTab::terminal(await(host_->createTerminal(workspace_.id, 80, 24)).id);
    EXPECT_TRUE(spinUntil([&] { return holds(second); }));
    EXPECT_EQ(screen_->storedLayout().selected, terminal);

    // Three seconds after the last keystroke the host's layout shows again.
    clock.advance(mgkit::TypingActivity::idleDelay);
    EXPECT_FALSE(typing.isTyping());
    EXPECT_EQ(screen_->storedLayout().selected, host_->selectedTab(workspace_.id));
}

// A tab opened while the user types shows at once: the menu's New Terminal (Ctrl+Shift+T) and
// New Chat (Ctrl+T), an Open terminal of a chat and the app's own open end the typing hold
// first. (The hold's clock never moves here, so only its end lets the new tab show.)
TEST_F(WorkspaceScreen, ATabOpenedWhileTheUserTypesIsSelectedAtOnce) {
    mgkit::ManualClock clock;
    mgkit::typingOf(*host_).setClock(clock);
    const auto chat = newChat();
    ASSERT_TRUE(spinUntil([&] { return screen_->storedLayout().selected == chat; }));
    window_->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));

    host_->onTyping();
    ASSERT_TRUE(mgkit::typingOf(*host_).isTyping());
    const auto terminals = host_->terminalsIn(workspace_.id).size();
    QTest::keyClick(window_, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(spinUntil([&] { return host_->terminalsIn(workspace_.id).size() > terminals; }, 20s));
    const auto terminal = WorkspaceTab::terminal(host_->terminalsIn(workspace_.id).back().id);
    EXPECT_TRUE(spinUntil([&] { return screen_->storedLayout().selected == terminal; }, 20s)) << describe(screen_->storedLayout());
    EXPECT_FALSE(mgkit::typingOf(*host_).isTyping());

    host_->onTyping();
    const auto chats = host_->sessionsIn(workspace_.id).size();
    QTest::keyClick(window_, Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return host_->sessionsIn(workspace_.id).size() > chats; }, 20s));
    EXPECT_TRUE(spinUntil([&] {
        const auto shown = screen_->storedLayout().selected;
        return shown && shown->kind() == WorkspaceTab::Kind::session && *shown != chat;
    }, 20s)) << describe(screen_->storedLayout());
    EXPECT_FALSE(mgkit::typingOf(*host_).isTyping());

    // The app's open, as a chat's Open terminal and a fork reach it.
    host_->onTyping();
    app_->open(WorkspaceSelection{"local", workspace_.id}, mgdesktop::WorkspaceTab{mgdesktop::WorkspaceTab::Kind::terminal,
                                                                                   std::to_string(terminal.terminalId())});
    EXPECT_TRUE(spinUntil([&] { return screen_->storedLayout().selected == terminal; }, 20s)) << describe(screen_->storedLayout());
    EXPECT_FALSE(mgkit::typingOf(*host_).isTyping());
    mgkit::typingOf(*host_).setClock(mgkit::Clock::system());
}

// A terminal's chip draws its activity: the plain symbol at the prompt, the working mark while
// a command runs, the filled symbol once the shell has ended.
TEST_F(WorkspaceScreen, ATerminalsChipDrawsItsActivity) {
    const auto terminal = newTerminal();
    const auto icon = [&]() -> QQuickItem* {
        auto* c = chip(terminal);
        return c ? qobject_cast<QQuickItem*>(findItem(c, c->objectName() + "-terminal-icon")) : nullptr;
    };
    const auto shows = [&](int kind, const QString& symbol) {
        auto* i = icon();
        return i && i->isVisible() && i->property("kind").toInt() == kind && (symbol.isEmpty() || i->property("symbol").toString() == symbol);
    };
    ASSERT_TRUE(spinUntil([&] { return shows(0, "terminal"); }, 30s));
    host_->sendTerminalInput(terminal.terminalId(), "sleep 30\r");
    EXPECT_TRUE(spinUntil([&] { return shows(3, ""); }, 30s)) << (icon() ? icon()->property("kind").toInt() : -1);
    // Running: the working state icon of the sidebar, moving, where the terminal symbol was.
    QQuickItem* state = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (state = qobject_cast<QQuickItem*>(findItem(icon(), "terminal-tab-state"))) && state->isVisible(); }, 10s));
    EXPECT_EQ(state->property("symbol").toString(), QString::fromUtf8(mgkit::symbol(mgkit::StateIcon::doing)));
    EXPECT_EQ(state->property("symbol").toString(), mgui::SymbolCatalog::stateSymbol("doing"));
    EXPECT_TRUE(state->property("animated").toBool());
    EXPECT_FALSE(qobject_cast<QQuickItem*>(findItem(icon(), "terminal-tab-symbol"))->isVisible());
    saveShot(window_, "terminal-chip-running.png");
    host_->sendTerminalInput(terminal.terminalId(), "\x03");
    host_->sendTerminalInput(terminal.terminalId(), "exit\r");
    EXPECT_TRUE(spinUntil([&] { return shows(1, "terminal.fill"); }, 30s)) << (icon() ? icon()->property("kind").toInt() : -1);
}

TEST_F(WorkspaceScreen, DraggedTabsSplitPanesAndMoveBetweenThemAndTheHostKeepsTheLayout) {
    const auto chat = newChat();
    const auto terminal = newTerminal();
    const auto changes = WorkspaceTab::panel(mgkit::PanelKind::changes);
    ASSERT_NE(chip(terminal), nullptr);
    ASSERT_TRUE(spinUntil([&] { return paneTabs().size() == 1 && holds(chat) && holds(terminal) && holds(changes); }));
    const auto root = screen_->storedLayout().panes->panes().front().id;

    // The terminal onto the right edge of the pane's content: a pane of its own on the right.
    auto* content = item(QString::fromStdString("pane-content-" + root));
    ASSERT_NE(content, nullptr);
    const QPoint rightEdge = content->mapToScene(QPointF(content->width() - 20, content->height() / 2)).toPoint();
    drag(centre(chip(terminal)), rightEdge);
    ASSERT_TRUE(spinUntil([&] { return paneTabs().size() == 2; }, 20s)) << screen_->actionError().toStdString();
    EXPECT_EQ(paneTabs(), (std::vector<std::vector<WorkspaceTab>>{{chat, changes}, {terminal}}));
    EXPECT_EQ(screen_->storedLayout().panes->axis(), mgkit::SplitAxis::horizontal);
    EXPECT_EQ(screen_->storedLayout().selected, terminal);

    // The changes tab dragged onto the right pane's tab bar, after the terminal.
    const auto right = screen_->storedLayout().panes->panes()[1].id;
    ASSERT_NE(item(QString::fromStdString("pane-tab-bar-" + right)), nullptr);
    auto* terminalChip = chip(terminal);
    const QPoint afterTerminal =
        terminalChip->mapToScene(QPointF(terminalChip->width() + 4, terminalChip->height() / 2)).toPoint();
    drag(centre(chip(changes)), afterTerminal);
    ASSERT_TRUE(spinUntil([&] { return paneTabs().size() == 2 && paneTabs()[1].size() == 2; }, 20s));
    EXPECT_EQ(paneTabs(), (std::vector<std::vector<WorkspaceTab>>{{chat}, {terminal, changes}}));
    EXPECT_EQ(screen_->storedLayout().selected, changes);
    EXPECT_EQ(screen_->draggedTab(), "");

    // The host stored it: read back fresh from the daemon, the layout is the same.
    const auto expected = screen_->storedLayout();
    ASSERT_TRUE(spinUntil([&] {
        auto doc = await(host_->loadLayout("workspace:" + workspace_.id));
        if (!doc) return false;
        auto stored = mgkit::WorkspaceLayout::fromJson(doc->layout);
        return stored.panes == expected.panes;
    }, 20s));
}

// A press anywhere in a pane makes it the active one, also on what takes the press for itself:
// the composer's text field, the transcript's scroll area, a button, a terminal.
TEST_F(WorkspaceScreen, APressOnAFieldAScrollAreaOrAButtonMakesItsPaneActive) {
    const auto panes = chatBesideTerminal();
    ASSERT_TRUE(panes);
    const auto& [chat, terminal, left, right] = *panes;
    // The chat shows in the left pane, the terminal is the active tab on the right.
    QTest::mouseClick(window_, Qt::LeftButton, {}, centre(chip(terminal)));
    ASSERT_TRUE(settledOn(terminal));
    auto* terminalView = inPane(right, "terminal-tab");
    ASSERT_NE(terminalView, nullptr);
    QTest::mouseClick(window_, Qt::LeftButton, {}, centre(terminalView));
    ASSERT_TRUE(settledOn(terminal));
    for (const auto* name : {"chat-transcript", "session-settings", "composer-field"}) {
        SCOPED_TRACE(name);
        auto* target = inPane(left, name);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(window_, Qt::LeftButton, {}, centre(target));
        EXPECT_TRUE(settledOn(chat));
        QTest::keyClick(window_, Qt::Key_Escape);
        QTest::mouseClick(window_, Qt::LeftButton, {}, centre(terminalView));
        EXPECT_TRUE(settledOn(terminal));
    }
}

// The first press in a pane after a tab of the other pane was chosen by its chip makes the pane
// active, on each kind of content.
TEST_F(WorkspaceScreen, TheFirstPressAfterAChipWasChosenMakesItsPaneActive) {
    const auto panes = chatBesideTerminal();
    ASSERT_TRUE(panes);
    const auto& [chat, terminal, left, right] = *panes;
    for (const auto* name : {"chat-transcript", "session-settings", "composer-field"}) {
        SCOPED_TRACE(name);
        QTest::mouseClick(window_, Qt::LeftButton, {}, centre(chip(terminal)));
        ASSERT_TRUE(settledOn(terminal));
        auto* target = inPane(left, name);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(window_, Qt::LeftButton, {}, centre(target));
        EXPECT_TRUE(settledOn(chat));
        QTest::keyClick(window_, Qt::Key_Escape);
    }
    // And back on the terminal after the chat's chip was chosen.
    QTest::mouseClick(window_, Qt::LeftButton, {}, centre(chip(chat)));
    ASSERT_TRUE(settledOn(chat));
    auto* terminalView = inPane(right, "terminal-tab");
    ASSERT_NE(terminalView, nullptr);
    QTest::mouseClick(window_, Qt::LeftButton, {}, centre(terminalView));
    EXPECT_TRUE(settledOn(terminal));
}

// The "+" menu of the pane that does not hold the selection: its new terminal and its new chat
// open in that pane, though the host's news of them reaches the screen before the reply. Its
// entries draw their symbols and their keys at the right edge, not in the title.
TEST_F(WorkspaceScreen, ATabMadeFromTheOtherPanesMenuOpensInThatPane) {
    const auto panes = chatBesideTerminal();
    ASSERT_TRUE(panes);
    const auto& [chat, terminal, left, right] = *panes;
    // The right pane holds the selection.
    QTest::mouseClick(window_, Qt::LeftButton, {}, centre(chip(terminal)));
    ASSERT_TRUE(settledOn(terminal));

    const auto plusOf = [&](const std::string& pane) {
        return qobject_cast<QQuickItem*>(findItem(item(QString::fromStdString("pane-tab-bar-" + pane)), "new-tab-menu"));
    };
    auto* plus = plusOf(left);
    ASSERT_NE(plus, nullptr);
    // Opens the pane's menu and gives its entry of that name once it takes clicks.
    const auto entry = [&](const QString& name) {
        QTest::mouseClick(window_, Qt::LeftButton, {}, centre(plus));
        QQuickItem* found = nullptr;
        spinUntil([&] {
            found = nullptr;
            // The menu stands in the window's overlay.
            auto* menu = window_->findChild<QObject*>("context-menu");
            for (int i = 0; menu && i < menu->property("count").toInt() && !found; ++i) {
                QQuickItem* at = nullptr;
                QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, at), Q_ARG(int, i));
                if (at && at->objectName() == name) found = at;
            }
            return found && found->isVisible() && found->width() > 0;
        }, 10s);
        QTest::qWait(100);
        return found;
    };
    struct Case {
        const char* entry;
        std::function<std::size_t()> count;
    } cases[] = {{"new-tab-terminal", [&] { return host_->terminalsIn(workspace_.id).size(); }},
                 {"new-tab-agent-scripted", [&] { return host_->sessionsIn(workspace_.id).size(); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        auto* e = entry(c.entry);
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(e->property("text").toString().contains('\t'));
        auto* symbol = qobject_cast<QQuickItem*>(findItem(e, QString(c.entry) + "-symbol"));
        ASSERT_NE(symbol, nullptr);
        EXPECT_TRUE(symbol->isVisible());
        EXPECT_TRUE(mgui::hasSymbol(symbol->property("name").toString())) << symbol->property("name").toString().toStdString();
        const auto before = c.count();
        const auto paneBefore = *screen_->storedLayout().panes->pane(left);
        QTest::mouseClick(window_, Qt::LeftButton, {}, centre(e));
        ASSERT_TRUE(spinUntil([&] { return c.count() > before; }, 20s)) << screen_->actionError().toStdString();
        // The new tab is the selection, in the left pane, and stays there once the host has it.
        ASSERT_TRUE(spinUntil([&] {
            const auto& l = screen_->storedLayout();
            return l.selected && std::find(paneBefore.tabs.begin(), paneBefore.tabs.end(), *l.selected) == paneBefore.tabs.end() &&
                   l.panes && l.panes->pane(left) &&
                   l.panes->pane(left)->tabs.size() == paneBefore.tabs.size() + 1 && host_->selectedTab(workspace_.id) == l.selected;
        }, 20s)) << describe(screen_->storedLayout());
        const auto made = *screen_->storedLayout().selected;
        EXPECT_EQ(screen_->storedLayout().panes->pane(left)->tabs.back(), made);
        EXPECT_FALSE(screen_->storedLayout().panes->pane(right)->tabs.size() > 1) << describe(screen_->storedLayout());
        QTest::qWait(300);
        EXPECT_EQ(screen_->storedLayout().panes->pane(left)->tabs.back(), made) << describe(screen_->storedLayout());
        // Back to the right pane for the next case.
        QTest::mouseClick(window_, Qt::LeftButton, {}, centre(chip(terminal)));
        ASSERT_TRUE(settledOn(terminal));
    }

    // The pane the keys act on shows them, as the entry's keys at its right edge.
    plus = plusOf(right);
    ASSERT_NE(plus, nullptr);
    auto* e = entry("new-tab-terminal");
    ASSERT_NE(e, nullptr);
    auto* keys = qobject_cast<QQuickItem*>(findItem(e, "new-tab-terminal-keys"));
    auto* title = qobject_cast<QQuickItem*>(findItem(e, "new-tab-terminal-title"));
    ASSERT_NE(keys, nullptr);
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(keys->isVisible());
    EXPECT_EQ(keys->property("text").toString(), "Ctrl+Shift+T");
    EXPECT_EQ(title->property("text").toString(), "New Terminal");
    const auto keysRight = keys->mapToItem(e, QPointF(keys->width(), 0)).x();
    EXPECT_GT(keysRight, e->width() - 40);
    EXPECT_GT(keys->mapToItem(e, QPointF(0, 0)).x(), title->mapToItem(e, QPointF(title->implicitWidth(), 0)).x());
    saveShot(window_, "new-tab-menu.png");
    QTest::keyClick(window_, Qt::Key_Escape);
}

// Panels made as the agent's tool makes them: the chat's own and the workspace's show as chips
// under the tab bar, another chat's stay out of sight; a click shows one in the pane, a chip
// dragged onto the tab bar becomes a tab, and a panel tab dropped back onto the row leaves the panes.
TEST_F(WorkspaceScreen, ThePanelRowShowsTheChatsPanelsAndOpensOneOnAClick) {
    const auto chatA = newChat();
    const auto chatB = newChat();
    const auto make = [&](const std::string& title, const std::string& scope, const std::string& owner) {
        return makePanel(title, scope, owner);
    };
    const auto planA = make("Plan A", R"({"kind":"chat","sessionId":")" + chatA.name() + R"("})", chatA.name());
    const auto planB = make("Plan B", R"({"kind":"chat","sessionId":")" + chatB.name() + R"("})", chatB.name());
    const auto board = make("Board", R"({"kind":"workspace","workspaceId":")" + workspace_.id + R"("})", chatA.name());
    auto* row = screen_->panelRow();
    auto rowTabs = [&] { return row->row().tabs(); };

    // Chat B in front: its panel, a divider, the workspace's panel; chat A's is hidden.
    ASSERT_TRUE(spinUntil([&] { return rowTabs() == std::vector<WorkspaceTab>{planB, board}; }, 20s));
    EXPECT_TRUE(row->shows());
    // Under the tab bar of the pane that shows chat B, the only pane.
    EXPECT_EQ(row->paneId().toStdString(), screen_->storedLayout().panes->panes().front().id);
    auto* pane = item("pane-" + row->paneId());
    ASSERT_NE(pane, nullptr);
    auto inPane = [&](const char* name) { return qobject_cast<QQuickItem*>(findItem(pane, name)); };
    // Shown once it has grown to its full height.
    auto revealed = [&] {
        auto* r = inPane("panel-row");
        while (r && !r->property("fraction").isValid()) r = r->parentItem();
        return r && r->isVisible() && r->property("fraction").toDouble() >= 1;
    };
    ASSERT_TRUE(spinUntil(revealed, 10s));
    EXPECT_TRUE(inPane("panel-group-chat")->isVisible());
    EXPECT_TRUE(inPane("panel-group-divider")->isVisible());
    EXPECT_TRUE(inPane("panel-group-project")->isVisible());
    EXPECT_EQ(find("tab-Plan A"), nullptr);

    // A click shows the panel in the row's pane, over its chat; the row keeps its chip.
    auto* planChip = chip(planB);
    ASSERT_NE(planChip, nullptr);
    QTest::mouseClick(window_, Qt::LeftButton, {}, centre(planChip));
    ASSERT_TRUE(spinUntil([&] { return screen_->storedLayout().selected == planB; }, 20s)) << describe(screen_->storedLayout());
    EXPECT_TRUE(screen_->storedLayout().panes->shows(planB));
    EXPECT_EQ(rowTabs(), (std::vector<WorkspaceTab>{planB, board}));
    EXPECT_NE(awaitItem("agent-panel"), nullptr);

    // Dragged onto the pane's tab bar, it becomes a tab there and leaves the row.
    auto* bar = item("pane-tab-bar-" + row->paneId());
    ASSERT_NE(bar, nullptr);
    drag(centre(chip(planB)), bar->mapToScene(QPointF(bar->width() - 60, bar->height() / 2)).toPoint());
    ASSERT_TRUE(spinUntil([&] { return holds(planB); }, 20s)) << describe(screen_->storedLayout());
    EXPECT_TRUE(spinUntil([&] { return rowTabs() == std::vector<WorkspaceTab>{board}; }, 20s));

    // Chat A in front: its panel in the row, chat B's panel tab out of the panes shown.
    screen_->select(QString::fromStdString(chatA.id()));
    ASSERT_TRUE(spinUntil([&] { return rowTabs() == std::vector<WorkspaceTab>{planA, board}; }, 20s));
    EXPECT_TRUE(holds(planB));
    EXPECT_FALSE(screen_->visibleLayout().panes->contains(planB));

    // Back on chat B's panel tab, dragged onto the row: it leaves the panes and shows as a chip.
    // (Driven through the screen's drag: the row takes only an agent panel a pane holds.)
    screen_->select(QString::fromStdString(planB.id()));
    ASSERT_TRUE(spinUntil([&] { return screen_->visibleLayout().selected == planB && rowTabs() == std::vector<WorkspaceTab>{board}; }, 20s));
    screen_->beginDrag(QString::fromStdString(chatA.id()));
    row->enter();
    EXPECT_FALSE(row->isTargeted());
    EXPECT_FALSE(screen_->dropOnPanelRow());
    screen_->beginDrag(QString::fromStdString(planB.id()));
    row->enter();
    EXPECT_TRUE(row->isTargeted());
    EXPECT_TRUE(screen_->dropOnPanelRow());
    ASSERT_TRUE(spinUntil([&] { return !holds(planB); }, 20s)) << describe(screen_->storedLayout());
    EXPECT_TRUE(spinUntil([&] { return rowTabs() == std::vector<WorkspaceTab>{planB, board}; }, 20s));
    EXPECT_EQ(screen_->draggedTab(), "");
    EXPECT_FALSE(row->isTargeted());
}

// An agent panel shown in a pane has the panel's menu on its content; its "Chat" choice moves
// the panel to the chat the panel row shows (here chat B, in front before the terminal), not
// to the workspace's first chat.
TEST_F(WorkspaceScreen, APanelInAPaneHasItsMenuOnItsContentAndItsChatIsTheRowsChat) {
    const auto chatA = newChat();
    const auto chatB = newChat();
    const auto board = makePanel("Board", R"({"kind":"workspace","workspaceId":")" + workspace_.id + R"("})", chatA.name());
    newTerminal();
    screen_->select(QString::fromStdString(board.id()));
    ASSERT_TRUE(spinUntil([&] { return screen_->storedLayout().selected == board; }, 20s)) << describe(screen_->storedLayout());
    const auto pane = screen_->storedLayout().panes->paneShowing(board)->id;
    auto* area = item(QString::fromStdString("pane-panel-menu-" + pane));
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(spinUntil([&] { return area->isVisible() && area->width() > 0; }));
    window_->requestActivate();

    auto* pin = menuEntry(area, "Pin to Dashboard");
    ASSERT_NE(pin, nullptr) << "the panel's menu on its content";
    QTest::mouseClick(window_, Qt::LeftButton, {}, centre(pin));
    ASSERT_TRUE(spinUntil([&] { return host_->panels().at(board.name()).pinned; }, 10s));

    // Show for: Chat, on the chat the row shows.
    auto* showFor = menuEntry(area, "Show for");
    ASSERT_NE(showFor, nullptr);
    QTest::keyClick(window_, Qt::Key_Escape);
    const auto choices = [&] {
        for (const auto& e : screen_->panelContentMenu(QString::fromStdString(board.name())))
            if (e.toMap().value("id") == "showFor") return idsOf(e.toMap().value("children").toList());
        return QStringList{};
    };
    ASSERT_TRUE(choices().contains("scope-chat")) << choices().join(",").toStdString();
    screen_->menuAction(QString::fromStdString(board.id()), "scope-chat");
    ASSERT_TRUE(spinUntil([&] {
        const auto* chat = std::get_if<mg_proto::panel::ChatScope>(&host_->panels().at(board.name()).scope);
        return chat != nullptr;
    }, 10s)) << screen_->actionError().toStdString();
    EXPECT_EQ(std::get<mg_proto::panel::ChatScope>(host_->panels().at(board.name()).scope).sessionId, chatB.name());
    EXPECT_EQ(screen_->actionError(), "");
}

// A panel's link to an entry of another chat: that chat opens as the tab, and its transcript
// is asked to show the entry.
TEST_F(WorkspaceScreen, APanelLinkToAChatEntryOpensTheChatAndRevealsIt) {
    const auto chatA = newChat();
    await(host_->prompt(chatA.name(), {mg_proto::domain::prompt::Text{"find the retry loop"}}));
    // The transcript models of the shown chats, through the visual tree.
    auto transcripts = [&] {
        std::vector<mgkit::ChatTranscriptModel*> out;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* it) {
            for (auto* m : it->findChildren<mgkit::ChatTranscriptModel*>(Qt::FindDirectChildrenOnly)) out.push_back(m);
            for (auto* c : it->childItems()) walk(c);
        };
        walk(window_->contentItem());
        return out;
    };
    auto transcriptOf = [&](const WorkspaceTab& chat) -> mgkit::ChatTranscriptModel* {
        for (auto* m : transcripts())
            if (m->sessionId() == chat.name()) return m;
        return nullptr;
    };
    // The prompt's row, as the transcript names it.
    std::string promptRow;
    ASSERT_TRUE(spinUntil([&] {
        if (auto* m = transcriptOf(chatA))
            for (const auto& r : m->rows())
                if (r.entry.rowId().starts_with("user-")) promptRow = r.entry.rowId();
        return !promptRow.empty();
    }, 20s)) << [&] {
        std::string out;
        for (auto* m : transcripts()) {
            out += "model " + m->sessionId() + ":";
            for (const auto& r : m->rows()) out += " " + r.entry.rowId();
            out += "\n";
        }
        return out;
    }();
    const auto seq = std::stoll(promptRow.substr(5));

    newChat();
    ASSERT_TRUE(spinUntil([&] { return transcriptOf(chatA) == nullptr; }, 20s)); // chat A's view is gone
    screen_->openPanelLink(QVariantMap{{"kind", "chat"}, {"sessionId", QString::fromStdString(chatA.name())}, {"seq", qlonglong(seq)}});
    // Chat A's transcript, made as its tab shows, takes the request.
    ASSERT_TRUE(spinUntil([&] { return screen_->storedLayout().selected == chatA; }, 20s)) << describe(screen_->storedLayout());
    ASSERT_TRUE(spinUntil([&] { return transcriptOf(chatA) != nullptr && app_->reveal()->pending().empty(); }, 20s));
    // ...and marks the linked entry.
    EXPECT_TRUE(spinUntil([&] {
        auto* m = transcriptOf(chatA);
        return m && m->revealedRowIdText().toStdString() == promptRow;
    }, 10s)) << (transcriptOf(chatA) ? transcriptOf(chatA)->revealedRowIdText().toStdString() : "no transcript");

    // A link without a position opens the chat and asks for nothing.
    newChat();
    screen_->openPanelLink(QVariantMap{{"kind", "chat"}, {"sessionId", QString::fromStdString(chatA.name())}, {"seq", QVariant()}});
    EXPECT_TRUE(app_->reveal()->pending().empty());
    EXPECT_TRUE(spinUntil([&] { return screen_->storedLayout().selected == chatA; }, 20s));
}

TEST_F(WorkspaceScreen, TheChangesPanelShowsTheWorktreesDiffFileByFile) {
    newChat();
    write(worktree_ + "/README", "hello\nchanged line\n");
    write(worktree_ + "/notes.txt", "a new file\n");
    screen_->openPanel("changes");
    ASSERT_NE(item("changes-panel"), nullptr);
    auto changes = [&] { return panelModel<mgkit::ChangesPanelModel>("changes-panel"); };
    ASSERT_TRUE(spinUntil([&] { return changes() && changes()->files()->count() >= 2; }, 20s))
        << (changes() ? changes()->error().toStdString() : std::string("no panel"));
    ASSERT_NE(item("changed-file-README"), nullptr);
    EXPECT_NE(item("changed-file-notes.txt"), nullptr);
    EXPECT_EQ(changes()->header(), "2 changed");
    // The empty states' symbols have drawings of their own.
    EXPECT_TRUE(mgui::hasSymbol(changes()->detailSymbol())) << changes()->detailSymbol().toStdString();

    const auto texts = [&] {
        std::vector<std::string> out;
        if (auto* c = changes())
            for (const auto& l : c->lines()->lines()) out.push_back(l.text);
        return out;
    };
    auto has = [&](const std::string& text) {
        auto all = texts();
        return std::find(all.begin(), all.end(), text) != all.end();
    };
    ASSERT_TRUE(spinUntil([&] { return has("+changed line") && has("+a new file"); }));

    // Selecting the file shows its section only, its added line tinted.
    QTest::mouseClick(window_, Qt::LeftButton, {}, centre(item("changed-file-README")));
    ASSERT_TRUE(spinUntil([&] { return changes()->selectedPath() == "README"; }));
    ASSERT_TRUE(spinUntil([&] {
        auto all = texts();
        return !all.empty() && all.front().starts_with("diff --git a/README b/README") && !has("+a new file");
    }));
    for (const auto& l : changes()->lines()->lines())
        if (l.text == "+changed line") {
            EXPECT_EQ(l.tint, mgkit::unifiedDiff::Tint::added);
        }
    EXPECT_NE(item("unified-diff"), nullptr);
}

TEST_F(WorkspaceScreen, AFileLinkRevealsTheFileInTheFilesPanel) {
    newChat();
    write(worktree_ + "/src/deep/main.c", "int main() { return 0; }\n");
    screen_->openFile(worktree_ + "/src/deep/main.c");
    EXPECT_EQ(screen_->revealedFile(), "src/deep/main.c");
    ASSERT_NE(item("files-panel"), nullptr);
    auto files = [&] { return panelModel<FilesPanelModel>("files-panel"); };
    ASSERT_TRUE(spinUntil([&] { return files() && files()->preview() == "text"; }, 20s))
        << (files() ? files()->selectedPath().toStdString() + " " + files()->preview().toStdString() + " " +
                          std::to_string(files()->rows()->count())
                    : std::string("no panel ") + describe(screen_->storedLayout()) + " host: " +
                          describe(host_->workspaceLayout(workspace_)));
    EXPECT_EQ(files()->selectedPath(), "src/deep/main.c");
    EXPECT_EQ(files()->previewText(), "int main() { return 0; }\n");
    EXPECT_TRUE(mgui::hasSymbol(files()->previewSymbol())) << files()->previewSymbol().toStdString();
    EXPECT_TRUE(files()->expanded().contains("src"));
    EXPECT_TRUE(files()->expanded().contains("src/deep"));
    EXPECT_NE(item("file-src/deep/main.c"), nullptr);
}

// A log another process appends to while the panel reads it still previews, as far as it was
// read.
TEST_F(WorkspaceScreen, AFileAppendedToWhileItIsPreviewedStillShows) {
    newChat();
    QByteArray start(1024 * 1024 * 11 / 10, 'l');
    for (qsizetype i = 0; i < start.size(); i += 101) start[i] = '\n';
    write(worktree_ + "/build.log", start);
    QProcess writer;
    writer.start("/bin/sh", {"-c",
                             "while :; do for i in 1 2 3 4 5 6 7 8; do printf '%s\\n' 'a line another process appends'; "
                             "done >> \"$0\"; sleep 0.01; done",
                             worktree_ + "/build.log"});
    ASSERT_TRUE(writer.waitForStarted());
    screen_->openFile(worktree_ + "/build.log");
    auto files = [&] { return panelModel<FilesPanelModel>("files-panel"); };
    ASSERT_TRUE(spinUntil([&] { return files() && files()->selectedPath() == "build.log" && files()->preview() == "text"; }, 30s))
        << (files() ? files()->selectedPath().toStdString() + " " + files()->preview().toStdString() : std::string("no panel"));
    EXPECT_TRUE(files()->previewText().startsWith(QString::fromLatin1(start)));
    writer.kill();
    writer.waitForFinished();
}

} // namespace
} // namespace mgdesktop::testing

namespace mgdesktop::testing {
namespace {

// Not a check: a picture of a busy workspace (two panes, a chat, a terminal, changes) for a
// person to look at. Run with --gtest_also_run_disabled_tests and MG_SCENE_PNG set.
TEST_F(WorkspaceScreen, DISABLED_Scene) {
    const auto file = qEnvironmentVariable("MG_SCENE_PNG");
    if (file.isEmpty()) GTEST_SKIP() << "MG_SCENE_PNG names the picture";
    window_->resize(1600, 1000);
    write(worktree_ + "/README", "hello\nchanged line\nand another\n");
    write(worktree_ + "/notes.txt", "a new file\n");
    const auto chat = newChat();
    const auto terminal = newTerminal();
    const auto right = WorkspaceTab::panel(mgkit::PanelKind::changes);
    screen_->updateLayout([&](mgkit::WorkspaceLayout& l) {
        l.split(terminal, mgkit::PaneEdge::right, l.panes->panes().front().id);
        l.move(right, l.panes->panes().back().id, 1);
        l.select(chat);
    });
    ASSERT_TRUE(spinUntil([&] { return paneTabs().size() == 2; }));
    ASSERT_NE(item("changes-panel"), nullptr);
    QTest::qWait(2500);
    ASSERT_TRUE(window_->grabWindow().save(file));
}

} // namespace
} // namespace mgdesktop::testing
