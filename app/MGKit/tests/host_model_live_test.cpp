// The host model against the real mgd of this tree: connecting, the snapshot load, live events
// from requests the model sends, a chat on the scripted agent whose journal grows in the model,
// and a host that goes away and comes back.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QDateTime>

#include "agent_support.hpp"
#include "directory_support.hpp"
#include "MGKit/Chat/ChatTranscript.hpp"
#include "MGKit/Chat/ChatTranscriptFolding.hpp"
#include "host_model_support.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "mg_proto/domain/prompt.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

namespace fs = std::filesystem;
namespace ev = mg_proto::messages::events;


// Drives HostModel through its own requests and compares its tables with what the daemon answers
// when asked directly. modelFor builds a model whose callbacks feed a Counters, connected waits
// for the first load, and await runs a request to its reply. Some effects are in the tables once
// the reply is in and are checked at once; others come back as events and are waited for with
// spinUntil. The first and last tests never start their model and need no daemon.
struct Counters {
    int connected = 0, preferences = 0, records = 0, liveActivity = 0;
    std::vector<std::pair<std::string, SessionAlert>> alerts;
};

// The callbacks hold n by reference, so a caller declares n before the model and it is destroyed
// after it. They are set before the caller can start the model, which lets the counts include the
// first load.
std::unique_ptr<HostModel> modelFor(const HostRecord& record, Counters& n) {
    auto m = std::make_unique<HostModel>(record, mg_crypto::KeyPair::generate(), "mgkit test");
    m->setTimings(quick());
    m->onConnected = [&n] { ++n.connected; };
    m->onPreferencesChanged = [&n] { ++n.preferences; };
    m->onRecordChanged = [&n](const HostRecord&) { ++n.records; };
    m->onLiveActivityChanged = [&n] { ++n.liveActivity; };
    m->onSessionAlert = [&n](const AgentSession& s, SessionAlert a) { n.alerts.emplace_back(s.id, a); };
    return m;
}

// Keeps the order and any repeats of the items, as the check built on it looks for both.
std::vector<std::int64_t> seqsOf(const std::vector<JournalItem>& items) {
    std::vector<std::int64_t> out;
    for (const auto& i : items) out.push_back(i.seq);
    return out;
}

// Returns a bool for the caller to assert, because a fatal assertion cannot be used in a function
// that returns a value. The state's reason is reported here, where it is still at hand.
bool connected(const HostModel& m) {
    bool ok = spinUntil([&] { return m.isConnected(); }, 30s);
    if (!ok) ADD_FAILURE() << "not connected: " << m.state().reason.toStdString();
    return ok;
}

TEST(HostModelLive, ANewModelIsConnectingUntilStarted) {
    HostRecord r{"local", "Studio", std::nullopt, {}, std::nullopt, std::nullopt, true};
    HostModel m(r, mg_crypto::KeyPair::generate(), "mgkit test");
    // A model reads as connecting before start(), although no attempt has been counted.
    EXPECT_EQ(m.state(), ConnectionState::connecting());
    EXPECT_EQ(m.connections(), 0);
    EXPECT_FALSE(m.isConnected());
    // No info has been loaded, so the name in the notice comes from the record.
    EXPECT_EQ(m.connectionNotice(), QStringLiteral("Connecting to Studio\u2026"));
    EXPECT_EQ(m.hostNameText(), "Studio");
    EXPECT_TRUE(m.agents().empty());
    EXPECT_FALSE(m.rateLimits());
    EXPECT_FALSE(m.updateAvailable());
}

