// The sidebar's context menus, their prompts, the emoji picker and the editor sheets: which
// entries a group, a workspace and a search result offer, that a failed request reaches the
// command error, and, against the real mgd, that renaming, the emoji, a new folder, the clone
// folders and the orchestrator role reach the host and come back into the sidebar.
#include <functional>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "MGDesktop/Settings/HostsSettingsModel.hpp"
#include "MGDesktop/Settings/SettingsHostChoice.hpp"
#include "MGDesktop/Sidebar/DesktopSidebarModel.hpp"
#include "MGDesktop/Sidebar/OrchestratorRoleSheetForm.hpp"
#include "MGDesktop/Sidebar/SidebarMenus.hpp"
#include "MGUI/Settings/OrchestratorRoleViews.hpp"
#include "MGUI/Controls/PopupPlacement.hpp"
#include "MGUI/Emoji/ProjectEmojiPickerModel.hpp"
#include "MGUI/Symbols/SymbolMap.hpp"
#include "app_fixture.hpp"
#include "git_support.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

QVariantMap entryOf(const QVariantList& entries, const QString& id) {
    for (const auto& e : entries) {
        const auto m = e.toMap();
        if (m.value("id") == id) return m;
        if (auto inner = entryOf(m.value("children").toList(), id); !inner.isEmpty()) return inner;
    }
    return {};
}

struct SidebarMenus : AppFixture {
    DesktopSidebarModel model;
    std::vector<QString> revealed;
    SidebarMenus() {
        model.reveal = [this](const QString& path) { revealed.push_back(path); };
        start();
    }
    void start() {
        apply();
        model.setAppModel(app_.get());
        model.lines()->refresh();
    }
    QString subject(const QString& identifier) {
        for (int i = 0; i < model.lines()->count(); ++i)
            if (model.lines()->get(i).value("identifier").toString() == identifier) return model.lineSubject(i);
        ADD_FAILURE() << "no row " << identifier.toStdString();
        return {};
    }
    // A second host, so that the lanes group by host, and an update this host can install.
    void offerUpdateBesideASecondHost() {
        mgkit::HostRecord bee;
        bee.id = "0123456789abcdef";
        bee.name = "Bee";
        bee.endpoints = {QUrl("ws://127.0.0.1:1")};
        app_->hosts()->add(bee, false, false);
        snapshot_.info.hostName = "Host";
        snapshot_.info.update.install = mg_proto::domain::InstallKind::Tarball;
        snapshot_.info.update.available = mg_proto::domain::AvailableHostUpdate{"9.9.9", "2026-01-05T09:00:00Z"};
    }
    // The project filed in a folder "Work".
    void fileProjectInWork() {
        mgkit::Folder f;
        f.id = "f1";
        f.name = "Work";
        snapshot_.folders.push_back(f);
        snapshot_.projects[0].folderId = "f1";
    }
    mgkit::Workspace& workspace(const char* id) {
        for (auto& w : snapshot_.workspaces)
            if (w.id == id) return w;
        throw std::runtime_error("no workspace");
    }
};

TEST_F(SidebarMenus, AWorkspaceMenuOffersWhatItsWorkspaceAllows) {
    workspace("A").isMain = true;
    workspace("B").status = mgkit::WorkspaceStatus::Review;
    mgkit::OrchestratorRole role;
    role.responsibility = "Builds";
    workspace("C").orchestratorRole = role;
    model.lines()->refresh();
    start();
    struct Case {
        const char* row;
        QStringList ids;
        QString orchestratorTitle;
    } cases[] = {
        {"workspace-row-feature", {"markDone", "editOrchestrator", "moveToFolder", "", "reveal", "removeWorkspace"}, "Make Orchestrator\u2026"},
        {"workspace-row-C-tree", {"editOrchestrator", "removeOrchestrator", "moveToFolder", "", "reveal", "removeWorkspace"}, "Edit Orchestrator\u2026"},
    };
    for (const auto& c : cases) {
        const auto menu = model.menuOf(subject(c.row));
        EXPECT_EQ(idsOf(menu), c.ids) << c.row;
        EXPECT_EQ(entryOf(menu, "editOrchestrator").value("title").toString(), c.orchestratorTitle) << c.row;
        // Another host's worktree is not on this machine.
        EXPECT_FALSE(entryOf(menu, "reveal").value("enabled").toBool()) << c.row;
    }
    // The main checkout is never removed from here.
    const auto main = idsOf(model.menuOf(subject("workspace-row-main")));
    EXPECT_FALSE(main.contains("removeWorkspace"));
    EXPECT_FALSE(main.contains("markDone"));

    // The removal asks first, naming the branch, or the worktree's folder without one.
    EXPECT_EQ(entryOf(model.menuOf(subject("workspace-row-feature")), "removeWorkspace").value("prompt").toMap().value("title"), "Remove feature?");
    const auto prompt = entryOf(model.menuOf(subject("workspace-row-C-tree")), "removeWorkspace").value("prompt").toMap();
    EXPECT_EQ(prompt.value("kind"), "confirm");
    EXPECT_EQ(prompt.value("title"), "Remove C-tree?");

    // A disabled entry does not run.
    model.perform(subject("workspace-row-feature"), "reveal");
    EXPECT_TRUE(revealed.empty());
}

