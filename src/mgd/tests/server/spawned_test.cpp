// The wire as the shipped daemon serves it: the real mgd binary with its own dispatch, over
// loopback, with raw sockets where the client library would not send what is tested.
#include "raw.hpp"
#include "spawned.hpp"

#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

#include "mg_crypto/base64.hpp"
#include "mg_proto/domain/chat_search.hpp"
#include "mg_proto/domain/layout.hpp"
#include "mg_proto/domain/session.hpp"
#include "mg_proto/friends/account.hpp"
#include "mg_proto/messages/envelope.hpp"
#include "mg_proto/messages/hello.hpp"
#include "mg_proto/frames.hpp"
#include "mg_proto/terminal.hpp"
#include "mgd/store/store.hpp"

namespace mgd::testing {
namespace {

namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
using mg_crypto::KeyPair;
using mg_proto::json::Value;
using mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;

// A host message as the raw socket opened it: kind byte 1, then the JSON.
Value message_of(const std::vector<std::uint8_t>& plain) {
    EXPECT_FALSE(plain.empty());
    // at() throws on an empty frame, so the test ends here instead of reading past the end.
    EXPECT_EQ(plain.at(0), 1);
    return mg_proto::json::parse(std::string(plain.begin() + 1, plain.end()));
}

// Builds the plaintext only; the caller seals it. The id is chosen by the test and comes back in
// the reply, which is how replies are matched when many requests are under way.
std::vector<std::uint8_t> request_frame(std::uint64_t id, const Request& r) {
    std::string text(1, '\1');
    mg_proto::messages::write_envelope(text, mg_proto::messages::RequestEnvelope{id, r});
    return {text.begin(), text.end()};
}

// A small write that needs nothing set up beforehand. Its scope comes back in the layoutChanged
// event and can be read again with LayoutGet, so tests use it to trace single writes.
Request layout_set(const std::string& scope) {
    return Request::make<K::LayoutSet>(req::LayoutSet{dom::Layout{scope, Value::object({{"tabs", Value(1)}}), std::nullopt}});
}

TEST(RealDaemon, HttpRequestsThatDoNotOpenTheWebSocketAreRefused) {
    SpawnedIn d;
    // Each header ends its own line, and the extra line break added in the cases is the blank line
    // that ends the request. The last case sends the same headers and gets 101, so the 404 and the
    // 426 come from the path and the HTTP version alone.
    const std::string ws_headers = "Host: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                                   "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    const std::pair<std::string, int> cases[] = {
        {"GET /other HTTP/1.1\r\n" + ws_headers + "\r\n", 404},
        {"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n", 405},
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400},
        {"GET / HTTP/1.0\r\n" + ws_headers + "\r\n", 426},
        {"GET / HTTP/1.1\r\n" + ws_headers + "\r\n", 101},
    };
    for (const auto& [request, status] : cases) EXPECT_EQ(http_status(d->port(), request), status) << request;
}

// Goes from hellos that get no answer, through those refused with a reason, to the ways of being
// admitted. All share one daemon, so a refusal that harmed it would show in the later steps.
TEST(RealDaemon, HandshakeRefusalsAndAdmissions) {
    SpawnedIn d;
    auto stranger = KeyPair::generate(), eph = KeyPair::generate();
    std::array<std::uint8_t, 31> short_key{};

    // Ended without a word.
    const std::pair<const char*, std::function<void(RawSocket&)>> silent[] = {
        {"binary first", [](RawSocket& s) { s.send_binary({1, 2, 3}); }},
        {"static key not base64", [&](RawSocket& s) { s.send_text(hello_text(1, "!!!", b64(eph), std::nullopt)); }},
        {"ephemeral key of 31 bytes",
         [&](RawSocket& s) { s.send_text(hello_text(1, b64(stranger), mg_crypto::base64_encode(short_key), std::nullopt)); }},
    };
    for (const auto& [name, send] : silent) {
        // A new socket for each case, because the host ends the connection after a bad first
        // message.
        RawSocket s(d->port());
        send(s);
        EXPECT_EQ(s.read(), std::nullopt) << name;
    }

    // Refused with a reason.
    const std::tuple<const char*, std::uint32_t, std::optional<std::string>, std::string> refused[] = {
        {"protocol 2", 2, d->token(), "unsupported protocol 2"},
        {"unpaired", 1, std::nullopt, "unpaired"},
        {"wrong token", 1, std::string("nope"), "unpaired"},
    };
    // The protocol case carries a valid token, so only the version can be the reason for its
    // refusal. The same stranger is used throughout and must still count as unpaired in the later
    // cases.
    for (const auto& [name, protocol, token, reason] : refused) {
        RawSocket s(d->port());
        s.send_text(hello_text(protocol, b64(stranger), b64(eph), token));
        auto reply = s.read();
        ASSERT_TRUE(reply) << name;
        EXPECT_EQ(mg_proto::json::from_text<mg_proto::messages::HandshakeRejected>(*reply).reason, reason) << name;
        // The second read finds the end of the connection: nothing follows the reason.
        EXPECT_EQ(s.read(), std::nullopt) << name;
    }

    // The local token pairs for good.
    auto phone = KeyPair::generate();
    auto first = d->connect(phone, d->token());
    EXPECT_EQ(first->host_hello().hostId, d->host_id());
    // No token this time: the key alone is enough once it has been paired.
    EXPECT_NO_THROW(d->connect(phone));

    // An invite printed by "mgd pair" beside the running daemon is taken once.
    MgdProcess pair(d.dir() / "data", {"pair", "--minutes", "5"}, d.dir(), "pair");
    // The command must have exited before its output is searched, or the invite might not be there
    // yet.
    ASSERT_EQ(pair.wait(), 0) << pair.err();
    auto out = pair.out();
    auto at = out.find("token=");
    ASSERT_NE(at, std::string::npos) << out;
    // Skips the six characters of "token=" and stops at the next & or line end. In "x?token=abc&y"
    // the match is at 2, the value starts at 8 and the & is at 11, so the length is 11 - 2 - 6 =
    // 3. With neither character after it, the count becomes huge and substr stops at the end of
    // the text.
    auto invite = out.substr(at + 6, out.find_first_of("&\n", at) - at - 6);
    EXPECT_NO_THROW(d->connect(KeyPair::generate(), invite));
    try {
        // A new key again, so the refusal is due to the used invite and not to the device.
        d->connect(KeyPair::generate(), invite);
        ADD_FAILURE() << "an invite admitted twice";
    } catch (const mg_client::Rejected& r) {
        EXPECT_EQ(r.reason(), "unpaired");
    }
    // The first connection has lived through every refusal and admission above.
    EXPECT_FALSE(first->is_closed());
}

TEST(RealDaemon, TheOpenTokenPairsAnyNumberOfDevices) {
    SpawnedIn d({"--open-pairing-token", "demo-token"});
    for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(d->connect(KeyPair::generate(), std::string("demo-token"))) << i;
    // This token begins with the right one, so a comparison of the prefix alone would let it in.
    EXPECT_THROW(d->connect(KeyPair::generate(), std::string("demo-token2")), mg_client::Rejected);
}

// Sends one request at a time and takes the next message as its reply, which works because none of
// these requests causes an event that could come in between.
TEST(RealDaemon, FirstSealedRequestAndReply) {
    SpawnedIn d;
    RawSocket s(d->port());
    s.admit(KeyPair::generate(), d->token());
    s.send_sealed(request_frame(1, Request::make<K::HostInfo>()));
    auto reply = message_of(s.read_opened());
    EXPECT_EQ(reply.find("type")->as_string(), "response");
    EXPECT_EQ(reply.find("id")->as_uint(), 1u);
    EXPECT_EQ(reply.find("result")->find("hostId")->as_string(), d->host_id());

    // An error reply carries the host's message and leaves the connection up.
    s.send_sealed(request_frame(2, Request::make<K::SessionAlarmCancel>(req::SessionAlarmCancel{"c1", "a1"})));
    auto error = message_of(s.read_opened());
    EXPECT_EQ(error.find("type")->as_string(), "error");
    EXPECT_EQ(error.find("id")->as_uint(), 2u);
    EXPECT_EQ(error.find("message")->as_string(), "no sessions with id c1");
    // Only a connection that outlived the error reply can answer this.
    s.send_sealed(request_frame(3, Request::make<K::HostInfo>()));
    EXPECT_EQ(message_of(s.read_opened()).find("id")->as_uint(), 3u);
}

// 64 waits that last seconds on one connection: a request sent after them is answered before any
// of them, the connection's pings and terminal input are served meanwhile, and every wait is
// answered in the end.
TEST(RealDaemon, NoRequestWaitsBehindSlowOnesOnItsConnection) {
    SpawnedIn d;
    RawSocket s(d->port());
    s.admit(KeyPair::generate(), d->token());
    s.send_sealed(request_frame(1, Request::make<K::TerminalCreate>(
                                       req::TerminalCreate{std::nullopt, std::nullopt, std::nullopt, std::nullopt, 80, 24})));
    std::optional<std::uint32_t> terminal;
    // Events may arrive ahead of the reply, so messages are read until the response with the new
    // terminal's id turns up.
    while (!terminal) {
        auto m = message_of(s.read_opened());
        if (m.find("type")->as_string() == "response")
            terminal = static_cast<std::uint32_t>(m.find("result")->find("id")->as_uint());
    }
    // The ids run from 10 to 73, clear of the terminal's request 1 and of the list's 100, so each
    // reply tells which request it belongs to.
    constexpr std::uint64_t waits = 64;
    for (std::uint64_t id = 10; id < 10 + waits; ++id)
        s.send_sealed(request_frame(id, Request::make<K::TerminalWait>(req::TerminalWait{
                                            *terminal, 0, std::nullopt, std::string("no such output 7f3a"), false, 3, false})));
    // The pong is not counted below: the WebSocket stream handles control frames inside a read and
    // does not return them as messages.
    s.ping();
    const std::string typed = "echo typed\n";
    // A terminal frame is its kind byte followed by the encoded body. It has no request id, so no
    // reply to it is expected in the count below.
    std::vector<std::uint8_t> input{static_cast<std::uint8_t>(mg_proto::FrameKind::Terminal)};
    auto body = mg_proto::terminal::encode(mg_proto::TerminalOp::Input, *terminal,
                                           {reinterpret_cast<const std::uint8_t*>(typed.data()), typed.size()});
    input.insert(input.end(), body.begin(), body.end());
    s.send_sealed(input);
    // Sent last, after all the waits, so being answered first means it overtook them.
    s.send_sealed(request_frame(100, Request::make<K::ProjectsList>()));

    std::vector<std::uint64_t> answered;
    // One reply for each wait and one for the list, 65 in all; terminal output and events do not
    // count.
    while (answered.size() < waits + 1) {
        auto plain = s.read_opened();
        if (plain.at(0) != 1) continue; // the terminal's output
        auto m = message_of(plain);
        if (m.find("type")->as_string() == "event") continue;
        answered.push_back(m.find("id")->as_uint());
    }
    // Must be checked before the sort below, which destroys the order of arrival.
    ASSERT_EQ(answered.front(), 100u) << "the list waited behind the terminal waits";
    std::sort(answered.begin(), answered.end());
    // Equal ids are neighbours after the sort, so finding no such pair means that nothing was
    // answered twice.
    EXPECT_EQ(std::adjacent_find(answered.begin(), answered.end()), answered.end());
    // With the list's 100 sorted last, index 63 holds the highest wait id, 10 + 64 - 1 = 73.
    EXPECT_EQ(answered[waits - 1], 10 + waits - 1);
}

// Requests pipelined back to back on one connection, far past the bound of those running at once:
// the client is slowed, never refused, and a ping among them is still answered.
TEST(RealDaemon, APipeliningClientIsSlowedNeverRefused) {
    SpawnedIn d;
    RawSocket s(d->port());
    s.admit(KeyPair::generate(), d->token());
    // All of these are sent before the first reply is read, so the host has to take them in while
    // its answers wait.
    constexpr std::uint64_t n = 1500;
    for (std::uint64_t id = 1; id <= n; ++id) {
        // The remainder spreads the writes over seven scopes, so the same layouts are written
        // again and again: ids 1, 8 and 15 all go to "workspace:1".
        s.send_sealed(request_frame(id, layout_set("workspace:" + std::to_string(id % 7))));
        if (id == n / 2) s.ping();
    }
    // A set, so a second reply to the same id would not count towards the total.
    std::set<std::uint64_t> answered;
    std::vector<std::string> errors;
    while (answered.size() + errors.size() < n) {
        auto m = message_of(s.read_opened());
        const auto& type = m.find("type")->as_string();
        if (type == "event") continue;
        if (type == "error")
            errors.push_back(m.find("message")->as_string());
        else
            answered.insert(m.find("id")->as_uint());
    }
    // The message is built only when the expectation fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(errors.empty()) << errors.size() << " refused, the first: " << errors.front();
    EXPECT_EQ(answered.size(), n);
}

// A burst of requests, each answered without waiting on anything, sent on one connection far past
// the bound of those running and parked before any reply is read: a device's writes and a
// friend's host's reads and refused writes alike. Each is answered exactly once, the host stays
// up through every burst, and another client is served after each.
TEST(RealDaemon, ABurstOfPipelinedRequestsIsAnsweredOnceEachAndTheHostStaysUp) {
    TempDir dir;
    const auto data = dir.path() / "data";
    const auto bob = KeyPair::generate();
    std::filesystem::create_directories(data);
    {
        // The store is closed at the end of this block, before the daemon opens the same file.
        store::Store seed(data / "mossygecko.sqlite");
        mg_proto::friends::RelayFriends relay;
        relay.account.handle = "alice";
        // Puts bob's public key in the stored friends list. That is what lets him be admitted
        // below without a token.
        relay.friends.push_back(mg_proto::friends::Friend{"bob", b64(bob), {}, 1});
        seed.put(store::Table::Friends, "relay", relay);
    }
    Spawned d(data, dir.path());
    auto bystander = d.connect(KeyPair::generate(), d.token());

    struct Case {
        const char* what;
        bool from_friend;
        // Builds the request from its id, so a case can give each request a scope or folder name
        // of its own.
        std::function<Request(std::uint64_t)> request;
    } cases[] = {
        {"a device's layout writes", false, [](std::uint64_t id) { return layout_set("workspace:" + std::to_string(id % 7)); }},
        {"a device's folder creates", false,
         [](std::uint64_t id) {
             return Request::make<K::FolderCreate>(req::FolderCreate{"f" + std::to_string(id), std::nullopt, std::nullopt});
         }},
        {"a friend's project lists", true, [](std::uint64_t) { return Request::make<K::PeerProjects>(); }},
        {"a friend's refused writes", true, [](std::uint64_t id) { return layout_set("workspace:" + std::to_string(id)); }},
    };
    constexpr std::uint64_t n = 20000;
    for (const auto& c : cases) {
        // Each case has its own connection, so its ids can start at 1 again.
        RawSocket s(d.port());
        if (c.from_friend)
            s.admit(bob, std::nullopt);
        else
            s.admit(KeyPair::generate(), d.token());
        // Nothing is read until the whole burst is out; the replies pile up on the way back
        // meanwhile.
        for (std::uint64_t id = 1; id <= n; ++id) s.send_sealed(request_frame(id, c.request(id)));
        // Indexed by request id, with slot 0 unused because ids start at 1.
        std::vector<int> answers(n + 1, 0);
        // Counts replies, not distinct ids, and takes errors as answers too, since the refused
        // writes get nothing else.
        for (std::uint64_t got = 0; got < n;) {
            auto m = message_of(s.read_opened());
            if (m.find("type")->as_string() == "event") continue;
            const auto id = m.find("id")->as_uint();
            // Keeps the id within the vector before it is used as an index.
            ASSERT_TRUE(id >= 1 && id <= n) << c.what << ": an answer to " << id;
            ++answers[id];
            ++got;
        }
        // An id answered twice takes the place of one not answered. With three requests and
        // replies 1, 1, 3 the counts are 2, 0, 1, so only two ids have exactly one answer and the
        // check fails.
        EXPECT_EQ(std::count(answers.begin() + 1, answers.end(), 1), static_cast<std::ptrdiff_t>(n)) << c.what;
        // Stops at the first case that brings the host down and shows its log, rather than failing
        // again in each later one.
        ASSERT_TRUE(d.process().running()) << c.what << ": " << d.process().err();
        EXPECT_NO_THROW(d.call(bystander, Request::make<K::HostInfo>())) << c.what;
    }
}

// A daemon stopped by SIGTERM while connections have many requests waiting (on a terminal's output
// that never comes) ends them all before it records the interrupted chats, and exits cleanly at
// once rather than after the waits' minute. Several rounds: the order must hold every time.
TEST(RealDaemon, ASigtermWithSlowRequestsRunningEndsThemFirst) {
    constexpr int connections = 3;
    constexpr std::uint64_t waits = 40;
    for (int round = 0; round < 3; ++round) {
        // Sets the daemon's log filter, because the checks at the end of the round are made on
        // lines of its log.
        SpawnedIn d({}, {"MG_LOG=mgd=info,mgd::server=debug"});
        // Held by pointer because a RawSocket owns an io_context and cannot be moved when the
        // vector grows. The sockets stay open until the round ends, so it is the signal that ends
        // the requests and not a client leaving.
        std::vector<std::unique_ptr<RawSocket>> sockets;
        std::optional<std::uint32_t> terminal;
        for (int c = 0; c < connections; ++c) {
            auto& s = *sockets.emplace_back(std::make_unique<RawSocket>(d->port()));
            s.admit(KeyPair::generate(), d->token());
            // Only the first connection makes a terminal; the waits of all three are on that one.
            if (!terminal) {
                s.send_sealed(request_frame(1, Request::make<K::TerminalCreate>(req::TerminalCreate{
                                                   std::nullopt, std::nullopt, std::nullopt, std::nullopt, 80, 24})));
                while (!terminal) {
                    auto m = message_of(s.read_opened());
                    if (m.find("type")->as_string() == "response")
                        terminal = static_cast<std::uint32_t>(m.find("result")->find("id")->as_uint());
                }
            }
            for (std::uint64_t id = 10; id < 10 + waits; ++id)
                s.send_sealed(request_frame(id, Request::make<K::TerminalWait>(req::TerminalWait{
                                                    *terminal, 0, std::nullopt, std::string("never 5c1e"), false, 60, false})));
            // Answered once the waits before it were read and started.
            s.send_sealed(request_frame(100, Request::make<K::ProjectsList>()));
            // Skips terminal output and events until the list's reply. Stopping the daemon earlier
            // could catch waits that had not started, and the count at the end would be short.
            for (;;) {
                auto plain = s.read_opened();
                if (plain.at(0) != 1) continue;
                auto m = message_of(plain);
                if (m.find("type")->as_string() != "event" && m.find("id")->as_uint() == 100) break;
            }
        }
        const auto signalled = std::chrono::steady_clock::now();
        d->process().signal(SIGTERM);
        // Thirty seconds is well above a prompt exit and well below the minute the waits would
        // take, so a daemon that sits them out is still running at the check below.
        while (d->process().running() && std::chrono::steady_clock::now() - signalled < std::chrono::seconds(30))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_FALSE(d->process().running()) << "the daemon waited out its requests";
        EXPECT_EQ(d->process().wait(), 0);
        // Taken after the exit, when the log can no longer grow.
        const auto err = d->process().err();
        EXPECT_EQ(err.find("AddressSanitizer"), std::string::npos) << err;
        EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
        const auto recorded = err.find("recorded interrupted chats");
        ASSERT_NE(recorded, std::string::npos) << err;
        std::size_t ended = 0;
        // Counts the lines ahead of the record of interrupted chats. When no more are found, find
        // gives npos, the largest value, which is not below `recorded` and ends the loop.
        for (auto at = err.find("request method=terminalWait"); at < recorded; at = err.find("request method=terminalWait", at + 1))
            ++ended;
        // Three connections with 40 waits each make 120 lines, all of which must come before the
        // record.
        EXPECT_EQ(ended, connections * waits) << "requests ran on past the shutdown";
    }
}

// Each bad frame goes out on a connection of its own, while a bystander opened beforehand shows
// that the damage stays there.
TEST(RealDaemon, FramesThatEndTheConnectionEndOnlyThatOne) {
    SpawnedIn d;
    auto bystander = d->connect(KeyPair::generate(), d->token());
    const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
        {"empty frame", {}},
        {"kind 0", {0, 1}},
        {"kind 9", {9}},
        {"a request that does not read", {1, '{', '}'}},
    };
    for (const auto& [name, plain] : cases) {
        auto c = d->connect(KeyPair::generate(), d->token());
        // The client library seals these bytes as they are, so the host opens the frame without
        // trouble and fails on what is inside.
        ASSERT_TRUE(c->send_frame(plain)) << name;
        // Blocks until the connection has ended, since the host's answer to the frame is not
        // immediate.
        run(d->executor(), c->closed());
        EXPECT_TRUE(c->is_closed()) << name;
    }
    {
        RawSocket s(d->port());
        s.admit(KeyPair::generate(), d->token());
        // Goes around the sealer, so here it is the opening that fails and not the content.
        s.send_binary(std::vector<std::uint8_t>(40, 0x55));
        // Reads on through anything sent earlier until read_opened() throws at the end of the
        // connection.
        EXPECT_THROW(for (;;) s.read_opened(), std::runtime_error) << "bad ciphertext";
    }
    EXPECT_EQ(d->call(bystander, Request::make<K::HostInfo>()).find("hostId")->as_string(), d->host_id());
    EXPECT_TRUE(d->process().running());
}

