// The sheets that start a free chat or terminal and move a free chat into a workspace: their
// choices and defaults over a host snapshot, and a chat started, used and moved on the real mgd.
#include <filesystem>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "MGDesktop/Chats/FreeChatSheets.hpp"
#include "app_fixture.hpp"
#include "desktop_support.hpp"
#include "host_model_support.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

// Reads the targets as a view does, by role name, so the tests check the titles in the order the
// sheet lists them.
struct Sheets : AppFixture {
    QStringList targetTitles(const MoveToWorkspaceSheetModel& m) const {
        QStringList out;
        for (int i = 0; i < m.targets()->rowCount(); ++i)
            out << m.targets()->data(m.targets()->index(i), m.targets()->roleNames().key("title")).toString();
        return out;
    }
};

// One sheet is carried through the whole test, so each block starts from the choices the block
// before it left.
TEST_F(Sheets, TheNewChatSheetStartsOnThePreferredHostAndFollowsTheKind) {
    NewFreeChatSheetModel sheet;
    sheet.setAppModel(app_.get());
    sheet.shown();
    EXPECT_EQ(sheet.hostId(), "h");
    EXPECT_EQ(idsOf(sheet.hosts()), QStringList{"h"});
    EXPECT_EQ(sheet.agentId(), "claude"); // the host lists no agent
    EXPECT_FALSE(sheet.showsAccountPicker()); // only the main login
    EXPECT_TRUE(sheet.canStart());
    EXPECT_EQ(sheet.startTitle(), "New Chat");

    sheet.setKind("terminal");
    EXPECT_FALSE(sheet.showsAgentPicker());
    EXPECT_EQ(sheet.startTitle(), "New Terminal");
    sheet.setAgentId("");
    EXPECT_TRUE(sheet.canStart()); // a terminal needs no agent
    // Going back to a chat chooses no agent by itself, so the sheet that could start a moment ago
    // no longer can.
    sheet.setKind("chat");
    EXPECT_FALSE(sheet.canStart());

    // The snapshot host has no connection: the failure shows and every choice stays.
    sheet.setAgentId("claude");
    // The failure does not come out of the await as an exception: start() ends normally, puts the
    // text in error() and is no longer starting, so the user can try again with the same choices.
    mgkit::testing::await(sheet.start());
    EXPECT_EQ(sheet.error(), "The connection closed.");
    EXPECT_FALSE(sheet.isStarting());
    EXPECT_EQ(sheet.hostId(), "h");
    EXPECT_EQ(sheet.kind(), "chat");

    // Opening again starts over.
    sheet.setKind("terminal");
    sheet.shown();
    EXPECT_EQ(sheet.kind(), "chat");
    EXPECT_EQ(sheet.error(), "");

    // Without a connected host nothing can start.
    host_->restore(snapshot_, mgkit::ConnectionState::disconnected("off"));
    sheet.shown();
    EXPECT_TRUE(sheet.hosts().isEmpty());
    EXPECT_EQ(sheet.hostId(), "");
    EXPECT_FALSE(sheet.canStart());
    // The terminal kind did without an agent above, but it still needs a host.
    sheet.setKind("terminal");
    EXPECT_FALSE(sheet.canStart());
}

TEST_F(Sheets, TheMoveSheetSearchesTheHostsWorkspacesAndReturnPicksTheFirst) {
    // Branch 10 is added before branch 2, and plain text order would keep it there. The list
    // expected below has "task 2" first, so numbers inside names are compared as numbers.
    for (auto [id, branch] : {std::pair{"D", "task 10"}, {"E", "task 2"}}) {
        mgkit::Workspace w;
        w.id = id;
        w.projectId = "p";
        w.branch = branch;
        snapshot_.workspaces.push_back(w);
    }
    // A workspace that belongs to a schedule is no target: it is missing from the titles below,
    // and searching for its branch finds nothing.
    mgkit::Workspace run;
    run.id = "R";
    run.projectId = "p";
    run.branch = "nightly";
    run.scheduleId = "s";
    snapshot_.workspaces.push_back(run);
    apply();

    MoveToWorkspaceSheetModel sheet;
    sheet.setAppModel(app_.get());
    sheet.setHostId("h");
    sheet.setSessionId("F");
    sheet.shown();
    const auto dot = QString::fromUtf8(" \u00b7 ");
    EXPECT_EQ(targetTitles(sheet), (QStringList{"proj" + dot + "C-tree", "proj" + dot + "feature", "proj" + dot + "main",
                                                "proj" + dot + "task 2", "proj" + dot + "task 10"}));
    EXPECT_FALSE(sheet.canMove());
    const auto& roles = sheet.targets()->roleNames();
    // The identifier is built from the workspace's name and not from its id, which is C. The
    // window test that clicks a target finds it by such a name.
    EXPECT_EQ(sheet.targets()->data(sheet.targets()->index(0), roles.key("identifier")).toString(), "move-target-C-tree");

    // Blank text counts as no search, so the first target of the full list is picked. "TASK"
    // matches two branches whatever their case and picks the first of them, task 2, whose id is E.
    struct Case {
        const char* query;
        QString selected;
    } cases[] = {{"  ", "C"}, {"TASK", "E"}, {"nothing", ""}, {"nightly", ""}};
    for (const auto& c : cases) {
        sheet.setQuery(c.query);
        // Setting the query just narrows the list; submitting it is what moves the selection to
        // the first match.
        sheet.submitQuery();
        EXPECT_EQ(sheet.workspaceId(), c.selected) << c.query;
    }
    EXPECT_TRUE(sheet.isEmpty());

    // A selection hidden by the search is still the one moved to; the host's refusal stays.
    sheet.setQuery("");
    // The index counts the rows now listed, so the query is cleared first: row 1 of the full list
    // is the feature branch, workspace B.
    sheet.select(1);
    sheet.setQuery("task");
    EXPECT_EQ(sheet.workspaceId(), "B");
    EXPECT_TRUE(sheet.canMove());
    QSignalSpy finished(&sheet, &MoveToWorkspaceSheetModel::finished);
    mgkit::testing::await(sheet.move());
    EXPECT_EQ(sheet.error(), "The connection closed.");
    // A refused move must not report itself finished, or whoever closes the sheet on that signal
    // would hide the error.
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(sheet.workspaceId(), "B");

    // A workspace the host no longer has: nothing is sent.
    removeWorkspace("B");
    mgkit::testing::await(sheet.move());
    EXPECT_EQ(sheet.error(), "That workspace is no longer on the host.");
}

