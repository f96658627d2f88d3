/*
 * Sends an in-process daemon requests, upload data and malformed input, and checks which are
 * answered, which are passed over and which end the connection. The first byte of a plaintext
 * gives its kind: 1 goes before JSON, 2 before terminal data, 3 before upload data. Connection
 * from mg_client carries the sealed exchanges, while RawSocket serves where a test sends something
 * unsealed or needs the exact bytes of a reply. Apart from the test without a dispatcher, the
 * answers come from the hooks of test_hooks().
 */
#include "harness.hpp"
#include "raw.hpp"

#include <boost/asio/use_awaitable.hpp>

#include "mg_crypto/base64.hpp"
#include "mg_proto/frames.hpp"
#include "mg_proto/upload.hpp"

namespace mgd::testing {
namespace {

using mg_crypto::KeyPair;
using mg_proto::messages::Request;
using mg_proto::messages::RequestKind;

TEST(Frames, FirstSealedRequestAndReply) {
    Daemon d(core::RunArgs{}, test_hooks());
    auto c = d.connect(KeyPair::generate(), d.local_token());
    auto info = run(d.executor(), c->request_value(Request::make<RequestKind::HostInfo>()));
    EXPECT_EQ(info.find("hostId")->as_string(), d.app().identity.host_id);

    // A failing request is answered with its whole chain, and the connection stays.
    try {
        // ProjectsList has no case of its own in test_hooks(), so the dispatcher throws "inner"
        // nested in "outer". The host joins the chain with ": ", and the client throws that text
        // as HostError.
        run(d.executor(), c->request_value(Request::make<RequestKind::ProjectsList>()));
        FAIL() << "the error reply did not reach the caller";
    } catch (const mg_client::HostError& e) {
        EXPECT_STREQ(e.what(), "outer: inner");
    }
    EXPECT_FALSE(c->is_closed());
    // A second answered request shows that the host still serves this connection; is_closed()
    // alone could be read before a close had arrived.
    EXPECT_NO_THROW(run(d.executor(), c->request_value(Request::make<RequestKind::HostInfo>())));
}

// The Daemon gets default Hooks here, so no dispatch function is set. Only the kind's name is
// looked for in the error, which leaves the rest of the wording free to change.
TEST(Frames, WithoutADispatcherEveryKindAnswersAnErrorNamingIt) {
    Daemon d;
    auto c = d.connect(KeyPair::generate(), d.local_token());
    try {
        run(d.executor(), c->request_value(Request::make<RequestKind::FoldersList>()));
        FAIL();
    } catch (const mg_client::HostError& e) {
        EXPECT_NE(std::string(e.what()).find("foldersList"), std::string::npos) << e.what();
    }
}

TEST(Frames, FramesThatEndTheConnection) {
    Daemon d(core::RunArgs{}, test_hooks());
    auto token = d.local_token();
    struct Case {
        const char* name;
        std::vector<std::uint8_t> plain;
    };
    // Puts kind byte 1 before the text, so these cases get past the kind check and fail on the
    // JSON or its fields.
    auto bytes = [](std::string_view s) {
        std::vector<std::uint8_t> v{1};
        v.insert(v.end(), s.begin(), s.end());
        return v;
    };
    std::vector<Case> cases = {
        {"empty frame", {}},
        {"kind 0", {0, 1, 2}},
        {"kind 4", {4}},
        {"kind 1 without JSON", {1}},
        {"unknown method", bytes(R"({"id":1,"method":"noSuchThing"})")},
        {"no id", bytes(R"({"method":"hostInfo"})")},
        {"terminal input for no terminal", {2, 3, 7, 0, 0, 0, 'x'}},
    };
    for (const auto& c : cases) {
        // Each case ends its connection, so the next needs a new one. The local token may be used
        // again and again, which lets every fresh key pair with it.
        auto conn = d.connect(KeyPair::generate(), token);
        ASSERT_TRUE(conn->send_frame(c.plain)) << c.name;
        // run() sets no time limit, so a host that kept the connection open would hold the test
        // here and never reach the expectation below.
        run(d.executor(), conn->closed());
        EXPECT_TRUE(conn->is_closed()) << c.name;
    }
}

TEST(Frames, ABadCiphertextEndsTheConnection) {
    Daemon d(core::RunArgs{}, test_hooks());
    RawSocket s(d.port());
    s.admit(KeyPair::generate(), d.local_token());
    // The socket is already admitted, so the host takes these 40 bytes for a sealed frame and
    // fails to open them. Sent before the hello, they would test the handshake instead.
    s.send_binary(std::vector<std::uint8_t>(40, 0x55));
    // Whatever the host had queued (its first ping) may still come; then the socket ends.
    EXPECT_THROW(for (;;) s.read_opened(), std::runtime_error);
}

TEST(Frames, FramesThatAreIgnored) {
    Daemon d(core::RunArgs{}, test_hooks());
    RawSocket s(d.port());
    s.admit(KeyPair::generate(), d.local_token());
    s.send_text("a text frame after the hello");
    s.send_sealed({2, 9});                      // terminal frame too short
    s.send_sealed({2, 1, 1, 0, 0, 0});          // terminal op the host does not take
    s.send_sealed({3, 2, 0});                   // upload op the host does not take
    // Written by hand to fix the id at 5: the host has to echo the id it was given, not count
    // requests itself.
    std::string req = R"({"id":5,"method":"hostInfo"})";
    std::vector<std::uint8_t> plain{1};
    plain.insert(plain.end(), req.begin(), req.end());
    s.send_sealed(plain);
    // One read is enough to cover all the ignored frames. Had any of them drawn a reply, it would
    // arrive ahead of this one and the comparison with id 5 would fail.
    auto reply = s.read_opened();
    ASSERT_EQ(reply.at(0), 1);
    std::string text(reply.begin() + 1, reply.end());
    // rfind with position 0 tests for a prefix, so it pins the order type, id, result. The result
    // itself stays open because it holds the host id, which differs between daemons.
    EXPECT_EQ(text.rfind(R"({"type":"response","id":5,"result":)", 0), 0u) << text;
}

TEST(Frames, UploadDataIsAnsweredThroughTheHook) {
    auto hooks = test_hooks();
    hooks.write_upload = [](server::AppPtr, std::string id, std::uint64_t offset,
                            std::vector<std::uint8_t> data) -> boost::asio::awaitable<std::uint64_t> {
        // The hook stands for an upload that has received nothing yet: data at offset 0 is taken
        // and the new end returned, any other offset throws. The returned number goes out in an
        // Ack, the exception's text in a Failed frame.
        if (offset != 0) throw std::runtime_error("upload " + id + " is at 0, not " + std::to_string(offset));
        co_return offset + data.size();
    };
    Daemon d(core::RunArgs{}, hooks);
    auto c = d.connect(KeyPair::generate(), d.local_token());
    // Obtained before any data is sent, so that no ack can come in ahead of the receiver.
    auto uploads = c->upload_frames(d.executor());
    auto frame = [](std::uint64_t offset, std::size_t n) {
        std::vector<std::uint8_t> plain{3};
        // encode() appends to plain, which must already hold kind byte 3.
        mg_proto::upload::encode(mg_proto::UploadOp::Data, "att-1", offset, std::vector<std::uint8_t>(n, 7), plain);
        return plain;
    };
    // Ten bytes at 0 give an Ack with offset 0 + 10 = 10. The two bytes at 4 are refused, and
    // Failed repeats the 4 that was sent. The receives below rely on the answers coming in this
    // order.
    c->send_frame(frame(0, 10));
    c->send_frame(frame(4, 2));
    auto ack = run(d.executor(), uploads.receive());
    ASSERT_TRUE(ack.is_item());
    EXPECT_EQ(ack.item->op, mg_proto::UploadOp::Ack);
    EXPECT_EQ(ack.item->offset, 10u);
    EXPECT_TRUE(ack.item->payload.empty());
    auto failed = run(d.executor(), uploads.receive());
    ASSERT_TRUE(failed.is_item());
    EXPECT_EQ(failed.item->op, mg_proto::UploadOp::Failed);
    EXPECT_EQ(failed.item->offset, 4u);
    EXPECT_EQ(std::string(failed.item->payload.begin(), failed.item->payload.end()), "upload att-1 is at 0, not 4");
    // Still up.
    EXPECT_NO_THROW(run(d.executor(), c->request_value(Request::make<RequestKind::HostInfo>())));
}

TEST(Frames, RequestIdsStartAtOneAndConnectionIdsRise) {
    Daemon d(core::RunArgs{}, test_hooks());
    auto token = d.local_token();
    RawSocket refused(d.port());
    auto eph = KeyPair::generate();
    refused.send_text(hello_text(2, mg_crypto::base64_encode(eph.public_key()), mg_crypto::base64_encode(eph.public_key()),
                                 std::nullopt));
    // Waiting for the refusal makes sure the host has dealt with this hello before a and b
    // connect.
    refused.read();
    auto a = d.connect(KeyPair::generate(), token);
    auto b = d.connect(KeyPair::generate(), token);
    auto ida = run(d.executor(), a->request_value(Request::make<RequestKind::HostInfo>())).find("connection")->as_uint();
    auto idb = run(d.executor(), b->request_value(Request::make<RequestKind::HostInfo>())).find("connection")->as_uint();
    // Refused hellos take no id. Each connection takes its id after its HostHello is out, so the
    // two may be numbered in either order.
    EXPECT_EQ(std::max(ida, idb), std::min(ida, idb) + 1);
    // Ids keep rising: a connection made after both have been answered comes after both.
    auto c = d.connect(KeyPair::generate(), token);
    auto idc = run(d.executor(), c->request_value(Request::make<RequestKind::HostInfo>())).find("connection")->as_uint();
    // If a and b hold 1 and 2, in either order, c must get exactly 3.
    EXPECT_EQ(idc, std::max(ida, idb) + 1);
}

} // namespace
} // namespace mgd::testing