TEST(HostModelLive, ConnectsLoadsTheHostAndFollowsItsEvents) {
    Daemon d;
    Counters n;
    auto record = d.localRecord();
    record.hostKey.reset(); // first contact: the key and name are adopted, the local token stays
    auto m = modelFor(record, n);
    int projectSignals = 0;
    QObject::connect(m.get(), &HostModel::projectsChanged, [&] { ++projectSignals; });
    m->start();
    ASSERT_TRUE(connected(*m));
    EXPECT_EQ(m->connections(), 1);
    EXPECT_EQ(n.connected, 1);
    EXPECT_EQ(n.preferences, 1);
    // The key and the name are adopted in one step, so the record is reported as changed once, not
    // twice.
    EXPECT_EQ(n.records, 1);
    EXPECT_EQ(m->record().hostKey, d.hostKey());
    EXPECT_EQ(m->record().pairingToken, d.token());
    ASSERT_TRUE(m->info());
    EXPECT_EQ(m->hostNameText(), "test-host");
    EXPECT_EQ(projectSignals, 0); // an empty host loads into equal empty tables: nobody is told

    // Requests that change the host, and the events that come back.
    auto dir = fs::path(d.data().toStdString()).parent_path() / "site";
    auto project = await(m->addProject(gitProject(dir).string()));
    // Checked without spinning: the project has to be in the table by the time the request
    // completes. A caller may look it up straight after the reply.
    EXPECT_TRUE(m->projects().contains(project.id));
    EXPECT_FALSE(m->workspacesIn(project.id).empty()); // the main workspace came with the refresh

    auto folder = await(m->createFolder("Clients", std::nullopt, std::nullopt));
    EXPECT_TRUE(m->folders().contains(folder.id));
    await(m->moveProject(project.id, folder.id));
    // The move shows up through an event that can arrive after the reply, hence the wait.
    EXPECT_TRUE(spinUntil([&] { return m->projects().at(project.id).folderId == folder.id; }));
    await(m->renameFolder(folder.id, "Customers"));
    EXPECT_TRUE(spinUntil([&] { return m->folders().at(folder.id).name == "Customers"; }));

    // Blanks at both ends are trimmed, line breaks included. A name of blanks alone, as in the
    // next rename, trims to nothing and clears the display name instead of storing an empty one.
    await(m->renameProject(project.id, std::string("  Web site \n")));
    EXPECT_EQ(m->projects().at(project.id).displayName, "Web site");
    await(m->renameProject(project.id, std::string("   ")));
    EXPECT_EQ(m->projects().at(project.id).displayName, std::nullopt);
    await(m->setPinned(true, project.id));
    EXPECT_TRUE(m->projects().at(project.id).pinned);

    auto workspace = await(m->createWorkspace(project.id, "feature", std::nullopt));
    EXPECT_TRUE(m->workspaces().contains(workspace.id));
    auto listed = m->workspacesIn(project.id);
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const Workspace& w) { return w.id == workspace.id; }));

    // The host's own view matches the model's.
    auto hostProjects = ask<std::vector<Project>>(d, HostRequest::projectsList);
    // Asserted because the comparison below takes the first element.
    ASSERT_EQ(hostProjects.size(), 1u);
    // The host is asked again on each pass, so a record that is still changing there is compared
    // with its current form and not with the copy fetched above.
    EXPECT_TRUE(spinUntil([&] { return m->projects().at(project.id) == ask<std::vector<Project>>(d, HostRequest::projectsList)[0]; }));

    // Starting from the loaded preferences keeps the other fields as they are, since the whole
    // record is sent back.
    auto prefs = m->preferences();
    prefs.archiveAfterSecs = 3600;
    prefs.updatedAt = QDateTime::currentMSecsSinceEpoch(); // the host keeps the newer of two
    await(m->savePreferences(prefs));
    EXPECT_EQ(m->preferences().archiveAfterSecs, 3600u);
    // Asks the daemon itself, which shows the value reached the host and was not just set in the
    // model.
    EXPECT_EQ(ask<UserPreferences>(d, HostRequest::preferencesGet).archiveAfterSecs, 3600u);

    await(m->selectTab("workspace:" + workspace.id, "chat-1"));
    // Loaded through a request, so the tab comes from the host's stored layout.
    auto layout = await(m->loadLayout("workspace:" + workspace.id));
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->selectedTab, "chat-1");

    await(m->removeWorkspace(workspace.id, true));
    EXPECT_TRUE(spinUntil([&] { return !m->workspaces().contains(workspace.id); }));
    await(m->removeFolder(folder.id));
    EXPECT_TRUE(spinUntil([&] { return !m->folders().contains(folder.id); }));
    m->stop();
}