// ---- against the real mgd ----

TEST(LiveFreeChatSheets, AChatStartedWithTheSheetIsUsedThenMovedIntoAWorkspace) {
    mgkit::testing::Daemon d;
    QTemporaryDir dir;
    auto app = std::make_unique<AppModel>(unstartedEnvironment(dir));
    auto* host = app->hosts()->add(d.localRecord(), true, true);
    ASSERT_TRUE(spinUntil([&] { return host->isConnected() && host->info().has_value(); }, 30s));
    // The script holds a single turn, which the one prompt below uses up.
    mgkit::testing::saveScriptedAgent(d, *host, R"({"turns": [[{"text": "hello from the free chat"}]]})");

    NewFreeChatSheetModel start;
    start.setAppModel(app.get());
    start.shown();
    EXPECT_EQ(start.hostId(), QString::fromStdString(host->id()));
    start.setAgentId("scripted");
    QSignalSpy started(&start, &NewFreeChatSheetModel::finished);
    mgkit::testing::await(start.start());
    ASSERT_EQ(started.count(), 1) << start.error().toStdString();
    EXPECT_TRUE(app->showsChats());
    ASSERT_TRUE(app->selectedFreeChat());
    const auto chatId = app->selectedFreeChat()->sessionId;
    // Having no workspace is what makes a session a free chat; the move at the end fills this in.
    EXPECT_FALSE(host->sessions().at(chatId).workspaceId);

    mgkit::testing::await(host->prompt(chatId, {mg_proto::domain::prompt::Text{"hi"}}));
    // The journal may not exist yet when the prompt returns, so it is looked up anew each round
    // until it holds the end of the turn.
    ASSERT_TRUE(spinUntil([&] {
        auto j = host->journals().find(chatId);
        if (j == host->journals().end()) return false;
        for (const auto& i : j->second)
            if (std::holds_alternative<mg_proto::domain::journal::TurnEnded>(i.body)) return true;
        return false;
    }, 20s));
    // The move needs an idle chat, and the activity is awaited apart from the journal's end of
    // turn.
    EXPECT_TRUE(spinUntil([&] { return host->sessions().at(chatId).activity == mgkit::AgentActivity::Idle; }, 10s));

    auto project = mgkit::testing::await(
        host->addProject(mgkit::testing::gitProject(std::filesystem::path(dir.path().toStdString()) / "site").string()));
    auto ws = mgkit::testing::await(host->createWorkspace(project.id, "topic", std::nullopt));

    MoveToWorkspaceSheetModel move;
    move.setAppModel(app.get());
    move.setHostId(QString::fromStdString(host->id()));
    move.setSessionId(QString::fromStdString(chatId));
    move.shown();
    move.setQuery("topic");
    // The new workspace may reach the sheet's list after the call that created it returns.
    // Submitting the query before then would find no match to pick.
    ASSERT_TRUE(spinUntil([&] { return !move.isEmpty(); }, 10s));
    move.submitQuery();
    EXPECT_EQ(move.workspaceId(), QString::fromStdString(ws.id));
    QSignalSpy moved(&move, &MoveToWorkspaceSheetModel::finished);
    mgkit::testing::await(move.move());
    ASSERT_EQ(moved.count(), 1) << move.error().toStdString();
    // The app's selection has already moved when move() ends, while the host's record of the chat
    // is awaited further down.
    EXPECT_EQ(app->selection(), (WorkspaceSelection{host->id(), ws.id}));
    EXPECT_FALSE(app->selectedFreeChat());
    EXPECT_TRUE(spinUntil([&] { return host->sessions().at(chatId).workspaceId == ws.id; }, 10s));
    app.reset();
}

} // namespace
} // namespace mgdesktop::testing
