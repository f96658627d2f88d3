// Terminals over the real daemon: a bash login shell with a fixed prompt, watched through
// terminal frames, typed into by a client and by an agent's requests, and handed to the user.
#include "../acp/agent.hpp"
#include "../rpc/client.hpp"
#include "../server/raw.hpp"
#include "terminal_bytes.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <regex>
#include <thread>

#include "mg_proto/domain/answer.hpp"
#include "mg_proto/domain/journal.hpp"
#include "mg_proto/domain/session.hpp"
#include "mg_proto/domain/terminal.hpp"
#include "mg_proto/frames.hpp"
#include "mg_proto/terminal.hpp"
#include "mgd/os/process.hpp"
#include "mgd/terminals/screen.hpp"
#include "mgd/terminals/terminal_text.hpp"

namespace mgd::terminals_testing {
namespace {

namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
namespace evs = mg_proto::messages::events;
namespace json = mg_proto::json;
using rpc_testing::Client;
using rpc_testing::Host;
using rpc_testing::Request;
using K = mg_proto::messages::RequestKind;
using Reason = dom::TerminalWaitReason;
using Outcome = dom::TerminalAskOutcome;
using namespace std::chrono_literals;

std::string node() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"})
        if (std::filesystem::exists(std::filesystem::path(dir) / "node"))
            return (std::filesystem::path(dir) / "node").string();
    return "node";
}

class Terminals : public ::testing::Test {
protected:
    Terminals() {
        std::ofstream(host.home() / ".bash_profile") << "PS1='$ '\nPS2='> '\nunset PROMPT_COMMAND\nset +o history\n";
    }

    dom::Terminal create(std::optional<std::string> driven_by = std::nullopt, std::uint16_t cols = 80,
                         std::uint16_t rows = 24) {
        return json::from_value<dom::Terminal>(client.call(Request::make<K::TerminalCreate>(
            req::TerminalCreate{std::nullopt, std::move(driven_by), std::nullopt, std::nullopt, cols, rows})));
    }
    void input(std::uint32_t id, const std::string& text, bool enter = true) {
        client.call(Request::make<K::TerminalInput>(req::TerminalInput{id, text, enter}));
    }
    dom::TerminalOutput read(std::uint32_t id, bool screen = false, std::uint64_t after = 0) {
        return json::from_value<dom::TerminalOutput>(
            client.call(Request::make<K::TerminalRead>(req::TerminalRead{id, std::nullopt, after, screen})));
    }
    dom::TerminalOutput wait(std::uint32_t id, std::uint64_t after, std::optional<std::string> pattern,
                             bool until_prompt, std::uint32_t timeout, std::optional<std::uint32_t> quiet = std::nullopt) {
        // The reply may take the whole wait.
        const auto limit = std::max<std::chrono::milliseconds>(mg_client::request_limit, std::chrono::seconds(timeout + 10));
        return json::from_value<dom::TerminalOutput>(client.call(
            Request::make<K::TerminalWait>(req::TerminalWait{id, after, quiet, std::move(pattern), until_prompt, timeout, false}),
            limit));
    }
    // Waits until the shell sits at its prompt after everything typed so far.
    dom::TerminalOutput settle(std::uint32_t id) { return wait(id, 0, std::nullopt, true, 30); }

    // The record as the next terminalChanged that `pred` accepts shows it.
    dom::Terminal changed_until(const std::function<bool(const dom::Terminal&)>& pred) {
        for (int i = 0; i < 1000; ++i) {
            auto e = client.next_event();
            if (auto* t = e.get<evs::TerminalChanged>(); t && pred(t->terminal))
                return t->terminal;
        }
        throw std::runtime_error("no such terminalChanged");
    }

