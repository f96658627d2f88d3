#pragma once
// Opens and reads a connection's sealed messages. A large one (a reply of tens of megabytes) is
// opened and read on a thread of its own, so the window keeps answering while it is; small ones
// are read in place while nothing waits on that thread. Either way what was read comes back on
// the owner's thread in arrival order, which the channel's counter requires anyway.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <QByteArray>
#include <QObject>

#include "MGKit/Crypto/SecureChannel.hpp"
#include "MGKit/Protocol/HostMessage.hpp"

namespace mgkit {

class FrameReader {
public:
    struct Read {
        std::exception_ptr failure; // the message did not open, or its frame did not read
        std::uint8_t kind = 0;      // the frame kind byte; 0 for an empty plaintext
        std::optional<HostMessage> message;
        QByteArray body; // the opened bytes after the kind, for frames other than messages
        std::size_t sealedBytes = 0;
    };
    using Deliver = std::function<void(Read)>;
    // Called on the reading thread: the reader of one request's result, or none.
    using ReaderFor = std::function<ResultReader(std::uint64_t)>;

    // Messages above `inPlaceLimit` sealed bytes go to the thread. `deliver` runs on the thread
    // of `context`, never after the reader is gone.
    FrameReader(SecureChannel& channel, QObject* context, Deliver deliver, ReaderFor readerFor,
                qsizetype inPlaceLimit = 256 * 1024);
    ~FrameReader();
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    void take(QByteArray sealed);
    // Drops what waits and reads nothing more; what is being read is not delivered.
    void stop();
    // Sealed bytes handed to the thread and not read yet.
    std::size_t waitingBytes() const;

private:
    Read read(QByteArray sealed) const;
    void loop();

    SecureChannel& channel_;
    QObject* context_; // outlives the reader
    Deliver deliver_;
    ReaderFor readerFor_;
    qsizetype inPlaceLimit_;
    std::size_t onThread_ = 0; // owner's thread: handed over and not delivered yet
    bool stopped_ = false;     // owner's thread

    struct Shared {
        mutable std::mutex mutex;
        std::condition_variable wake;
        std::deque<QByteArray> waiting;
        std::size_t waitingBytes = 0;
        bool stopping = false;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::thread thread_;
};

} // namespace mgkit