// A workspace orchestrated from a free chat offers "Open Orchestrator Chat" too, and it opens
// that chat in the Chats section.
TEST_F(SidebarMenus, AnOrchestratorThatRunsAsAFreeChatOpensInChats) {
    workspace("B").orchestratorSessionId = "F"; // the fixture's free chat
    model.lines()->refresh();
    start();
    const auto menu = model.menuOf(subject("workspace-row-feature"));
    ASSERT_TRUE(idsOf(menu).contains("openOrchestratorChat")) << idsOf(menu).join(",").toStdString();
    EXPECT_EQ(entryOf(menu, "openOrchestratorChat").value("title").toString(), "Open Orchestrator Chat");
    model.perform(subject("workspace-row-feature"), "openOrchestratorChat");
    EXPECT_TRUE(app_->showsChats());
    ASSERT_TRUE(app_->selectedFreeChat());
    EXPECT_EQ(app_->selectedFreeChat()->sessionId, "F");
}

TEST_F(SidebarMenus, AProjectGroupMenuOffersPinNameEmojiCloneFoldersAndFiling) {
    const auto menu = model.menuOf(subject("sidebar-group-proj"));
    EXPECT_EQ(idsOf(menu), (QStringList{"pinProject", "renameProject", "changeEmoji", "cloneFolders", "moveToFolder"}));
    const auto rename = entryOf(menu, "renameProject").value("prompt").toMap();
    EXPECT_EQ(rename.value("kind"), "name");
    EXPECT_EQ(rename.value("initial"), "proj");
    EXPECT_EQ(rename.value("placeholder"), "proj");
    EXPECT_EQ(rename.value("field"), "project-name-field");
    EXPECT_EQ(entryOf(menu, "changeEmoji").value("prompt").toMap().value("kind"), "emoji");
    // No folders yet: only "New Folder…", and no way out of a folder it is not in.
    EXPECT_EQ(idsOf(entryOf(menu, "moveToFolder").value("children").toList()), QStringList{"newFolder"});
    EXPECT_TRUE(entryOf(menu, "newFolder").value("enabled").toBool());

    // A plain folder has no copy-on-write folders.
    snapshot_.projects[0].isGit = false;
    start();
    EXPECT_FALSE(idsOf(model.menuOf(subject("sidebar-group-proj"))).contains("cloneFolders"));
}

TEST_F(SidebarMenus, AFolderGroupOffersRenameMoveAndDeleteThatAsksFirst) {
    fileProjectInWork();
    start();
    const auto menu = model.menuOf(subject("sidebar-group-Work"));
    EXPECT_EQ(idsOf(menu), (QStringList{"renameFolder", "moveToFolder", "", "deleteFolder"}));
    const auto ask = entryOf(menu, "deleteFolder").value("prompt").toMap();
    EXPECT_EQ(ask.value("kind"), "confirm");
    EXPECT_TRUE(ask.value("message").toString().contains("on 1 host?"));
    // The project inside the folder can go back to the top level.
    const auto project = model.menuOf(subject("sidebar-group-proj"));
    EXPECT_EQ(entryOf(project, "moveOut").value("title"), "Top Level");
}

TEST_F(SidebarMenus, FailedRequestsReachTheCommandErrorAndTheSelectionStays) {
    app_->setSelection(sel("B"));
    struct Case {
        QString row, action, text, prefix;
    } cases[] = {
        {"sidebar-group-proj", "renameProject", "New", "Could not rename the project: "},
        {"sidebar-group-proj", "pinProject", "", "Could not change the pin: "},
        {"sidebar-group-proj", "newFolder", "Later", "Could not create the folder: "},
        {"workspace-row-feature", "removeWorkspace", "", "Could not remove the workspace: "},
    };
    for (const auto& c : cases) {
        app_->setCommandError({});
        model.perform(subject(c.row), c.action, c.text);
        ASSERT_TRUE(spinUntil([&] { return !app_->commandError().isEmpty(); }, 10s)) << c.action.toStdString();
        EXPECT_TRUE(app_->commandError().startsWith(c.prefix)) << app_->commandError().toStdString();
    }
    // The workspace was not removed: it stays selected.
    ASSERT_TRUE(app_->selection());
    EXPECT_EQ(app_->selection()->workspaceId, "B");

    app_->setCommandError({});
    model.chooseEmoji(subject("sidebar-group-proj"), "emoji", QStringLiteral("\U0001F98E"));
    ASSERT_TRUE(spinUntil([&] { return !app_->commandError().isEmpty(); }, 10s));
    EXPECT_TRUE(app_->commandError().startsWith("Could not change the emoji: "));
}

TEST_F(SidebarMenus, TheEditorsOpenForTheirSubjectAndCloseOnlyWhenTheHostTookTheChange) {
    model.perform(subject("sidebar-group-proj"), "cloneFolders");
    auto* sheet = model.cloneFoldersEditor();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), "Copy-on-write Folders of proj");
    EXPECT_EQ(sheet->choice(), 0); // no stored list: by project type
    EXPECT_FALSE(sheet->showsFolders());
    sheet->setChoice(2);
    EXPECT_TRUE(sheet->showsFolders());
    sheet->setNewFolder(" /build/");
    EXPECT_TRUE(sheet->canAddFolder());
    sheet->addFolder();
    sheet->setNewFolder("ios/Pods");
    sheet->addFolder();
    EXPECT_EQ(sheet->folders(), (QStringList{"build", "ios/Pods"}));
    sheet->setNewFolder("build");
    EXPECT_FALSE(sheet->canAddFolder());
    sheet->addFolder(); // Return with a folder already listed does nothing
    EXPECT_EQ(sheet->folders().size(), 2);
    // The host cannot be reached: the sheet stays with the error.
    sheet->save();
    ASSERT_TRUE(spinUntil([&] { return !sheet->isSaving(); }, 10s));
    EXPECT_FALSE(sheet->error().isEmpty());
    EXPECT_EQ(model.cloneFoldersEditor(), sheet);
    sheet->cancel();
    EXPECT_EQ(model.cloneFoldersEditor(), nullptr);

    model.perform(subject("workspace-row-feature"), "editOrchestrator");
    auto* role = model.orchestratorRoleEditor();
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(role->title(), "Make Orchestrator");
    role->save();
    ASSERT_TRUE(spinUntil([&] { return role->canSave(); }, 10s));
    EXPECT_FALSE(role->error().isEmpty());
    EXPECT_EQ(model.orchestratorRoleEditor(), role);
    role->cancel();
    EXPECT_EQ(model.orchestratorRoleEditor(), nullptr);
}

