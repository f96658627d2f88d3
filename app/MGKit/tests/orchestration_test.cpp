// Orchestrator relations read from the host model's tables, and the role editor saving to the
// real mgd.
#include <filesystem>

#include <QSignalSpy>

#include "host_model_support.hpp"
#include "MGKit/Model/Orchestration.hpp"
#include "MGKit/Model/OrchestratorRoleEditorModel.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

namespace fs = std::filesystem;
namespace ev = mg_proto::messages::events;
namespace json = mg_proto::json;
using Event = mg_proto::messages::Event;

// A host model without a connection, filled by events. Its helpers both send an entry to the model
// and return it, so a test can hand the returned value to the functions that look up the rest in
// the tables. That value is a copy: a later event changes the model and not the copy.
struct Relations : ::testing::Test {
    HostModel m{HostRecord{"local", "Studio", std::nullopt, {}, std::nullopt, std::nullopt, true},
                mg_crypto::KeyPair::generate(), "mgkit test"};
    template <class E>
    void apply(const E& e) {
        // Passing through JSON means the tables are filled as they are by incoming events.
        m.apply(HostEvent::read(json::to_value(Event{e})));
    }
    Workspace workspace(std::string id, std::optional<std::string> branch, std::optional<std::string> orchestratedBy = {},
                        std::optional<std::string> responsibility = {}, bool role = false) {
        Workspace w;
        w.id = std::move(id);
        w.projectId = "p";
        w.branch = std::move(branch);
        w.worktreePath = "/trees/" + w.id;
        w.orchestratorSessionId = std::move(orchestratedBy);
        // Naming a responsibility is enough to give the workspace a role; the flag is for a role
        // without one. Calling this again with the same id sends a whole new entry, so anything
        // left out the second time is cleared.
        if (role || responsibility) {
            auto r = OrchestratorRoleEditorModel::defaultRole();
            r.responsibility = std::move(responsibility);
            w.orchestratorRole = r;
        }
        apply(ev::WorkspaceChanged{w});
        return w;
    }
    AgentSession chat(std::string id, std::string title, std::optional<std::string> workspaceId, bool orchestrator = false,
                      std::int64_t created = 0) {
        AgentSession s;
        s.id = std::move(id);
        s.title = std::move(title);
        s.agentId = "claude";
        s.workspaceId = std::move(workspaceId);
        s.orchestrator = orchestrator;
        s.createdAt = created;
        apply(ev::SessionChanged{s});
        return s;
    }
};

TEST_F(Relations, OrchestratorsSummariesAndSymbols) {
    // The hub names its orchestrator before that chat exists. Relations are looked up when asked
    // for, so the order of the events does not matter.
    auto hub = workspace("hub", std::string("main"), std::string("planner"), std::string("releases"));
    chat("planner", "Planner", std::string("hub"), true);
    auto a = workspace("a", std::nullopt, std::string("planner"));
    workspace("b", std::string("fix"), std::string("planner"));
    auto lost = workspace("lost", std::string("x"), std::string("nobody"));
    hub = m.workspaces().at("hub");

    // The place named after "in" is the branch of the workspace the orchestrating chat lives in,
    // not that of the workspace asked about. An orchestrator the model does not know gives no
    // relation at all.
    EXPECT_EQ(orchestrator(m, a)->summary(), "Orchestrated by Planner in main");
    EXPECT_EQ(orchestrator(m, lost), std::nullopt);
    EXPECT_EQ(delegatedCount(m, "hub"), 3); // a, b and hub itself
    EXPECT_EQ(orchestrationSummary(m, hub), "Orchestrator: releases, Orchestrated by Planner in main, 3 delegated");
    EXPECT_EQ(orchestrationSummary(m, lost), "");
    EXPECT_EQ(delegatedSummary(1), "1 delegated");
    EXPECT_EQ(trackedSummary("Site"), "Tracked, lives in Site");

    chat("free", "Loose", std::nullopt, true);
    // The role has no responsibility, so the summary says "Orchestrator" alone, and the
    // orchestrating chat has no workspace, so no "in" follows its title.
    auto byFree = workspace("c", std::string("c"), std::string("free"), std::nullopt, true);
    EXPECT_EQ(orchestrator(m, byFree)->summary(), "Orchestrated by Loose");
    EXPECT_EQ(orchestrationSummary(m, byFree), "Orchestrator, Orchestrated by Loose");
    // The folder name stands in for a missing branch.
    chat("inA", "Worker", std::string("a"));
    auto d = workspace("d", std::string("d"), std::string("inA"));
    EXPECT_EQ(orchestrator(m, d)->summary(), "Orchestrated by Worker in a");

    // The crown needs both the chat's flag and a role on its workspace. Other chats, and ids the
    // model does not know, get the plain symbol.
    EXPECT_EQ(idleChatSymbol(m, "planner"), "crown.fill");
    EXPECT_EQ(idleChatSymbol(m, "inA"), "sparkles");
    EXPECT_EQ(idleChatSymbol(m, "nobody"), "sparkles");
    // Flagged, but its workspace lost the role.
    workspace("hub", std::string("main"), std::string("planner"));
    EXPECT_FALSE(isOrchestratorChat(m, m.sessions().at("planner")));
    EXPECT_EQ(idleChatSymbol(m, "planner"), "sparkles");
}

