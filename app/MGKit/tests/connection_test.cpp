// The host connection against the real mgd of this tree.
#include <set>

#include "client_support.hpp"
#include "MGKit/Client/HostDialer.hpp"
#include "mg_crypto/base64.hpp"
#include "mg_proto/domain/host.hpp"
#include "mg_proto/domain/layout.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

using mg_crypto::KeyPair;
using K = RequestKind;
namespace dom = mg_proto::domain;

HostConnection::Pointer connect(const ConnectOptions& o) { return await(HostConnection::connect(o)); }

TEST(HostConnection, AdmittedFirstByTheLocalTokenThenByTheKeyAlone) {
    Daemon d;
    auto key = KeyPair::generate();
    // The token admits a key the host has not met and pairs it, which the second connection relies
    // on.
    auto first = connect(d.options(key, d.token()));
    EXPECT_EQ(first->hostHello().hostId, d.hostId());
    EXPECT_EQ(first->hostHello().hostStatic, d.hostKey());
    auto info = await(first->request<dom::HostInfo>(HostRequest::hostInfo));
    EXPECT_EQ(info.hostId, d.hostId());
    EXPECT_EQ(info.hostName, "test-host");

    // No token this time: the key alone has to do. The expected host key makes the client check
    // the host as well.
    auto opts = d.options(key);
    opts.expectedHostKey = d.hostKey();
    auto again = connect(opts);
    auto devices = await(again->request<std::vector<dom::Device>>(HostRequest::devicesList));
    // Two connections with the same key are one device, not two.
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].publicKey, mg_crypto::base64_encode(key.public_key()));
    EXPECT_EQ(devices[0].name, "mgkit test");
    first->close();
    again->close();
}

TEST(HostConnection, AnInviteAdmitsOneDeviceOnce) {
    Daemon d;
    auto invite = d.invite();
    auto phone = connect(d.options(KeyPair::generate(), invite));
    EXPECT_TRUE(phone->isOpen());
    // The invite is used up, so a second new key is turned away with the same text as a device
    // without any invite.
    EXPECT_EQ(failureOf(HostConnection::connect(d.options(KeyPair::generate(), invite))),
              "The host rejected the connection: unpaired");
    phone->close();
}

TEST(HostConnection, RefusalsCarryTheirTexts) {
    Daemon d;
    auto stranger = KeyPair::generate(), paired = KeyPair::generate();
    // Pairs this key beforehand, so that in the wrongKey case the host would admit it and only the
    // client's own check can fail.
    connect(d.options(paired, d.token()))->close();
    auto wrongKey = d.options(paired);
    // The public half of a fresh pair: well formed, but not the key of this host.
    wrongKey.expectedHostKey = mg_crypto::base64_encode(KeyPair::generate().public_key());
    const std::pair<ConnectOptions, std::string> cases[] = {
        {d.options(stranger), "The host rejected the connection: unpaired"},
        {d.options(stranger, std::string("not the token")), "The host rejected the connection: unpaired"},
        {wrongKey, "The host's key does not match the paired key."},
    };
    for (const auto& [options, text] : cases) EXPECT_EQ(failureOf(HostConnection::connect(options)), text);
    // The refused keys were never paired.
    auto admitted = connect(d.options(paired));
    auto devices = await(admitted->request<std::vector<dom::Device>>(HostRequest::devicesList));
    // One device, the paired one: neither the stranger nor the wrong token left an entry.
    EXPECT_EQ(devices.size(), 1u);
    admitted->close();
}

TEST(HostConnection, ConcurrentRequestsEachGetTheirOwnReply) {
    Daemon d;
    auto c = connect(d.options(KeyPair::generate(), d.token()));
    constexpr int n = 24;
    // One slot for each request. An empty optional means no answer yet, and shared ownership lets
    // a coroutine still write if the test gives up early.
    std::vector<std::shared_ptr<std::optional<std::string>>> results;
    for (int i = 0; i < n; ++i) {
        auto slot = std::make_shared<std::optional<std::string>>();
        results.push_back(slot);
        auto scope = "workspace:" + std::to_string(i);
        auto task = [](HostConnection::Pointer c, std::string scope, std::shared_ptr<std::optional<std::string>> slot,
                       bool fails) -> QCoro::Task<void> {
            try {
                if (fails) {
                    // Every third request, 8 of the 24, cancels an alarm that does not exist and
                    // must fail on the host. The others ask for a layout nobody set and get none.
                    // With errors and results mixed, a reply given to the wrong request is likely
                    // to show.
                    auto request = HostRequest::make<K::SessionAlarmCancel>({"c-" + scope, "a1"});
                    co_await c->perform(std::move(request));
                    *slot = "no error";
                } else {
                    auto request = HostRequest::make<K::LayoutGet>({scope});
                    auto layout = co_await c->request<std::optional<dom::Layout>>(std::move(request));
                    *slot = layout ? layout->scopeId : "none";
                }
            } catch (const HostConnectionError& e) {
                *slot = e.errorCase() == HostConnectionError::Case::Remote ? "remote" : e.what();
            }
        };
        // Not awaited, so all 24 are under way together.
        task(c, scope, slot, i % 3 == 0);
    }
    ASSERT_TRUE(spinUntil([&] {
        for (auto& r : results)
            if (!*r) return false;
        return true;
    }));
    for (int i = 0; i < n; ++i) EXPECT_EQ(**results[i], i % 3 == 0 ? "remote" : "none") << i;
    EXPECT_TRUE(c->isOpen());
    // Failed requests must leave the table of waiting ones just as answered ones do.
    EXPECT_EQ(c->pendingRequests(), 0u);
    c->close();
}