    // The daemon starts $SHELL; bash with the profile above gives a prompt of "$ ".
    Host host{{}, {"SHELL=/bin/bash"}};
    Client client{host, host.token()};
};

// The frames one client receives for one terminal, fed into a screen of its own as a client's
// emulator would: a snapshot starts the screen over.
class Viewer {
public:
    Viewer(Client& c, std::uint32_t id, bool answers, std::uint16_t cols = 80, std::uint16_t rows = 24)
        : client_(c), id_(id), frames_(c.connection()->terminal_frames(c.executor())), cols_(cols), rows_(rows),
          screen_(std::make_unique<terminals::Screen>(rows, cols)) {
        c.call(Request::make<K::TerminalAttach>(req::TerminalAttach{id, answers}));
    }
    // Takes frames until the screen's text matches `pattern`.
    void until(const std::string& pattern) {
        std::regex re(pattern);
        for (int i = 0; i < 2000 && !std::regex_search(screen_->text(), re); ++i) take();
        ASSERT_TRUE(std::regex_search(screen_->text(), re)) << screen_->text();
    }
    void take() {
        auto next = boost::asio::co_spawn(client_.executor(), frames_.receive(), boost::asio::use_future);
        if (next.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
            throw std::runtime_error("no terminal frame; the screen shows:\n" + screen_->text());
        auto r = next.get();
        if (!r.item)
            throw std::runtime_error("terminal frames ended");
        if (r.item->terminal_id != id_)
            return;
        if (r.item->op == mg_proto::TerminalOp::Snapshot) {
            ++snapshots;
            screen_ = std::make_unique<terminals::Screen>(rows_, cols_);
            bytes.clear();
        }
        bytes.insert(bytes.end(), r.item->payload.begin(), r.item->payload.end());
        screen_->feed(r.item->payload);
    }
    void resize(std::uint16_t cols, std::uint16_t rows) {
        cols_ = cols;
        rows_ = rows;
        screen_->resize(rows, cols);
    }
    std::string text() const { return screen_->text(); }
    int snapshots = 0;
    std::vector<std::uint8_t> bytes;

private:
    Client& client_;
    std::uint32_t id_;
    mg_client::channels::Subscription<mg_client::TerminalFrame> frames_;
    std::uint16_t cols_ = 80, rows_ = 24;
    std::unique_ptr<terminals::Screen> screen_;
};

TEST_F(Terminals, AClientSeesTheScreenTheHostKeepsIncludingTheAlternateScreen) {
    auto t = create();
    EXPECT_EQ(t.id, 1u);
    EXPECT_EQ(t.title, "bash");
    settle(t.id);
    Viewer view(client, t.id, true);
    view.take();
    EXPECT_EQ(view.snapshots, 1); // the snapshot comes first

    // Keystrokes in frames; colours and a cursor move as tput would print them.
    client.connection()->send_frame(frame(mg_proto::TerminalOp::Input, t.id,
                                          "printf 'plain\\n\\033[1;31mred\\033[0m\\n\\033[5Cright\\n'\r"));
    settle(t.id);
    view.until(R"(right\n\$ ?$)");
    auto host_screen = read(t.id, true);
    EXPECT_TRUE(host_screen.screen);
    EXPECT_FALSE(host_screen.alternateScreen);
    EXPECT_EQ(view.text(), host_screen.text);
    EXPECT_NE(host_screen.text.find("plain\nred\n     right"), std::string::npos) << host_screen.text;
    // The history read as lines drops the colours and applies the cursor move.
    auto lines = read(t.id).text;
    EXPECT_NE(lines.find("plain\nred\n     right"), std::string::npos) << lines;

    // A full-screen program: every read shows the alternate screen; a new viewer's snapshot
    // replays to the same screen.
    input(t.id, "printf '\\033[?1049h\\033[H\\033[2JFULL SCREEN\\n'; read -r line; printf '\\033[?1049l'");
    view.until("^FULL SCREEN$");
    auto full = read(t.id);
    EXPECT_TRUE(full.screen);
    EXPECT_TRUE(full.alternateScreen);
    EXPECT_EQ(full.text, "FULL SCREEN");
    Client second(host, std::nullopt, client.key());
    Viewer late(second, t.id, false);
    late.take();
    EXPECT_EQ(late.snapshots, 1);
    EXPECT_EQ(late.text(), "FULL SCREEN");
    input(t.id, "");
    settle(t.id);
    view.until(R"(49l'\n\$$)");
    EXPECT_FALSE(read(t.id).alternateScreen);
    EXPECT_EQ(view.text(), read(t.id, true).text);

    // Resize: the PTY's size, the record and the event.
    client.call(Request::make<K::TerminalResize>(req::TerminalResize{t.id, 100, 30}));
    auto resized = changed_until([](const dom::Terminal& r) { return r.cols == 100; });
    EXPECT_EQ(resized.rows, 30);
    auto mark = read(t.id).offset;
    input(t.id, "stty size");
    EXPECT_EQ(wait(t.id, mark, "30 100", false, 30).reason, Reason::Matched);
    client.call(Request::make<K::TerminalResize>(req::TerminalResize{t.id, 0, 30}));
    auto zero = changed_until([](const dom::Terminal& r) { return r.cols == 0; });
    EXPECT_EQ(zero.cols, 0);
}

TEST_F(Terminals, RepliesToQueriesComeFromTheDriverOnly) {
    auto t = create();
    settle(t.id);
    Client other(host, std::nullopt, client.key());
    Viewer a(client, t.id, true);
    Viewer b(other, t.id, true);
    // A program that reads raw and asks for the device attributes; it takes the answer up to
    // its final "c".
    const auto ask = [&](const std::string& mark) {
        input(t.id, "stty -icanon -echo; printf '%s\\033[c' " + mark + "; IFS= read -r -d c -t 20 x; stty icanon echo; echo \"got-$x\"");
        ASSERT_EQ(wait(t.id, 0, "(?m)^" + mark, false, 30).reason, Reason::Matched);
    };
    // The first viewer answers until the second types.
    ask("asked-1");
    client.connection()->send_frame(frame(mg_proto::TerminalOp::Reply, t.id, "from-ac"));
    other.connection()->send_frame(frame(mg_proto::TerminalOp::Reply, t.id, "from-b-ignoredc"));
    EXPECT_EQ(wait(t.id, 0, "(?m)got-from-a$", false, 30).reason, Reason::Matched);
    settle(t.id);
    other.connection()->send_frame(frame(mg_proto::TerminalOp::Input, t.id, "echo typed-by-b\r"));
    EXPECT_EQ(wait(t.id, 0, "(?m)^typed-by-b$", false, 30).reason, Reason::Matched);
    settle(t.id);
    ask("asked-2");
    other.connection()->send_frame(frame(mg_proto::TerminalOp::Reply, t.id, "from-bc"));
    client.connection()->send_frame(frame(mg_proto::TerminalOp::Reply, t.id, "from-a-ignoredc"));
    EXPECT_EQ(wait(t.id, 0, "(?m)got-from-b$", false, 30).reason, Reason::Matched);
    settle(t.id);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(read(t.id).text.find("ignored"), std::string::npos) << read(t.id).text;
}

TEST_F(Terminals, RepliesNobodyWaitsForNeverBecomeTypedInput) {
    auto t = create();
    settle(t.id);
    Viewer a(client, t.id, true);
    const auto reply = [&](const std::string& bytes) {
        client.connection()->send_frame(frame(mg_proto::TerminalOp::Reply, t.id, bytes));
    };
    // At the prompt, with no query asked.
    reply("echo leaked-at-prompt\r");
    // A query printed by a program that does not read the terminal (cat of a file holding it):
    // the shell's line discipline would echo the answer and hand it to the next reader.
    input(t.id, "printf '\\033[c\\033[6n\\033P$qm\\033\\\\' > queries; cat queries; echo cat-done; sleep 1; IFS= read -r -t 2 x; echo \"line=[$x]\"");
    ASSERT_EQ(wait(t.id, 0, "(?m)^cat-done", false, 30).reason, Reason::Matched);
    reply("echo leaked-after-cat\r");
    ASSERT_EQ(wait(t.id, 0, R"((?m)^line=\[)", false, 30).reason, Reason::Matched);
    settle(t.id);
    // An answer that comes after the program read its own: one per query.
    input(t.id, "stty -icanon -echo; printf 'asked\\033[c'; IFS= read -r -d c -t 20 x; stty icanon echo; echo \"got-$x\"");
    ASSERT_EQ(wait(t.id, 0, "(?m)^asked", false, 30).reason, Reason::Matched);
    reply("firstc");
    reply("echo leaked-second-answer\r");
    EXPECT_EQ(wait(t.id, 0, "(?m)got-first$", false, 30).reason, Reason::Matched);
    settle(t.id);
    std::this_thread::sleep_for(300ms);
    input(t.id, "echo end-of-test");
    EXPECT_EQ(wait(t.id, 0, "(?m)^end-of-test$", false, 30).reason, Reason::Matched);
    const auto text = read(t.id).text;
    EXPECT_NE(text.find("line=[]"), std::string::npos) << text;
    EXPECT_EQ(text.find("leaked"), std::string::npos) << text;
}

// A program prints a setting request libvterm cannot answer (its answer formats a bad string
// argument), cut between two writes at every byte: the daemon's screen and a client's keep
// going, and the text around it shows.
TEST_F(Terminals, ASettingRequestCutAtEveryByteReachesNoEmulator) {
    auto t = create();
    settle(t.id);
    Viewer a(client, t.id, false);
    const std::string query = "\x1bP$qzz\x1b\\";
    const auto octal = printf_octal;
    for (std::size_t cut = 0; cut <= query.size(); ++cut) {
        const std::string mark = "cut" + std::to_string(cut);
        input(t.id, "printf '" + mark + "-a" + octal(query.substr(0, cut)) + "'; sleep 0.2; printf '" +
                        octal(query.substr(cut)) + "b\\n'");
        ASSERT_EQ(wait(t.id, 0, "(?m)^" + mark + "-ab$", false, 30).reason, Reason::Matched) << read(t.id).text;
        settle(t.id);
        EXPECT_NE(read(t.id, true).text.find(mark + "-ab"), std::string::npos) << read(t.id, true).text;
    }
    a.until("cut" + std::to_string(query.size()) + "-ab");
}

// A stream far faster than a viewer's frames reaches it whole and in order, however its reads
// are batched; a paste far larger than the PTY's input queue reaches the program whole.
TEST_F(Terminals, AFastStreamArrivesInOrderAndALargePasteWhole) {
    auto t = create();
    settle(t.id);
    Viewer view(client, t.id, true);
    view.take();
    input(t.id, "seq 1 150000; echo E''ND");
    const std::string end = "\r\nEND\r\n";
    auto text = [&] { return std::string(view.bytes.begin(), view.bytes.end()); };
    for (int i = 0; i < 100000 && text().find(end) == std::string::npos; ++i) view.take();
    std::string expected;
    for (int i = 1; i <= 150000; ++i) expected += std::to_string(i) + "\r\n";
    const auto got = text();
    const auto first = got.find("1\r\n2\r\n3\r\n");
    ASSERT_NE(first, std::string::npos);
    const auto last = got.find(end);
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(view.snapshots, 1); // no lag on the way
    EXPECT_TRUE(got.substr(first, last + 2 - first) == expected)
        << "the stream differs from seq's output; " << got.size() << " bytes arrived";
    settle(t.id);

    // Without line editing the queue holds a few KiB; the rest waits for the program to read.
    const std::size_t pasted = 300000;
    auto mark = read(t.id).offset;
    input(t.id, "stty -icanon -echo; echo RE''ADY; head -c " + std::to_string(pasted) + " | wc -c; stty sane");
    ASSERT_EQ(wait(t.id, mark, "READY", false, 30).reason, Reason::Matched);
    input(t.id, std::string(pasted, 'x'), false);
    EXPECT_EQ(wait(t.id, mark, "(?m)^" + std::to_string(pasted) + "\\s*$", false, 60).reason, Reason::Matched)
        << read(t.id, false, mark).text;
}

// Viewers that attach one after another while a program prints get each byte once: what came
// before in their snapshot, the rest in their stream, in order.
TEST_F(Terminals, ViewersAttachingDuringAStreamGetEachByteOnce) {
    auto t = create();
    settle(t.id);
    // In pieces, so that the viewers attach while it prints.
    input(t.id, "for i in $(seq 0 299); do seq $((i*500+1)) $((i*500+500)); sleep 0.01; done; echo E''ND");
    const std::string end = "\r\nEND\r\n";
    const auto text = [](const Viewer& v) { return std::string(v.bytes.begin(), v.bytes.end()); };
    const auto seen = [&](const Viewer& v, const std::string& part) { return text(v).find(part) != std::string::npos; };
    std::vector<std::unique_ptr<Client>> clients;
    std::vector<std::unique_ptr<Viewer>> views;
    for (int i = 1; i <= 3; ++i) {
        clients.push_back(std::make_unique<Client>(host, host.token()));
        auto& view = *views.emplace_back(std::make_unique<Viewer>(*clients.back(), t.id, false));
        // The next one attaches once this one has seen more of the stream.
        const auto line = "\r\n" + std::to_string(i * 30000) + "\r\n";
        while (!seen(view, line) && !seen(view, end)) view.take();
    }
    std::string expected;
    for (int i = 1; i <= 150000; ++i) expected += std::to_string(i) + "\r\n";
    for (std::size_t i = 0; i < views.size(); ++i) {
        auto& view = *views[i];
        while (!seen(view, end)) view.take();
        const auto got = text(view);
        const auto first = got.find("1\r\n2\r\n3\r\n");
        ASSERT_NE(first, std::string::npos) << "viewer " << i;
        const auto last = got.find(end);
        EXPECT_TRUE(got.substr(first, last + 2 - first) == expected)
            << "viewer " << i << " got a stream that differs from the program's output; " << got.size() << " bytes";
    }
}

// A shell that exits right after a flood: everything it printed is kept before its exit is
// announced, so a read on the announcement finds the last line.
TEST_F(Terminals, AShellsOutputIsAllTakenBeforeItsExit) {
    auto t = create();
    settle(t.id);
    input(t.id, "seq 1 300000; exit 7");
    auto ended = changed_until([&](const dom::Terminal& r) { return r.id == t.id && r.exitCode; });
    EXPECT_EQ(*ended.exitCode, 7);
    const auto out = read(t.id);
    EXPECT_NE(out.text.find("\n299999\n300000"), std::string::npos)
        << out.text.substr(out.text.size() - std::min<std::size_t>(out.text.size(), 200));
    EXPECT_EQ(read(t.id).offset, out.offset); // nothing came after
}

// The daemon's peak memory, from the kernel's own count.
std::uint64_t daemon_peak_kib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("VmHWM:"))
            return std::stoull(line.substr(6));
    return 0;
}

