// Big pastes over the real daemon: one input frame up to the held-input bound reaches a program
// that reads it byte for byte, however fast it reads; past the bound, or into a program that
// reads nothing, the sender is told in words in a refused frame, and its connection goes on.
#include "../rpc/client.hpp"

#include <fstream>
#include <future>
#include <map>

#include "mg_proto/domain/terminal.hpp"
#include "mg_proto/frames.hpp"
#include "mg_proto/terminal.hpp"
#include "mgd/terminals/held_input.hpp"

namespace mgd::paste_testing {
namespace {

namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
namespace json = mg_proto::json;
using rpc_testing::Client;
using rpc_testing::Host;
using rpc_testing::Request;
using K = mg_proto::messages::RequestKind;
using Op = mg_proto::TerminalOp;
constexpr std::size_t limit = mg_proto::terminal::input_limit;
constexpr std::size_t MiB = 1u << 20;

// Printable, so that no mode of the terminal changes a byte, and different at every position of
// a piece, so that a piece out of place or repeated shows.
std::string piece(std::size_t size, std::size_t seed) {
    std::string out(size, ' ');
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>(' ' + (i * 7 + i / 4093 + seed) % 95);
    return out;
}

std::vector<std::uint8_t> input_frame(std::uint32_t id, std::string_view text) {
    std::vector<std::uint8_t> body{static_cast<std::uint8_t>(mg_proto::FrameKind::Terminal)};
    mg_proto::terminal::encode(Op::Input, id, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                               body);
    return body;
}

enum class Program { Reads, ReadsSlowly, ReadsNothing };

struct PasteCase {
    const char* name;
    Program program;
    std::vector<std::size_t> pastes;
    // The pastes refused, by index, and the words each is refused with.
    std::map<std::size_t, std::string> refused;
};

class Pastes : public ::testing::Test {
protected:
    Pastes() {
        std::ofstream(host.home() / ".bash_profile") << "PS1='$ '\nunset PROMPT_COMMAND\nset +o history\n";
    }

    dom::TerminalOutput wait_for(std::uint32_t id, const std::string& pattern, std::uint32_t secs) {
        return json::from_value<dom::TerminalOutput>(client.call(
            Request::make<K::TerminalWait>(req::TerminalWait{id, 0, std::nullopt, pattern, false, secs, false}),
            std::chrono::seconds(secs + 10)));
    }

