// The host connection against a host that misbehaves on purpose.
#include "client_support.hpp"
#include "connection_fake_host.hpp"
#include "MGKit/Client/Clock.hpp"
#include "mg_crypto/error.hpp"

#include <thread>

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

using mg_crypto::KeyPair;

// Makes a new key pair on each call, so each connection comes from a device the host has not seen.
ConnectOptions optionsFor(const FakeHost& h) { return ConnectOptions{h.url(), KeyPair::generate(), "mgkit test", std::nullopt, std::nullopt}; }

TEST(FakeHost, HandshakeAnswersThatAreNoHello) {
    struct Case {
        const char* name;
        FakeHost::Hello hello;
        std::optional<std::string> text;
        std::string failure;
    };
    // Where `text` is set, the Hello value plays no part. A refusal shows its `reason` if it has
    // one and otherwise the whole text as received. The last two differ in `protocol`: without it
    // the answer is no hello and is quoted, with it the answer is read as a hello in spite of its
    // `reason`, and fails on the key "!!".
    const Case cases[] = {
        {"wrong id", FakeHost::Hello::WrongId, std::nullopt, "The host's id does not belong to its key."},
        {"binary", FakeHost::Hello::Binary, std::nullopt, "The host sent an unexpected handshake."},
        {"refusal", FakeHost::Hello::Normal, R"({"reason":"busy"})", "The host rejected the connection: busy"},
        {"neither", FakeHost::Hello::Normal, "not json at all", "The host rejected the connection: not json at all"},
        {"no protocol", FakeHost::Hello::Normal, R"({"hostId":"a","hostName":"b","hostStatic":"c","hostEphemeral":"d"})",
         R"(The host rejected the connection: {"hostId":"a","hostName":"b","hostStatic":"c","hostEphemeral":"d"})"},
        {"bad key", FakeHost::Hello::Normal,
         R"({"protocol":2,"hostId":"a","hostName":"b","hostStatic":"!!","hostEphemeral":"d","reason":"x"})", "invalid base64"},
    };
    for (const auto& c : cases) {
        // A new host for each case, so peers() holds only the connection of this case.
        FakeHost host;
        host.hello = c.hello;
        host.answerText = c.text;
        EXPECT_EQ(failureOf(HostConnection::connect(optionsFor(host))), c.failure) << c.name;
        // Nothing sealed went out after a hello that failed.
        for (auto& p : host.peers()) EXPECT_EQ(p->sealedReceived, 0) << c.name;
    }
}

TEST(FakeHost, AHostThatNeverAnswersTimesOutAtTheLimitNotBefore) {
    FakeHost host;
    host.hello = FakeHost::Hello::Silent;
    // With a clock moved by hand the ten second limit can be tested to the millisecond: 9999 ms
    // must not end the attempt, one more must.
    ManualClock clock;
    auto o = optionsFor(host);
    o.clock = &clock;
    Started<HostConnection::Pointer> connecting(HostConnection::connect(o));
    // Time is moved only once the host has accepted the socket, so the attempt is under way and
    // waiting for the hello.
    ASSERT_TRUE(spinUntil([&] { return host.connections() == 1; }));
    clock.advance(9999ms);
    // Real time, not the manual clock: a timeout that fired too early gets the chance to come
    // through before the check.
    spinFor(50ms);
    EXPECT_FALSE(connecting.done());
    clock.advance(1ms);
    EXPECT_EQ(connecting.failure(), "The host did not answer in time.");
}