TEST_F(Relations, TabStateLabels) {
    workspace("hub", std::string("main"), std::nullopt, std::string("releases"));
    workspace("plain", std::string("x"));
    // These sessions are never sent to the model. The label takes activity from the session passed
    // in and asks the model only whether its workspace has a role.
    auto session = [](std::string workspaceId, mg_proto::domain::AgentActivity activity, bool orchestrator = false) {
        AgentSession s;
        s.id = "s";
        s.workspaceId = std::move(workspaceId);
        s.activity = activity;
        s.orchestrator = orchestrator;
        return s;
    };
    using A = mg_proto::domain::AgentActivity;
    auto working = session("hub", A::Working, true);
    EXPECT_EQ(chatTabStateLabel(m, working), "Working, Orchestrator");
    // Flagged, but in a workspace without a role.
    EXPECT_EQ(chatTabStateLabel(m, session("plain", A::Working, true)), "Working");
    auto asleep = session("plain", A::Idle);
    asleep.sleeping = true;
    EXPECT_EQ(chatTabStateLabel(m, asleep), "Asleep");
    auto busy = session("hub", A::NeedsInput);
    // Running subagents add "Working" and background tasks add "Monitoring", even though the chat
    // itself is waiting for input, which is named first.
    busy.runningSubagents = {{"sa", "Scout"}};
    busy.backgroundTasks.resize(1);
    EXPECT_EQ(chatTabStateLabel(m, busy), "Needs input, Working, Monitoring");
    auto review = session("plain", A::Idle);
    review.unread = true;
    EXPECT_EQ(chatTabStateLabel(m, review), "Review");
    EXPECT_EQ(StateStack{}.label(), "");
}

TEST_F(Relations, SidebarSubagentsOldestChatFirst) {
    auto late = chat("late", "Late", std::string("w"), false, 5);
    auto first = chat("first", "First", std::string("w"), false, 3);
    auto second = chat("second", "Second", std::string("w"), false, 3);
    auto loose = chat("loose", "Loose", std::nullopt, false, 1);
    // The subagents are set on the copies after the events went out, so the rows must come from
    // the list passed in and not from the model's tables.
    late.runningSubagents = {{"l1", "Lint"}};
    first.runningSubagents = {{"f1", "Find"}, {"f2", "Fetch"}};
    second.runningSubagents = {{"s1", "Sort"}};
    loose.runningSubagents = {{"x", "Nowhere"}};
    // Chats are sorted by creation time, whatever the order of the list: 3, 3, then 5. A chat
    // keeps its own subagents in their order. "loose" is the oldest with 1 but has no workspace to
    // be shown under, so it is left out.
    auto rows = sidebarSubagents(m, {late, first, loose, second});
    std::vector<std::string> ids;
    for (const auto& r : rows) ids.push_back(r.sessionId + ":" + r.subagentId + ":" + r.title);
    EXPECT_EQ(ids, (std::vector<std::string>{"first:f1:Find", "first:f2:Fetch", "second:s1:Sort", "late:l1:Lint"}));
    EXPECT_EQ(rows.front(), (SidebarSubagent{"local", "w", "first", "f1", "Find"}));
    EXPECT_TRUE(sidebarSubagents(m, std::vector<AgentSession>{}).empty());
}

