// What the daemon's children get and leave behind, and the order in which an agent's messages
// are recorded, over the real daemon with the scripted agent.
#include "fixture.hpp"
#include "../workspaces/repo.hpp"
#include "../rpc/stops.hpp"

#include <signal.h>
#include <spawn.h>

#include <fstream>
#include <functional>

#include "mg_proto/domain/terminal.hpp"

namespace mgd::chats_testing {
namespace {

using testing::eventually;
using testing::process_gone;

json::Value chunk(const std::string& text) {
    return json::Value::object({{"sessionUpdate", "agent_message_chunk"},
                                {"content", json::Value::object({{"type", "text"}, {"text", text}})}});
}

// The journal as short texts: "prompt:TEXT", "text:TEXT", "ended"; other entries are left out.
std::vector<std::string> outline(const std::vector<dom::JournalItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) {
        if (const auto* p = std::get_if<dom::journal::UserPrompt>(&item.body)) {
            for (const auto& c : p->content)
                if (const auto* t = std::get_if<dom::prompt::Text>(&c))
                    out.push_back("prompt:" + t->text);
        } else if (const auto* u = std::get_if<dom::journal::Update>(&item.body)) {
            const auto* kind = u->update.find("sessionUpdate");
            if (kind && kind->is_string() && kind->as_string() == "agent_message_chunk")
                out.push_back("text:" + u->update.find("content")->find("text")->as_string());
        } else if (std::holds_alternative<dom::journal::TurnEnded>(item.body)) {
            out.push_back("ended");
        }
    }
    return out;
}

// The pids the agent logged for the children it started.
std::vector<int> spawned(const testing::ScriptedAgent& agent) {
    std::vector<int> pids;
    for (const auto& e : agent.events("spawned"))
        pids.push_back(static_cast<int>(e.find("pid")->as_uint()));
    return pids;
}

// Kills what a test left running, whatever its outcome.
struct Reaper {
    std::vector<int> pids;
    ~Reaper() {
        for (int pid : pids)
            ::kill(pid, SIGKILL);
    }
};

class Processes : public Chats {
protected:
    testing::ScriptedAgent& agent(const json::Value& script, const std::string& id = "scripted") {
        return Chats::agent(json::to_text(script), id);
    }
    void remove(const std::string& chat) {
        client.call(Request::make<K::SessionArchive>(req::SessionRef{chat}));
        client.call(Request::make<K::SessionRemove>(req::SessionRef{chat}));
    }
    std::size_t texts(const std::string& chat) {
        std::size_t n = 0;
        for (const auto& s : outline(journals[chat]))
            n += s.starts_with("text:");
        return n;
    }
};

// The agent answers the first prompt and, in the same write, already streams the queued second
// prompt's text: that text belongs after the first turn's end, under the second prompt.
TEST_F(Processes, MessagesAreJournaledInTheOrderTheAgentWroteThem) {
    auto go = scripts / "go";
    auto script = json::Value::object(
        {{"turns", json::Value(json::Array{
                       json::Value(json::Array{
                           json::Value::object({{"waitFile", go.string()}}),
                           json::Value::object({{"text", "one"}}),
                           json::Value::object({{"afterAnswer", json::Value(json::Array{chunk("two")})}}),
                       }),
                       json::Value(json::Array{}),
                   })}});
    auto& a = agent(script);
    auto chat = create("scripted");
    prompt(chat.id, "first");
    prompt(chat.id, "second");
    // Both prompts reach the agent before it answers the first (a prompt's answer comes before the
    // daemon has sent it on): the text written after that answer is the second's.
    ASSERT_TRUE(eventually([&] {
        std::size_t sent = 0;
        for (const auto& e : a.events("received"))
            sent += json::to_text(e).find("session/prompt") != std::string::npos;
        return sent == 2;
    }));
    std::ofstream(go) << "go";
    follow([&] { return turns_ended(chat.id) == 2; });
    EXPECT_EQ(outline(journals[chat.id]),
              (std::vector<std::string>{"prompt:first", "text:one", "ended", "prompt:second", "text:two", "ended"}));

    // The stored journal, which a fork reads, has the same order.
    auto page = json::from_value<dom::JournalPage>(
        client.call(Request::make<K::SessionJournal>(req::SessionPage{chat.id, std::nullopt})));
    EXPECT_EQ(outline(page.items), outline(journals[chat.id]));
}

// What an agent starts goes with it: when its chat's task ends and when the daemon exits.
TEST_F(Processes, AnAgentsChildrenEndWithItsChatAndWithTheDaemon) {
    auto script = json::Value::object(
        {{"turns", json::Value(json::Array{json::Value(json::Array{
                       json::Value::object({{"spawn", json::Value(json::Array{"sleep", "60"})}}),
                       json::Value::object({{"text", "started"}}),
                   })})}});
    auto& stopped = agent(script, "removed");
    auto& running = agent(script, "running");
    Reaper reaper;

    auto first = create("removed");
    prompt(first.id, "go");
    follow([&] { return turns_ended(first.id) == 1; });
    reaper.pids = spawned(stopped);
    ASSERT_EQ(reaper.pids.size(), 1u);
    int child_of_removed = reaper.pids[0];
    EXPECT_FALSE(process_gone(child_of_removed));
    remove(first.id);
    EXPECT_TRUE(eventually([&] { return process_gone(child_of_removed); }, std::chrono::seconds(15)));

    auto second = create("running");
    prompt(second.id, "go");
    follow([&] { return turns_ended(second.id) == 1; });
    auto pids = spawned(running);
    ASSERT_EQ(pids.size(), 1u);
    reaper.pids.push_back(pids[0]);
    EXPECT_FALSE(process_gone(pids[0]));
    host.process().signal(SIGTERM);
    EXPECT_EQ(host.process().wait(), 0);
    // Gone by the time the daemon has exited, not some time later.
    EXPECT_TRUE(process_gone(pids[0])) << host.process().err();
}

// A daemon killed outright leaves nothing of its own running: not an agent still starting (one
// that never reads its input, with a child in its group), not a terminal's shell or a job that
// ignores the hang-up.
TEST_F(Processes, AKilledDaemonLeavesNoAgentOrShell) {
    auto pids = scripts / "pids";
    const std::string to = " >> " + workspaces_testing::quote(pids.string());
    dom::ProviderConfig config{"silent", "Silent", true, "/bin/sh",
                               std::vector<std::string>{"-c", "sleep 600 & echo $!" + to + "; echo $$" + to + "; exec sleep 600"},
                               {}};
    client.call(Request::make<K::ProviderSet>(req::ProviderSet{config}));
    create("silent");
    auto terminal = json::from_value<dom::Terminal>(client.call(Request::make<K::TerminalCreate>(
        req::TerminalCreate{std::nullopt, std::nullopt, std::nullopt, std::nullopt, 80, 24})));
    client.call(Request::make<K::TerminalInput>(req::TerminalInput{
        terminal.id, "nohup sleep 600 >/dev/null 2>&1 & echo $!" + to + "; echo $$" + to, true}));
    Reaper reaper;
    auto listed = [&] {
        std::ifstream in(pids);
        reaper.pids.clear();
        for (int pid = 0; in >> pid;)
            reaper.pids.push_back(pid);
        return reaper.pids.size();
    };
    ASSERT_TRUE(eventually([&] { return listed() == 4; }, std::chrono::seconds(30)));
    for (int pid : reaper.pids)
        EXPECT_FALSE(process_gone(pid)) << pid;

    host.process().signal(SIGKILL);
    host.process().wait();
    for (int pid : reaper.pids)
        EXPECT_TRUE(eventually([&] { return process_gone(pid); }, std::chrono::seconds(20))) << pid;
}

// A program started with `env` in a session of its own, as a person (or another daemon's agent)
// starts one: its pid.
int start_elsewhere(const std::vector<std::string>& env) {
    std::vector<std::string> args{"setsid", "sleep", "600"};
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto entries = env;
    entries.push_back("PATH=/usr/bin:/bin");
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    // Not a group leader, setsid makes its session in place: the pid is sleep's.
    if (::posix_spawnp(&pid, "setsid", nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

class EndingEveryStop : public Processes, public ::testing::WithParamInterface<rpc_testing::Stop> {};

// Whatever an agent starts carries the daemon's entry, and goes with every stop of the daemon,
// even from a session of its own where the agent's group stop does not reach; a program of the
// person's, or one carrying another daemon start's entry, is left alone.
TEST_P(EndingEveryStop, EndsWhatAnAgentStartedInASessionOfItsOwn) {
    auto script = json::Value::object(
        {{"turns", json::Value(json::Array{json::Value(json::Array{
                       json::Value::object({{"spawn", json::Value(json::Array{"setsid", "sleep", "600"})}}),
                       json::Value::object({{"text", "started"}}),
                   })})}});
    auto& a = agent(script);
    Reaper reaper;
    const int persons = start_elsewhere({});
    const int others = start_elsewhere({"MGD_TOOL_START=0123456789abcdef-00000001"});
    reaper.pids = {persons, others};
    ASSERT_GT(persons, 0);
    ASSERT_GT(others, 0);
    auto chat = create("scripted");
    prompt(chat.id, "go");
    follow([&] { return turns_ended(chat.id) == 1; });
    auto pids = spawned(a);
    ASSERT_EQ(pids.size(), 1u);
    reaper.pids.push_back(pids[0]);
    ASSERT_TRUE(eventually([&] { return testing::slurp("/proc/" + std::to_string(pids[0]) + "/comm") == "sleep\n"; }));

    GetParam().stop(host, client);
    host.process().wait();
    // The stop's grace, and then some for a loaded machine.
    EXPECT_TRUE(eventually([&] { return process_gone(pids[0]); }, std::chrono::seconds(15))) << host.process().err();
    EXPECT_FALSE(process_gone(persons));
    EXPECT_FALSE(process_gone(others));
}

INSTANTIATE_TEST_SUITE_P(Processes, EndingEveryStop,
                         ::testing::Values(rpc_testing::signal_stop("SIGTERM", SIGTERM), rpc_testing::shutdown_request(),
                                            rpc_testing::signal_stop("SIGKILL", SIGKILL)),
                         rpc_testing::stop_name);

// A helper an agent leaves running in a session of its own, with the daemon's entry taken out of
// its environment (out of reach of every stop), holds none of the daemon's descriptors: the port
// is free for the next start.
TEST_F(Processes, ALeftoverHelperDoesNotKeepThePort) {
    testing::ScriptedAgent a(scripts, json::parse("{}"), "leaving");
    auto pid_file = scripts / "helper.pid";
    std::string command = "env -u MGD_TOOL_START setsid sleep 60 </dev/null >/dev/null 2>&1 & echo $! > " +
                          workspaces_testing::quote(pid_file.string()) + "; exec " + node();
    for (const auto& arg : a.args())
        command += " " + workspaces_testing::quote(arg);
    dom::ProviderConfig config{"leaving", "Leaving", true, "/bin/sh", std::vector<std::string>{"-c", command}, {}};
    client.call(Request::make<K::ProviderSet>(req::ProviderSet{config}));
    Reaper reaper;
    auto chat = create("leaving");
    prompt(chat.id, "go");
    follow([&] { return turns_ended(chat.id) == 1; });
    ASSERT_TRUE(eventually([&] { return !testing::slurp(pid_file).empty(); }));
    // Not a group leader, setsid makes its session in place: the pid is the helper's.
    reaper.pids.push_back(std::stoi(testing::slurp(pid_file)));
    EXPECT_FALSE(process_gone(reaper.pids[0]));

    auto port = json::parse(testing::slurp(host.data() / "local-pairing.json")).find("port")->as_uint();
    host.process().signal(SIGTERM);
    ASSERT_EQ(host.process().wait(), 0);
    EXPECT_FALSE(process_gone(reaper.pids[0]));

    testing::TempDir again;
    testing::MgdProcess next(again / "data",
                             {"--listen", "127.0.0.1:" + std::to_string(port), "--relay-url", "off"}, again.path(),
                             "next");
    EXPECT_TRUE(testing::wait_until_serving(next)) << next.err();
}

// The daemon's secrets reach no process it starts, down to a repository's hooks that git runs.
TEST(Secrets, GitHooksGetNoSecret) {
    std::optional<Host> host;
    {
        testing::ScopedEnv token("MG_OPEN_PAIRING_TOKEN", "open-sesame-secret");
        host.emplace();
    }
    Client client(*host, host->token());
    testing::TempDir dir;
    workspaces_testing::use_test_git_identity();
    auto repo = dir / "repo";
    fs::create_directories(repo);
    workspaces_testing::sh(repo, "git init -q -b main && git commit -q --allow-empty -m first");
    auto seen = dir / "hook-env";
    {
        std::ofstream hook(repo / ".git/hooks/reference-transaction");
        hook << "#!/bin/sh\nenv >> " << workspaces_testing::quote(seen.string()) << "\n";
    }
    fs::permissions(repo / ".git/hooks/reference-transaction", fs::perms::owner_all);
    auto project = workspaces_testing::add_project(client, repo);
    workspaces_testing::create_workspace(client, project.id, "feature");
    auto env = testing::slurp(seen);
    ASSERT_NE(env.find("PATH="), std::string::npos) << "the hook did not run";
    EXPECT_EQ(env.find("open-sesame-secret"), std::string::npos);
    EXPECT_EQ(env.find("MG_OPEN_PAIRING_TOKEN"), std::string::npos);
}

// A chat removed while its agent streams ends its stream with one line in the log, not one
// error per message that comes after.
TEST_F(Processes, AChatRemovedWhileItStreamsStopsQuietly) {
    json::Array steps;
    for (int i = 0; i < 20000; ++i)
        steps.push_back(json::Value::object({{"text", "x"}}));
    // It goes on writing after SIGTERM, until the grace period ends.
    auto script = json::Value::object({{"ignoreTerm", true}, {"turns", json::Value(json::Array{json::Value(steps)})}});
    agent(script);
    auto chat = create("scripted");
    prompt(chat.id, "stream");
    follow([&] { return texts(chat.id) >= 50; });
    remove(chat.id);
    EXPECT_TRUE(eventually([&] {
        return json::from_value<std::vector<dom::AgentSession>>(client.call(Request::make<K::SessionsList>())).empty();
    }));
    // Past the grace period, by which the agent is killed.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    auto log = host.process().err();
    std::size_t lines = 0;
    for (std::size_t at = log.find(chat.id); at != std::string::npos; at = log.find(chat.id, at + 1)) {
        auto start = log.rfind('\n', at);
        auto line = log.substr(start == std::string::npos ? 0 : start + 1, at - start);
        lines += line.find("error") != std::string::npos || line.find("warn") != std::string::npos;
    }
    EXPECT_LE(lines, 1u) << log.substr(0, 4000);
}

} // namespace
} // namespace mgd::chats_testing