// What a raw connection reads: a reply's id, or a terminal frame.
struct RawFrame {
    std::optional<std::uint64_t> reply;
    std::optional<mg_proto::TerminalOp> op;
    std::string payload;
};

RawFrame read_raw(testing::RawSocket& s) {
    auto plain = s.read_opened();
    RawFrame out;
    if (plain.empty())
        return out;
    const std::span<const std::uint8_t> body(plain.data() + 1, plain.size() - 1);
    if (plain[0] == static_cast<std::uint8_t>(mg_proto::FrameKind::Terminal)) {
        auto f = mg_proto::terminal::decode(body);
        if (!f)
            throw std::runtime_error("a terminal frame that does not decode");
        out.op = f->op;
        out.payload.assign(f->payload.begin(), f->payload.end());
    } else if (plain[0] == static_cast<std::uint8_t>(mg_proto::FrameKind::Message)) {
        auto v = json::parse(std::string(body.begin(), body.end()));
        if (auto* id = v.find("id"))
            out.reply = id->as_uint();
    }
    return out;
}

// A client that stops reading while a program floods its terminal keeps its connection and the
// daemon its memory: the output waits in the terminal's channel rather than for the writer. Once
// the client reads again it gets the stream it missed replaced by the screen as it is now, then
// the stream from there on.
TEST_F(Terminals, AClientThatStopsReadingDuringAFloodIsPausedNotDropped) {
    using Op = mg_proto::TerminalOp;
    auto t = create();
    settle(t.id);
    const auto url = host.url(); // ws://127.0.0.1:PORT/
    testing::RawSocket raw(static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1))));
    raw.admit(mg_crypto::KeyPair::generate(), host.token());
    raw.send_sealed(testing::request_plain(1, Request::make<K::TerminalAttach>(req::TerminalAttach{t.id, false})));
    int snapshots = 0;
    for (bool replied = false; !replied || snapshots == 0;) {
        auto f = read_raw(raw);
        replied = replied || f.reply == 1u;
        snapshots += f.op == Op::Snapshot;
    }

    // More than the connection may hold for its writer (64 MiB) and than the channel keeps.
    const std::size_t flood = 80u << 20;
    [[maybe_unused]] const auto before = daemon_peak_kib(host.process().pid());
    // Lines, as a build log is: a single line of that size costs the screen minutes under the sanitizers.
    input(t.id, "yes | head -c " + std::to_string(flood) + "; echo FL''OODED");
    // Long under the sanitizers on two cores.
    wait(t.id, 0, std::nullopt, true, 240);