TEST(FakeHost, RepliesInReverseOrderReachTheirRequests) {
    FakeHost host;
    std::vector<FakeHost::Request> held;
    // Holds the requests back until the third is in, then answers the last one first. The error
    // goes to projectRemove, so a mix-up between replies would show as a wrong text.
    host.onRequest = [&](FakeHost::Peer& p, const FakeHost::Request& r) {
        held.push_back(r);
        if (held.size() < 3) return;
        for (auto it = held.rbegin(); it != held.rend(); ++it) {
            if (it->method == "projectRemove")
                p.sendMessage(R"({"type":"error","id":)" + std::to_string(it->id) + R"(,"message":"no projects with id p"})");
            else
                p.reply(it->id, "\"" + it->method + "\"");
        }
        // A reply nobody waits for is dropped.
        p.reply(999, "1");
    };
    auto c = await(HostConnection::connect(optionsFor(host)));
    auto a = std::make_shared<std::string>(), b = std::make_shared<std::string>(), e = std::make_shared<std::string>();
    // Connection, request and output are parameters, not captures: a coroutine keeps its
    // parameters in its own frame, while captures live in the lambda object. The shared string
    // stays valid even if the test has already returned.
    auto ask = [](HostConnection::Pointer c, HostRequest r, std::shared_ptr<std::string> out) -> QCoro::Task<void> {
        try {
            auto v = co_await c->send(std::move(r));
            *out = v.string().value_or("?");
        } catch (const std::exception& x) {
            *out = std::string("error: ") + x.what();
        }
    };
    // Started without awaiting. The host answers nothing before the third request, so awaiting the
    // first would wait for a reply that cannot come.
    ask(c, HostRequest::hostInfo, a);
    ask(c, HostRequest::make<RequestKind::ProjectRemove>({"p"}), e);
    ask(c, HostRequest::devicesList, b);
    ASSERT_TRUE(spinUntil([&] { return !a->empty() && !b->empty() && !e->empty(); }));
    EXPECT_EQ(*a, "hostInfo");
    EXPECT_EQ(*b, "devicesList");
    EXPECT_EQ(*e, "error: no projects with id p");
    // Shows that the reply to the unknown id 999 did no harm to the connection.
    EXPECT_TRUE(await(c->answersPing(2000ms)));
    c->close();
}

TEST(FakeHost, FramesThatEndTheConnectionFailEveryWaitingRequest) {
    struct Case {
        const char* name;
        std::function<void(FakeHost::Peer&)> send;
        std::string failure;
    };
    // Forty plain bytes were never sealed and fail authentication. "Response" with a capital is
    // not the reply type, so the message is taken for an event and lacks its `event` field. An
    // empty `failure` means the exact text is not checked.
    const Case cases[] = {
        {"does not open", [](FakeHost::Peer& p) { p.socket->sendBinaryMessage(QByteArray(40, 'x')); },
         mg_crypto::CryptoError(mg_crypto::CryptoError::Kind::Authentication).what()},
        {"malformed JSON", [](FakeHost::Peer& p) { p.sendMessage("{\"type\":"); }, ""},
        {"event without event", [](FakeHost::Peer& p) { p.sendMessage(R"({"type":"Response","id":1})"); },
         "missing field `event`"},
    };
    for (const auto& c : cases) {
        FakeHost host;
        // The bad frame is sent as the answer to a request, so one is certain to be waiting when
        // the connection ends.
        host.onRequest = [&](FakeHost::Peer& p, const FakeHost::Request&) { c.send(p); };
        auto conn = await(HostConnection::connect(optionsFor(host)));
        std::string closedWith;
        int closes = 0;
        conn->onClose([&](std::exception_ptr e) {
            closedWith = textOf(e);
            ++closes;
        });
        auto requestFailure = failureOf(conn->send(HostRequest::hostInfo));
        EXPECT_FALSE(conn->isOpen()) << c.name;
        // The waiting request and the close handler must be told the same reason.
        EXPECT_EQ(requestFailure, closedWith) << c.name;
        if (!c.failure.empty()) {
            EXPECT_NE(closedWith.find(c.failure), std::string::npos) << c.name << ": " << closedWith;
        }
        // Closing a connection that already failed must not call the handler a second time.
        conn->close();
        EXPECT_EQ(closes, 1) << c.name;
    }
}