TEST_F(SidebarMenus, SearchResultsOfferTheMenusOfWhatTheyPointTo) {
    model.search()->setQuery("feature");
    ASSERT_TRUE(spinUntil([&] { return !model.search()->visibleResults().empty(); }, 10s));
    QString workspaceResult;
    for (const auto& r : model.search()->visibleResults())
        if (std::holds_alternative<mgkit::SearchTarget::Workspace>(r.target.value)) workspaceResult = mgkit::qs(r.id);
    ASSERT_FALSE(workspaceResult.isEmpty());
    EXPECT_EQ(idsOf(model.menuOf("result:" + workspaceResult)), idsOf(model.menuOf(subject("workspace-row-feature"))));
    EXPECT_EQ(idsOf(model.menuOf("resultGroup:" + workspaceResult)), idsOf(model.menuOf(subject("sidebar-group-proj"))));
    EXPECT_TRUE(model.menuOf("result:no-such-result").isEmpty());
}

TEST_F(SidebarMenus, DropsMoveWorkspacesUnderTheManualOrderAndFileMembersIntoGroups) {
    const int feature = model.lines()->indexOf(QStringLiteral("item:h/B"));
    ASSERT_GE(feature, 0);
    EXPECT_EQ(model.dragPayload(feature), "workspace:h/B");
    const auto a = QStringLiteral("workspace:h/A");
    // Not under the manual order: a row refuses workspaces.
    EXPECT_FALSE(model.drop(feature, {a}));
    auto d = app_->hosts()->directory().definition();
    d.itemOrder = mgkit::ItemOrder::manual;
    app_->hosts()->directory().setSidebarDefinition(d.encode());
    start();
    const int row = model.lines()->indexOf(QStringLiteral("item:h/B"));
    ASSERT_GE(row, 0);
    // Taken, also with a text that is no member; the host cannot be reached and says so.
    EXPECT_TRUE(model.drop(row, {"not a member", a}));
    ASSERT_TRUE(spinUntil([&] { return !app_->commandError().isEmpty(); }, 10s));
    EXPECT_TRUE(app_->commandError().startsWith("Could not move it: "));
    // A group takes only members it may hold; nothing readable is refused.
    int group = -1;
    for (int i = 0; i < model.lines()->count(); ++i)
        if (model.lines()->get(i).value("identifier") == "sidebar-group-proj") group = i;
    ASSERT_GE(group, 0);
    EXPECT_EQ(model.dragPayload(group), "project:h/p");
    EXPECT_FALSE(model.drop(group, {"nothing", "at all"}));
}

TEST_F(SidebarMenus, TheHostStatusListsTheHostsNotConnectedWithTheirNotice) {
    host_->restore(snapshot_, mgkit::ConnectionState::disconnected("The host refused the connection."));
    const auto hosts = model.unhealthyHosts();
    ASSERT_EQ(hosts.size(), 1);
    const auto h = hosts.front().toMap();
    EXPECT_EQ(h.value("id"), "h");
    EXPECT_TRUE(h.value("failed").toBool());
    EXPECT_EQ(h.value("notice"), host_->connectionNotice());
    EXPECT_EQ(h.value("help"), "The host refused the connection.");
    host_->restore(snapshot_, mgkit::ConnectionState::connected());
    EXPECT_TRUE(model.unhealthyHosts().isEmpty());
}