TEST(HostModelLive, AChatsJournalGrowsInTheModelAndGapsAreFilled) {
    Daemon d;
    Counters n;
    auto m = modelFor(d.localRecord(), n);
    m->start();
    ASSERT_TRUE(connected(*m));

    // The script holds two turns, one for each prompt sent below: "a question" gets the first
    // answer and "another" the second.
    auto providers = saveScriptedAgent(d, *m, R"({"turns": [[{"text": "first answer"}], [{"text": "second answer"}]]})");
    EXPECT_TRUE(std::any_of(providers.begin(), providers.end(), [](const auto& p) { return p.config.id == "scripted"; }));

    auto chat = await(m->createSession(std::nullopt, "scripted", std::nullopt));
    EXPECT_TRUE(m->isCreatedHere(chat.id));
    ASSERT_TRUE(m->journals().contains(chat.id));
    // The new chat has an empty journal from the start, so turnsEnded below can use at() before an
    // item has arrived.
    EXPECT_TRUE(m->journals().at(chat.id).empty());

    // Counts finished turns in m's copy of the journal, so waiting on it also waits for the model
    // to have taken in the items up to the end of the turn.
    auto turnsEnded = [&] {
        int count = 0;
        for (const auto& i : m->journals().at(chat.id))
            count += std::holds_alternative<mg_proto::domain::journal::TurnEnded>(i.body);
        return count;
    };
    await(m->prompt(chat.id, {mg_proto::domain::prompt::Text{"a question"}}));
    ASSERT_TRUE(spinUntil([&] { return turnsEnded() == 1; }));
    EXPECT_TRUE(spinUntil([&] { return m->sessions().at(chat.id).activity == AgentActivity::Idle; }));
    // Working, then idle again: one "finished" alert.
    EXPECT_TRUE(spinUntil([&] { return !n.alerts.empty(); }));
    // Asserted before the element is read, and exactly one: the step to Working must not have
    // raised an alert of its own.
    ASSERT_EQ(n.alerts.size(), 1u);
    EXPECT_EQ(n.alerts[0], std::make_pair(chat.id, SessionAlert::finished));

    // What the model grew item by item holds every item of the host's journal, each seq once.
    auto page = ask<JournalPage>(d, HostRequest::sessionJournal(chat.id, std::nullopt));
    // Held journals may reach further back than the page, so the test is for containment, not
    // equality. With a page of 2, 3, a held 1, 2, 3 passes, 1, 3, 2 fails on order and 1, 2, 2, 3
    // fails on the repeat.
    auto holds = [](const std::vector<JournalItem>& held, const std::vector<JournalItem>& page) {
        // The seqs are left in held order despite the variable's name; sorting them here would
        // hide a journal that is out of order.
        auto sorted = seqsOf(held);
        if (!std::is_sorted(sorted.begin(), sorted.end()) || std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
            return false;
        return std::all_of(page.begin(), page.end(), [&](const JournalItem& i) {
            return std::find(sorted.begin(), sorted.end(), i.seq) != sorted.end();
        });
    };
    EXPECT_TRUE(holds(m->journals().at(chat.id), page.items));

    // A second app that holds only the first item: the next turn's items leave a gap, which
    // loads the newest page and fills it in, with no seq twice.
    Counters n2;
    auto other = modelFor(d.localRecord(), n2);
    other->start();
    ASSERT_TRUE(connected(*other));
    // The page claims earlier items, so the flag starts out set and the last check can tell
    // whether the reload replaced it.
    other->setJournal(JournalPage{{page.items.front()}, true, {}}, chat.id);
    EXPECT_EQ(other->journalStarts().at(chat.id), page.items.front().seq);
    EXPECT_TRUE(other->journalsWithEarlier().contains(chat.id));
    // Sent through the first model, so the second learns of the turn from the host's events alone.
    await(m->prompt(chat.id, {mg_proto::domain::prompt::Text{"another"}}));
    ASSERT_TRUE(spinUntil([&] { return turnsEnded() == 2; }));
    auto full = ask<JournalPage>(d, HostRequest::sessionJournal(chat.id, std::nullopt));
    // Needs a wait of its own: the second model has to notice the gap, ask for the page and merge
    // it, which can end after the first model has seen the turn finish.
    ASSERT_TRUE(spinUntil([&] { return holds(other->journals().at(chat.id), full.items); }));
    EXPECT_TRUE(holds(m->journals().at(chat.id), full.items));
    EXPECT_EQ(other->journalsWithEarlier().contains(chat.id), full.hasEarlier); // as the newest page says
    other->stop();
    m->stop();
}

TEST(HostModelLive, AStreamedTurnFoldsIntoTranscriptEntries) {
    Daemon d;
    Counters n;
    auto m = modelFor(d.localRecord(), n);
    m->start();
    ASSERT_TRUE(connected(*m));

    // Seven scripted steps make five entries: the two texts in a row join into one, and the tool
    // update goes into its tool call. With the user's prompt that gives the six entries expected
    // below.
    saveScriptedAgent(d, *m, R"({"turns": [[{"thought": "Let me look"}, {"text": "Reading "}, {"text": "the file."},
        {"toolCall": {"toolCallId": "t1", "title": "Read a.txt", "kind": "read", "status": "pending"}},
        {"toolUpdate": {"toolCallId": "t1", "status": "completed",
                        "content": [{"type": "content", "content": {"type": "text", "text": "hello"}}]}},
        {"plan": [{"content": "Read", "status": "completed"}]}, {"text": "Done."}]]})");
    auto chat = await(m->createSession(std::nullopt, "scripted", std::nullopt));
    await(m->prompt(chat.id, {mg_proto::domain::prompt::Text{"read it"}}));
    // One instance is kept for the whole turn, so each call continues from the journal it saw
    // before.
    ChatTranscriptFolding folding;
    // Folded as the view does, after every change the model sees.
    ASSERT_TRUE(spinUntil([&] {
        // The result is not used here; the call lets the folding see the journal at its
        // intermediate lengths.
        folding.entries(m->journals().at(chat.id));
        const auto& j = m->journals().at(chat.id);
        return std::any_of(j.begin(), j.end(), [](const JournalItem& i) {
            return std::holds_alternative<mg_proto::domain::journal::TurnEnded>(i.body);
        });
    }));
    // A reference into the model's table. Nothing below spins the event loop before stop(), so the
    // journal does not change while it is compared.
    const auto& journal = m->journals().at(chat.id);
    const auto& all = folding.entries(journal);
    // Folding step by step must give the same entries as folding the finished journal in one go.
    EXPECT_EQ(all, ChatTranscript::entries(journal));
    // The host may put a notice of its own before the turn.
    auto turn = std::find_if(all.begin(), all.end(), [](const ChatEntry& e) { return e.isUser(); });
    // If there is no user entry this is empty, and the size assertion further down stops the test
    // before an element is read.
    const std::vector<ChatEntry> entries(turn, all.end());
    std::vector<std::string> kinds;
    // Takes the part of the id before its first dash. Without a dash, find returns npos and substr
    // keeps the whole id.
    for (const auto& e : entries) kinds.push_back(e.id().substr(0, e.id().find('-')));
    EXPECT_EQ(kinds, (std::vector<std::string>{"user", "chunk", "chunk", "t1", "plan", "chunk"}));
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[1].as<ThoughtEntry>()->text, "Let me look");
    EXPECT_EQ(entries[2].as<entry::Assistant>()->text, "Reading the file.");
    const auto* call = entries[3].as<ToolCallEntry>();
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->title, "Read a.txt");
    EXPECT_EQ(call->status, "completed");
    EXPECT_EQ(call->outputText(), "hello");
    EXPECT_TRUE(call->finishedAt);
    EXPECT_EQ(entries[5].as<entry::Assistant>()->text, "Done.");
    m->stop();
}

