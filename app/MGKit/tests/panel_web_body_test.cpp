// A web panel's reply body between two threads: the host's pieces appended on one while a reader
// takes them on another, as the web engine does, at the moment a read empties the body and under
// a stream of pieces; every byte arrives once and in order, and the engine's signals come on the
// body's own thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include "MGKit/Panels/PanelWebBody.hpp"
#include "client_support.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

using namespace std::chrono_literals;
using testing::spinUntil;

// A door one thread opens and another waits at; the wait is bounded so a fault fails the test
// instead of hanging it.
class Door {
public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }
    bool pass(std::chrono::seconds limit = 20s) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, limit, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

// Bytes that tell their place: a shifted piece or a lost one reads differently.
QByteArray numbered(std::uint64_t from, qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) bytes[i] = char((from + std::uint64_t(i)) % 251);
    return bytes;
}

// Reads a body on a thread of its own as the web engine does: on each readyRead or
// readChannelFinished, heard on the body's thread, it reads until the body has nothing (the
// read sizes taken in turn from `sizes`), and stops once a read finds the end.
class EngineReader {
public:
    EngineReader(PanelWebBody& body, std::vector<qint64> sizes) : body_(body), sizes_(std::move(sizes)) {
        const auto heard = [this] {
            if (QThread::currentThread() != body_.thread()) offThread_ = true;
            {
                std::lock_guard lock(mutex_);
                ++nudges_;
            }
            cv_.notify_one();
        };
        QObject::connect(&body_, &QIODevice::readyRead, &body_, heard, Qt::DirectConnection);
        QObject::connect(&body_, &QIODevice::readChannelFinished, &body_, heard, Qt::DirectConnection);
        thread_ = std::thread([this] { run(); });
    }
    ~EngineReader() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }

    bool done() const { return done_; }
    bool offThread() const { return offThread_; }
    // Only once done.
    const QByteArray& got() const { return got_; }

private:
    void run() {
        std::uint64_t seen = 0;
        std::size_t turn = 0;
        std::vector<char> buffer;
        while (!done_) {
            {
                std::unique_lock lock(mutex_);
                cv_.wait(lock, [&] { return nudges_ > seen || quit_; });
                if (quit_) return;
                seen = nudges_;
            }
            for (;;) {
                const qint64 max = sizes_[turn++ % sizes_.size()];
                buffer.resize(std::size_t(max));
                const qint64 n = body_.read(buffer.data(), max);
                if (n > 0) {
                    got_.append(buffer.data(), n);
                    continue;
                }
                if (n < 0 || body_.atEnd()) done_ = true;
                break;
            }
        }
    }

    PanelWebBody& body_;
    const std::vector<qint64> sizes_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::uint64_t nudges_ = 0;
    bool quit_ = false;
    std::atomic<bool> done_ = false;
    std::atomic<bool> offThread_ = false;
    QByteArray got_;
    std::thread thread_;
};