#ifndef __SANITIZE_ADDRESS__
    // AddressSanitizer keeps freed memory aside (256 MiB by default), so only a plain build can tell.
    // The writer's queue, the channel and the threads' heaps reach 95-99 MiB here; a flood held
    // in memory would add its 80 MiB to that.
    EXPECT_LT(daemon_peak_kib(host.process().pid()) - before, 128u * 1024) << "the flood was held in memory";
#endif

    // Reading again: what was already queued, then a fresh snapshot instead of the rest.
    // Until the snapshot, the stream as the program wrote it: the command line, then y lines only.
    std::string line;
    std::size_t ys = 0;
    bool in_order = true;
    while (snapshots < 2) {
        auto f = read_raw(raw);
        snapshots += f.op == Op::Snapshot;
        if (f.op != Op::Output)
            continue;
        std::string_view rest = f.payload;
        if (ys == 0) {
            const auto first = rest.find("y\r\n");
            line += rest.substr(0, first);
            if (first == std::string_view::npos)
                continue;
            rest.remove_prefix(first);
        }
        in_order = in_order && rest.find_first_not_of("y\r\n") == std::string_view::npos;
        ys += rest.size();
    }
    EXPECT_NE(line.find("OODED"), std::string::npos) << line;
    EXPECT_TRUE(in_order);
    EXPECT_GT(ys, 0u);
    EXPECT_LT(ys, flood);

    // The connection is still served, and the stream goes on after the snapshot.
    raw.send_sealed(testing::request_plain(2, Request::make<K::HostInfo>()));
    input(t.id, "echo AF''TER");
    std::string after;
    for (bool replied = false; !replied || after.find("AFTER\r\n") == std::string::npos;) {
        auto f = read_raw(raw);
        replied = replied || f.reply == 2u;
        ASSERT_NE(f.op, Op::Snapshot) << "lagged again on a quiet terminal";
        if (f.op == Op::Output)
            after += f.payload;
    }
}

// The PTY masters the daemon holds open.
int open_ptys(pid_t pid) {
    int n = 0;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code gone;
        if (std::filesystem::read_symlink(fd.path(), gone).string().find("ptmx") != std::string::npos)
            ++n;
    }
    return n;
}

// Starts a program on the terminal that reads nothing of its raw input until `go` exists in the
// home folder, then keeps the first `take` bytes in `got` there.
void start_deaf_reader(std::function<void(const std::string&)> type, std::size_t take) {
    type("stty raw -echo; echo RE''ADY; while [ ! -e go ]; do sleep 0.05; done; head -c " + std::to_string(take) +
         " > got; stty sane; echo TA''KEN");
}