    // The words of the next refused frame, waited for up to 30 s.
    std::string next_refusal(mg_client::channels::Subscription<mg_client::TerminalFrame>& frames) {
        auto next = boost::asio::co_spawn(client.executor(), frames.receive(), boost::asio::use_future);
        if (next.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            throw std::runtime_error("no refused frame within 30 s");
        auto r = next.get();
        if (!r.item) throw std::runtime_error("terminal frames ended before a refused frame");
        EXPECT_EQ(r.item->op, Op::Refused);
        return std::string(r.item->payload.begin(), r.item->payload.end());
    }

    Host host{{}, {"SHELL=/bin/bash"}};
    Client client{host, host.token()};
};

TEST_F(Pastes, AWholePasteReachesAProgramThatReadsAndOnePastTheBoundIsRefusedInWords) {
    const auto too_big = mg_proto::terminal::refusal_text(limit + 1, 0);
    const PasteCase cases[] = {
        {"5 MiB", Program::Reads, {5 * MiB}, {}},
        {"just under the bound", Program::Reads, {limit - 1}, {}},
        {"at the bound", Program::Reads, {limit}, {}},
        {"just over the bound, then one that fits", Program::Reads, {limit + 1, MiB}, {{0, too_big}}},
        {"two that fill the bound, into a slow reader", Program::ReadsSlowly, {5 * MiB, limit - 5 * MiB}, {}},
        {"the bound into a program that reads nothing, then more", Program::ReadsNothing, {limit, MiB, MiB}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = json::from_value<dom::Terminal>(client.call(Request::make<K::TerminalCreate>(
            req::TerminalCreate{std::nullopt, std::nullopt, std::nullopt, std::nullopt, 80, 24})));
        auto frames = client.connection()->terminal_frames(client.executor());
        const auto got = host.home() / ("got-" + std::to_string(t.id));
        std::size_t expected_size = 0;
        for (std::size_t i = 0; i < c.pastes.size(); ++i)
            if (!c.refused.count(i) && c.program != Program::ReadsNothing) expected_size += c.pastes[i];
        const auto n = std::to_string(expected_size);
        const std::string reader =
            c.program == Program::Reads ? "head -c " + n + " > " + got.string()
            : c.program == Program::ReadsSlowly
                ? ": > " + got.string() + "; while [ $(stat -c %s " + got.string() + ") -lt " + n + " ]; do k=$((" + n +
                      " - $(stat -c %s " + got.string() + "))); [ $k -gt 262144 ] && k=262144; head -c $k >> " +
                      got.string() + "; sleep 0.1; done"
                : "sleep 600";
        client.call(Request::make<K::TerminalInput>(
            req::TerminalInput{t.id, "stty raw -echo; echo RE''ADY; " + reader + "; stty sane; echo TA''KEN", true}));
        ASSERT_EQ(wait_for(t.id, "READY", 30).reason, dom::TerminalWaitReason::Matched);

        std::string expected;
        for (std::size_t i = 0; i < c.pastes.size(); ++i) {
            const auto text = piece(c.pastes[i], i);
            ASSERT_TRUE(client.connection()->send_frame(input_frame(t.id, text)));
            // Answered after the paste: the connection goes on either way, and a refusal has come
            // before this reply.
            client.call(Request::make<K::HostInfo>());
            const bool deaf_refusal = c.program == Program::ReadsNothing && i > 0;
            if (c.refused.count(i) || deaf_refusal) {
                const auto words = next_refusal(frames);
                if (c.refused.count(i)) {
                    EXPECT_EQ(words, c.refused.at(i));
                }
                // What waits counts against a program that reads nothing: the size, and that the
                // terminal could not take it.
                // Its size as the refusal reads it: one just past the bound is rounded up.
                const auto refusal = mg_proto::terminal::refusal_text(c.pastes[i], 0);
                EXPECT_NE(words.find(refusal.substr(0, refusal.find(": ") + 2)), std::string::npos)
                    << words;
                EXPECT_EQ(words.find("program"), std::string::npos) << words;
                if (deaf_refusal) {
                    EXPECT_NE(words.find("of earlier input still waits"), std::string::npos) << words;
                }
                continue;
            }
            EXPECT_FALSE(frames.try_receive().is_item()) << "a paste that fits was refused";
            expected += text;
        }
        if (c.program != Program::ReadsNothing) {
            ASSERT_EQ(wait_for(t.id, "TAKEN", 240).reason, dom::TerminalWaitReason::Matched);
            const auto read = testing::slurp(got);
            EXPECT_EQ(read.size(), expected.size());
            EXPECT_TRUE(read == expected) << "the paste did not arrive byte for byte";
        }
        client.call(Request::make<K::TerminalClose>(req::TerminalRef{t.id}));
    }
}

// Programs that read nothing hold what they are sent: past the daemon's own bound over all its
// terminals, a paste that one terminal could hold is refused in words about the whole host; once
// a deaf terminal closes, its room comes back.
TEST_F(Pastes, HeldInputHasABoundForTheWholeHostTooRefusedInWords) {
    const std::size_t deaf_count = terminals::host_input_limit / limit;
    std::vector<std::uint32_t> deaf;
    auto frames = client.connection()->terminal_frames(client.executor());
    auto open_deaf = [&] {
        auto t = json::from_value<dom::Terminal>(client.call(Request::make<K::TerminalCreate>(
            req::TerminalCreate{std::nullopt, std::nullopt, std::nullopt, std::nullopt, 80, 24})));
        client.call(Request::make<K::TerminalInput>(
            req::TerminalInput{t.id, "stty raw -echo; echo RE''ADY; sleep 600", true}));
        EXPECT_EQ(wait_for(t.id, "READY", 30).reason, dom::TerminalWaitReason::Matched);
        return t.id;
    };
    for (std::size_t i = 0; i <= deaf_count; ++i) deaf.push_back(open_deaf());
    for (std::size_t i = 0; i < deaf_count; ++i) {
        ASSERT_TRUE(client.connection()->send_frame(input_frame(deaf[i], piece(limit, i))));
        client.call(Request::make<K::HostInfo>());
        EXPECT_FALSE(frames.try_receive().is_item()) << "paste " << i << " was refused within the host's bound";
    }
    // One more terminal's whole bound would pass the host's.
    ASSERT_TRUE(client.connection()->send_frame(input_frame(deaf.back(), piece(limit, 9))));
    client.call(Request::make<K::HostInfo>());
    const auto words = next_refusal(frames);
    EXPECT_EQ(words.rfind("The terminal could not take this input of " + mg_proto::terminal::size_text(limit) + ": ", 0), 0u)
        << words;
    EXPECT_NE(words.find(" of earlier input still waits to go in across this host's terminals, and they hold at most " +
                         mg_proto::terminal::size_text(terminals::host_input_limit) + "."),
              std::string::npos)
        << words;
    // A deaf terminal closed gives its room back.
    client.call(Request::make<K::TerminalClose>(req::TerminalRef{deaf.front()}));
    ASSERT_TRUE(client.connection()->send_frame(input_frame(deaf.back(), piece(MiB, 10))));
    client.call(Request::make<K::HostInfo>());
    EXPECT_FALSE(frames.try_receive().is_item()) << "refused after a deaf terminal closed";
    for (std::size_t i = 1; i < deaf.size(); ++i)
        client.call(Request::make<K::TerminalClose>(req::TerminalRef{deaf[i]}));
}

} // namespace
} // namespace mgd::paste_testing
