#pragma once
// The app's end of one encrypted WebSocket to one host: the hello exchange, then sealed frames
// only. Requests are matched to replies by id, events queue without limit in arrival order,
// terminal frames go to per-terminal handlers and upload frames to the upload of their
// attachment. Events wait in arrival order up to a bound in bytes: a host that sends more than
// the owner takes in ends the connection, and the owner loads again as after any reconnect. A
// ping goes out every interval; a pong still missing at the next tick ends the connection. Once
// closed it stays closed: the owner makes a new one.
//
// Everything runs on the thread that made the connection (the GUI thread), except the opening
// and reading of large messages (FrameReader).

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include "MGKit/Client/Async.hpp"
#include "MGKit/Client/Clock.hpp"
#include "MGKit/Client/FrameReader.hpp"
#include "MGKit/Client/HostConnectionError.hpp"
#include "MGKit/Crypto/SecureChannel.hpp"
#include "MGKit/Protocol/Frames.hpp"
#include "MGKit/Protocol/Handshake.hpp"
#include "MGKit/Protocol/HostMessage.hpp"
#include "MGKit/Protocol/HostRequest.hpp"
#include "mg_crypto/keys.hpp"

class QWebSocket;

namespace mgkit {

// Cancels connection attempts that have not finished; those end with ConnectCancelled.
class ConnectCancel : public QObject {
    Q_OBJECT
public:
    void cancel() {
        if (cancelled_) return;
        cancelled_ = true;
        emit cancelled();
    }
    bool isCancelled() const noexcept { return cancelled_; }
signals:
    void cancelled();

private:
    bool cancelled_ = false;
};

class ConnectCancelled : public Error {
public:
    ConnectCancelled() : Error(std::string("The connection attempt was cancelled.")) {}
};

inline constexpr std::size_t defaultEventBacklog = 32 * 1024 * 1024;

struct ConnectOptions {
    ConnectOptions(QUrl url, mg_crypto::KeyPair identity, std::string clientName,
                   std::optional<std::string> pairingToken = std::nullopt,
                   std::optional<std::string> expectedHostKey = std::nullopt)
        : url(std::move(url)), identity(std::move(identity)), clientName(std::move(clientName)),
          pairingToken(std::move(pairingToken)), expectedHostKey(std::move(expectedHostKey)) {}

    QUrl url;
    mg_crypto::KeyPair identity;
    std::string clientName;
    std::optional<std::string> pairingToken;
    // The host's static key (standard base64) as stored when pairing; when present the hello
    // must carry exactly this key.
    std::optional<std::string> expectedHostKey;
    // The whole handshake, from opening the socket to the derived channel.
    std::chrono::milliseconds handshakeTimeout{10000};
    std::chrono::milliseconds pingInterval{10000};
    // Sealed bytes of the events that may wait for the owner to take them.
    std::size_t eventBacklog = defaultEventBacklog;
    std::shared_ptr<ConnectCancel> cancel;
    // Times the handshake limit, the pings and the ping probes; it outlives the connection.
    Clock* clock = &Clock::system();
};

inline constexpr qint64 maxMessageSize = 64 * 1024 * 1024;

class HostConnection : public QObject {
    Q_OBJECT
public:
    using Pointer = std::shared_ptr<HostConnection>;
    using TerminalHandler = std::function<void(const TerminalFrame&)>;
    using CloseHandler = std::function<void(std::exception_ptr)>;

    // A running connection, or the failure: HostConnectionError, the socket's error, the key
    // library's error (a host key that is not 32 bytes of base64), mg_crypto::CryptoError.
    static QCoro::Task<Pointer> connect(ConnectOptions options);

    ~HostConnection() override;

    const HostHello& hostHello() const noexcept { return hello_; }
    // The event stream; it ends when the connection closes.
    AsyncQueue<HostEvent>& events() noexcept { return events_; }

    // Replaces any earlier handler; never called when installed after the close.
    void onClose(CloseHandler handler);
    void close();
    // Closes with `why`: what every waiting request and the close handler get.
    void abandon(std::exception_ptr why) { fail(std::move(why)); }
    bool isOpen() const noexcept { return !closed_; }
    // Bytes handed to the socket that have not gone out yet.
    std::size_t unsentBytes() const;
    // Counts the replies to this connection's requests and the frames of messages still arriving
    // (a large reply comes in many): how an owner tells a host that is busy answering from one
    // that answers nothing. Events and pongs do not count: a host that sends only those answers
    // no request.
    std::uint64_t answersReceived() const noexcept { return answersReceived_; }