// Input a program does not read waits for it in the daemon without holding the connection it
// came on: requests there are answered meanwhile; it reaches the program in the order given,
// across frames, typed text and keys; past the bound an input is refused alone; a close drops
// what waits and lets go of the PTY.
TEST_F(Terminals, InputAProgramDoesNotReadWaitsInOrderWithoutHoldingItsConnection) {
    using Op = mg_proto::TerminalOp;
    auto t = create();
    settle(t.id);
    const auto mark = read(t.id).offset;
    std::string expected;
    std::size_t typed = 0;
    // Up to the bound, some of it in requests; what the kernel takes (some KiB) leaves room.
    const std::size_t frames_bytes = terminals::input_limit - 4096;
    for (int i = 0; typed < frames_bytes; ++i) {
        if (i % 16 == 1) {
            const std::string text = "typed" + std::to_string(i);
            expected += text + "\t";
            continue;
        }
        const std::string chunk = std::string(std::min<std::size_t>(16384, frames_bytes - typed), static_cast<char>('a' + i % 26));
        expected += chunk;
        typed += chunk.size();
    }
    start_deaf_reader([&](const std::string& line) { input(t.id, line); }, expected.size());
    ASSERT_EQ(wait(t.id, mark, "READY", false, 30).reason, Reason::Matched);

    // The same pieces again, each as its kind: a frame, or typed text then a key by name.
    std::size_t at = 0;
    for (int i = 0; at < expected.size(); ++i) {
        if (i % 16 == 1) {
            const std::string text = "typed" + std::to_string(i);
            input(t.id, text, false);
            client.call(Request::make<K::TerminalKeys>(req::TerminalKeys{t.id, {"tab"}}));
            at += text.size() + 1;
            continue;
        }
        const auto n = std::min<std::size_t>(16384, expected.size() - at);
        ASSERT_TRUE(client.connection()->send_frame(frame(Op::Input, t.id, std::string_view(expected).substr(at, n))));
        at += n;
        // Answered while the input waits.
        if (i % 64 == 0)
            client.call(Request::make<K::HostInfo>());
    }
    client.call(Request::make<K::HostInfo>());
    // Past the bound: this input alone is refused, and the connection goes on.
    const auto refusal = client.failure(Request::make<K::TerminalInput>(req::TerminalInput{t.id, std::string(256 * 1024, 'z'), false}));
    EXPECT_NE(refusal.find("could not take this input of 256.0 KiB"), std::string::npos) << refusal;
    client.call(Request::make<K::HostInfo>());
    // So is a frame past it: it has no reply, and its connection goes on.
    ASSERT_TRUE(client.connection()->send_frame(frame(Op::Input, t.id, std::string(256 * 1024, 'y'))));
    client.call(Request::make<K::HostInfo>());

    std::ofstream(host.home() / "go").close();
    ASSERT_EQ(wait(t.id, mark, "TAKEN", false, 120).reason, Reason::Matched) << read(t.id, false, mark).text;
    EXPECT_TRUE(testing::slurp(host.home() / "got") == expected) << "the program read its input out of order";

    // A close drops what waits for a program that never reads, and the PTY goes with it.
    auto deaf = create();
    settle(deaf.id);
    const auto deaf_mark = read(deaf.id).offset;
    input(deaf.id, "stty raw -echo; echo DE''AF; sleep 600");
    ASSERT_EQ(wait(deaf.id, deaf_mark, "DEAF", false, 30).reason, Reason::Matched);
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(client.connection()->send_frame(frame(Op::Input, deaf.id, std::string(16384, 'q'))));
    client.call(Request::make<K::HostInfo>());
    client.call(Request::make<K::TerminalClose>(req::TerminalRef{deaf.id}));
    client.call(Request::make<K::TerminalClose>(req::TerminalRef{t.id}));
    const auto pid = host.process().pid();
    for (int i = 0; i < 3000 && open_ptys(pid) > 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(open_ptys(pid), 0);
    client.call(Request::make<K::HostInfo>());
}

// Many connections pasting into programs that do not read leave the daemon serving them and new
// ones alike, and stopping.
TEST_F(Terminals, PastesIntoSixteenDeafProgramsLeaveTheDaemonServing) {
    using Op = mg_proto::TerminalOp;
    std::vector<std::unique_ptr<Client>> clients;
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 16; ++i) {
        clients.push_back(std::make_unique<Client>(host, host.token()));
        auto& c = *clients.back();
        auto t = json::from_value<dom::Terminal>(c.call(Request::make<K::TerminalCreate>(
            req::TerminalCreate{std::nullopt, std::nullopt, std::nullopt, std::nullopt, 80, 24})));
        ids.push_back(t.id);
        // Half of them with line editing and echo, half raw.
        const std::string mode = i % 2 ? "stty raw -echo; " : "";
        c.call(Request::make<K::TerminalInput>(req::TerminalInput{t.id, mode + "echo DE''AF; sleep 600", true}));
    }
    for (std::size_t i = 0; i < ids.size(); ++i)
        ASSERT_EQ(wait(ids[i], 0, "(?m)^DEAF", false, 60).reason, Reason::Matched) << read(ids[i]).text;
    for (std::size_t i = 0; i < ids.size(); ++i)
        for (int k = 0; k < 64; ++k)
            ASSERT_TRUE(clients[i]->connection()->send_frame(frame(Op::Input, ids[i], std::string(16384, 'p'))));
    for (auto& c : clients) c->call(Request::make<K::HostInfo>());
    Client late(host, host.token());
    EXPECT_EQ(json::from_value<std::vector<dom::Terminal>>(late.call(Request::make<K::TerminalsList>())).size(), 16u);
    // Nor does what they hold keep the daemon from stopping.
    host.process().signal(SIGTERM);
    for (int i = 0; i < 6000 && host.process().running(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(host.process().running()) << "the daemon did not stop";
}

TEST_F(Terminals, ExitCodesCloseAndIds) {
    auto first = create();
    auto second = create();
    EXPECT_EQ(second.id, first.id + 1);
    settle(first.id);
    input(first.id, "exit 3");
    auto ended = changed_until([&](const dom::Terminal& r) { return r.id == first.id && r.exitCode; });
    EXPECT_EQ(*ended.exitCode, 3);
    EXPECT_FALSE(ended.running);
    // The exited terminal stays and can be read, and waits on it end at once.
    EXPECT_EQ(wait(first.id, 0, std::nullopt, true, 30).reason, Reason::Exited);

    // Closing a running shell kills it and everything it started.
    settle(second.id);
    input(second.id, "sleep 600 & echo pid=$! shell=$$");
    auto out = wait(second.id, 0, R"(pid=\d+ shell=\d+)", false, 30);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out.text, m, std::regex(R"(pid=(\d+) shell=(\d+))"))) << out.text;
    const pid_t job = std::stoi(m[1]), shell = std::stoi(m[2]);
    client.call(Request::make<K::TerminalClose>(req::TerminalRef{second.id}));
    for (;;) {
        auto e = client.next_event();
        if (auto* r = e.get<evs::TerminalRemoved>()) {
            EXPECT_EQ(r->terminalId, second.id);
            break;
        }
    }
    // A zombie counts as gone: whoever inherits it may be slow to reap it.
    for (int i = 0; i < 100 && !(testing::process_gone(job) && testing::process_gone(shell)); ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(testing::process_gone(job));
    EXPECT_TRUE(testing::process_gone(shell));
    EXPECT_EQ(client.failure(Request::make<K::TerminalClose>(req::TerminalRef{second.id})),
              "no terminal " + std::to_string(second.id));
    // Closing an exited one still announces it; ids are not reused.
    client.call(Request::make<K::TerminalClose>(req::TerminalRef{first.id}));
    EXPECT_EQ(create().id, second.id + 1);
    auto all = json::from_value<std::vector<dom::Terminal>>(client.call(Request::make<K::TerminalsList>()));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].id, second.id + 1);
}