TEST(HostModelLive, AHostThatGoesAwayIsReloadedWhenItComesBack) {
    Daemon d;
    Counters n;
    auto m = modelFor(d.localRecord(), n);
    m->start();
    ASSERT_TRUE(connected(*m));
    auto folder = await(m->createFolder("Kept", std::nullopt, std::nullopt));

    d.stop();
    ASSERT_TRUE(spinUntil([&] { return !m->isConnected(); }));
    // Not connected can also mean connecting, so the disconnected state is awaited separately; the
    // notice checked next depends on it.
    EXPECT_TRUE(spinUntil([&] { return m->state().kind == ConnectionState::Case::disconnected; }));
    EXPECT_TRUE(m->connectionNotice().startsWith("Reconnecting to "));
    EXPECT_TRUE(m->folders().contains(folder.id)); // the tables stay while the host is away
    // With the connection gone the request fails rather than being held until the host returns.
    EXPECT_EQ(failureOf(m->createFolder("x", std::nullopt, std::nullopt)), "The connection closed.");
    const int before = m->connections();
    // The count rises for failed attempts too. Two more, not one, shows that a failed retry is
    // followed by another.
    EXPECT_TRUE(spinUntil([&] { return m->connections() >= before + 2; })); // it keeps trying

    // Read before the restart, to tell afterwards whether the daemon came back on another port.
    const auto url = d.url();
    d.start(); // same data folder, asked for the same port
    // The port is not always free again at once; then the host comes back at a new address.
    if (d.url() != url) m->update(d.localRecord());
    ASSERT_TRUE(connected(*m));
    // Counts completed loads: the first one and this one, however many attempts failed in between.
    EXPECT_EQ(n.connected, 2);
    EXPECT_TRUE(m->folders().contains(folder.id));
    EXPECT_TRUE(n.alerts.empty());
    // Already connected, so this has to complete without a further connection.
    await(m->waitUntilConnected());

    // A reconnection while connected starts at once with a new connection.
    const int now = m->connections();
    m->reconnect();
    // Read with no spinning in between, so reconnect() itself has to change the state before it
    // returns.
    EXPECT_EQ(m->state(), ConnectionState::connecting());
    ASSERT_TRUE(connected(*m));
    // Exactly one more: the old connection's end must not start an attempt of its own beside the
    // one asked for.
    EXPECT_EQ(m->connections(), now + 1);
    m->stop();
}