// Requests sent back to back without waiting: when the reply to one arrives, the event its write
// caused has arrived already, on the connection that asked and on a bystander.
TEST(RealDaemon, AReplyLeavesAfterTheEventsItsRequestCaused) {
    SpawnedIn d;
    RawSocket asker(d->port()), bystander(d->port());
    // Both are admitted before any write, so that each can receive all the events.
    asker.admit(KeyPair::generate(), d->token());
    bystander.admit(KeyPair::generate(), d->token());
    // The bystander's subscription is in place once it has an answer.
    bystander.send_sealed(request_frame(1, Request::make<K::HostInfo>()));
    message_of(bystander.read_opened());

    constexpr int n = 50;
    // The scope carries the same number as the request id, which lets a reply be matched with its
    // event below.
    for (int i = 1; i <= n; ++i) asker.send_sealed(request_frame(i, layout_set("workspace:" + std::to_string(i))));
    std::set<std::string> changed;
    int replies = 0;
    while (replies < n) {
        auto m = message_of(asker.read_opened());
        auto type = m.find("type")->as_string();
        if (type == "event") {
            ASSERT_EQ(m.find("event")->find("name")->as_string(), "layoutChanged");
            // Recorded as the events arrive, so at each reply the set holds just the events that
            // came before it.
            changed.insert(m.find("event")->find("data")->find("scopeId")->as_string());
            continue;
        }
        ASSERT_EQ(type, "response") << mg_proto::json::to_text(m);
        auto id = m.find("id")->as_uint();
        // Reply 7, for instance, requires "workspace:7" to be in the set already. Events of later
        // requests may be there too and do no harm.
        EXPECT_TRUE(changed.count("workspace:" + std::to_string(id))) << "reply " << id << " before its event";
        ++replies;
    }
    std::set<std::string> seen;
    // Ends once 50 different scopes have been seen; a repeated event does not bring the end
    // closer.
    while (seen.size() < n) {
        auto m = message_of(bystander.read_opened());
        if (m.find("type")->as_string() == "event") seen.insert(m.find("event")->find("data")->find("scopeId")->as_string());
    }
    EXPECT_EQ(seen, changed);
}