TEST_F(SidebarMenus, EveryEntryHasADrawnSymbolAndOnlyDeletionsAndRemovalsAreRed) {
    fileProjectInWork();
    workspace("B").status = mgkit::WorkspaceStatus::Review;
    mgkit::OrchestratorRole role;
    role.responsibility = "Builds";
    workspace("A").orchestratorRole = role;
    start();
    QStringList destructive, missing;
    std::function<void(const QVariantList&)> walk = [&](const QVariantList& entries) {
        for (const auto& v : entries) {
            const auto e = v.toMap();
            if (e.value("separator").toBool()) continue;
            const auto id = e.value("id").toString();
            if (e.value("destructive").toBool() && !destructive.contains(id)) destructive << id;
            // The places a member moves to are named by their path alone.
            if (!id.startsWith("moveTo:") && !mgui::hasSymbol(e.value("symbol").toString())) missing << id;
            if (e.value("destructive").toBool() && e.value("prompt").toMap().value("kind") == "confirm") {
                EXPECT_TRUE(e.value("prompt").toMap().value("destructive").toBool()) << id.toStdString();
            }
            walk(e.value("children").toList());
        }
    };
    for (const char* row : {"sidebar-group-Work", "sidebar-group-proj", "workspace-row-feature", "workspace-row-C-tree"})
        walk(model.menuOf(subject(row)));
    // A chat of an orchestrated workspace: the orchestrator toggle and archiving.
    const auto chat = toVariant(chatMenu(*host_, host_->sessions().at("S")));
    EXPECT_EQ(idsOf(chat), (QStringList{"toggleOrchestratorChat", "archiveChat"}));
    walk(chat);
    // A free chat: moving it into a workspace while it may move, a divider, and archiving.
    mgkit::FreeChatItem free{host_, host_->sessions().at("S")};
    const auto freeMenu = toVariant(freeChatMenu(free));
    EXPECT_EQ(idsOf(freeMenu), (QStringList{"moveFreeChat", "", "archiveFreeChat"}));
    EXPECT_TRUE(freeMenu[1].toMap().value("separator").toBool());
    EXPECT_EQ(freeMenu[0].toMap().value("title"), "Move to Workspace\u2026");
    EXPECT_EQ(freeMenu[0].toMap().value("enabled").toBool(), mgkit::isMovable(free.session));
    walk(freeMenu);
    EXPECT_EQ(missing, QStringList{});
    destructive.sort();
    EXPECT_EQ(destructive, (QStringList{"deleteFolder", "removeWorkspace"}));
    EXPECT_FALSE(MenuEntry::isDestructive("archiveChat"));
    EXPECT_FALSE(MenuEntry::isDestructive("removeOrchestrator"));
}