TEST_F(Terminals, AnAgentTypesPressesKeysAndWaits) {
    auto t = create();
    settle(t.id);
    auto mark = read(t.id).offset;
    input(t.id, "echo one", false);
    input(t.id, "  two ", true);
    auto seen = changed_until([](const dom::Terminal& r) { return r.agentCommand.has_value(); });
    EXPECT_EQ(*seen.agentCommand, "echo one  two");
    EXPECT_TRUE(seen.agentTyping);
    auto matched = wait(t.id, mark, R"(one\s+two\n)", false, 30);
    EXPECT_EQ(matched.reason, Reason::Matched);
    EXPECT_FALSE(matched.screen);
    // Back at the prompt, and it stays quiet: a pattern that is there wins over quiet and
    // prompt; quiet wins over prompt; an empty wait times out at once.
    auto prompt = wait(t.id, mark, std::nullopt, true, 30);
    EXPECT_EQ(prompt.reason, Reason::Prompt);
    EXPECT_TRUE(prompt.atPrompt);
    EXPECT_EQ(wait(t.id, mark, "two", true, 30, 0).reason, Reason::Matched);
    EXPECT_EQ(wait(t.id, mark, "absent", true, 30, 0).reason, Reason::Quiet);
    EXPECT_EQ(wait(t.id, prompt.offset, "absent", false, 0).reason, Reason::Timeout);
    // Output after the mark only: the old match no longer counts.
    EXPECT_EQ(wait(t.id, prompt.offset, "one", false, 1).reason, Reason::Timeout);

    // A running command is not the prompt; ctrl+c ends it.
    input(t.id, "sleep 30");
    changed_until([](const dom::Terminal& r) { return r.running; });
    EXPECT_FALSE(read(t.id).atPrompt);
    client.call(Request::make<K::TerminalKeys>(req::TerminalKeys{t.id, {"Ctrl+C"}}));
    changed_until([](const dom::Terminal& r) { return !r.running; });
    EXPECT_FALSE(read(t.id).exitCode);

    // Bad keys and bad patterns are refused with their reasons, and nothing is written.
    const auto before = read(t.id).offset;
    EXPECT_EQ(client.failure(Request::make<K::TerminalKeys>(req::TerminalKeys{t.id, {"enter", "F1"}})),
              "unknown key \"f1\": use enter, esc, tab, shift-tab, backspace, delete, space, up, down, left, right, "
              "home, end, page-up, page-down or ctrl-<letter>");
    EXPECT_EQ(client.failure(Request::make<K::TerminalWait>(
                  req::TerminalWait{t.id, 0, std::nullopt, std::string("(unclosed"), false, 1, false})),
              "missing ): (unclosed");
    EXPECT_EQ(client.failure(Request::make<K::TerminalWait>(
                  req::TerminalWait{999, 0, std::nullopt, std::nullopt, false, 1, false})),
              "no terminal 999");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(read(t.id).offset, before);

    // Cursor keys follow the program's mode: ESC [ A normally, ESC O A in application mode.
    input(t.id, "printf '\\033[?1h'; stty -icanon -echo; head -c 3 | od -An -c; stty icanon echo; printf '\\033[?1l'");
    // `head` waits for its three bytes; the shell is not at the prompt while it does.
    changed_until([](const dom::Terminal& r) { return r.running; });
    auto wait_mark = read(t.id).offset;
    client.call(Request::make<K::TerminalKeys>(req::TerminalKeys{t.id, {"up"}}));
    EXPECT_EQ(wait(t.id, wait_mark, R"(033\s+O\s+A)", false, 30).reason, Reason::Matched);
    settle(t.id);
    wait_mark = read(t.id).offset;
    input(t.id, "stty -icanon -echo; head -c 3 | od -An -c; stty icanon echo");
    changed_until([](const dom::Terminal& r) { return r.running; });
    client.call(Request::make<K::TerminalKeys>(req::TerminalKeys{t.id, {"up"}}));
    EXPECT_EQ(wait(t.id, wait_mark, R"(033\s+\[\s+A)", false, 30).reason, Reason::Matched);

    // An exited shell ends a wait with "exited" before a match is looked for.
    settle(t.id);
    input(t.id, "echo bye; exit 0");
    changed_until([&](const dom::Terminal& r) { return r.exitCode.has_value(); });
    auto exited = wait(t.id, 0, "bye", false, 30);
    EXPECT_EQ(exited.reason, Reason::Exited);
    EXPECT_EQ(exited.exitCode, 0);
}

// ---- asks: these need a chat, so the scripted agent runs ----

class Asks : public Terminals {
protected:
    Asks() {
        agent_ = std::make_unique<testing::ScriptedAgent>(scripts, json::parse("{}"), "scripted");
        dom::ProviderConfig config{"scripted", "Scripted", true, node(), agent_->args(), {}};
        client.call(Request::make<K::ProviderSet>(req::ProviderSet{config}));
        chat = json::from_value<dom::AgentSession>(
            client.call(Request::make<K::SessionCreate>(req::SessionCreate{std::nullopt, "scripted", std::nullopt})));
    }
    // Asks on another connection (the ask's request stays open) and waits until the chat shows it.
    std::future<Outcome> ask(std::uint32_t id) {
        auto asking = std::async(std::launch::async, [this, id] {
            return json::from_value<Outcome>(asker.call(Request::make<K::TerminalAsk>(req::TerminalAsk{id, "log in, please"})));
        });
        for (int i = 0; i < 1000; ++i) {
            auto e = client.next_event();
            if (auto* j = e.get<evs::JournalAppended>())
                if (auto* a = std::get_if<dom::journal::TerminalAsk>(&j->item.body)) {
                    EXPECT_EQ(a->terminalId, id);
                    EXPECT_EQ(a->message, "log in, please");
                    prompt_id = a->promptId;
                    return asking;
                }
        }
        throw std::runtime_error("the ask never reached the chat");
    }
    static Outcome outcome(std::future<Outcome>& f) {
        if (f.wait_for(60s) != std::future_status::ready)
            throw std::runtime_error("the ask did not end");
        return f.get();
    }

    testing::TempDir scripts;
    std::unique_ptr<testing::ScriptedAgent> agent_;
    dom::AgentSession chat;
    Client asker{host, std::nullopt, client.key()};
    std::string prompt_id;
};

