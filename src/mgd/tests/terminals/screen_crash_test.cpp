// A terminal's screen emulator crashes for real, in its own process, on output that only a daemon
// started with the test faults on looks for: the daemon, the other terminal, a chat and the
// connections go on, the terminal's shell keeps running and streaming, and its screen comes back
// and answers reads. Its screen processes end with the terminal and with every stop.
#include "../acp/agent.hpp"
#include "../rpc/client.hpp"
#include "screen_processes.hpp"
#include "terminal_bytes.hpp"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "mg_proto/domain/journal.hpp"
#include "mg_proto/domain/session.hpp"
#include "mg_proto/domain/terminal.hpp"
#include "mgd/terminals/screen_host.hpp"
#include "mgd/terminals/screen_link.hpp"

namespace mgd::screen_crash_testing {
namespace {

namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
namespace evs = mg_proto::messages::events;
namespace json = mg_proto::json;
namespace fs = std::filesystem;
namespace faults = terminals::screen_link::test_faults;
using rpc_testing::Client;
using rpc_testing::Host;
using rpc_testing::Request;
using K = mg_proto::messages::RequestKind;
using Reason = dom::TerminalWaitReason;
using namespace std::chrono_literals;

const std::string reset_note(terminals::ScreenHost::reset_note);

using terminals_testing::screen_processes;

// What one connection receives of one terminal's stream.
class Stream {
public:
    Stream(Client& c, std::uint32_t id, bool answers)
        : client_(c), id_(id), frames_(c.connection()->terminal_frames(c.executor())) {
        c.call(Request::make<K::TerminalAttach>(req::TerminalAttach{id, answers}));
    }
    // Takes frames until the stream holds `text`.
    void until(const std::string& text) {
        for (int i = 0; i < 100000 && bytes.find(text) == std::string::npos; ++i) {
            auto next = boost::asio::co_spawn(client_.executor(), frames_.receive(), boost::asio::use_future);
            if (next.wait_for(20s) != std::future_status::ready)
                throw std::runtime_error("no terminal frame; waiting for " + text);
            auto r = next.get();
            if (!r.item) throw std::runtime_error("terminal frames ended");
            if (r.item->terminal_id == id_) bytes.append(r.item->payload.begin(), r.item->payload.end());
        }
        ASSERT_NE(bytes.find(text), std::string::npos) << text;
    }
    std::string bytes;

private:
    Client& client_;
    std::uint32_t id_;
    mg_client::channels::Subscription<mg_client::TerminalFrame> frames_;
};

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class ScreenCrashes : public ::testing::Test {
protected:
    ScreenCrashes() {
        std::ofstream(host.home() / ".bash_profile") << "PS1='$ '\nPS2='> '\nunset PROMPT_COMMAND\nset +o history\n";
    }

    // A terminal and its screen process, the one the daemon started for it.
    std::pair<dom::Terminal, int> create() {
        const auto before = screen_processes(host.process().pid());
        auto t = json::from_value<dom::Terminal>(client.call(Request::make<K::TerminalCreate>(
            req::TerminalCreate{std::nullopt, std::nullopt, std::nullopt, std::nullopt, 80, 24})));
        settle(t.id);
        std::set<int> added;
        EXPECT_TRUE(testing::eventually([&] {
            added.clear();
            for (int pid : screen_processes(host.process().pid()))
                if (!before.count(pid)) added.insert(pid);
            return added.size() == 1;
        }));
        return {t, added.empty() ? -1 : *added.begin()};
    }
    void input(std::uint32_t id, const std::string& text) {
        client.call(Request::make<K::TerminalInput>(req::TerminalInput{id, text, true}));
    }
    dom::TerminalOutput read(std::uint32_t id, bool screen = false) {
        return json::from_value<dom::TerminalOutput>(
            client.call(Request::make<K::TerminalRead>(req::TerminalRead{id, std::nullopt, 0, screen})));
    }
    dom::TerminalOutput wait(std::uint32_t id, const std::string& pattern, bool screen = false) {
        return json::from_value<dom::TerminalOutput>(client.call(
            Request::make<K::TerminalWait>(req::TerminalWait{id, 0, std::nullopt, pattern, false, 30, screen}), 60s));
    }
    void settle(std::uint32_t id) {
        client.call(Request::make<K::TerminalWait>(req::TerminalWait{id, 0, std::nullopt, std::nullopt, true, 30, false}),
                    60s);
    }
    // Types a command whose output holds `marker` and waits for the shell to print `done`
    // (written as the shell computes it, so that its echo does not match).
    void print(std::uint32_t id, std::string_view marker, const std::string& done_command, const std::string& done) {
        input(id, "printf '" + terminals_testing::printf_octal(marker) + "'; " + done_command);
        ASSERT_EQ(wait(id, done).reason, Reason::Matched) << read(id).text;
    }

    Host host{{}, {"SHELL=/bin/bash", std::string(faults::faults_variable) + "=1"}};
    Client client{host, host.token()};
};

// Crashes on the fault as it streams, not on the same bytes in the history: rebuilt, the screen
// shows what it showed, its modes and the program's queries read as before, and nothing else of
// the daemon noticed.
TEST_F(ScreenCrashes, AScreenThatCrashesIsRebuiltAndNothingElseStops) {
    testing::TempDir scripts;
    const auto turn = [](const char* text) {
        return json::Value(json::Array{json::Value::object({{"text", text}})});
    };
    testing::ScriptedAgent agent(scripts, json::Value::object({{"turns", json::Value(json::Array{turn("one"), turn("two")})}}),
                                 "scripted");
    client.call(Request::make<K::ProviderSet>(
        req::ProviderSet{dom::ProviderConfig{"scripted", "Scripted", true, testing::node_binary(), agent.args(), {}}}));
    const auto chat = json::from_value<dom::AgentSession>(
        client.call(Request::make<K::SessionCreate>(req::SessionCreate{std::nullopt, "scripted", std::nullopt})));
    // The chats go on: listed as they were, and a new one is made.
    const auto chats_go_on = [&] {
        const auto chats = json::from_value<std::vector<dom::AgentSession>>(client.call(Request::make<K::SessionsList>()));
        EXPECT_TRUE(std::any_of(chats.begin(), chats.end(), [&](const dom::AgentSession& c) { return c.id == chat.id; }));
        json::from_value<dom::AgentSession>(
            client.call(Request::make<K::SessionCreate>(req::SessionCreate{std::nullopt, "scripted", std::nullopt})));
    };
    chats_go_on();

    auto [a, a_screen] = create();
    auto [b, b_screen] = create();
    Client other(host, std::nullopt, client.key());
    Stream stream_a(client, a.id, true);
    Stream stream_b(other, b.id, false);
    input(a.id, "echo shown-$((6*7))");
    ASSERT_EQ(wait(a.id, "shown-42").reason, Reason::Matched);

    print(a.id, faults::crash, "echo after-crash-$((6*7))", "after-crash-42");
    // A's screen process died and another took its place; B's is the one it was.
    std::set<int> now;
    ASSERT_TRUE(testing::eventually([&] {
        now = screen_processes(host.process().pid());
        return now.size() == 2 && !now.count(a_screen) && now.count(b_screen);
    })) << host.process().err();
    EXPECT_EQ(count(host.process().err(), "terminal screen crashed id=" + std::to_string(a.id) + " signal=" +
                                              std::to_string(SIGSEGV)),
              1u)
        << host.process().err();
    EXPECT_TRUE(host.process().running());

    // Rebuilt from the history: what was on the screen is on it.
    auto screen = read(a.id, true);
    EXPECT_TRUE(screen.screen);
    EXPECT_NE(screen.text.find("shown-42"), std::string::npos) << screen.text;
    EXPECT_NE(screen.text.find("after-crash-42"), std::string::npos) << screen.text;

    // The shell goes on: typed into, its output in the history, the stream and the screen.
    input(a.id, "echo typed-$((5+5))");
    ASSERT_EQ(wait(a.id, "(?m)^typed-10").reason, Reason::Matched);
    stream_a.until("typed-10");
    EXPECT_NE(stream_a.bytes.find("after-crash-42"), std::string::npos);
    EXPECT_NE(read(a.id, true).text.find("typed-10"), std::string::npos);

    // Its modes: the alternate screen, then application cursor keys.
    input(a.id, "printf '\\033[?1049h\\033[HFULL\\n'; read -r line; printf '\\033[?1049l'");
    ASSERT_EQ(wait(a.id, "^FULL$", true).reason, Reason::Matched);
    auto full = read(a.id);
    EXPECT_TRUE(full.alternateScreen);
    EXPECT_EQ(full.text, "FULL");
    input(a.id, "");
    settle(a.id);
    EXPECT_FALSE(read(a.id).alternateScreen);
    input(a.id, "printf '\\033[?1h'; stty -icanon -echo; echo cursor-$((2+2)); head -c 3 | od -An -c; stty icanon echo; "
                "printf '\\033[?1l'");
    ASSERT_EQ(wait(a.id, "(?m)^cursor-4").reason, Reason::Matched);
    ASSERT_TRUE(testing::eventually([&] { return !read(a.id).atPrompt; }));
    client.call(Request::make<K::TerminalKeys>(req::TerminalKeys{a.id, {"up"}}));
    EXPECT_EQ(wait(a.id, R"(033\s+O\s+A)").reason, Reason::Matched) << read(a.id).text;
    settle(a.id);

    // A query the program reads raw still reaches the viewer that answers it, once.
    input(a.id, "stty -icanon -echo; printf 'asked\\033[c'; IFS= read -r -d c -t 20 x; stty icanon echo; echo \"got-$x\"");
    ASSERT_EQ(wait(a.id, "(?m)^asked").reason, Reason::Matched);
    client.connection()->send_frame(terminals_testing::frame(mg_proto::TerminalOp::Reply, a.id, "from-viewerc"));
    EXPECT_EQ(wait(a.id, "(?m)got-from-viewer$").reason, Reason::Matched) << read(a.id).text;
    settle(a.id);

    // The other terminal, its connection and the chat went on.
    input(b.id, "echo other-$((1+2))");
    ASSERT_EQ(wait(b.id, "(?m)^other-3").reason, Reason::Matched);
    stream_b.until("other-3");
    EXPECT_NE(read(b.id, true).text.find("other-3"), std::string::npos);
    chats_go_on();
    EXPECT_EQ(screen_processes(host.process().pid()), now);
}

// The history itself crashes the screen again as it is rebuilt: the next one starts empty with a
// line that says so, and takes the output from there on; the history keeps everything.
TEST_F(ScreenCrashes, ACrashInTheRebuildGivesAFreshScreenThatSaysSo) {
    auto [a, a_screen] = create();
    auto [b, b_screen] = create();
    input(a.id, "echo kept-$((2*2))");
    ASSERT_EQ(wait(a.id, "(?m)^kept-4").reason, Reason::Matched);
    print(a.id, faults::crash_always, "echo gone-$((3*3))", "(?m)^gone-9");
    ASSERT_EQ(wait(a.id, reset_note, true).reason, Reason::Matched) << host.process().err();
    EXPECT_EQ(count(host.process().err(), "terminal screen crashed id=" + std::to_string(a.id) + " "), 2u)
        << host.process().err();

    input(a.id, "echo fresh-$((4*4))");
    ASSERT_EQ(wait(a.id, "(?m)^fresh-16").reason, Reason::Matched);
    auto screen = read(a.id, true);
    EXPECT_EQ(screen.text.rfind(reset_note, 0), 0u) << screen.text;
    EXPECT_NE(screen.text.find("fresh-16"), std::string::npos) << screen.text;
    EXPECT_EQ(screen.text.find("kept-4"), std::string::npos) << screen.text;
    auto history = read(a.id).text;
    EXPECT_NE(history.find("kept-4"), std::string::npos) << history;
    EXPECT_NE(history.find("gone-9"), std::string::npos) << history;

    input(b.id, "echo other-$((1+2))");
    ASSERT_EQ(wait(b.id, "(?m)^other-3").reason, Reason::Matched);
    EXPECT_TRUE(screen_processes(host.process().pid()).count(b_screen));
    EXPECT_TRUE(host.process().running());
}

// The screen process dies while a read waits for its answer: the read is answered by the screen
// built again, not from the history (which still holds the line the program erased).
TEST_F(ScreenCrashes, AReadWaitingWhenTheScreenCrashesIsAnsweredByTheRebuiltOne) {
    auto [a, a_screen] = create();
    input(a.id, "printf 'erased-line\\n\\033[2J\\033[H" + terminals_testing::printf_octal(faults::crash_on_read) + "top-line\\n'; echo armed-$((1+1))");
    // Every read after the fault crashes that screen process: a wait's reads and this one alike.
    dom::TerminalOutput screen;
    ASSERT_TRUE(testing::eventually([&] {
        screen = read(a.id, true);
        return screen.text.find("armed-2") != std::string::npos;
    })) << screen.text;
    EXPECT_EQ(screen.text.rfind("top-line\narmed-2", 0), 0u) << screen.text;
    EXPECT_EQ(screen.text.find("erased-line"), std::string::npos) << screen.text;
    EXPECT_FALSE(screen_processes(host.process().pid()).count(a_screen));
    EXPECT_EQ(count(host.process().err(), "terminal screen crashed id=" + std::to_string(a.id) + " "), 1u)
        << host.process().err();
    EXPECT_EQ(host.process().err().find("gave no answer"), std::string::npos) << host.process().err();
}

// A screen process that stops taking output holds none of it back: the program's output streams
// and goes into the history in full, and the stuck process is replaced by one that answers.
TEST_F(ScreenCrashes, AStoppedScreenHoldsBackNoOutput) {
    auto [a, a_screen] = create();
    Stream stream(client, a.id, false);
    ASSERT_EQ(::kill(a_screen, SIGSTOP), 0);
    input(a.id, "seq 1 300000; echo E''ND-$((1+1))");
    stream.until("\r\n300000\r\nEND-2\r\n");
    ASSERT_EQ(wait(a.id, "(?m)^END-2").reason, Reason::Matched);
    auto screen = read(a.id, true);
    EXPECT_NE(screen.text.find("300000\nEND-2"), std::string::npos) << screen.text;
    EXPECT_FALSE(screen_processes(host.process().pid()).count(a_screen));
    EXPECT_NE(host.process().err().find("terminal screen stuck id=" + std::to_string(a.id)), std::string::npos);
    // Should the daemon have left it stopped, it goes with the test.
    if (screen_processes(host.process().pid()).count(a_screen)) ::kill(a_screen, SIGKILL);
}

// A terminal's screen process ends, reaped, with the terminal's close and with every kind of
// the daemon's stop.
TEST(ScreenProcesses, EndWithTheirTerminalAndWithEveryStop) {
    struct Case {
        const char* name;
        std::function<void(Host&, Client&)> stop;
    };
    const Case cases[] = {
        {"SIGTERM", [](Host& h, Client&) { h.process().signal(SIGTERM); }},
        {"stop request", [](Host&, Client& c) { c.call(Request::make<K::DaemonShutdown>()); }},
        {"SIGKILL", [](Host& h, Client&) { h.process().signal(SIGKILL); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host host{{}, {"SHELL=/bin/sh"}};
        Client client{host, host.token()};
        const int daemon = host.process().pid();
        for (int i = 0; i < 3; ++i)
            client.call(Request::make<K::TerminalCreate>(
                req::TerminalCreate{std::nullopt, std::nullopt, std::nullopt, std::nullopt, 80, 24}));
        std::set<int> screens;
        ASSERT_TRUE(testing::eventually([&] { return (screens = screen_processes(daemon)).size() == 3; }));
        client.call(Request::make<K::TerminalClose>(req::TerminalRef{1}));
        std::set<int> left;
        ASSERT_TRUE(testing::eventually([&] { return (left = screen_processes(daemon)).size() == 2; }));
        for (int pid : screens)
            if (!left.count(pid)) {
                EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid))) << pid << " was not reaped";
            }

        c.stop(host, client);
        const int status = host.process().wait();
        const bool killed = std::string_view(c.name) == "SIGKILL";
        if (!killed) {
            EXPECT_EQ(status, 0) << host.process().err();
        }
        for (int pid : left) {
            // A stop ends and reaps them before the daemon exits; after a SIGKILL they follow it.
            if (!killed) {
                EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid))) << pid;
            }
            EXPECT_TRUE(testing::eventually([&] { return testing::process_gone(pid); })) << pid;
        }
    }
}

} // namespace
} // namespace mgd::screen_crash_testing