// Seeds three chats straight into the store, then compares one large page with the same search
// taken in small ones.
TEST(RealDaemon, ChatSearchPages) {
    TempDir dir;
    const auto now = store::now();
    std::filesystem::create_directories(dir.path() / "data");
    {
        // Opened and closed before the daemon starts, which then finds the chats in its data
        // folder.
        store::Store seed(dir.path() / "data" / "mossygecko.sqlite");
        for (int c = 0; c < 3; ++c) {
            auto id = "chat-" + std::to_string(c);
            // Each chat is a little older than the one before it, so the expected order is chat-0,
            // chat-1, chat-2.
            auto s = dom::new_session(id, "claude", std::nullopt, std::nullopt, now - c);
            // Only the last title contains the searched word, which adds a single title hit.
            s.title = c == 2 ? "the gecko chat" : "chat " + std::to_string(c);
            seed.put(store::Table::Sessions, id, s);
            for (int i = 0; i < 3; ++i)
                seed.append_journal(id, now, dom::journal::UserPrompt{{dom::prompt::Text{"where is the GECKO " + std::to_string(i)}}});
            // A prompt without the word, so a search that returned whole chats would give too many
            // hits. The prompts above spell it in capitals while the query is in small letters, so
            // case must not matter.
            seed.append_journal(id, now, dom::journal::UserPrompt{{dom::prompt::Text{"nothing here"}}});
        }
    }
    Spawned d(dir.path() / "data", dir.path());
    auto c = d.connect(KeyPair::generate(), d.token());
    auto page = [&](std::uint32_t offset, std::uint32_t limit) {
        return mg_proto::json::from_value<dom::ChatSearchPage>(
            d.call(c, Request::make<K::ChatSearch>(req::ChatSearch{"gecko", offset, limit})));
    };
    auto all = page(0, 100);
    ASSERT_EQ(all.hits.size(), 10u); // three prompts in each chat and one title
    EXPECT_FALSE(all.hasMore);
    EXPECT_EQ(all.hits.front().sessionId, "chat-0"); // most recently active first
    EXPECT_EQ(all.hits.back().sessionId, "chat-2");

    // Pages of three walk the same hits.
    std::vector<dom::ChatSearchHit> walked;
    // The offsets are 0, 3, 6 and 9, with pages of 3, 3, 3 and 1 hits. The last has 9 + 3 = 12,
    // which is not below 10, so hasMore is false and the walk ends.
    for (std::uint32_t offset = 0;; offset += 3) {
        auto p = page(offset, 3);
        walked.insert(walked.end(), p.hits.begin(), p.hits.end());
        EXPECT_EQ(p.hasMore, offset + 3 < 10) << offset;
        if (!p.hasMore) break;
    }
    // Must hold before the loop below, which uses the same index in both lists.
    ASSERT_EQ(walked.size(), all.hits.size());
    for (std::size_t i = 0; i < walked.size(); ++i) {
        EXPECT_EQ(walked[i].sessionId, all.hits[i].sessionId) << i;
        EXPECT_EQ(walked[i].seq, all.hits[i].seq) << i;
        EXPECT_EQ(walked[i].field, all.hits[i].field) << i;
    }
    // An offset right at the end gives an empty page and not an error.
    EXPECT_TRUE(page(10, 3).hits.empty());
    EXPECT_THROW(d.call(c, Request::make<K::ChatSearch>(req::ChatSearch{"", 0, 10})), mg_client::HostError);
    EXPECT_FALSE(c->is_closed());
}