    // The reply's result, or HostConnectionError::remote with the host's message, or the error
    // that closed the connection. No time limit of its own.
    QCoro::Task<JSONValue> send(HostRequest request);
    template <class T>
    QCoro::Task<T> request(HostRequest r) {
        JSONValue v = co_await send(std::move(r));
        co_return v.template decode<T>();
    }
    // The same, with the result read by `read` where the message is read: off this thread for a
    // large reply. `read` must touch nothing but its argument, which it may take apart; what it
    // throws is thrown here.
    // `element`, where given, takes each element of a large array result as it is parsed (on that
    // thread too), and `read` then gets the array without them.
    template <class T>
    QCoro::Task<T> requestRead(HostRequest r, std::function<T(mg_proto::json::Value&)> read,
                               std::function<void(mg_proto::json::Value&&)> element = nullptr) {
        // Named, not a temporary of the co_await expression: those are not safe across it here.
        ResultReader reader{[read = std::move(read)](mg_proto::json::Value& v) -> std::any { return read(v); },
                            std::move(element)};
        HostResponse response = co_await exchange(std::move(r), std::move(reader));
        if (response.readFailure) std::rethrow_exception(response.readFailure);
        co_return std::any_cast<T>(std::move(response.read));
    }
    QCoro::Task<void> perform(HostRequest r);

    void setTerminalHandler(std::uint32_t terminalId, TerminalHandler handler);
    // Throws the send error (also on a closed connection).
    void sendTerminalFrame(TerminalFrame::Op op, std::uint32_t terminalId, const QByteArray& payload);

    // Whether the connection is still open after a ping round trip within `within`; a probe
    // that times out closes the connection with noPong.
    QCoro::Task<bool> answersPing(std::chrono::milliseconds within);

    // Streams a file from byte `from` in chunks of 256 KiB with at most 4 MiB unacknowledged,
    // reporting each acknowledged count. Ends when the host holds `size` bytes; throws `closed`,
    // `remote` with the host's text, UploadCancelled, or the file's or socket's error.
    QCoro::Task<void> upload(std::string attachmentId, QString filePath, std::uint64_t from, std::uint64_t size,
                             std::function<void(std::uint64_t)> progress);
    // Ends a running upload of that attachment with UploadCancelled.
    void cancelUpload(const std::string& attachmentId);

    // One frame: the kind byte, then the body, sealed. Throws HostConnectionError::closed when
    // the socket is gone, mg_crypto errors when sealing fails.
    void sendFrame(FrameKind kind, const QByteArray& body);

    std::size_t pendingRequests() const noexcept { return pending_.size(); }

private:
    struct UploadWaiter {
        AsyncQueue<std::optional<UploadFrame>> frames; // none: cancelled
    };

    HostConnection(QWebSocket* socket, HostHello hello, SecureChannel channel, std::chrono::milliseconds pingInterval,
                   std::size_t eventBacklog, Clock& clock);
    void start();
    void schedulePing();
    QCoro::Task<HostResponse> exchange(HostRequest request, ResultReader reader);
    ResultReader readerFor(std::uint64_t id) const;
    void forgetReader(std::uint64_t id);
    void receive(const QByteArray& sealed);
    void deliver(FrameReader::Read read);
    void handleMessage(HostMessage message, std::size_t sealedBytes);
    void handle(std::uint8_t kind, const QByteArray& body);
    void pingTick();
    void fail(std::exception_ptr error);

    QWebSocket* socket_;
    HostHello hello_;
    SecureChannel channel_;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, OneShot<HostResponse>> pending_;
    mutable std::mutex readersMutex_; // the reading thread looks readers up
    std::map<std::uint64_t, ResultReader> readers_;
    std::map<std::uint32_t, TerminalHandler> terminalHandlers_;
    std::map<std::string, std::shared_ptr<UploadWaiter>> uploadReplies_;
    AsyncQueue<HostEvent> events_;
    CloseHandler closeHandler_;
    bool closed_ = false;
    bool awaitingPong_ = false;
    std::uint64_t answersReceived_ = 0;
    std::vector<OneShot<bool>> pongWaiters_;
    Clock& clock_;
    std::chrono::milliseconds pingInterval_;
    std::shared_ptr<void> pingTimer_;
    QByteArray frame_; // reused plaintext buffer
    std::size_t eventBacklog_;
    std::unique_ptr<FrameReader> reader_; // last: its thread stops before the rest goes
};

} // namespace mgkit