TEST(HostModelLive, RequestsWithoutAConnectionFailClosedAfterTheirLocalChange) {
    HostRecord r{"local", "Studio", std::nullopt, {}, std::nullopt, std::nullopt, true};
    HostModel m(r, mg_crypto::KeyPair::generate(), "mgkit test");
    // The request fails, yet the tab is selected locally first, so the choice holds while the host
    // is away.
    EXPECT_EQ(failureOf(m.selectTab("project:p", "t")), "The connection closed.");
    ASSERT_TRUE(m.layouts().contains("project:p"));
    EXPECT_EQ(m.layouts().at("project:p").selectedTab, "t");
    // There was no layout under this key; selecting a tab made a document whose layout is null.
    EXPECT_TRUE(m.layouts().at("project:p").layout.is_null());
    // The document names no tab. Saving it must not erase the one selected above, even though the
    // request fails.
    EXPECT_EQ(failureOf(m.saveLayout(LayoutDocument{"project:p", mg_proto::json::Value(1), std::nullopt})),
              "The connection closed.");
    EXPECT_EQ(m.layouts().at("project:p").selectedTab, "t"); // the old tab stays locally
    EXPECT_EQ(failureOf(m.prompt("c", {})), "The connection closed.");
    EXPECT_EQ(failureOf(m.markAllInboxRead()), "The connection closed.");
    EXPECT_EQ(failureOf(m.providers(false)), "The connection closed.");
    EXPECT_EQ(failureOf(m.registerPush(std::nullopt)), "The connection closed.");
    // Checking a model that is not connected does nothing.
    await(m.checkConnection());
    // Still zero, so neither the failed requests nor the check dialled the host; that is left to
    // start().
    EXPECT_EQ(m.connections(), 0);
}

} } // namespace
} // namespace mgkit::testing