TEST_F(SidebarMenus, AHostHeaderShowsItsUpdateInPlaceAndItsBadgeOpensThatHostsUpdateSettings) {
    offerUpdateBesideASecondHost();
    start();
    auto header = [&] {
        for (int i = 0; i < model.lines()->count(); ++i) {
            const auto r = model.lines()->get(i);
            if (r.value("kind") == "section" && r.value("hostId") == "h") return r;
        }
        ADD_FAILURE() << "no header of the host";
        return QVariantMap{};
    };
    EXPECT_EQ(header().value("updateLabel"), "Update available: 9.9.9");
    // The host installs it: the header loses its badge in place, with no new build.
    const int builds = model.lines()->builds();
    int resets = 0;
    QObject::connect(model.lines(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    snapshot_.info.update.available.reset();
    apply();
    model.lines()->refresh();
    EXPECT_EQ(header().value("updateLabel"), "");
    EXPECT_EQ(model.lines()->builds(), builds);
    EXPECT_EQ(resets, 0);

    // The badge opens the settings on that host's update section, also for a pane made later.
    model.openHostUpdate("h");
    EXPECT_TRUE(app_->settingsVisible());
    EXPECT_EQ(app_->settingsPane(), "hosts");
    EXPECT_EQ(SettingsHostChoice::of(*app_).hostId(), "h");
    HostsSettingsModel pane;
    pane.setApp(app_.get());
    EXPECT_EQ(pane.shownHostId(), "h");
    model.openHostUpdate("0123456789abcdef");
    EXPECT_EQ(pane.shownHostId(), "0123456789abcdef");
    // A host the app does not know opens nothing.
    model.openHostUpdate("gone");
    EXPECT_EQ(SettingsHostChoice::of(*app_).hostId(), "0123456789abcdef");
}

// The badge drawn on a host's header, clicked in the sidebar view, opens that host's update settings.
TEST_F(SidebarMenus, ClickingAHostHeadersUpdateBadgeOpensItsUpdateSettings) {
    offerUpdateBesideASecondHost();
    apply();
    QQuickView view;
    loadSidebar(view, *app_);
    ASSERT_EQ(view.status(), QQuickView::Ready);
    view.show();
    // Every header has the badge; the one shown is the updating host's.
    QQuickItem* item = nullptr;
    std::function<QQuickItem*(QQuickItem*)> shownBadge = [&](QQuickItem* at) -> QQuickItem* {
        if (at->objectName() == "hostUpdateBadge" && at->isVisible()) return at;
        for (auto* child : at->childItems())
            if (auto* found = shownBadge(child)) return found;
        return nullptr;
    };
    ASSERT_TRUE(spinUntil([&] { return (item = shownBadge(view.contentItem())) != nullptr; }, 10s));
    QTest::mouseClick(&view, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    EXPECT_TRUE(app_->settingsVisible());
    EXPECT_EQ(app_->settingsPane(), "hosts");
    EXPECT_EQ(SettingsHostChoice::of(*app_).hostId(), "h");
}

// A menu opens at the pointer or under its control, a popover beside its row; near an edge
// they turn to the other side, and neither ever leaves the window.
TEST(PopupPlacement, MenusAndPopoversOpenAtTheirAnchorAndStayInsideTheWindow) {
    using mgui::PopupPlacement;
    const QRectF window(0, 0, 1000, 800);
    const QSizeF menu(200, 300);
    struct Case {
        const char* what;
        QRectF anchor;
        QPointF at;
    } menus[] = {
        {"a click in the middle", QRectF(400, 300, 0, 0), QPointF(400, 300)},
        {"a click near the right edge", QRectF(900, 300, 0, 0), QPointF(700, 300)},
        {"a click near the bottom", QRectF(400, 700, 0, 0), QPointF(400, 400)},
        {"a click in the corner", QRectF(990, 790, 0, 0), QPointF(790, 490)},
        {"under a button", QRectF(100, 100, 30, 20), QPointF(100, 120)},
        {"a button at the bottom", QRectF(100, 700, 30, 20), QPointF(100, 400)},
        {"a click at the very left", QRectF(2, 300, 0, 0), QPointF(8, 300)},
    };
    for (const auto& c : menus) EXPECT_EQ(PopupPlacement::menu(c.anchor, menu, window), c.at) << c.what;
    // Taller than the window: from the top margin down, never above it.
    EXPECT_EQ(PopupPlacement::menu(QRectF(400, 300, 0, 0), QSizeF(200, 900), window), QPointF(400, 8));

    const QSizeF popover(364, 404);
    const Case popovers[] = {
        {"a header in the sidebar", QRectF(20, 300, 260, 28), QPointF(286, 112)},
        {"a header near the top", QRectF(20, 10, 260, 28), QPointF(286, 8)},
        {"a header near the bottom", QRectF(20, 780, 260, 20), QPointF(286, 388)},
        {"a row at the right edge", QRectF(700, 300, 280, 28), QPointF(330, 112)},
    };
    for (const auto& c : popovers) EXPECT_EQ(PopupPlacement::beside(c.anchor, popover, window), c.at) << c.what;
}

// ---- the emoji picker ----

const char* catalogJson = R"({"common": ["😀", "🦎"],
  "groups": [
    {"name": "Smileys", "emojis": [
      {"emoji": "😀", "name": "grinning face", "keywords": ["smile", "happy"]},
      {"emoji": "😂", "name": "face with tears of joy", "keywords": ["laugh"]},
      {"emoji": "🙂", "name": "slightly smiling face", "keywords": ["smile"]}]},
    {"name": "Animals", "emojis": [
      {"emoji": "🦎", "name": "lizard", "keywords": ["reptile", "gecko"]}]}]})";

TEST(ProjectEmojiPicker, SectionsFollowTheQueryAndReturnPicksTheBestMatch) {
    const auto catalog = mgkit::EmojiCatalog::decode(catalogJson);
    mgui::ProjectEmojiPickerModel picker(catalog);
    picker.setColumns(2);
    auto headers = [&] {
        QStringList out;
        for (int i = 0; i < picker.rowCount(); ++i)
            if (picker.get(i).value("kind") == "header") out << picker.get(i).value("title").toString();
        return out;
    };
    struct Case {
        QString query;
        QStringList headers;
        QString best;
    } cases[] = {
        {"", {"Common", "Smileys", "Animals"}, ""},
        {"   ", {"Common", "Smileys", "Animals"}, ""},
        {"gecko", {"Results"}, QStringLiteral("🦎")},
        {"zzqq", {}, ""},
    };
    for (const auto& c : cases) {
        picker.setQuery(c.query);
        EXPECT_EQ(headers(), c.headers) << c.query.toStdString();
        EXPECT_EQ(picker.bestMatch(), c.best) << c.query.toStdString();
        EXPECT_EQ(picker.hasMatches(), !c.headers.isEmpty());
    }
    EXPECT_EQ(picker.noMatchText(), QStringLiteral("No emoji matches \u201czzqq\u201d"));

    // Two columns: the three smileys take two rows under their header.
    picker.setQuery("");
    ASSERT_EQ(picker.rowCount(), 1 + 1 + 1 + 2 + 1 + 1);
    EXPECT_EQ(picker.get(3).value("cells").toList().size(), 2);
    EXPECT_EQ(picker.get(4).value("cells").toList().size(), 1);

    // The current emoji is marked wherever it is listed, and nowhere without one.
    auto marked = [&] {
        int n = 0;
        for (int i = 0; i < picker.rowCount(); ++i)
            for (const auto& cell : picker.get(i).value("cells").toList()) n += cell.toMap().value("current").toBool();
        return n;
    };
    EXPECT_EQ(marked(), 0);
    picker.setCurrentEmoji(QStringLiteral("🦎"));
    EXPECT_EQ(marked(), 2); // in Common and in Animals
}

// ---- against the real mgd ----

using SidebarMenusLive = ViewFixture;

TEST_F(SidebarMenusLive, RenameEmojiFolderCloneFoldersAndRoleReachTheHost) {
    auto* root = load(mainWindowUrl());
    ASSERT_NE(root, nullptr);
    auto* host = localHost();
    ASSERT_NE(host, nullptr);
    const auto project = await(host->addProject(gitRepository(box_.path() + "/gecko").toStdString()));
    auto* sidebar = sidebarOf(root);
    ASSERT_NE(sidebar, nullptr);
    auto rowOf = [&](const QString& identifier) {
        sidebar->lines()->refresh();
        for (int i = 0; i < sidebar->lines()->count(); ++i)
            if (sidebar->lines()->get(i).value("identifier").toString() == identifier) return i;
        return -1;
    };
    auto projectNow = [&] { return host->projects().at(project.id); };
    ASSERT_TRUE(spinUntil([&] { return rowOf("sidebar-group-gecko") >= 0; }, 10s));

    // A right click on the group header opens its menu.
    auto* header = qobject_cast<QQuickItem*>(awaitItem("sidebar-group-gecko"));
    ASSERT_NE(header, nullptr);
    const auto centre = header->mapToScene(QPointF(header->width() / 2, header->height() / 2)).toPoint();
    QTest::mouseClick(header->window(), Qt::RightButton, {}, centre);
    auto* renameEntry = awaitItem("rename-project");
    ASSERT_NE(renameEntry, nullptr);
    EXPECT_NE(find("change-project-emoji"), nullptr);
    EXPECT_NE(find("edit-clone-folders"), nullptr);
    // It opens where the click was, whole inside the window, each entry with its symbol.
    {
        auto* menu = find("context-menu");
        ASSERT_NE(menu, nullptr);
        auto* parent = menu->property("parent").value<QQuickItem*>();
        ASSERT_NE(parent, nullptr);
        const auto at = parent->mapToScene(QPointF(menu->property("x").toReal(), menu->property("y").toReal()));
        EXPECT_NEAR(at.x(), centre.x(), 2);
        EXPECT_NEAR(at.y(), centre.y(), 2);
        EXPECT_LE(at.x() + menu->property("width").toReal(), header->window()->width());
        EXPECT_LE(at.y() + menu->property("height").toReal(), header->window()->height());
        auto* symbol = find("rename-project-symbol");
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->property("name").toString(), "pencil");
        EXPECT_TRUE(symbol->property("visible").toBool());
    }

    // "Rename…" asks for the name in its prompt; the answer is sent as typed.
    QMetaObject::invokeMethod(renameEntry, "triggered");
    auto* prompt = awaitItem("sidebar-prompt");
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(spinUntil([&] { return prompt->property("visible").toBool(); }, 5s));
    auto* field = awaitItem("project-name-field");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->property("text").toString(), "gecko");
    EXPECT_EQ(field->property("placeholderText").toString(), "gecko");
    field->setProperty("text", "Lizard");
    QMetaObject::invokeMethod(prompt, "accept");
    ASSERT_TRUE(spinUntil([&] { return rowOf("sidebar-group-Lizard") >= 0; }, 10s)) << app_->commandError().toStdString();
    if (auto* menu = find("context-menu")) QMetaObject::invokeMethod(menu, "close");

    // A sidebar setting opened from the search shows the view options with the setting marked.
    app_->openSetting("pinnedFirst");
    EXPECT_EQ(app_->sidebarPopover(), "viewOptions");
    auto* mark = awaitItem("setting-highlight-pinnedFirst");
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(spinUntil([&] { return mark->property("opacity").toDouble() > 0; }, 5s));
    app_->setSidebarPopover({});

    // The emoji picker's choice, shown by the emoji picker as the current one.
    // The emoji picker opens as a popover of the sidebar; a click on a cell sends it and closes.
    app_->setSidebarPopover("emoji:" + sidebar->lineSubject(rowOf("sidebar-group-Lizard")));
    auto* picker = awaitItem("emoji-picker-popover");
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(spinUntil([&] { return picker->property("visible").toBool(); }, 5s));
    // Beside the project's header, on its trailing side, level with it.
    {
        auto* lizard = qobject_cast<QQuickItem*>(awaitItem("sidebar-group-Lizard"));
        ASSERT_NE(lizard, nullptr);
        const auto row = lizard->mapRectToScene(QRectF(0, 0, lizard->width(), lizard->height()));
        const QRectF shown(picker->property("x").toReal(), picker->property("y").toReal(), picker->property("width").toReal(),
                           picker->property("height").toReal());
        EXPECT_GE(shown.left(), row.right());
        EXPECT_LE(shown.left(), row.right() + 40);
        EXPECT_LE(shown.top(), row.top());
        EXPECT_GE(shown.bottom(), row.bottom());
    }
    auto* search = awaitItem("emoji-search");
    ASSERT_NE(search, nullptr);
    EXPECT_NE(find("emoji-auto"), nullptr);
    auto* cell = awaitItem(QStringLiteral("emoji-option-😀"));
    ASSERT_NE(cell, nullptr);
    click(cell);
    EXPECT_FALSE(picker->property("visible").toBool());
    ASSERT_TRUE(spinUntil([&] { return projectNow().emoji == std::optional<std::string>("😀"); }, 10s));
    EXPECT_EQ(sidebar->emojiOf(sidebar->lineSubject(rowOf("sidebar-group-Lizard"))), QStringLiteral("😀"));

    // The copy-on-write folders, saved: the sheet closes once the host has the list.
    sidebar->trigger(rowOf("sidebar-group-Lizard"), "cloneFolders");
    auto* sheet = sidebar->cloneFoldersEditor();
    ASSERT_NE(sheet, nullptr);
    auto* sheetView = awaitItem("clone-folders-sheet");
    ASSERT_NE(sheetView, nullptr);
    ASSERT_TRUE(spinUntil([&] { return sheetView->property("visible").toBool(); }, 5s));
    sheet->setChoice(2);
    sheet->setNewFolder("build/");
    sheet->addFolder();
    click(find("clone-folders-save"));
    ASSERT_TRUE(spinUntil([&] { return sidebar->cloneFoldersEditor() == nullptr; }, 10s)) << sheet->error().toStdString();
    ASSERT_TRUE(spinUntil([&] { return projectNow().cloneFolders == std::optional<std::vector<std::string>>({"build"}); }, 10s));
    EXPECT_FALSE(sheetView->property("visible").toBool());

    // A new folder, its name trimmed, holds the project.
    sidebar->trigger(rowOf("sidebar-group-Lizard"), "newFolder", "  Work  ");
    ASSERT_TRUE(spinUntil([&] { return rowOf("sidebar-group-Work") >= 0; }, 10s)) << app_->commandError().toStdString();
    EXPECT_TRUE(projectNow().folderId.has_value());

    // The main workspace becomes an orchestrator, then is one no more.
    ASSERT_EQ(host->workspaces().size(), 1u);
    const auto workspaceId = host->workspaces().begin()->first;
    const auto item = QStringLiteral("line:item:local/") + QString::fromStdString(workspaceId);
    ASSERT_GE(sidebar->lines()->indexOf(item.mid(5)), 0);
    sidebar->perform(item, "editOrchestrator");
    auto* role = sidebar->orchestratorRoleEditor();
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(role->title(), "Make Orchestrator");
    // The sheet is the role form: the intake rows with their hints and the check on the inbox,
    // the threshold in thousands within the host's bounds, the footers.
    {
        auto* dialog = awaitItem("orchestrator-role-dialog");
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(spinUntil([&] { return dialog->property("opened").toBool(); }, 5s));
        auto* inbox = qobject_cast<QQuickItem*>(awaitItem("orchestrator-intake-inbox"));
        auto* recent = qobject_cast<QQuickItem*>(find("orchestrator-intake-recent"));
        ASSERT_TRUE(inbox && recent);
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(inbox)->state().selected);
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(recent)->state().selected);
        EXPECT_TRUE(qobject_cast<QQuickItem*>(find("orchestrator-intake-inbox-check"))->isVisible());
        EXPECT_FALSE(qobject_cast<QQuickItem*>(find("orchestrator-intake-recent-check"))->isVisible());
        EXPECT_EQ(find("orchestrator-intake-inbox-hint")->property("text").toString(), mgui::OrchestratorRoleText::inboxHint);
        EXPECT_EQ(find("orchestrator-intake-recent-hint")->property("text").toString(), mgui::OrchestratorRoleText::mostRecentHint);
        EXPECT_EQ(find("orchestrator-rollover-footer")->property("text").toString(), mgui::OrchestratorRoleText::rolloverFootnote);
        EXPECT_EQ(find("orchestrator-responsibility-footer")->property("text").toString(), mgui::OrchestratorRoleText::footnote);
        auto* threshold = find("orchestrator-rollover-threshold");
        EXPECT_EQ(threshold->property("text").toString(), "At 150k tokens");
        clickAt(recent);
        EXPECT_EQ(OrchestratorRoleSheetForm::formOf(role)->intake(), "mostRecent");
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(recent)->state().selected);
        auto* lower = find("orchestrator-rollover-lower");
        for (int i = 0; i < 20 && lower->property("enabled").toBool(); ++i) click(lower);
        EXPECT_EQ(threshold->property("text").toString(), "At 20k tokens");
        EXPECT_FALSE(lower->property("enabled").toBool());
        // Both text areas are framed, empty or not.
        for (const char* frame : {"orchestrator-responsibility-field-frame", "orchestrator-instructions-field-frame"}) {
            auto* f = qobject_cast<QQuickItem*>(find(frame));
            ASSERT_NE(f, nullptr) << frame;
            EXPECT_TRUE(f->isVisible()) << frame;
            EXPECT_GT(f->property("border").value<QObject*>()->property("width").toReal(), 0) << frame;
            EXPECT_GT(f->height(), 20) << frame;
        }
        find("orchestrator-responsibility-field")->setProperty("text", "Builds");
        EXPECT_EQ(OrchestratorRoleSheetForm::formOf(role)->responsibility(), "Builds");
        click(find("orchestrator-role-save"));
    }
    ASSERT_TRUE(spinUntil([&] { return sidebar->orchestratorRoleEditor() == nullptr; }, 10s)) << role->error().toStdString();
    ASSERT_TRUE(spinUntil([&] { return host->workspaces().at(workspaceId).orchestratorRole.has_value(); }, 10s));
    {
        const auto& saved = *host->workspaces().at(workspaceId).orchestratorRole;
        EXPECT_EQ(saved.responsibility, std::optional<std::string>("Builds"));
        EXPECT_TRUE(std::holds_alternative<mg_proto::domain::MostRecentIntake>(saved.intake));
        EXPECT_EQ(saved.rollover.atTokens, 20000u);
    }
    sidebar->lines()->refresh();
    // The row carries the role's badge: the orchestrator's mark, named by the role's summary.
    {
        auto* lanes = qobject_cast<QQuickItem*>(find("sidebar-lanes"));
        ASSERT_NE(lanes, nullptr);
        QQuickItem* badge = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            QQuickItem* row = nullptr;
            QMetaObject::invokeMethod(lanes, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, sidebar->lines()->indexOf(item.mid(5))));
            badge = row ? row->findChild<QQuickItem*>(QStringLiteral("orchestrator-role-badge")) : nullptr;
            return badge && badge->isVisible();
        }, 10s));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(badge)->text(QAccessible::Name), "Orchestrator: Builds");
        auto* mark = badge->findChild<QQuickItem*>(QStringLiteral("orchestrator-role-badge-mark"));
        ASSERT_NE(mark, nullptr);
        EXPECT_TRUE(mark->isVisible());
        EXPECT_EQ(mark->property("symbol").toString(), "crown.fill");
        EXPECT_GT(badge->width(), 0);
    }
    // Edited in a short window, the sheet scrolls with its bar in sight down to the rollover's footer.
    {
        auto* window = qobject_cast<QQuickItem*>(find("desktop-sidebar"))->window();
        const auto before = window->size();
        window->resize(window->width(), std::max(window->minimumHeight(), 480));
        sidebar->perform(item, "editOrchestrator");
        auto* edit = sidebar->orchestratorRoleEditor();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->title(), "Edit Orchestrator");
        auto* dialog = awaitItem("orchestrator-role-dialog");
        ASSERT_TRUE(spinUntil([&] { return dialog->property("opened").toBool(); }, 5s));
        auto* scroll = qobject_cast<QQuickItem*>(find("orchestrator-role-scroll"));
        auto* bar = qobject_cast<QQuickItem*>(find("orchestrator-role-scroll-bar"));
        auto* footer = qobject_cast<QQuickItem*>(find("orchestrator-rollover-footer"));
        ASSERT_TRUE(scroll && bar && footer);
        const auto top = [&](QQuickItem* i) { return i->mapToScene(QPointF(0, 0)).y(); };
        ASSERT_TRUE(spinUntil([&] { return top(footer) + footer->height() > top(scroll) + scroll->height(); }, 5s))
            << "the form fits the sheet: nothing to scroll";
        EXPECT_TRUE(bar->isVisible());
        EXPECT_GT(bar->width(), 0);
        auto* form = qobject_cast<QQuickItem*>(find("orchestrator-role-sheet"));
        ASSERT_NE(form, nullptr);
        EXPECT_LE(form->mapToScene(QPointF(form->width(), 0)).x(), bar->mapToScene(QPointF(0, 0)).x() + 0.5) << "the form runs under its bar";
        EXPECT_LE(top(scroll) + scroll->height(), window->height());
        // The bar spans the part of the form the sheet shows: the rest, the footer with it, lies below.
        EXPECT_LT(bar->property("size").toReal(), 1.0);
        // Turned with the wheel over the sheet as a person does, it comes to its end: the rollover's
        // controls and its footer lie inside what the sheet shows, and the threshold takes a click.
        auto* raise = qobject_cast<QQuickItem*>(find("orchestrator-rollover-raise"));
        auto* threshold = find("orchestrator-rollover-threshold");
        ASSERT_TRUE(raise && threshold);
        const auto shown = [&](QQuickItem* i) {
            return QRectF(scroll->mapToScene(QPointF(0, 0)), scroll->size()).contains(i->mapRectToScene(QRectF(0, 0, i->width(), i->height())));
        };
        EXPECT_FALSE(shown(footer));
        const QPointF over = scroll->mapToScene(QPointF(scroll->width() / 2, scroll->height() / 2));
        for (int turn = 0; turn < 60 && !(shown(footer) && shown(raise)); ++turn) {
            QWheelEvent wheel(over, window->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(window, &wheel);
            mgkit::testing::spinFor(30ms);
        }
        ASSERT_TRUE(spinUntil([&] { return shown(footer) && shown(raise); }, 3s))
            << "the footer ends at " << top(footer) + footer->height() << ", the sheet shows to " << top(scroll) + scroll->height();
        EXPECT_TRUE(bar->isVisible());
        EXPECT_GT(bar->property("position").toReal(), 0);
        saveShot(window, "orchestrator-sheet-end.png");
        const auto was = threshold->property("text").toString();
        EXPECT_EQ(was, "At 20k tokens");
        clickAt(raise);
        EXPECT_NE(threshold->property("text").toString(), was);
        EXPECT_TRUE(shown(footer)) << "the sheet stays where it was scrolled to";
        edit->cancel();
        ASSERT_TRUE(spinUntil([&] { return sidebar->orchestratorRoleEditor() == nullptr; }, 5s));
        window->resize(before);
    }
    ASSERT_TRUE(idsOf(sidebar->menuOf(item)).contains("removeOrchestrator"));
    sidebar->perform(item, "removeOrchestrator");
    ASSERT_TRUE(spinUntil([&] { return !host->workspaces().at(workspaceId).orchestratorRole.has_value(); }, 10s));

    // Under the manual order a workspace dropped on another lands just before it.
    const auto feature = await(host->createWorkspace(project.id, "feature", std::nullopt));
    auto d = app_->hosts()->directory().definition();
    d.itemOrder = mgkit::ItemOrder::manual;
    app_->hosts()->directory().setSidebarDefinition(d.encode());
    auto order = [&](const std::string& id) { return host->workspaces().at(id).manualOrder; };
    ASSERT_TRUE(spinUntil([&] { return sidebar->lines()->refresh(), sidebar->lines()->indexOf(QStringLiteral("item:local/") + QString::fromStdString(feature.id)) >= 0; }, 10s));

    // The removal is drawn red, with its symbol.
    {
        auto* row = qobject_cast<QQuickItem*>(awaitItem("workspace-row-feature"));
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(row->window(), Qt::RightButton, {}, row->mapToScene(QPointF(20, row->height() / 2)).toPoint());
        auto* title = awaitItem("remove-workspace-title");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->property("color").value<QColor>(), mgui::PopupPlacer::destructiveColor());
        EXPECT_EQ(find("remove-workspace-symbol")->property("name").toString(), "trash");
        EXPECT_NE(find("reveal-worktree-title")->property("color").value<QColor>(), mgui::PopupPlacer::destructiveColor());
        if (auto* menu = find("context-menu")) QMetaObject::invokeMethod(menu, "close");
    }
    const auto before = order(feature.id) < order(workspaceId) ? workspaceId : feature.id;
    const auto moved = before == workspaceId ? feature.id : workspaceId;
    const int target = sidebar->lines()->indexOf(QStringLiteral("item:local/") + QString::fromStdString(before));
    ASSERT_TRUE(sidebar->drop(target, {QStringLiteral("workspace:local/") + QString::fromStdString(moved)}));
    ASSERT_TRUE(spinUntil([&] { return order(moved) < order(before); }, 10s)) << app_->commandError().toStdString();
    EXPECT_EQ(app_->commandError(), "");
}

} // namespace
} // namespace mgdesktop::testing