// Writes in flight when the daemon is killed outright: after a restart on the same folder every
// write that was answered is there.
TEST(RealDaemon, AnsweredWritesSurviveKill9AndARestart) {
    TempDir dir;
    // Kept outside the block because the second daemon must recognise the same device.
    auto key = KeyPair::generate();
    std::vector<std::string> answered;
    {
        Spawned d(dir.path() / "data", dir.path(), {}, "first");
        auto c = d.connect(key, d.token());
        // The pool has two threads, so the writers and this thread may touch `answered` at the
        // same time.
        std::mutex mutex;
        std::atomic<bool> stop{false};
        // The coroutine uses this lambda's captures by reference, so the lambda and the locals it
        // names must outlive every lane. The get() calls below see to that.
        auto writer = [&](int lane) -> boost::asio::awaitable<void> {
            for (int i = 0; !stop; ++i) {
                // Lane and counter make each scope unique, such as "workspace:2-17", so a lost
                // write cannot be hidden by a later one to the same scope.
                auto scope = "workspace:" + std::to_string(lane) + "-" + std::to_string(i);
                const auto request = layout_set(scope);
                try {
                    co_await c->request_value(request);
                } catch (const mg_client::ConnectionClosed&) {
                    // The write under way got no answer, so it is not recorded: it may or may not
                    // be on disk, and the test claims nothing about it.
                    co_return;
                }
                // Locked only after the reply is in, so the mutex is never held while the
                // coroutine is suspended.
                std::lock_guard lock(mutex);
                answered.push_back(scope);
            }
        };
        std::vector<std::future<void>> lanes;
        for (int lane = 0; lane < 4; ++lane)
            lanes.push_back(boost::asio::co_spawn(d.executor(), writer(lane), boost::asio::use_future));
        // Bounded: the writers must end before this scope does, whatever happens.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool enough = false;
        while (!enough && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // The lock lasts for the rest of this pass only and is free during the sleep, when the
            // writers need it.
            std::lock_guard lock(mutex);
            enough = answered.size() >= 300;
        }
        // The writers have not been told to stop yet, so the kill lands among writes in flight.
        d.process().signal(SIGKILL);
        // A process ended by a signal is reported as 128 plus its number, here 128 + 9 = 137.
        EXPECT_EQ(d.process().wait(), 128 + SIGKILL);
        // Ends a lane that is between two requests; one that is waiting for a reply ends through
        // ConnectionClosed.
        stop = true;
        // Waits for each lane and rethrows what it threw. From here on only this thread uses
        // `answered`.
        for (auto& f : lanes) f.get();
        // A failed ASSERT returns from the test at once, so it stands after the lanes have ended
        // and not in the loop above.
        ASSERT_TRUE(enough) << "only " << answered.size() << " writes answered in a minute";
    }
    // The same data folder as before, with a log name of its own so that the two runs' output
    // stays apart.
    Spawned again(dir.path() / "data", dir.path(), {}, "second");
    auto c = again.connect(key); // still paired
    for (const auto& scope : answered) {
        auto layout = again.call(c, Request::make<K::LayoutGet>(req::LayoutGet{scope}));
        // Checked first because the scope is then looked up inside the object.
        ASSERT_TRUE(layout.is_object()) << scope << " was answered but is gone";
        EXPECT_EQ(layout.find("scopeId")->as_string(), scope);
    }
}

