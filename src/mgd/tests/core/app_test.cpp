/*
 * Runs the app object on a real database in a temporary folder and compares what it stores with
 * the events it sends. The fixture subscribes right after opening, before a test writes anything,
 * so the tests can check exact lists and counts of events. Rows put straight into the store
 * announce nothing and serve as set-up; changes made through the app are announced. The race
 * helper reads events while several threads write, to show that their order is the order of
 * storing. Other tests cover the workspace status derived from chats, the choice of alerts and the
 * host settings.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>
#include <sys/stat.h>

#include <boost/asio/io_context.hpp>

#include "mgd/app/app.hpp"
#include "mgd/app/status.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace {

namespace dom = mg_proto::domain;
using A = dom::AgentActivity;
using mgd::app::ChatAlertKind;
using mgd::store::Table;

class AppTest : public ::testing::Test {
protected:
    // The environment variable is set in the initialiser list, so it is in place before the app
    // opens in the body.
    AppTest() : host("MG_HOST_NAME", "test") {
        app = mgd::app::App::open_at(mgd::core::paths::Paths{dir / "data"}, mgd::core::RunArgs{});
        sub.emplace(app->events.subscribe(io.get_executor()));
    }
    // Empties the queue without waiting and keeps only the names, so a second call reports just
    // what came since the first.
    std::vector<std::string> drain() {
        std::vector<std::string> names;
        for (;;) {
            auto r = sub->try_next();
            auto* ev = std::get_if<mgd::core::events::EventPtr>(&r);
            if (!ev)
                return names;
            names.push_back((*ev)->name);
        }
    }
    // Stores the chat without an event. The workspace id is only written into the row, so a test
    // that needs the workspace itself makes it separately; nullopt gives a free chat.
    dom::AgentSession chat(std::string id, std::optional<std::string> ws = "w") {
        auto s = dom::new_session(std::move(id), "claude", std::move(ws), std::nullopt, 1000);
        app->store.put(Table::Sessions, s.id, s);
        return s;
    }
    // Returns a copy: a test that changes it must put it into the store again. The default Done
    // lets a test see a working chat move the workspace to Doing.
    dom::Workspace workspace(std::string id, dom::WorkspaceStatus status = dom::WorkspaceStatus::Done) {
        dom::Workspace w;
        w.id = std::move(id);
        w.projectId = "p";
        w.worktreePath = "/tmp/x";
        w.status = status;
        app->store.put(Table::Workspaces, w.id, w);
        return w;
    }

    // Runs `write` on `writers` threads while reading the events named `name`: how many fell
    // behind an earlier one by `order`, and the highest order seen.
    struct Order {
        // Counts events whose order is lower than the highest seen before them: 1, 3, 2 gives
        // behind 1 and highest 3. Equal orders do not count.
        int behind = 0;
        std::int64_t highest = 0;
    };
    Order race(int writers, const std::function<void(int)>& write, std::string_view name,
               const std::function<std::int64_t(const mg_proto::json::Value&)>& order) {
        Order seen;
        auto take = [&] {
            for (;;) {
                auto r = sub->try_next();
                // A lagged subscription has lost events, and then neither the count nor the
                // highest order would prove anything.
                EXPECT_FALSE(std::holds_alternative<mgd::core::events::Lagged>(r));
                auto* ev = std::get_if<mgd::core::events::EventPtr>(&r);
                if (!ev)
                    return;
                if ((*ev)->name != name)
                    continue;
                auto n = order((*ev)->data);
                seen.behind += n < seen.highest;
                seen.highest = std::max(seen.highest, n);
            }
        };
        std::atomic<int> done = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < writers; ++t)
            threads.emplace_back([&, t] {
                write(t);
                ++done;
            });
        // Reading goes on while the writers run, so that thousands of events do not pile up in the
        // subscription.
        while (done < writers) {
            take();
            std::this_thread::yield();
        }
        for (auto& t : threads)
            t.join();
        // A last pass after the join picks up events sent between the previous pass and the end of
        // the last writer; without it the highest order could fall short.
        take();
        return seen;
    }

    // Members are destroyed in reverse order: the subscription and the app go before the io
    // context whose executor the subscription was given, and before the folder that holds the open
    // database.
    mgd::testing::TempDir dir;
    mgd::testing::ScopedEnv host;
    boost::asio::io_context io;
    std::shared_ptr<mgd::app::App> app;
    std::optional<mgd::core::events::Subscription> sub;
};

TEST_F(AppTest, OpenCreatesTheDataFolderAndKeepsItsIdentity) {
    EXPECT_TRUE(std::filesystem::is_directory(dir / "data/attachments"));
    EXPECT_TRUE(std::filesystem::exists(dir / "data/mossygecko.sqlite"));
    EXPECT_FALSE(app->relay);
    auto id = app->identity.host_id;
    // The first app is let go before the same folder is opened again, so the second can know the
    // host id only from what was saved there.
    app.reset();
    sub.reset();
    mgd::core::RunArgs args;
    args.relay_url = "wss://relay.example";
    auto again = mgd::app::App::open_at(mgd::core::paths::Paths{dir / "data"}, args);
    EXPECT_EQ(again->identity.host_id, id);
    ASSERT_TRUE(again->relay);
    EXPECT_EQ(again->relay->url, "wss://relay.example");
}

TEST_F(AppTest, ABrokenKeyFailsAfterTheDatabaseWasMade) {
    mgd::testing::TempDir other;
    std::filesystem::create_directories(other / "d");
    // A key file of 31 bytes is refused. The database file exists all the same, which pins the
    // order inside open_at: the database is made first, then the key is read.
    std::ofstream(other / "d/host.key") << std::string(31, 'k');
    EXPECT_THROW(mgd::app::App::open_at(mgd::core::paths::Paths{other / "d"}, {}), std::runtime_error);
    EXPECT_TRUE(std::filesystem::exists(other / "d/mossygecko.sqlite"));
}

TEST_F(AppTest, SavesStoreThenAnnounce) {
    auto s = chat("c1");
    app->save_session(s);
    app->save_workspace(workspace("w"));
    // Sequence numbers start at 1 and grow even when the same entry is appended twice.
    EXPECT_EQ(app->append_journal("c1", dom::journal::TurnEnded{"x"}).seq, 1);
    EXPECT_EQ(app->append_journal("c1", dom::journal::TurnEnded{"x"}).seq, 2);
    EXPECT_EQ(drain(), (std::vector<std::string>{"sessionChanged", "workspaceChanged", "journalAppended",
                                                 "journalAppended"}));
    // An edit of an unknown chat throws and leaves no event behind.
    EXPECT_THROW(app->edit_session("nope", [](dom::AgentSession&) {}), mgd::store::NotFound);
    EXPECT_TRUE(drain().empty());
}

TEST_F(AppTest, UpdateSessionBookkeeping) {
    // The store's clock counts milliseconds: each update comes a tick later, so that the
    // workspace's last activity moves on every time.
    const auto next_tick = [] {
        const auto at = mgd::store::now();
        while (mgd::store::now() == at) std::this_thread::sleep_for(std::chrono::microseconds(200));
    };
    workspace("w");
    auto s = chat("c1");
    // Both flags are set beforehand because the first update must clear them, though its edit
    // touches neither.
    s.archived = s.retired = true;
    app->store.put(Table::Sessions, "c1", s);
    next_tick();
    auto before = mgd::store::now();
    auto edited = app->update_session("c1", [](dom::AgentSession& c) { c.queuedPrompts.emplace_back(); });
    EXPECT_GE(edited.lastActivityAt, before);
    EXPECT_FALSE(edited.archived);
    EXPECT_FALSE(edited.retired);
    next_tick();
    // The edit sets turnStopped itself, yet the result has it false: going to Working begins a new
    // turn, and that bookkeeping is applied after the edit.
    edited = app->update_session("c1", [](dom::AgentSession& c) {
        c.queuedPrompts.clear();
        c.activity = A::Working;
        c.turnStopped = true;
    });
    ASSERT_TRUE(edited.turnStartedAt);
    EXPECT_FALSE(edited.turnStopped);
    auto started = *edited.turnStartedAt;
    next_tick();
    // Waiting for input belongs to the same turn, so the start time stays although the clock has
    // moved on.
    edited = app->update_session("c1", [](dom::AgentSession& c) { c.activity = A::NeedsInput; });
    EXPECT_EQ(edited.turnStartedAt, std::optional<std::int64_t>(started));
    EXPECT_EQ(app->store.require<dom::Workspace>(Table::Workspaces, "w").status, dom::WorkspaceStatus::Doing);
    auto names = drain();
    EXPECT_EQ(std::count(names.begin(), names.end(), "sessionChanged"), 3);
    EXPECT_EQ(std::count(names.begin(), names.end(), "workspaceChanged"), 3); // last activity grows each time
}

// Writers on several threads: every client and task reads a chat's state from its events, so
// the last event must be the change stored last, whichever thread stored it.
TEST_F(AppTest, AChatsEventsComeInTheOrderItsChangesWereStored) {
    chat("c1", std::nullopt);
    constexpr int writers = 4, edits = 1500;
    int stored = 0; // only touched inside edits, under the store's lock
    auto numbered = [&stored](dom::AgentSession& c) { c.title = std::to_string(++stored); };
    auto order = race(
        writers,
        [&](int t) {
            // Neighbouring threads alternate out of step: at i = 0 threads 0 and 2 call
            // update_session while 1 and 3 call edit_session, so both ways of writing race each
            // other.
            for (int i = 0; i < edits; ++i)
                (t + i) % 2 ? (void)app->edit_session("c1", numbered) : (void)app->update_session("c1", numbered);
        },
        "sessionChanged",
        [](const mg_proto::json::Value& data) {
            return std::stoll(mg_proto::json::from_value<dom::AgentSession>(data).title);
        });
    EXPECT_EQ(order.behind, 0);
    // 4 writers with 1500 edits each must end at title 6000, which also proves that the event of
    // the last change arrived.
    EXPECT_EQ(order.highest, writers * edits);
}

// The workspace follows its chats from their writers' threads: its events too must end with
// what was stored last, or a client keeps an older last activity or lane.
TEST_F(AppTest, AWorkspacesEventsComeInTheOrderItsChangesWereStored) {
    workspace("w");
    // Each writer has a chat of its own, so the workspace is the row they all contend for.
    constexpr int writers = 8, edits = 500;
    for (int t = 0; t < writers; ++t)
        chat("c" + std::to_string(t));
    auto order = race(
        writers,
        [&](int t) {
            for (int i = 0; i < edits; ++i)
                app->update_session("c" + std::to_string(t), [](dom::AgentSession& c) { c.unread = !c.unread; });
        },
        "workspaceChanged",
        [](const mg_proto::json::Value& data) {
            // Many updates fall in the same millisecond; equal times pass, and only a step back in
            // time counts as behind.
            return mg_proto::json::from_value<dom::Workspace>(data).lastActivityAt;
        });
    EXPECT_EQ(order.behind, 0);
    EXPECT_EQ(order.highest, app->store.require<dom::Workspace>(Table::Workspaces, "w").lastActivityAt);
}

TEST_F(AppTest, AlertsAreHandedOver) {
    std::vector<ChatAlertKind> seen;
    app->hooks.alert = [&](mgd::app::App&, const dom::AgentSession&, ChatAlertKind k) { seen.push_back(k); };
    chat("c1", std::nullopt);
    // Going to Working raises no alert. Idle after Working gives Finished, and Error after Idle
    // gives Failed, hence two alerts from three updates.
    for (auto a : {A::Working, A::Idle, A::Error})
        app->update_session("c1", [a](dom::AgentSession& c) { c.activity = a; });
    EXPECT_EQ(seen, (std::vector<ChatAlertKind>{ChatAlertKind::Finished, ChatAlertKind::Failed}));
}

TEST(Alerts, Table) {
    using K = ChatAlertKind;
    // Each row is the activity before, the activity after and the alert. Staying in a state raises
    // nothing, and coming to rest counts as Finished after Working or NeedsInput but not after
    // Error, which was already reported as Failed.
    const std::tuple<A, A, std::optional<K>> cases[] = {
        {A::Working, A::Idle, K::Finished},       {A::Working, A::Monitoring, K::Finished},
        {A::Working, A::Error, K::Failed},        {A::Idle, A::Error, K::Failed},
        {A::Error, A::Error, std::nullopt},       {A::Error, A::Idle, std::nullopt},
        {A::Error, A::NeedsInput, K::NeedsInput}, {A::NeedsInput, A::NeedsInput, std::nullopt},
        {A::NeedsInput, A::Idle, K::Finished},    {A::Working, A::Working, std::nullopt},
        {A::Monitoring, A::Error, K::Failed},     {A::Idle, A::Working, std::nullopt},
    };
    for (auto [b, a, k] : cases)
        EXPECT_EQ(mgd::app::alert_for(b, a), k) << int(b) << "->" << int(a);
}

TEST_F(AppTest, SessionWorkspace) {
    auto free_chat = chat("f", std::nullopt);
    free_chat.title = "Loose ends";
    try {
        app->session_workspace(free_chat);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Loose ends is a free chat");
    }
    workspace("w");
    EXPECT_EQ(app->session_workspace(chat("c")).id, "w");
}

TEST_F(AppTest, StatusFollowsOwnChatsAndTheOrchestrator) {
    using S = dom::WorkspaceStatus;
    // Workspace d is delegated by chat oc, which lives in workspace o, so the status of o depends
    // on d as well as on its own chat. Chat fc also sits in d and is working, but carries a
    // schedule id.
    auto orch_ws = workspace("o", S::Doing);
    auto orch_chat = chat("oc", "o");
    auto delegated = workspace("d", S::Done);
    delegated.orchestratorSessionId = "oc";
    app->store.put(Table::Workspaces, "d", delegated);
    auto worker = chat("dc", "d");
    auto friend_chat = chat("fc", "d");
    friend_chat.activity = A::Working;
    friend_chat.scheduleId = "s";
    app->store.put(Table::Sessions, "fc", friend_chat);

    mgd::app::status::refresh_workspace(*app, "d");
    // The working chat fc does not lift d out of Done: a scheduled chat is left out of the status.
    EXPECT_EQ(app->store.require<dom::Workspace>(Table::Workspaces, "d").status, S::Done);

    worker.activity = A::Working;
    app->store.put(Table::Sessions, "dc", worker);
    mgd::app::status::refresh_all(*app);
    EXPECT_EQ(app->store.require<dom::Workspace>(Table::Workspaces, "d").status, S::Doing);
    EXPECT_EQ(app->store.require<dom::Workspace>(Table::Workspaces, "o").status, S::Doing); // delegating

    // A chat at rest with something unread puts its workspace in Review, and the chat's later
    // activity time of 5000 is carried up to the workspace.
    worker.activity = A::Idle;
    worker.unread = true;
    worker.lastActivityAt = 5000;
    app->store.put(Table::Sessions, "dc", worker);
    mgd::app::status::refresh_workspace(*app, "d");
    auto d = app->store.require<dom::Workspace>(Table::Workspaces, "d");
    EXPECT_EQ(d.status, S::Review);
    EXPECT_EQ(d.lastActivityAt, 5000);
    // Only d was refreshed, yet o changes too: with dc at rest nothing delegated is working, so o
    // falls from Doing to Done.
    EXPECT_EQ(app->store.require<dom::Workspace>(Table::Workspaces, "o").status, S::Done); // followed the link

    // Leaving takes a workspace out of Review only when none of its chats is unread, so the first
    // call changes nothing and the second, after the flag is cleared, gives Done.
    mgd::app::status::leave_workspace(*app, "d");
    EXPECT_EQ(app->store.require<dom::Workspace>(Table::Workspaces, "d").status, S::Review); // still unread
    worker.unread = false;
    app->store.put(Table::Sessions, "dc", worker);
    mgd::app::status::leave_workspace(*app, "d");
    EXPECT_EQ(app->store.require<dom::Workspace>(Table::Workspaces, "d").status, S::Done);
}

TEST_F(AppTest, StatusStopsOnAnOrchestrationCycle) {
    auto a = workspace("a", dom::WorkspaceStatus::Done);
    auto b = workspace("b", dom::WorkspaceStatus::Done);
    auto ca = chat("ca", "a");
    ca.activity = A::Working;
    app->store.put(Table::Sessions, "ca", ca);
    chat("cb", "b");
    // Workspace a is orchestrated from chat cb in b, and b from chat ca in a, so following the
    // links from a leads back to a. The refresh must end there and still give a the status Doing,
    // from its own working chat ca.
    a.orchestratorSessionId = "cb";
    b.orchestratorSessionId = "ca";
    app->store.put(Table::Workspaces, "a", a);
    app->store.put(Table::Workspaces, "b", b);
    EXPECT_NO_THROW(mgd::app::status::refresh_workspace(*app, "a"));
    EXPECT_EQ(app->store.require<dom::Workspace>(Table::Workspaces, "a").status, dom::WorkspaceStatus::Doing);
}

} // namespace

#include "mgd/app/host_settings.hpp"

namespace {

TEST_F(AppTest, HostSettings) {
    auto d = mgd::app::host_settings::get(*app);
    EXPECT_EQ(d.maxAwakeAgents, 10u);
    EXPECT_EQ(d.sleepAfterSecs, 1800u);
    auto zero = d;
    // Zero awake agents is refused by an exception with a text of its own, and the refused change
    // sends no event.
    zero.maxAwakeAgents = 0;
    try {
        mgd::app::host_settings::set(*app, zero);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "at least one agent must stay awake");
    }
    EXPECT_TRUE(drain().empty());
    // Starts again from the defaults, not from the refused copy. One is the lowest accepted number
    // of awake agents, while sleepAfterSecs may be zero.
    auto one = d;
    one.maxAwakeAgents = 1;
    one.sleepAfterSecs = 0;
    EXPECT_EQ(mgd::app::host_settings::set(*app, one), one);
    EXPECT_EQ(mgd::app::host_settings::get(*app), one);
    // The accepted change is announced exactly once; reading the settings adds no event.
    EXPECT_EQ(drain(), std::vector<std::string>{"hostSettingsChanged"});
}

} // namespace