TEST_F(Relations, RoleEditorDefaultsTextsAndChoices) {
    auto w = workspace("w", std::string("main"));
    // The titles test the sorting: upper and lower case count alike, and numbers compare by value,
    // so "a 9" comes before "a 10".
    for (auto [id, title] : {std::pair{"1", "b"}, std::pair{"2", "A"}, std::pair{"3", "a 10"}, std::pair{"4", "a 9"}}) chat(id, title, std::string("w"));
    OrchestratorRoleEditorModel e(m, w);
    EXPECT_TRUE(e.isNew());
    EXPECT_EQ(e.responsibility(), "");
    EXPECT_TRUE(std::holds_alternative<mg_proto::domain::InboxIntake>(e.intake()));
    EXPECT_EQ(e.rolloverAtTokens(), 150000u);
    EXPECT_EQ(e.rolloverMode(), mg_proto::domain::RolloverMode::Fresh);
    EXPECT_TRUE(e.archivesPreviousChat());
    std::vector<std::string> titles;
    for (const auto& s : e.intakeChoices()) titles.push_back(s.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"A", "a 9", "a 10", "b"}));

    QSignalSpy changed(&e, &OrchestratorRoleEditorModel::changed);
    // Setting the value it already has must not signal a change.
    e.setRolloverMode(mg_proto::domain::RolloverMode::Fresh);
    EXPECT_EQ(changed.count(), 0);
    // Text of nothing but white space is stored as no responsibility. Otherwise only the ends are
    // trimmed, so the line break and the indent inside the instructions survive.
    e.setResponsibility(" \n ");
    EXPECT_EQ(e.role().responsibility, std::nullopt);
    e.setResponsibility("  releases\n");
    e.setInstructions("line one\n  line two ");
    EXPECT_EQ(e.role().responsibility, "releases");
    EXPECT_EQ(e.role().instructions, "line one\n  line two");

    // This model has no connection, so saving fails. The editor keeps the error and can save again
    // at once.
    EXPECT_FALSE(await(e.save()));
    EXPECT_EQ(e.error(), "The connection closed.");
    EXPECT_TRUE(e.canSave());
}

// Runs against a real daemon, because the allowed range is checked by the host. One editor is
// first refused and then saves, which shows that a refusal does not leave it stuck.
TEST(RoleEditorLive, SavesAndShowsTheHostsRefusal) {
    Daemon d;
    auto m = connectedModel(d);
    auto project = await(m->addProject(gitProject(fs::path(d.data().toStdString()).parent_path() / "site").string()));
    // A copy, since the model's tables change while the test runs.
    const auto w = m->workspacesIn(project.id).front();
    OrchestratorRoleEditorModel e(*m, w);
    e.setRolloverAtTokens(10); // outside the host's range
    EXPECT_FALSE(await(e.save()));
    ASSERT_TRUE(e.error());
    EXPECT_FALSE(e.isSaving());
    e.setRolloverAtTokens(200000);
    e.setResponsibility("releases");
    EXPECT_TRUE(await(e.save()));
    // The answer to the save and the update of the model's table may arrive at different times, so
    // the test waits for the role before reading it.
    ASSERT_TRUE(spinUntil([&] { return m->workspaces().at(w.id).orchestratorRole.has_value(); }));
    EXPECT_EQ(m->workspaces().at(w.id).orchestratorRole->responsibility, "releases");
    EXPECT_EQ(orchestrationSummary(*m, m->workspaces().at(w.id)), "Orchestrator: releases");
    OrchestratorRoleEditorModel again(*m, m->workspaces().at(w.id));
    EXPECT_FALSE(again.isNew());
    EXPECT_EQ(again.rolloverAtTokens(), 200000u);
    // Passing no role removes it, and the table again follows a little later.
    await(m->setOrchestratorRole(std::nullopt, w.id));
    EXPECT_TRUE(spinUntil([&] { return !m->workspaces().at(w.id).orchestratorRole; }));
    m->stop();
}

} } // namespace
} // namespace mgkit::testing