// 200 hostile connections at once against the shipped daemon while a paired client keeps being
// answered.
TEST(RealDaemon, HostileHandshakesDoNotStarveAPairedClient) {
    SpawnedIn d;
    // Paired before the flood, so the calls below measure being served and not being admitted.
    auto client = d->connect(KeyPair::generate(), d->token());
    boost::asio::io_context io;
    // These and the WebSockets live until the end of the test, so the connections pile up instead
    // of being closed by the client one by one.
    std::vector<boost::asio::ip::tcp::socket> tcp;
    std::vector<std::unique_ptr<RawSocket>> ws;
    const boost::asio::ip::tcp::endpoint at(boost::asio::ip::make_address("127.0.0.1"), d->port());
    for (int i = 0; i < 200; ++i) {
        // Five kinds in turn, 40 connections of each, so that they are mixed for the whole run.
        switch (i % 5) {
        case 0:
            // Connects and never sends a byte.
            tcp.emplace_back(io).connect(at);
            break;
        case 1: {
            auto& s = tcp.emplace_back(io);
            s.connect(at);
            // Stops in the middle of a header, so the host is left with a request that never
            // completes.
            boost::asio::write(s, boost::asio::buffer(std::string("GET / HTTP/1.1\r\nHost: x\r\nConnection: Up")));
            break;
        }
        case 2:
            // Completes the WebSocket handshake but never says hello.
            ws.push_back(std::make_unique<RawSocket>(d->port()));
            break;
        case 3:
            ws.push_back(std::make_unique<RawSocket>(d->port()));
            // A text of 71680 bytes where the hello is expected.
            ws.back()->send_text(std::string(70 * 1024, 'x'));
            break;
        case 4:
            ws.push_back(std::make_unique<RawSocket>(d->port()));
            ws.back()->send_binary(std::vector<std::uint8_t>(1000, 1));
            break;
        }
        if (i % 10 == 0) {
            // Made on every tenth pass, 20 times in all, while the number of hostile connections
            // is still growing.
            EXPECT_EQ(d->call(client, Request::make<K::HostInfo>()).find("hostId")->as_string(), d->host_id());
        }
    }
    for (int i = 0; i < 50; ++i) EXPECT_NO_THROW(d->call(client, Request::make<K::HostInfo>()));
    // The oversized and binary hellos were dropped without a word.
    for (std::size_t i = 0; i < ws.size(); ++i)
        if (i % 3 != 0) {
            // The WebSockets were added in rounds of three: silent, oversized, binary. Indexes 0,
            // 3, 6 and so on are the silent ones, which sent nothing to be dropped for, so they
            // are left out.
            EXPECT_EQ(ws[i]->read(), std::nullopt) << i;
        }
    EXPECT_FALSE(client->is_closed());
    EXPECT_TRUE(d->process().running());
}

} // namespace
} // namespace mgd::testing