TEST_F(Asks, TheUserAnswersCancelsPressesEnterOrTheShellExits) {
    auto mine = create();
    EXPECT_EQ(client.failure(Request::make<K::TerminalAsk>(req::TerminalAsk{mine.id, "x"})),
              "terminal " + std::to_string(mine.id) + " was not opened by a chat");
    EXPECT_EQ(client.failure(Request::make<K::TerminalCreate>(
                  req::TerminalCreate{std::nullopt, std::string("nochat"), std::nullopt, std::nullopt, 80, 24})),
              "no sessions with id nochat");

    auto t = create(chat.id);
    EXPECT_EQ(t.drivenBy, chat.id);
    EXPECT_FALSE(t.workspaceId);
    settle(t.id);

    auto done = ask(t.id);
    client.call(Request::make<K::SessionAnswer>(
        req::SessionAnswer{chat.id, prompt_id, dom::PromptAnswer{dom::answer::Terminal{Outcome::Done}}}));
    EXPECT_EQ(outcome(done), Outcome::Done);

    auto cancelled = ask(t.id);
    client.call(Request::make<K::SessionCancel>(req::SessionRef{chat.id}));
    EXPECT_EQ(outcome(cancelled), Outcome::Cancelled);

    // An agent's Enter does not end an ask; the user's does.
    auto entered = ask(t.id);
    input(t.id, "true");
    EXPECT_EQ(entered.wait_for(500ms), std::future_status::timeout);
    client.connection()->send_frame(frame(mg_proto::TerminalOp::Input, t.id, "\r"));
    EXPECT_EQ(outcome(entered), Outcome::Entered);

    auto closed = ask(t.id);
    input(t.id, "exit 7");
    EXPECT_EQ(outcome(closed), Outcome::Closed);
    changed_until([&](const dom::Terminal& r) { return r.id == t.id && r.exitCode; });
    EXPECT_EQ(client.failure(Request::make<K::TerminalAsk>(req::TerminalAsk{t.id, "x"})),
              "terminal " + std::to_string(t.id) + " has exited");
}

// A size the screen emulator would need gigabytes for is refused; the largest allowed works.
// A program leaves a scroll region from the sixth row, the terminal shrinks to four rows and
// line feeds follow: the daemon's screen takes them on a screen of four rows, and the daemon
// goes on answering.
TEST_F(Terminals, AScrollRegionBelowTheNewBottomTakesNothingDown) {
    auto t = create(std::nullopt, 40, 10);
    settle(t.id);
    input(t.id, "printf '\\033[6r'");
    settle(t.id);
    EXPECT_TRUE(read(t.id, true).screen); // the region reaches the daemon's screen
    client.call(Request::make<K::TerminalResize>(req::TerminalResize{t.id, 40, 4}));
    changed_until([](const dom::Terminal& r) { return r.rows == 4; });
    input(t.id, "printf 'one\\ntwo\\nthree\\nfour\\nfive\\n'");
    settle(t.id);
    const auto screen = read(t.id, true).text;
    EXPECT_NE(screen.find("three\nfour\nfive\n$"), std::string::npos) << screen;
    EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 3) << screen;
    const auto listed = json::from_value<std::vector<dom::Terminal>>(client.call(Request::make<K::TerminalsList>()));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].rows, 4);
}

// What a program prints that is no Unicode character comes back in screen reads and waits as
// U+FFFD: the replies are UTF-8, which the client's reader insists on.
TEST_F(Terminals, ScreenTextIsUtf8WhateverTheProgramPrinted) {
    auto t = create(std::nullopt, 40, 5);
    settle(t.id);
    input(t.id, "clear; printf 'A\\364\\220\\200\\200B \\370\\210\\200\\200\\200C\\n'");
    const std::string expected = "A\xef\xbf\xbd" "B \xef\xbf\xbd" "C";
    const auto shown = json::from_value<dom::TerminalOutput>(client.call(
        Request::make<K::TerminalWait>(req::TerminalWait{t.id, 0, std::nullopt, expected, false, 30, true}), 40s));
    EXPECT_EQ(shown.reason, Reason::Matched) << shown.text;
    EXPECT_TRUE(shown.screen);
    const auto screen = read(t.id, true);
    EXPECT_NE(screen.text.find(expected), std::string::npos) << screen.text;
}

// A character and a mark that libvterm makes a glyph wider than the screen, printed by a program
// in a terminal that narrow: the daemon goes on answering, and its screen shows the mark on the
// character.
TEST_F(Terminals, AMarkMadeWiderThanTheScreenLeavesTheDaemonServing) {
    struct Case {
        std::uint16_t cols;
        std::string printed; // octal escapes for printf
        std::string shown;
    };
    const Case cases[] = {{2, "A\\343\\200\\257", "A\xe3\x80\xaf"},
                          {3, "\\343\\201\\213\\343\\202\\231", "\xe3\x81\x8b\xe3\x82\x99"}};
    for (const auto& c : cases) {
        auto t = create(std::nullopt, c.cols, 12);
        settle(t.id);
        // The shell writes the end mark itself, so that its echo of the line does not match.
        input(t.id, "clear; printf '" + c.printed + "\\n'; echo ok-$((40+2))");
        const auto done = wait(t.id, 0, "ok-42", false, 30);
        EXPECT_EQ(done.reason, Reason::Matched) << done.text;
        const auto screen = read(t.id, true);
        EXPECT_NE(screen.text.find(c.shown + "\n"), std::string::npos) << screen.text;
        const auto listed = json::from_value<std::vector<dom::Terminal>>(client.call(Request::make<K::TerminalsList>()));
        EXPECT_FALSE(listed.empty());
    }
}

TEST_F(Terminals, SizesPastTheBoundAreRefused) {
    EXPECT_EQ(client.failure(Request::make<K::TerminalCreate>(req::TerminalCreate{
                  std::nullopt, std::nullopt, std::nullopt, std::nullopt, 65535, 65535})),
              "a terminal has at most 1000 columns and 500 rows, not 65535 columns and 65535 rows");
    auto t = create(std::nullopt, 1000, 500);
    EXPECT_EQ(t.cols, 1000);
    EXPECT_EQ(client.failure(Request::make<K::TerminalResize>(req::TerminalResize{t.id, 4000, 4000})),
              "a terminal has at most 1000 columns and 500 rows, not 4000 columns and 4000 rows");
    client.call(Request::make<K::TerminalResize>(req::TerminalResize{t.id, 120, 40}));
    auto listed = json::from_value<std::vector<dom::Terminal>>(client.call(Request::make<K::TerminalsList>()));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].cols, 120);
    EXPECT_EQ(listed[0].rows, 40);
}