TEST(FakeHost, DroppedFramesLeaveTheConnectionOpen) {
    FakeHost host;
    // The real reply goes out last. Messages on one socket keep their order, so once the request
    // is answered, everything sent before it has been received as well.
    host.onRequest = [&](FakeHost::Peer& p, const FakeHost::Request& r) {
        // The length is given because the two bytes are raw data, not text.
        p.sendSealed(FrameKind::Terminal, QByteArray("\x01\x07", 2));                // too short
        p.sendSealed(FrameKind::Terminal, TerminalFrame{TerminalFrame::Op::Output, 8, "lost"}.encoded()); // no handler
        p.sendSealed(FrameKind::Terminal, TerminalFrame{TerminalFrame::Op::Output, 7, "seen"}.encoded());
        p.sendSealed(static_cast<FrameKind>(9), QByteArray("?"));
        // An acknowledgement for an upload that was never started.
        p.sendSealed(FrameKind::Upload, UploadFrame{UploadFrame::Op::Ack, "nobody", 5, {}}.encoded());
        p.socket->sendTextMessage("ignored");
        // An event with an unknown name is not dropped like the frames above: it is delivered,
        // marked unknown and with its name kept.
        p.sendMessage(R"({"type":"event","event":{"name":"somethingNew"}})");
        p.sendMessage(R"({"type":"event","event":{"name":"projectRemoved","data":{"projectId":"p1"}}})");
        p.reply(r.id, "null");
    };
    auto c = await(HostConnection::connect(optionsFor(host)));
    std::vector<QByteArray> terminal;
    c->setTerminalHandler(7, [&](const TerminalFrame& f) { terminal.push_back(f.payload); });
    c->setTerminalHandler(8, [&](const TerminalFrame& f) { terminal.push_back(f.payload); });
    // A null handler takes the earlier one away, so the output for terminal 8 has no receiver and
    // only "seen" is collected.
    c->setTerminalHandler(8, nullptr);
    EXPECT_TRUE(await(c->send(HostRequest::hostInfo)).isNull());
    EXPECT_EQ(terminal, std::vector<QByteArray>{"seen"});
    auto first = await(nextEvent(c));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isUnknown());
    EXPECT_EQ(first->name, "somethingNew");
    auto second = await(nextEvent(c));
    ASSERT_TRUE(second && second->as<mg_proto::messages::events::ProjectRemoved>());
    EXPECT_EQ(second->as<mg_proto::messages::events::ProjectRemoved>()->projectId, "p1");
    EXPECT_TRUE(c->isOpen());
    // A result that does not decode fails that request only.
    EXPECT_THROW(await(c->request<std::uint64_t>(HostRequest::devicesList)), mg_proto::json::Error);
    // The host again answered null, which is no number; the failure stays with the decoding.
    EXPECT_TRUE(c->isOpen());
    c->sendTerminalFrame(TerminalFrame::Op::Input, 7, "ls");
    c->close();
    // Sending on a closed connection throws, it does not drop the frame quietly.
    EXPECT_THROW(c->sendTerminalFrame(TerminalFrame::Op::Input, 7, "ls"), HostConnectionError);
}

TEST(FakeHost, CloseFailsPendingRequestsOnceAndLateHandlersAreNotCalled) {
    FakeHost host;
    host.onRequest = [](FakeHost::Peer&, const FakeHost::Request&) {}; // never answers
    auto c = await(HostConnection::connect(optionsFor(host)));
    int closes = 0;
    c->onClose([&](std::exception_ptr) { ++closes; });
    auto out = std::make_shared<std::string>();
    auto ask = [](HostConnection::Pointer c, std::shared_ptr<std::string> out) -> QCoro::Task<void> {
        try {
            co_await c->perform(HostRequest::hostInfo);
        } catch (const std::exception& e) {
            *out = e.what();
        }
    };
    ask(c, out);
    // Gives the request time to go out, so that close() finds it pending.
    spinFor(50ms);
    c->close();
    c->close();
    ASSERT_TRUE(spinUntil([&] { return !out->empty(); }));
    EXPECT_EQ(*out, "The connection closed.");
    // Two calls to close(), one report to the handler.
    EXPECT_EQ(closes, 1);
    bool late = false;
    // Registered too late: it is called neither at once nor by the next close().
    c->onClose([&](std::exception_ptr) { late = true; });
    c->close();
    EXPECT_FALSE(late);
    // A closed connection answers a probe with false, not with an exception.
    EXPECT_FALSE(await(c->answersPing(100ms)));
}