TEST(HostConnection, EventsArriveInOrderAndEndWithTheConnection) {
    Daemon d;
    auto watcher = connect(d.options(KeyPair::generate(), d.token()));
    auto writer = connect(d.options(KeyPair::generate(), d.token()));
    await(watcher->perform(HostRequest::hostInfo)); // subscribed once answered
    constexpr int n = 20;
    // Each write is awaited before the next, which fixes the order the watcher has to see.
    for (int i = 0; i < n; ++i)
        await(writer->perform(HostRequest::make<K::LayoutSet>(
            {dom::Layout{"workspace:" + std::to_string(i), mg_proto::json::Value::object({{"tabs", 1}}), std::nullopt}})));
    std::vector<std::string> scopes;
    // Stops after n layout changes or when the stream ends, and skips events of other kinds. It
    // writes through a plain pointer, which holds because the test awaits it while `scopes` is
    // alive.
    auto drain = [](HostConnection::Pointer c, std::vector<std::string>* out, int n) -> QCoro::Task<void> {
        while (static_cast<int>(out->size()) < n) {
            auto e = co_await c->events().next();
            if (!e) co_return;
            if (auto* l = e->as<mg_proto::messages::events::LayoutChanged>()) out->push_back(l->layout.scopeId);
        }
    };
    await(drain(watcher, &scopes, n));
    ASSERT_EQ(scopes.size(), std::size_t(n));
    for (int i = 0; i < n; ++i) EXPECT_EQ(scopes[i], "workspace:" + std::to_string(i));
    watcher->close();
    // After close() the stream ends: next() yields an empty optional, it does not keep waiting.
    EXPECT_FALSE(await(nextEvent(watcher)).has_value());
    writer->close();
}

TEST(HostConnection, TheDaemonStoppingFailsTheConnectionAndADialReconnects) {
    Daemon d;
    auto key = KeyPair::generate();
    auto c = connect(d.options(key, d.token()));
    std::string closedWith;
    c->onClose(keepText(closedWith));
    d.stop();
    ASSERT_TRUE(spinUntil([&] { return !closedWith.empty(); }));
    EXPECT_EQ(closedWith, "The connection closed.");
    EXPECT_FALSE(c->isOpen());
    EXPECT_EQ(failureOf(c->send(HostRequest::hostInfo)), "The connection closed.");

    d.start();
    auto record = d.localRecord();
    // Without the token the dial can succeed only by the key paired above, so the pairing has to
    // outlast the restart of the daemon.
    record.pairingToken.reset();
    auto back = await(HostDialer::dial(record, key, "mgkit test"));
    EXPECT_EQ(back->hostHello().hostId, d.hostId());
    EXPECT_EQ(await(back->request<dom::HostInfo>(HostRequest::hostInfo)).hostId, d.hostId());
    back->close();
}

TEST(HostConnection, AHostThatStopsAnsweringPingsIsLost) {
    Daemon d;
    auto key = KeyPair::generate();
    auto opts = d.options(key, d.token());
    opts.pingInterval = 400ms; // long enough for a loaded machine to answer
    auto c = connect(opts);
    EXPECT_TRUE(await(c->answersPing(2000ms)));
    // Covers three intervals of 400 ms.
    spinFor(1300ms); // pongs keep it open over several ticks
    EXPECT_TRUE(c->isOpen());
    std::string closedWith;
    c->onClose(keepText(closedWith));
    d.pause();
    ASSERT_TRUE(spinUntil([&] { return !closedWith.empty(); }, 5s));
    d.resume();
    // A different text from that of a dropped socket: here the missing pong ended the connection.
    EXPECT_EQ(closedWith, "The host stopped answering.");

    // A probe against a silent host answers false and leaves the connection closed.
    opts.pingInterval = 60s;
    // The key was paired by the first connection and needs no token now.
    opts.pairingToken.reset();
    // With a minute between the regular pings, the 300 ms probe is what closes this connection.
    auto probed = connect(opts);
    d.pause();
    EXPECT_FALSE(await(probed->answersPing(300ms)));
    d.resume();
    EXPECT_FALSE(probed->isOpen());
}

TEST(HostConnection, AnUploadForAnAttachmentTheHostDoesNotKnowFailsWithItsText) {
    Daemon d;
    auto c = connect(d.options(KeyPair::generate(), d.token()));
    QTemporaryDir dir;
    QFile f(dir.path() + "/a.bin");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file exists and holds the 1000 bytes the upload names, so the failure has to come from
    // the unknown attachment.
    f.write(QByteArray(1000, 'x'));
    f.close();
    auto text = failureOf(c->upload("no-such-attachment", f.fileName(), 0, 1000, nullptr));
    EXPECT_FALSE(text.empty());
    // The host's wording is left open; it must only differ from the text of a lost connection, as
    // the upload alone fails.
    EXPECT_NE(text, "The connection closed.");
    EXPECT_TRUE(c->isOpen());
    c->close();
}

} } // namespace
} // namespace mgkit::testing
