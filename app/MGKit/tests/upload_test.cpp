// The attachment upload stream against a fake host that answers upload frames as told.
#include "client_support.hpp"
#include "connection_fake_host.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

using mg_crypto::KeyPair;
// The payload of a full data frame, in bytes; the expected offsets and frame counts below are
// worked out from it.
constexpr std::uint64_t chunk = 262144;

// One host, one client connection and one source file per test. A test must set the host's
// onUpload before it starts an upload, as the handler alone decides which acks come back.
struct Fixture {
    QTemporaryDir dir;
    FakeHost host;
    std::vector<UploadFrame> received;
    QByteArray stored;
    // Declared last and therefore destroyed first, while the host and the directory still exist.
    HostConnection::Pointer connection;

    QString file(std::uint64_t size) {
        QByteArray data(static_cast<qsizetype>(size), '\0');
        // The pattern repeats every 251 bytes, which does not divide the chunk size, so
        // neighbouring chunks start at different points of it. Swapped or repeated chunks
        // therefore fail the comparison, as they would not with a file of zeros.
        for (qsizetype i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 131) % 251);
        QFile f(dir.path() + "/upload.bin");
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return f.fileName();
    }
    void connect() {
        connection = await(HostConnection::connect(ConnectOptions{host.url(), KeyPair::generate(), "t", std::nullopt, std::nullopt}));
    }
    // The host stores every frame and acknowledges what it holds, as the daemon does.
    void acknowledging() {
        host.onUpload = [this](FakeHost::Peer& p, const UploadFrame& f) {
            received.push_back(f);
            stored.append(f.payload);
            // The ack carries the total stored so far, not the size of this frame. That is right
            // only for an upload that starts at 0, since stored begins empty.
            p.sendUpload(UploadFrame{UploadFrame::Op::Ack, f.attachmentId, std::uint64_t(stored.size()), {}});
        };
    }
};

TEST(Upload, AFileGoesInChunksWithProgressPerAck) {
    Fixture fx;
    fx.acknowledging();
    fx.connect();
    const std::uint64_t size = 3 * 1024 * 1024 + 12345;
    auto path = fx.file(size);
    std::vector<std::uint64_t> progress;
    await(fx.connection->upload("a1", path, 0, size, [&](std::uint64_t n) { progress.push_back(n); }));
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(fx.stored, f.readAll());
    // 3 MiB is exactly 12 chunks, and the remaining 12345 bytes make a thirteenth, shorter frame
    // at offset 12 * 262144.
    ASSERT_EQ(fx.received.size(), 13u);
    for (std::size_t i = 0; i < fx.received.size(); ++i) {
        EXPECT_EQ(fx.received[i].op, UploadFrame::Op::Data);
        EXPECT_EQ(fx.received[i].attachmentId, "a1");
        EXPECT_EQ(fx.received[i].offset, i * chunk);
    }
    EXPECT_EQ(progress.size(), 13u);
    EXPECT_EQ(progress.back(), size);
    EXPECT_TRUE(fx.connection->isOpen());
    fx.connection->close();
}

TEST(Upload, ResumesFromTheHostsCountAndEndsAtOnceWhenNothingIsLeft) {
    Fixture fx;
    fx.connect();
    auto path = fx.file(600000);
    fx.host.onUpload = [&](FakeHost::Peer& p, const UploadFrame& f) {
        fx.received.push_back(f);
        // The ack is reckoned from the frame's own offset, because this host never received the
        // bytes before 524288.
        p.sendUpload(UploadFrame{UploadFrame::Op::Ack, f.attachmentId, f.offset + std::uint64_t(f.payload.size()), {}});
    };
    std::vector<std::uint64_t> progress;
    await(fx.connection->upload("a1", path, 524288, 600000, [&](std::uint64_t n) { progress.push_back(n); }));
    // 524288 is two full chunks, so 600000 - 524288 = 75712 bytes are left and fit in one frame.
    ASSERT_EQ(fx.received.size(), 1u);
    EXPECT_EQ(fx.received[0].offset, 524288u);
    EXPECT_EQ(fx.received[0].payload.size(), 75712);
    EXPECT_EQ(progress, std::vector<std::uint64_t>{600000});

    progress.clear();
    // Starting at the full size leaves nothing to send: the upload completes without a frame, an
    // ack or a progress call, and received still holds the one frame from before.
    await(fx.connection->upload("a1", path, 600000, 600000, [&](std::uint64_t n) { progress.push_back(n); }));
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(fx.received.size(), 1u);
    fx.connection->close();
}