// The crossing that lost a file's second MiB: the next piece comes while a read has just taken
// the last waiting byte and not yet let the spent piece go. The append waits for that read, and
// its bytes follow the first piece's, whatever the reader's read size and whichever thread ends
// the body.
TEST(PanelWebBody, APieceComingWhileAReadEmptiesTheBodyWaitsForItAndIsReadAfter) {
    constexpr qint64 mib = 1 << 20;
    struct Case {
        const char* name;
        qint64 first, late, read;
        bool lateFinishes; // the late thread ends the body, or the body's own after it
    };
    const Case cases[] = {
        {"one read takes the whole piece", mib, mib, 2 * mib, false},
        {"a read ending at the piece's end", mib, mib, mib, false},
        {"the last of many reads of the piece", mib, 424'288, 64 * 1024, false},
        {"a small piece, ended off the body's thread", 1000, 10, 4096, true},
        {"one-byte reads, ended off the body's thread", 300, 300, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Door go, waited;
        std::atomic<int> piecesRead = 0, waits = 0;
        std::atomic<bool> crossed = false;
        PanelWebBody body(nullptr, {
            .pieceRead =
                [&] {
                    if (piecesRead++ != 0) return;
                    go.open();
                    crossed = waited.pass();
                },
            .appendWaits =
                [&] {
                    ++waits;
                    waited.open();
                },
        });
        EngineReader reader(body, {c.read});
        std::atomic<bool> appended = false;
        std::thread late([&] {
            if (!go.pass()) return;
            body.append(numbered(std::uint64_t(c.first), c.late));
            if (c.lateFinishes) body.finish();
            appended = true;
        });
        body.append(numbered(0, c.first));
        const bool met = spinUntil([&] { return appended.load(); }, 30s);
        late.join();
        ASSERT_TRUE(met);
        if (!c.lateFinishes) body.finish();
        ASSERT_TRUE(spinUntil([&] { return reader.done(); }, 30s));
        EXPECT_TRUE(crossed) << "the late piece never met the read";
        EXPECT_EQ(waits, 1);
        EXPECT_EQ(reader.got().size(), c.first + c.late);
        EXPECT_TRUE(reader.got() == numbered(0, c.first + c.late)) << "the bytes came out of order";
        EXPECT_FALSE(reader.offThread()) << "readyRead or readChannelFinished went out on another thread";
        EXPECT_EQ(body.unread(), 0u);
        EXPECT_TRUE(body.atEnd());
    }
}

// Thousands of pieces of every size appended on one thread while the reader takes them in reads
// of every size on another, and the body's own thread asks what waits (as the stream's back
// pressure does): the reader gets the whole stream, in order, and then the end.
TEST(PanelWebBody, AStreamOfPiecesWhileAReaderReadsArrivesWholeAndInOrder) {
    PanelWebBody body;
    EngineReader reader(body, {1, 7, 4096, 65536, 1 << 20, 100'003, 16384});
    constexpr int pieces = 3000;
    std::atomic<std::uint64_t> written = 0;
    std::atomic<bool> ended = false;
    std::thread writer([&] {
        std::uint64_t state = 12345, at = 0;
        for (int i = 0; i < pieces; ++i) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            // Mostly small pieces, now and then one of up to 200 KB.
            const qint64 size = 1 + qint64((state >> 33) % (i % 10 == 0 ? 200'000 : 5'000));
            body.append(numbered(at, size));
            at += std::uint64_t(size);
            written = at;
            if (i % 97 == 0) std::this_thread::yield();
        }
        body.finish();
        ended = true;
    });
    const bool finished = spinUntil(
        [&] {
            (void)body.unread();
            (void)body.bytesAvailable();
            return reader.done();
        },
        60s);
    writer.join();
    ASSERT_TRUE(finished);
    ASSERT_TRUE(ended);
    EXPECT_EQ(std::uint64_t(reader.got().size()), written.load());
    EXPECT_TRUE(reader.got() == numbered(0, qint64(written.load()))) << "the bytes came out of order";
    EXPECT_FALSE(reader.offThread());
    EXPECT_EQ(body.unread(), 0u);
    EXPECT_TRUE(body.atEnd());
}

// An ended body with nothing left is at its end; a read before the end finds nothing yet, not
// the end.
TEST(PanelWebBody, OnlyAnEndedAndEmptiedBodyIsAtItsEnd) {
    PanelWebBody body;
    char byte = 0;
    EXPECT_EQ(body.read(&byte, 1), 0);
    EXPECT_FALSE(body.atEnd());
    body.append("ab");
    body.finish();
    EXPECT_FALSE(body.atEnd());
    EXPECT_EQ(body.bytesAvailable(), 2);
    EXPECT_EQ(body.read(&byte, 1), 1);
    EXPECT_EQ(byte, 'a');
    EXPECT_FALSE(body.atEnd());
    EXPECT_EQ(body.read(&byte, 1), 1);
    EXPECT_EQ(byte, 'b');
    EXPECT_TRUE(body.atEnd());
    EXPECT_EQ(body.read(&byte, 1), -1);
}

// Reads a body as Qt WebEngine's loader does: it hears readyRead only, queued to its own object;
// a pass reads until a read finds nothing, asks atEnd after each read, and then waits for the
// next readyRead.
class ReadyReadLoader : public QObject {
public:
    explicit ReadyReadLoader(PanelWebBody& body) : body_(body) {
        connect(&body_, &QIODevice::readyRead, this, &ReadyReadLoader::pass, Qt::QueuedConnection);
    }
    void pass() {
        if (done_ || failed_) return;
        char buffer[7];
        for (;;) {
            const qint64 n = body_.read(buffer, sizeof buffer);
            if (n > 0) got_.append(buffer, n);
            if (body_.atEnd()) {
                done_ = true;
                return;
            }
            if (n == 0) return;
            if (n < 0) {
                failed_ = true;
                return;
            }
        }
    }
    bool done() const { return done_; }
    bool failed() const { return failed_; }
    const QByteArray& got() const { return got_; }

private:
    PanelWebBody& body_;
    QByteArray got_;
    bool done_ = false, failed_ = false;
};

// Every order of append, end and read that a request meets ends with the whole body read and
// the end found: the last bytes read just before the end is marked, an end with nothing ever
// appended, an end before any read, reads before any byte. Steps: 'a' appends a piece, 'e' ends
// the body, 'r' is a pass the loader makes by itself, 'q' delivers the signals that wait.
TEST(PanelWebBody, ALoaderThatHearsOnlyReadyReadFindsTheEndInEveryOrder) {
    const char* orders[] = {
        "eq",       // an empty file
        "aqeq",     // the last bytes read, then the end
        "aeq",      // the end before the first read
        "raqeq",    // a read before any byte
        "aqaqeq",   // two pieces, each read before the end
        "aqraeq",   // a pass that finds nothing, then a piece and the end at once
        "aaqrerq",  // the end while nothing is queued for the loader
        "aqrqe",    // the end after every signal was delivered
    };
    for (const char* order : orders) {
        SCOPED_TRACE(order);
        PanelWebBody body;
        ReadyReadLoader loader(body);
        std::uint64_t appended = 0;
        for (const char* step = order; *step; ++step) switch (*step) {
            case 'a':
                body.append(numbered(appended, 10));
                appended += 10;
                break;
            case 'e': body.finish(); break;
            case 'r': loader.pass(); break;
            case 'q': QCoreApplication::sendPostedEvents(&loader); break;
            }
        QCoreApplication::sendPostedEvents(&loader);
        EXPECT_TRUE(loader.done()) << "the loader waits for good";
        EXPECT_FALSE(loader.failed());
        EXPECT_TRUE(loader.got() == numbered(0, qint64(appended)));
    }
}

} } // namespace
} // namespace mgkit
