#pragma once
// The body of a web panel's reply, as the web engine reads it: the host's pieces are appended on
// the app's thread while the engine reads on a thread of its own, so everything that waits for
// the reader is under one lock, from a read's "all read" to the spent pieces going; and the
// signals the engine hears go out on the body's own thread, whichever thread appended.

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include <QByteArray>
#include <QIODevice>

namespace mgkit {

class PanelWebBody : public QIODevice {
public:
    // Places where a test holds one thread while another crosses it; none in the app.
    struct Seams {
        // Inside a read, the lock held: a piece was just read to its last byte and is still kept.
        std::function<void()> pieceRead;
        // An append found the body held by a read, and waits for it.
        std::function<void()> appendWaits;
    };

    explicit PanelWebBody(QObject* parent = nullptr, Seams seams = {});

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;

    // From any thread. The bytes wait for the reader; it hears readyRead on the body's thread.
    void append(QByteArray bytes);
    // Nothing more comes: once what waits is read, the body is at its end (readChannelFinished).
    void finish();
    // The reply broke off: what waits is dropped, and the reader's next read fails without the
    // body reaching its end, so that a cut body is never taken for a whole one.
    void fail();
    // The bytes appended that the reader has not taken yet.
    std::uint64_t unread() const;

protected:
    qint64 readData(char* data, qint64 max) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    void announce(void (QIODevice::*signal)());

    mutable std::mutex mutex_;
    std::deque<QByteArray> pieces_;
    qint64 frontRead_ = 0; // of the first piece
    std::uint64_t unread_ = 0;
    bool finished_ = false;
    bool failed_ = false;
    const Seams seams_;
};

} // namespace mgkit