TEST(FakeHost, EventsWaitUpToTheBoundAndOneMoreEndsTheConnection) {
    FakeHost host;
    auto o = optionsFor(host);
    // 102400 bytes. One event is a little over 4 kB of JSON, so twenty make about 81 kB and fit,
    // while thirty make about 122 kB and do not.
    o.eventBacklog = 100 * 1024;
    auto c = await(HostConnection::connect(o));
    std::string closedWith;
    c->onClose(keepText(closedWith));
    // The connection has been awaited, so the newest peer is its other end and already has a
    // channel to seal with.
    auto& peer = *host.peers().back();
    const auto e = R"({"type":"event","event":{"name":"projectRemoved","data":{"projectId":")" + std::string(4000, 'p') +
                   R"("}}})";
    // Twenty events of 4 kB wait, unread, well inside the bound; all of them arrive in order.
    for (int i = 0; i < 20; ++i) peer.sendMessage(e);
    ASSERT_TRUE(spinUntil([&] { return c->events().size() == 20; }));
    EXPECT_TRUE(c->isOpen());
    // Reading the events frees their share of the bound. If it stayed taken, the second batch
    // would fail far sooner than thirty events.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(await(nextEvent(c)));
    // Taken in, they no longer count; thirty more unread pass the bound.
    for (int i = 0; i < 30; ++i) peer.sendMessage(e);
    ASSERT_TRUE(spinUntil([&] { return !c->isOpen(); }));
    EXPECT_EQ(closedWith, "The host sent more than the app could take in; it loads again.");
    // The reason for the end goes to the close handler; requests made afterwards get only the
    // general text.
    EXPECT_EQ(failureOf(c->send(HostRequest::hostInfo)), "The connection closed.");
}

TEST(FakeHost, ALargeReplyIsReadOffTheWindowsThreadInOrderWithTheEventsAroundIt) {
    FakeHost host;
    std::string items = "[";
    // Each item is 40 letters, two quotes and a comma, so the list comes to about 1.7 MB.
    for (int i = 0; i < 40000; ++i) items += (i ? ",\"" : "\"") + std::string(40, char('a' + i % 26)) + "\"";
    items += "]";
    host.onRequest = [&](FakeHost::Peer& p, const FakeHost::Request& r) {
        if (r.method == "devicesList") { // a small one, read in place
            p.reply(r.id, "[\"one\"]");
            return;
        }
        // One event before the large reply and one behind it: the second must not be lost or
        // overtake the first while the reply is read on another thread.
        p.sendMessage(R"({"type":"event","event":{"name":"projectRemoved","data":{"projectId":"before"}}})");
        p.reply(r.id, r.method == "hostInfo" ? items : "{}");
        p.sendMessage(R"({"type":"event","event":{"name":"projectRemoved","data":{"projectId":"after"}}})");
    };
    auto c = await(HostConnection::connect(optionsFor(host)));
    const auto gui = std::this_thread::get_id();
    std::thread::id readOn;
    // Notes the thread it runs on. The test looks at the value only after awaiting the request,
    // when the reader has finished.
    auto count = [&readOn](const mg_proto::json::Value& v) {
        readOn = std::this_thread::get_id();
        return v.as_array().size();
    };
    EXPECT_EQ(await(c->requestRead<std::size_t>(HostRequest::hostInfo, count)), 40000u);
    EXPECT_NE(readOn, gui);
    EXPECT_EQ(await(c->requestRead<std::size_t>(HostRequest::devicesList, count)), 1u);
    // The small reply is read on the calling thread, without the detour.
    EXPECT_EQ(readOn, gui);
    std::vector<std::string> seen;
    // Both events were sent before the host even saw devicesList, so with that reply in, they are
    // already queued.
    while (c->events().size() > 0) {
        auto e = await(nextEvent(c));
        seen.push_back(e->as<mg_proto::messages::events::ProjectRemoved>()->projectId);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"before", "after"}));

    // A reader that fails fails its request only; the same large reply reads as a value too.
    auto refuse = [](const mg_proto::json::Value&) -> int { throw Error(std::string("not this")); };
    EXPECT_EQ(failureOf(c->requestRead<int>(HostRequest::hostInfo, refuse)), "not this");
    EXPECT_TRUE(c->isOpen());
    // After a reader that threw, the same list must still arrive whole.
    EXPECT_EQ(await(c->send(HostRequest::hostInfo)).array().size(), 40000u);
    c->close();
}

} } // namespace
} // namespace mgkit::testing
