// Claude accounts against the real daemon, with a small script in place of the `claude` program:
// "auth login" records a login in the configuration folder it is run for, "auth status" reports
// it, "auth logout" removes it. Every run is written to a log.
#include "client.hpp"
#include "../acp/agent.hpp"
#include "../workspaces/repo.hpp"

#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "mg_proto/claude_accounts/accounts.hpp"
#include "mg_proto/domain/host.hpp"
#include "mg_proto/domain/provider.hpp"
#include "mg_proto/domain/session.hpp"
#include "mg_proto/messages/event.hpp"
#include "mg_proto/schedule/schedule.hpp"
#include "mgd/claude_accounts/logins.hpp"

namespace mgd::rpc_testing {
namespace {

namespace ca = mg_proto::claude_accounts;
namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
namespace evs = mg_proto::messages::events;
namespace json = mg_proto::json;
using K = RequestKind;

// The temporary stream is closed at the end of the statement, so the whole text is on disk before
// the mode changes and before anything runs the file. The mode is replaced, not added to, and ends
// as 0700. The path comes back so that a member initialiser can write the script and keep its
// place in one step.
fs::path executable(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text;
    fs::permissions(file, fs::perms::owner_all);
    return file;
}

// A file that does not exist reads as an empty string, since the stream fails to open and both
// iterators are then at the end. Polling loops and "not in the log" checks rely on that while no
// run has written the log yet.
std::string read(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The script's folder and log live beside the daemon's folders, so it is written before the
// daemon starts.
struct FakeClaude {
    // Members are initialised in the order they are declared, and both paths below are built from
    // this folder, so it has to stay first.
    TempDir dir;
    fs::path log = dir / "claude.log";
    // The name holds a blank and a single quote on purpose: a command line that leaves it unquoted
    // would break apart. Inside the script, the folder falls back to `$HOME/.claude` when
    // CLAUDE_CONFIG_DIR is unset or empty. Each run first logs one line such as "auth status
    // /path/to/folder", and tests search for those lines to learn which folder a command ran for.
    fs::path program = executable(dir / "fake claude's",
                                  "#!/bin/sh\n"
                                  "dir=\"${CLAUDE_CONFIG_DIR:-$HOME/.claude}\"\n"
                                  "echo \"$1 $2 $dir\" >> '" + (dir / "claude.log").string() + "'\n"
                                  "case \"$1 $2\" in\n"
                                  "'auth status') cat \"$dir/login.json\" 2>/dev/null || echo '{\"loggedIn\": false}' ;;\n"
                                  "'auth login') mkdir -p \"$dir\"; echo '{\"loggedIn\": true, \"email\": \"a@example.com\", "
                                  "\"orgName\": null}' > \"$dir/login.json\" ;;\n"
                                  "'auth logout') rm -f \"$dir/login.json\" ;;\n"
                                  "esac\n");
};

// The helpers send requests through one client and turn the JSON replies into records. A refused
// request throws HostError out of them, so tests that expect a refusal use `client.failure`
// instead. There are two ways to wait: by consuming events (`changed_until`, `settle`) or by
// polling requests (`chat_until`, `host_limits`), which takes nothing off the event stream.
class AccountRequests : public ::testing::Test {
protected:
    ca::ClaudeAccountAdded add(const std::string& name) {
        return json::from_value<ca::ClaudeAccountAdded>(
            client.call(Request::make<K::ClaudeAccountAdd>(req::ClaudeAccountAdd{name})));
    }
    ca::ClaudeAccounts list() {
        return json::from_value<ca::ClaudeAccounts>(client.call(Request::make<K::ClaudeAccountsList>()));
    }
    // No id means the main login. Positions start at 0 and count the main login along with the
    // added accounts, so with two accounts the range is 0 to 2.
    ca::ClaudeAccounts move(std::optional<std::string> id, std::uint64_t position) {
        return json::from_value<ca::ClaudeAccounts>(
            client.call(Request::make<K::ClaudeAccountMove>(req::ClaudeAccountMove{std::move(id), position})));
    }
    // The main login is not among these names; where it stands shows only in `mainPosition`.
    static std::vector<std::string> names(const ca::ClaudeAccounts& a) {
        std::vector<std::string> out;
        for (const auto& account : a.accounts)
            out.push_back(account.name);
        return out;
    }
    // The first "claudeAccountsChanged" that satisfies `done`.
    template <class Done>
    ca::ClaudeAccounts changed_until(Done done) {
        // The bound counts events, not time; silence ends the wait through the time limit in
        // `next_event`. Events that do not match are dropped for good, so waits must be written in
        // the order the changes happen. An event already queued before the call can match too.
        for (int i = 0; i < 5000; ++i) {
            auto e = client.next_event();
            // `get` gives null for events of another kind, so `done` sees only account lists.
            if (auto* c = e.get<evs::ClaudeAccountsChanged>(); c && done(c->accounts))
                return c->accounts;
        }
        throw std::runtime_error("the accounts never changed that way");
    }
    // A chat whose agent writes the CLAUDE_CONFIG_DIR it was started with, then fails.
    dom::AgentSession chat() {
        // The script exits right after its one line, without answering as an agent, which is what
        // brings the chat to the Error state that `settle` waits for. A start without
        // CLAUDE_CONFIG_DIR is logged as "main".
        fs::path agent = executable(claude.dir / "agent",
                                    "#!/bin/sh\necho \"${CLAUDE_CONFIG_DIR:-main}\" >> '" + agent_log.string() + "'\n");
        dom::ProviderConfig config{"plain", "Plain", true, agent.string(), std::vector<std::string>{}, {}};
        client.call(Request::make<K::ProviderSet>(req::ProviderSet{config}));
        return json::from_value<dom::AgentSession>(
            client.call(Request::make<K::SessionCreate>(req::SessionCreate{std::nullopt, "plain", std::nullopt})));
    }
    // A chat on the scripted agent playing `script` (JSON text); it can be restarted on its session.
    dom::AgentSession scripted_chat(const std::string& script) {
        // `substr(1)` drops the opening brace so that the script's members follow the "initialize"
        // one: `{"turns": []}` becomes `{"initialize": {...}, "turns": []}`. The script must
        // therefore start with its brace, with no blank before it, and have at least one member,
        // or the joined text is not valid JSON.
        auto with_load = json::parse(R"({"initialize": {"agentCapabilities": {"loadSession": true}}, )" + script.substr(1));
        // The fixture holds one scripted agent at a time: a second call replaces the object from
        // the first and sets the provider "scripted" anew with the new arguments.
        scripted = std::make_unique<testing::ScriptedAgent>(scripts, with_load, "scripted");
        dom::ProviderConfig config{"scripted", "Scripted", true, testing::node_binary(), scripted->args(), {}};
        client.call(Request::make<K::ProviderSet>(req::ProviderSet{config}));
        return json::from_value<dom::AgentSession>(
            client.call(Request::make<K::SessionCreate>(req::SessionCreate{std::nullopt, "scripted", std::nullopt})));
    }
    // Returns once the request is answered, not when the turn ends; a turn may still be waiting
    // for a file. Callers follow up with `chat_until` or an event.
    void prompt(const std::string& chat_id, const std::string& text) {
        client.call(Request::make<K::SessionPrompt>(req::SessionPrompt{chat_id, {dom::prompt::Text{text}}}));
    }
    // The chat's record once `done` holds for it (polled: the events are followed elsewhere).
    template <class Done>
    dom::AgentSession chat_until(const std::string& chat_id, Done done) {
        // 1200 rounds of 50 ms give about 60 s, plus the time the requests take. An unknown id is
        // not an error here, it just runs into the bound.
        for (int i = 0; i < 1200; ++i) {
            auto chats = json::from_value<std::vector<dom::AgentSession>>(client.call(Request::make<K::SessionsList>()));
            for (const auto& c : chats)
                if (c.id == chat_id && done(c))
                    return c;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        throw std::runtime_error("the chat never got there");
    }
    // Empty as long as no chat on the main login has reported a limit.
    std::optional<dom::RateLimits> host_limits() {
        return json::from_value<dom::HostInfo>(client.call(Request::make<K::HostInfo>())).rateLimits;
    }
    // Waits for a chat made by `chat()` to come to rest after its agent has failed. It consumes
    // events of every kind on the way, "claudeAccountsChanged" included, so a later
    // `changed_until` cannot see those.
    void settle(const std::string& chat_id) {
        for (int i = 0; i < 5000; ++i) {
            auto e = client.next_event();
            if (auto* s = e.get<evs::SessionChanged>();
                s && s->session.id == chat_id && s->session.activity == dom::AgentActivity::Error)
                return;
        }
        throw std::runtime_error("the chat never settled");
    }

    // The order of the members matters. The script must exist before `host` starts a daemon that
    // is told its path, and `client` needs the address and token of a running host. Destruction
    // goes the other way: the client goes first and the script's folder outlives the host.
    FakeClaude claude;
    fs::path agent_log = claude.dir / "agent.log";
    testing::TempDir scripts;
    std::unique_ptr<testing::ScriptedAgent> scripted;
    // Naming the program here also keeps Host from adding its own `--claude-cli`, which points to
    // a file that does not exist.
    Host host{{"--claude-cli", claude.program.string()}};
    Client client{host, host.token()};
};

TEST_F(AccountRequests, NamesAreTrimmedAndUniqueIgnoringAsciiCase) {
    // Blanks and tabs go from both ends before the name is stored.
    EXPECT_EQ(add("  Work \t").account.name, "Work");
    // The message repeats the name as it was asked for, not the stored "Work".
    EXPECT_EQ(client.failure(Request::make<K::ClaudeAccountAdd>(req::ClaudeAccountAdd{"wORK"})),
              "there already is a Claude account named wORK");
    EXPECT_EQ(client.failure(Request::make<K::ClaudeAccountAdd>(req::ClaudeAccountAdd{"   "})),
              "a Claude account needs a name");
    // Only ASCII letters fold: ö and Ö are two names.
    add("\xc3\xb6");
    // In UTF-8 the names are C3 B6 and C3 96. Their second bytes differ by 0x20, the same distance
    // as between "a" and "A", so a fold that flips that bit in any byte would take them for one
    // name.
    add("\xc3\x96");
    EXPECT_EQ(names(list()), (std::vector<std::string>{"Work", "\xc3\xb6", "\xc3\x96"}));
}

// Two adds of one name at once, from two connections: one wins, the other is told the name is
// taken, round after round.
TEST_F(AccountRequests, TwoAddsOfOneNameAtOnceMakeOneAccount) {
    // A second connection with its own key, admitted by the same token.
    Client other{host, host.token()};
    std::vector<std::string> expected;
    for (int round = 0; round < 8; ++round) {
        // The names differ only in case, so they collide through the case rule, and the name in
        // the reply tells which of the two requests won.
        const std::string name = "Race " + std::to_string(round), shouted = "RACE " + std::to_string(round);
        // Kept while the requests run: they are sent by reference.
        const auto one = Request::make<K::ClaudeAccountAdd>(req::ClaudeAccountAdd{name});
        const auto two = Request::make<K::ClaudeAccountAdd>(req::ClaudeAccountAdd{shouted});
        // Starts the request and returns its future at once. `Client::call` would block until the
        // reply, and the second add would then begin only after the first had ended.
        auto ask = [](Client& c, const Request& r) {
            return boost::asio::co_spawn(c.executor(), c.connection()->request_value(r), boost::asio::use_future);
        };
        auto first = ask(client, one);
        auto second = ask(other, two);
        std::vector<std::string> failures;
        std::optional<std::string> added;
        for (auto* f : {&first, &second}) {
            try {
                added = json::from_value<ca::ClaudeAccountAdded>(wait(std::move(*f))).account.name;
            } catch (const mg_client::HostError& e) {
                // Only a refusal by the host counts as losing. A timeout or a broken connection is
                // another exception and ends the test.
                failures.push_back(e.what());
            }
        }
        // Checked before `added` is dereferenced below; it is empty when both requests were
        // refused.
        ASSERT_TRUE(added) << "round " << round << ": " << failures.size() << " failed";
        ASSERT_EQ(failures.size(), 1u) << "round " << round << ": both were added";
        // The refusal names the loser: if "Race 3" was added, the message speaks of "RACE 3".
        EXPECT_EQ(failures[0], "there already is a Claude account named " + (*added == name ? shouted : name));
        expected.push_back(*added);
    }
    EXPECT_EQ(names(list()), expected);
}

TEST_F(AccountRequests, OrderPlacesTheMainLoginAndRefusesPositionsPastTheEnd) {
    auto a = add("A").account;
    auto b = add("B").account;
    auto listed = list();
    EXPECT_EQ(names(listed), (std::vector<std::string>{"A", "B"}));
    // New accounts go behind the main login, which starts at the head: [main, A, B].
    EXPECT_EQ(listed.mainPosition, 0u);
    EXPECT_FALSE(listed.accounts[0].rateLimits);

    // [main, A, B] becomes [A, main, B]. The names stay in the same order, so only `mainPosition`
    // shows the move.
    auto moved = move(std::nullopt, 1);
    EXPECT_EQ(names(moved), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(moved.mainPosition, 1u);
    // The event must carry the same list as the reply. Events left over from the two adds have the
    // main login at 0 and are passed over.
    EXPECT_EQ(moved, changed_until([](const ca::ClaudeAccounts& c) { return c.mainPosition == 1; }));

    // [A, main, B] with A moved to the end: [main, B, A].
    moved = move(a.id, 2);
    EXPECT_EQ(names(moved), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(moved.mainPosition, 0u);

    // Two accounts and the main login make three places, 0 to 2, so 3 is the first position
    // refused.
    EXPECT_EQ(client.failure(Request::make<K::ClaudeAccountMove>(req::ClaudeAccountMove{b.id, 3})),
              "position 3 is past the last of the 3 Claude logins");
    EXPECT_EQ(client.failure(Request::make<K::ClaudeAccountMove>(req::ClaudeAccountMove{"nobody", 0})),
              "no claude_accounts with id nobody");
}

TEST_F(AccountRequests, FolderSharesTheMainConfigurationButKeepsItsOwnState) {
    // The main configuration is written before the add, because the checks right after it look at
    // what the add put into the account's folder.
    fs::create_directories(host.home() / ".claude");
    std::ofstream(host.home() / ".claude/settings.json") << "{}";
    std::ofstream(host.home() / ".claude.json") << R"({"mcpServers": {"x": {"command": "y"}}, "oauth": "secret"})";
    auto account = add("Work").account;

    fs::path dir = host.data() / "claude-accounts" / account.id;
    EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
    // A link, not a copy: a later change to the main settings shows in the account as well.
    EXPECT_EQ(fs::read_symlink(dir / "settings.json"), host.home() / ".claude/settings.json");
    // `symlink_status` looks at the entry itself. Without it, a link to the missing main "skills"
    // folder would count as absent and slip through.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "skills")));
    // Only the servers come over, nothing else of the main state.
    EXPECT_EQ(json::parse(read(dir / ".claude.json")), json::parse(R"({"mcpServers": {"x": {"command": "y"}}})"));
    // Mode 0600: the state file is for the owner alone, like the folder around it with 0700.
    EXPECT_EQ(fs::status(dir / ".claude.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(AccountRequests, TheLoginTerminalRunsTheProgramAndTheWatchRecordsTheLogin) {
    auto added = add("Work");
    EXPECT_EQ(added.terminal.title, "Claude login: Work");
    // The program path holds a quote and a blank: typed as one shell word all the same.
    auto seen = changed_until([](const ca::ClaudeAccounts& c) { return !c.accounts.empty() && c.accounts[0].login; });
    // The script's `"orgName": null` arrives as an empty optional, not as an empty string.
    EXPECT_EQ(seen.accounts[0].login, (ca::ClaudeLogin{"a@example.com", std::nullopt}));
    fs::path dir = host.data() / "claude-accounts" / added.account.id;
    // The folder in the log line shows that the login ran with CLAUDE_CONFIG_DIR set to the
    // account's own folder, not to the main one.
    EXPECT_NE(read(claude.log).find("auth login " + dir.string()), std::string::npos);
    EXPECT_EQ(list().accounts[0].login, seen.accounts[0].login);
}

TEST_F(AccountRequests, ListingRefreshesLoginsAndNoticesALogoutFromOutside) {
    auto account = add("Work").account;
    // The login must be recorded first. Otherwise the terminal could still write login.json after
    // it is removed below, and the logout would never show.
    changed_until([](const ca::ClaudeAccounts& c) { return c.accounts[0].login.has_value(); });
    fs::remove(host.data() / "claude-accounts" / account.id / "login.json");
    // The reply is ignored, because the refresh it sets off reports its finding by an event. The
    // wait above has consumed the events from before the login, so the next list without one can
    // only come from this logout.
    list();
    changed_until([](const ca::ClaudeAccounts& c) { return !c.accounts[0].login; });
}

TEST_F(AccountRequests, AChatSwitchesAccountAndItsAgentRestartsOnTheAccountFolder) {
    auto account = add("Work").account;
    auto c = chat();
    // Switching is refused while a chat is busy, so its first agent run has to be over.
    settle(c.id);
    EXPECT_EQ(client.failure(Request::make<K::SessionSetAccount>(req::SessionSetAccount{c.id, "nobody"})),
              "no claude_accounts with id nobody");
    EXPECT_EQ(client.failure(Request::make<K::SessionSetAccount>(req::SessionSetAccount{"nochat", account.id})),
              "no sessions with id nochat");

    auto switched = json::from_value<dom::AgentSession>(
        client.call(Request::make<K::SessionSetAccount>(req::SessionSetAccount{c.id, account.id})));
    EXPECT_EQ(switched.accountId, account.id);
    client.call(Request::make<K::SessionPrompt>(req::SessionPrompt{c.id, {dom::prompt::Text{"hi"}}}));
    fs::path dir = host.data() / "claude-accounts" / account.id;
    // The prompt starts the agent again, which fails again; then the chat is at rest.
    for (int i = 0; i < 600; ++i) {
        // Polled for up to about 30 s. `settle` would not do: the chat is already in Error when it
        // is switched, so an event from before the new run could match.
        auto chats = json::from_value<std::vector<dom::AgentSession>>(client.call(Request::make<K::SessionsList>()));
        // All three must hold before the removal further down, which is refused for a busy chat:
        // the agent was started on the account's folder, it has failed, and no prompt is left in
        // the queue. If they never do, the loop just ends and the checks below print the log.
        if (read(agent_log).ends_with(dir.string() + "\n") && chats.at(0).activity == dom::AgentActivity::Error &&
            chats.at(0).queuedPrompts.empty())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::string started = read(agent_log);
    EXPECT_TRUE(started.starts_with("main\n")) << started;
    // The leading line break makes sure that the folder is a whole line of its own, after the
    // "main" line of the first start.
    EXPECT_TRUE(started.ends_with("\n" + dir.string() + "\n")) << started;

    // Removal logs the account out, puts the chat back on the main login and deletes the folder.
    client.call(Request::make<K::ClaudeAccountRemove>(req::ClaudeAccountRemove{account.id}));
    // The log is read right after the reply, so the logout has to be finished by the time the
    // removal is answered, and it has to run before the folder is deleted.
    EXPECT_NE(read(claude.log).find("auth logout " + dir.string()), std::string::npos);
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_TRUE(list().accounts.empty());
    auto sessions = json::from_value<std::vector<dom::AgentSession>>(client.call(Request::make<K::SessionsList>()));
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_FALSE(sessions[0].accountId);
    EXPECT_EQ(client.failure(Request::make<K::ClaudeAccountRemove>(req::ClaudeAccountRemove{account.id})),
              "no claude_accounts with id " + account.id);
}

TEST_F(AccountRequests, AnAccountWhoseFolderIsAlreadyGoneIsStillRemoved) {
    auto account = add("Work").account;
    // The login terminal writes into the folder; once its login is recorded nothing else does.
    changed_until([](const ca::ClaudeAccounts& c) { return c.accounts[0].login.has_value(); });
    // The script's logout still succeeds on the missing folder, since `rm -f` does not complain
    // about a file that is not there.
    fs::remove_all(host.data() / "claude-accounts" / account.id);
    client.call(Request::make<K::ClaudeAccountRemove>(req::ClaudeAccountRemove{account.id}));
    EXPECT_TRUE(list().accounts.empty());
}

TEST_F(AccountRequests, NewChatsTakeTheHeadOfTheOrder) {
    auto account = add("Work").account;
    // [main, Work] becomes [Work, main]. With the main login at the head, a new chat has no
    // `accountId` at all.
    move(account.id, 0);
    auto c = chat();
    EXPECT_EQ(c.accountId, account.id);
}

TEST_F(AccountRequests, RemovalWaitsForBusyChatsThenMovesSchedulesAndProjectsOffTheAccount) {
    namespace sch = mg_proto::schedule;
    auto account = add("Work").account;
    auto c = chat();
    // The chat must be at rest both for the switch below and so that the queued prompt added later
    // is the only thing that makes it busy.
    settle(c.id);
    client.call(Request::make<K::SessionSetAccount>(req::SessionSetAccount{c.id, account.id}));

    // A project and a schedule that remember the account, written beside the daemon.
    auto store = workspaces_testing::host_store(host);
    auto project = workspaces_testing::git_project(claude.dir.path(), "p1");
    project.lastAccount = ca::ChatAccount{account.id};
    store.put(store::Table::Projects, project.id, project);
    sch::Schedule schedule;
    schedule.id = "s1";
    schedule.settings.name = "Nightly";
    schedule.settings.projectId = project.id;
    schedule.settings.agentId = "plain";
    schedule.settings.prompt = {dom::prompt::Text{"look"}};
    schedule.settings.frequency = sch::DailyFrequency{"03:00", {}};
    // Disabled, so that the daemon does not start a chat from it if the test happens to run at
    // 03:00.
    schedule.settings.enabled = false;
    schedule.settings.accountId = account.id;
    store.put(store::Table::Schedules, schedule.id, schedule);

    // A chat with a prompt waiting is busy: nothing changes, and the account is not logged out.
    auto busy = store.update<dom::AgentSession>(store::Table::Sessions, c.id, [](dom::AgentSession& s) {
        s.queuedPrompts.push_back({"q1", {dom::prompt::Text{"later"}}});
    });
    EXPECT_EQ(client.failure(Request::make<K::ClaudeAccountRemove>(req::ClaudeAccountRemove{account.id})),
              busy.title + " on Work is busy; remove the account once it is done or stopped");
    // The busy check comes before any effect: a refusal after the logout would leave an account
    // that is still listed but no longer logged in.
    EXPECT_EQ(read(claude.log).find("auth logout"), std::string::npos);
    EXPECT_EQ(store.require<sch::Schedule>(store::Table::Schedules, "s1").settings.accountId, account.id);
    EXPECT_EQ(list().accounts.size(), 1u);

    // With the queue empty the chat is free again, although its activity is still Error: a failed
    // chat does not hold its account.
    store.update<dom::AgentSession>(store::Table::Sessions, c.id,
                                    [](dom::AgentSession& s) { s.queuedPrompts.clear(); });
    client.call(Request::make<K::ClaudeAccountRemove>(req::ClaudeAccountRemove{account.id}));
    // The schedule, the project and the chat all stay, since `require` still finds them; they only
    // lose their link to the account and fall back to the main login.
    EXPECT_FALSE(store.require<sch::Schedule>(store::Table::Schedules, "s1").settings.accountId);
    EXPECT_FALSE(store.require<dom::Project>(store::Table::Projects, "p1").lastAccount);
    EXPECT_FALSE(store.require<dom::AgentSession>(store::Table::Sessions, c.id).accountId);
    EXPECT_TRUE(changed_until([](const ca::ClaudeAccounts& a) { return a.accounts.empty(); }).accounts.empty());
}

TEST_F(AccountRequests, ABusyChatKeepsItsAccountUntilItIsDone) {
    auto account = add("Work").account;
    // The scripted turn stays open until this file exists, so the test decides how long the chat
    // is busy.
    const auto go = claude.dir / "go";
    auto c = scripted_chat(R"({"turns": [[{"text": "working"}, {"waitFile": ")" + go.string() + R"("}]]})");
    prompt(c.id, "work");
    // Without this wait the switch could reach the daemon before the turn has begun and be
    // accepted.
    c = chat_until(c.id, [](const dom::AgentSession& s) { return s.activity == dom::AgentActivity::Working; });

    // Neither an added account nor the main login while it works; nothing changes.
    const std::string busy = c.title + " is busy; switch its Claude account once it is done or stopped";
    EXPECT_EQ(client.failure(Request::make<K::SessionSetAccount>(req::SessionSetAccount{c.id, account.id})), busy);
    // The chat is on the main login already, yet asking for that is refused too: being busy is
    // checked without regard to whether anything would change.
    EXPECT_EQ(client.failure(Request::make<K::SessionSetAccount>(req::SessionSetAccount{c.id, std::nullopt})), busy);
    // A condition that always holds makes `chat_until` return the chat's current record.
    EXPECT_FALSE(chat_until(c.id, [](const dom::AgentSession&) { return true; }).accountId);

    std::ofstream(go) << "go";
    chat_until(c.id, [](const dom::AgentSession& s) { return s.activity == dom::AgentActivity::Idle; });
    auto switched = json::from_value<dom::AgentSession>(
        client.call(Request::make<K::SessionSetAccount>(req::SessionSetAccount{c.id, account.id})));
    EXPECT_EQ(switched.accountId, account.id);
}

TEST_F(AccountRequests, RateLimitsAreKeptPerAccountApartFromTheMainLogin) {
    auto work = add("Work").account;
    auto home = add("Home").account;
    // Each agent process plays the turns from the first: the first prompt of each chat reports
    // the five-hour window, the second the weekly one.
    const std::string script = R"({"turns": [
        [{"rateLimit": {"status": "allowed_warning", "rateLimitType": "five_hour", "utilization": 0.9,
                        "resetsAt": 1700000000}}, {"text": "one"}],
        [{"rateLimit": {"status": "allowed", "rateLimitType": "seven_day", "utilization": 0.5,
                        "resetsAt": 1700500000}}, {"text": "two"}]]})";
    // [main, Work, Home] becomes [Work, main, Home], so the next chat starts on Work.
    move(work.id, 0);
    auto on_work = scripted_chat(script);
    ASSERT_EQ(on_work.accountId, work.id);
    prompt(on_work.id, "first");
    // The size and id are checked first, so the index is valid and the limits are known to be
    // Work's.
    auto seen = changed_until([&](const ca::ClaudeAccounts& a) {
        return a.accounts.size() == 2 && a.accounts[0].id == work.id && a.accounts[0].rateLimits;
    });
    // The agent reports the reset in seconds and the record keeps milliseconds: 1700000000 becomes
    // 1700000000000.
    const dom::RateLimitWindow five_hour{"five_hour", 0.9, 1700000000000};
    EXPECT_EQ(*seen.accounts[0].rateLimits, (dom::RateLimits{"allowed_warning", {five_hour}}));
    EXPECT_EQ(seen.accounts[1].id, home.id);
    EXPECT_FALSE(seen.accounts[1].rateLimits);
    EXPECT_FALSE(host_limits());

    // A later report merges into the same account's windows.
    chat_until(on_work.id, [](const dom::AgentSession& s) { return s.activity == dom::AgentActivity::Idle; });
    prompt(on_work.id, "second");
    seen = changed_until([&](const ca::ClaudeAccounts& a) {
        // The event for the first report has one window, so a count of two can only mean that the
        // second was merged in.
        return a.accounts[0].rateLimits && a.accounts[0].rateLimits->windows.size() == 2;
    });
    const dom::RateLimitWindow seven_day{"seven_day", 0.5, 1700500000000};
    // The status is that of the latest report, "allowed" in place of "allowed_warning", while the
    // older window is kept in front of the new one.
    EXPECT_EQ(*seen.accounts[0].rateLimits, (dom::RateLimits{"allowed", {five_hour, seven_day}}));
    EXPECT_FALSE(seen.accounts[1].rateLimits);
    EXPECT_FALSE(host_limits());

    // A chat on the main login reports to the host's own limits, and leaves the accounts alone.
    move(std::nullopt, 0);
    // A new agent process plays the script from its first turn, so this chat reports the five-hour
    // window again, now on the main login.
    auto on_main = scripted_chat(script);
    ASSERT_FALSE(on_main.accountId);
    prompt(on_main.id, "first");
    std::optional<dom::RateLimits> main_limits;
    // The host's limits are polled for up to about 30 s, and the loop stops as soon as they are
    // there.
    for (int i = 0; i < 600 && !main_limits; ++i) {
        main_limits = host_limits();
        if (!main_limits)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(main_limits);
    EXPECT_EQ(*main_limits, (dom::RateLimits{"allowed_warning", {five_hour}}));
    auto listed = list();
    ASSERT_EQ(listed.accounts.size(), 2u);
    // Work still has both windows and its "allowed" status. Had the last report gone to it as
    // well, the status would be back at "allowed_warning".
    EXPECT_EQ(*listed.accounts[0].rateLimits, (dom::RateLimits{"allowed", {five_hour, seven_day}}));
    EXPECT_FALSE(listed.accounts[1].rateLimits);
}

TEST_F(AccountRequests, ALimitOnAnAddedAccountWaitsForThatAccountsWindowToReset) {
    auto work = add("Work").account;
    move(work.id, 0);
    // Two hours from now, in seconds, so the window is still running when the turn fails.
    const std::int64_t resets = std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::system_clock::now().time_since_epoch()).count() + 7200;
    // The refusal itself says nothing of when the limit resets; the account's window does.
    auto c = scripted_chat(R"({"turns": [[{"rateLimit": {"status": "allowed_warning", "rateLimitType": "five_hour",
        "utilization": 1, "resetsAt": )" + std::to_string(resets) + R"(}}, {"error": {"message": "You've hit your limit"}}]]})");
    ASSERT_EQ(c.accountId, work.id);
    prompt(c.id, "work");
    auto after = chat_until(c.id, [](const dom::AgentSession& s) { return s.activity == dom::AgentActivity::Idle; });
    // The turn ended in an error, but the chat goes to Idle with a retry noted instead of staying
    // in Error.
    ASSERT_TRUE(after.limitRetry);
    // Taken from the account's window and kept in milliseconds, hence the factor of 1000.
    EXPECT_EQ(after.limitRetry->resetsAt, resets * 1000);
    EXPECT_FALSE(host_limits());
}

// A `claude` whose status check never ends, with a grandchild of its own; every run is logged.
struct HangingClaude {
    TempDir dir;
    fs::path log = dir / "runs.log";
    // The shell starts `sleep` in the background, writes its process id to children.log and waits
    // for it. Killing only the shell would leave the `sleep` running for up to 120 s, which is how
    // a test can tell whether the whole group of processes was ended.
    fs::path program = executable(dir / "claude",
                                  "#!/bin/sh\n"
                                  "echo \"$1 $2\" >> '" + (dir / "runs.log").string() + "'\n"
                                  "sleep 120 &\n"
                                  "echo $! >> '" + (dir / "children.log").string() + "'\n"
                                  "wait\n");
    // Counts the status checks only, one log line for each. Before the first run there is no log
    // and the count is 0.
    std::size_t runs() const {
        std::ifstream in(log);
        std::size_t n = 0;
        for (std::string line; std::getline(in, line);)
            n += line == "auth status";
        return n;
    }
};

TEST(ClaudeTool, HangingStatusChecksRunOneAtATimeBesideTheSharedPool) {
    HangingClaude claude;
    Host host{{"--claude-cli", claude.program.string()}};
    Client client{host, host.token()};
    // The start-up check must be hanging before the listings begin, or one of them might start the
    // first run itself.
    ASSERT_TRUE(testing::eventually([&] { return claude.runs() >= 1; }));
    // Each listing asks for a refresh while the start-up one still hangs.
    for (int i = 0; i < 30; ++i)
        client.call(Request::make<K::ClaudeAccountsList>());
    // Git work on the shared pool still gets through.
    auto repo = workspaces_testing::make_repo(host.root(), "shop");
    auto project = workspaces_testing::add_project(client, repo);
    EXPECT_FALSE(project.id.empty());
    // Still the one run from start-up: none of the 30 listings started another beside it. Checked
    // after the Git work, which gives a stray run time to reach the log.
    EXPECT_EQ(claude.runs(), 1u);
}

TEST(ClaudeTool, ARunPastItsLimitIsKilledWithWhatItStarted) {
    HangingClaude claude;
    try {
        // Called in the test's own process, without a daemon. The limit of 1 s is far below the
        // script's 120 s, so the call can only end by the timeout.
        claude_accounts::run_cli_blocking(claude.program.string(), {"auth", "status"}, std::nullopt,
                                          std::chrono::milliseconds(1000));
        ADD_FAILURE() << "the run did not time out";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), claude.program.string() + " timed out after 1000 ms");
    }
    std::ifstream in(claude.dir / "children.log");
    pid_t child = 0;
    // Fails here if the script never got as far as writing the process id, rather than going on to
    // check process 0.
    ASSERT_TRUE(in >> child);
    // A killed process may take a moment to disappear, so its end is polled for instead of checked
    // once.
    EXPECT_TRUE(testing::eventually([&] { return testing::process_gone(child); }));
}

} // namespace
} // namespace mgd::rpc_testing