TEST(Upload, TheWindowHoldsSixteenChunksUntilAcksCome) {
    Fixture fx;
    std::vector<UploadFrame> held;
    FakeHost::Peer* peer = nullptr;
    // Frames are kept without an answer, and the peer is remembered so that the test can send acks
    // by hand at chosen moments.
    fx.host.onUpload = [&](FakeHost::Peer& p, const UploadFrame& f) {
        held.push_back(f);
        peer = &p;
    };
    fx.connect();
    const std::uint64_t size = 20 * chunk;
    auto path = fx.file(size);
    bool done = false;
    // A coroutine keeps its parameters in its own frame, so the connection and the path stay alive
    // after this call has returned at its first wait.
    auto run = [](HostConnection::Pointer c, QString path, std::uint64_t size, bool* done) -> QCoro::Task<void> {
        std::string id = "big";
        std::function<void(std::uint64_t)> progress;
        co_await c->upload(std::move(id), std::move(path), 0, size, std::move(progress));
        *done = true;
    };
    // The task is not awaited: it runs up to its first suspension here and goes on whenever the
    // spin calls below turn the event loop.
    run(fx.connection, path, size, &done);
    ASSERT_TRUE(spinUntil([&] { return held.size() == 16; }));
    // Reaching 16 does not prove a limit, so the loop turns for another 200 ms to give a
    // seventeenth frame the chance to appear.
    spinFor(200ms);
    EXPECT_EQ(held.size(), 16u);
    // One chunk acknowledged frees one place in the window, so exactly one more frame follows.
    peer->sendUpload(UploadFrame{UploadFrame::Op::Ack, "big", chunk, {}});
    ASSERT_TRUE(spinUntil([&] { return held.size() == 17; }));
    // An ack past what was sent counts as what was sent: the upload goes on instead of stalling,
    // and the ack of the whole size ends it.
    peer->sendUpload(UploadFrame{UploadFrame::Op::Ack, "big", size - 1, {}});
    // By now 17 chunks, or 4456448 bytes, were sent, and the ack claims 5242879. Taken as 17
    // chunks it empties the window, so the last three go out.
    ASSERT_TRUE(spinUntil([&] { return held.size() == 20; }));
    EXPECT_EQ(held.back().offset, 19 * chunk);
    EXPECT_FALSE(done);
    peer->sendUpload(UploadFrame{UploadFrame::Op::Ack, "big", size, {}});
    ASSERT_TRUE(spinUntil([&] { return done; }));
    fx.connection->close();
}

TEST(Upload, EndingsOtherThanSuccess) {
    // answer is the host's reply to a frame, and null means silence. meanwhile is what the client
    // does while it waits for an ack. announced differs from fileSize only where the file is to
    // run out early.
    struct Case {
        const char* name;
        std::uint64_t fileSize, announced;
        std::function<void(Fixture&, FakeHost::Peer&, const UploadFrame&)> answer;
        std::function<void(Fixture&)> meanwhile;
        std::string failure;
    };
    const Case cases[] = {
        {"host failure", 1000, 1000,
         [](Fixture&, FakeHost::Peer& p, const UploadFrame& f) {
             p.sendUpload(UploadFrame{UploadFrame::Op::Failed, f.attachmentId, f.offset, "disk full"});
         },
         nullptr, "disk full"},
        {"file shorter than announced", 1000, 5000,
         [](Fixture&, FakeHost::Peer& p, const UploadFrame& f) {
             p.sendUpload(UploadFrame{UploadFrame::Op::Ack, f.attachmentId, f.offset + std::uint64_t(f.payload.size()), {}});
         },
         nullptr, "ended before its size"},
        {"closed while waiting", 1000, 1000, nullptr, [](Fixture& fx) { fx.connection->close(); }, "The connection closed."},
        {"cancelled while waiting", 1000, 1000, nullptr, [](Fixture& fx) { fx.connection->cancelUpload("a1"); },
         "The upload was cancelled."},
    };
    for (const auto& c : cases) {
        Fixture fx;
        fx.host.onUpload = [&](FakeHost::Peer& p, const UploadFrame& f) {
            fx.received.push_back(f);
            if (c.answer) c.answer(fx, p, f);
        };
        fx.connect();
        auto path = fx.file(c.fileSize);
        // Empty while the upload runs, "" if it succeeded, otherwise the error's message. An
        // unexpected success also fails the test, since no expected text is found in "".
        auto out = std::make_shared<std::optional<std::string>>();
        auto run = [](HostConnection::Pointer conn, QString path, std::uint64_t size,
                      std::shared_ptr<std::optional<std::string>> out) -> QCoro::Task<void> {
            try {
                std::string id = "a1";
                std::function<void(std::uint64_t)> progress;
                co_await conn->upload(std::move(id), std::move(path), 0, size, std::move(progress));
                *out = "";
            } catch (const std::exception& e) {
                *out = e.what();
            }
        };
        run(fx.connection, path, c.announced, out);
        if (c.meanwhile) {
            // Closing or cancelling waits for the first frame to arrive, so that the upload is
            // truly under way and not still to begin.
            ASSERT_TRUE(spinUntil([&] { return !fx.received.empty(); })) << c.name;
            c.meanwhile(fx);
        }
        ASSERT_TRUE(spinUntil([&] { return out->has_value(); })) << c.name;
        EXPECT_NE((*out)->find(c.failure), std::string::npos) << c.name << ": " << **out;
        if (fx.connection->isOpen()) {
            // The upload's end leaves the connection to its other work.
            EXPECT_TRUE(await(fx.connection->answersPing(2000ms))) << c.name;
            fx.connection->close();
        }
    }
    Fixture fx;
    fx.connect();
    fx.connection->close();
    // Neither does the path exist nor is the connection open; the closed connection is what gets
    // reported.
    EXPECT_EQ(failureOf(fx.connection->upload("a1", "/no/such/file", 0, 10, nullptr)), "The connection closed.");
}

} } // namespace
} // namespace mgkit::testing