// Output of a few bytes per screen-wide line, read back: the text stays within its bounds and
// says what it left out; a second client is answered while many waits look at that output.
TEST_F(Terminals, AmplifiedOutputIsReadWithinBoundsAndWaitsStarveNoOne) {
    {
        std::ofstream wide(host.home() / "wide.txt");
        for (int i = 0; i < 1000; ++i)
            wide << "\x1b[65535Cx";
        wide << "\n";
        for (int i = 0; i < 20000; ++i)
            wide << "\x1b[4095Cx\n";
    }
    auto t = create();
    settle(t.id);
    input(t.id, "cat wide.txt");
    settle(t.id);
    auto out = read(t.id);
    EXPECT_LE(out.text.size(), 2'097'152u);
    EXPECT_TRUE(std::regex_search(out.text.substr(0, 40), std::regex(R"(^\[\d+ earlier lines cut\]\n)")))
        << out.text.substr(0, 80);
    for (std::size_t at = 0, nl = 0; at < out.text.size(); at = nl + 1) {
        nl = std::min(out.text.find('\n', at), out.text.size());
        ASSERT_LE(nl - at, 4096u);
    }

    // Waits on that output for a pattern it never shows, from several connections.
    std::vector<std::unique_ptr<Client>> waiters;
    std::vector<std::future<json::Value>> waits;
    const auto waiting = Request::make<K::TerminalWait>(
        req::TerminalWait{t.id, 0, std::nullopt, "never-printed", false, 600, false});
    for (int c = 0; c < 5; ++c) {
        waiters.push_back(std::make_unique<Client>(host, host.token()));
        for (int i = 0; i < 7; ++i)
            waits.push_back(boost::asio::co_spawn(
                waiters.back()->executor(), waiters.back()->connection()->request_value(waiting, std::chrono::hours(1)),
                boost::asio::use_future));
        // A connection's requests start in the order they came, eight at a time: once this one
        // is answered its waits are all on the terminal, and none comes in after the close below.
        waiters.back()->call(Request::make<K::HostSettingsGet>());
    }
    Client idle(host, host.token());
    EXPECT_TRUE(idle.call(Request::make<K::HostSettingsGet>()).is_object());
    EXPECT_EQ(read(t.id, false, out.offset).text, "");
    for (auto& w : waits)
        EXPECT_EQ(w.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    // Closing the terminal ends them all.
    client.call(Request::make<K::TerminalClose>(req::TerminalRef{t.id}));
    for (auto& w : waits) {
        ASSERT_EQ(w.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        EXPECT_EQ(json::from_value<dom::TerminalOutput>(w.get()).reason, Reason::Exited);
    }
}

// ---- the history as lines ----

TEST(TerminalText, LinesAsAnAgentReadsThem) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"abc\rX\n", "Xbc"},
        {"abc\x1b[2D\x1b[K\n", "a"},
        {"abc\x1b[2D\x1b[1K\n", " bc"},
        {"abc", "abc"},
        {"abc\x1b[2K", ""},
        {"\x1b]0;title\x07hi\n", "hi"},
        {"a\x1b(Bb\x1b[31mc\x1b[0m\n\nd", "abc\n\nd"},
        {"ab\bX\n", "aX"},
        {"x\x1b[3Cy\n", "x   y"},
        {"bad \xff\n", "bad \xef\xbf\xbd"},
        // A line ends at the widest one kept: moves stop at its last column, which text past it
        // writes over.
        {"x\x1b[99999999999Cy\n", "x" + std::string(4094, ' ') + "y"},
        {"x\x1b[4094Cy\x1b[5Cz\n", "x" + std::string(4094, ' ') + "z"},
        {std::string(5000, 'a') + "b", std::string(4095, 'a') + "b"},
    };
    for (const auto& c : cases) EXPECT_EQ(terminals::terminal_text::render(c.in), c.out) << c.in;
}

TEST(TerminalText, ARenderingPastItsSizeKeepsTheNewestLinesAfterAMarker) {
    struct Case {
        std::string in;
        std::size_t max;
        std::string out;
    } cases[] = {
        {"1\n2\n3\n4\n", 4, "[2 earlier lines cut]\n3\n4"},
        {"1\n2\n3\n4", 6, "[1 earlier line cut]\n2\n3\n4"},
        {"1\n2\n3\n4\n", 8, "1\n2\n3\n4"},
        {"\n\nlast\n", 5, "[2 earlier lines cut]\nlast"},
    };
    for (const auto& c : cases) EXPECT_EQ(terminals::terminal_text::render(c.in, c.max), c.out) << c.in;

    // Thousands of screen-wide lines from a few bytes each: the text stays within its size.
    std::string wide;
    for (int i = 0; i < 20000; ++i)
        wide += "\x1b[4095Cx\n";
    auto text = terminals::terminal_text::render(wide);
    EXPECT_LE(text.size(), terminals::terminal_text::max_text_bytes);
    EXPECT_TRUE(text.starts_with("[")) << text.substr(0, 40);
    EXPECT_TRUE(text.ends_with(std::string(4095, ' ') + "x"));
}

// A process that ends while its stat file is open fails the read (ESRCH): the scan that ends a
// shell's session skips it, where the read used to throw out of the terminal's close.
TEST(PtySessions, AProcessThatEndsWhileItsStatIsReadIsSkipped) {
    pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    ASSERT_TRUE(stat);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(os::process::stat_session(stat), std::nullopt);

    std::ifstream self("/proc/self/stat");
    EXPECT_EQ(os::process::stat_session(self), ::getsid(0));

    // A name with a line feed in it still shows the session that follows it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t named = ::fork();
    if (named == 0) {
        ::prctl(PR_SET_NAME, "line\nfeed", 0, 0, 0);
        [[maybe_unused]] auto n = ::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(named, 0);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    std::ifstream named_stat("/proc/" + std::to_string(named) + "/stat");
    EXPECT_EQ(os::process::stat_session(named_stat), ::getsid(0));
    ::kill(named, SIGKILL);
    ::waitpid(named, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

} // namespace
} // namespace mgd::terminals_testing
