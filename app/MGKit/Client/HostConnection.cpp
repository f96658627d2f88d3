/*
 * Performs the client side of the handshake on a fresh WebSocket, then runs the encrypted
 * connection until its first failure. connect() hands the socket to a HostConnection, and start()
 * then routes incoming binary messages through receive(), the frame reader and deliver(), which
 * pass them on by type or kind. Outgoing frames are sealed in sendFrame(). Requests, ping probes
 * and uploads are coroutines that wait on entries in shared maps and lists, which incoming traffic
 * settles. Every ending goes through fail(), which runs once and wakes whatever still waits.
 */
#include "MGKit/Client/HostConnection.hpp"

#include <QFile>
#include <QLoggingCategory>
#include <QWebSocket>

#include "mg_crypto/base64.hpp"
#include "mg_crypto/keys.hpp"

namespace mgkit {

// The default threshold is info, so the debug line for each request and response appears only when
// this category is turned up.
Q_LOGGING_CATEGORY(lcConnection, "orvel.mossy.gecko.connection", QtInfoMsg)

namespace {

constexpr std::uint64_t chunkSize = 256 * 1024;
// Sixteen full chunks fill the window: 16 * 262144 = 4194304 bytes.
constexpr std::uint64_t windowSize = 4 * 1024 * 1024;

// Deleter of the shared pointer. The last reference may be dropped from inside one of the
// connection's own handlers, so destruction is put off to the event loop instead of happening
// under running code.
void deleteLaterConnection(HostConnection* c) { c->deleteLater(); }

std::exception_ptr socketError(QWebSocket* s) {
    // Qt also reports UnknownSocketError when no particular error was recorded, so both values are
    // treated as a plain close; anything else keeps the socket's own text.
    if (s->error() == QAbstractSocket::RemoteHostClosedError || s->error() == QAbstractSocket::UnknownSocketError)
        return std::make_exception_ptr(HostConnectionError::closed());
    return std::make_exception_ptr(Error(s->errorString()));
}

} // namespace

// Starts the attempt, waits for one outcome in `result`, then cleans up. Socket signals, the time
// limit and cancellation all settle that same result. The handlers hang on `context`, so they can
// be removed together without touching the socket's other connections.
QCoro::Task<HostConnection::Pointer> HostConnection::connect(ConnectOptions options) {
    auto opts = std::make_shared<const ConnectOptions>(std::move(options));
    auto ephemeral = std::make_shared<const mg_crypto::KeyPair>(mg_crypto::KeyPair::generate());
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest);
    socket->setMaxAllowedIncomingMessageSize(maxMessageSize);
    socket->setMaxAllowedIncomingFrameSize(maxMessageSize);
    auto context = std::make_shared<QObject>();
    // Whether a HostConnection has taken over the socket. It is shared with the answer handler and
    // decides at the end who disposes of the socket.
    auto taken = std::make_shared<bool>(false);
    OneShot<Pointer> result;

    QObject::connect(socket, &QWebSocket::connected, context.get(), [socket, opts, ephemeral, result] {
        ClientHello hello;
        hello.protocol = mgProtocolVersion;
        hello.clientStatic = mg_crypto::base64_encode(opts->identity.public_key());
        hello.clientEphemeral = mg_crypto::base64_encode(ephemeral->public_key());
        hello.clientName = opts->clientName;
        hello.pairingToken = opts->pairingToken;
        try {
            // Errors from building or sending the hello become the attempt's result, because an
            // exception must not leave a Qt slot.
            socket->sendTextMessage(QString::fromStdString(writeClientHello(hello)));
        } catch (...) {
            result.fail(std::current_exception());
        }
    });
    // Until the host's answer has been accepted there is no channel to open a sealed message with,
    // so any binary message ends the attempt.
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, context.get(), [result](const QByteArray&) {
        result.fail(std::make_exception_ptr(HostConnectionError::unexpectedHandshake()));
    });
    QObject::connect(socket, &QWebSocket::textMessageReceived, context.get(),
                     [socket, opts, ephemeral, result, context = context.get(), taken](const QString& text) {
                         // An answer that comes after a timeout, cancellation or socket error must
                         // not build a connection.
                         if (result.isDone()) return;
                         try {
                             auto answer = readHandshakeAnswer(text.toStdString());
                             if (auto* r = std::get_if<HandshakeRejected>(&answer))
                                 throw HostConnectionError::rejected(r->reason);
                             const auto& hello = std::get<HostHello>(answer);
                             // Compared as base64 text, before anything is decoded. Without an
                             // expected key this step is skipped and only the match between key
                             // and id below applies.
                             if (opts->expectedHostKey && *opts->expectedHostKey != hello.hostStatic)
                                 throw HostConnectionError::hostKeyMismatch();
                             auto hostStatic = mg_crypto::decode_public_key(hello.hostStatic);
                             auto hostEphemeral = mg_crypto::decode_public_key(hello.hostEphemeral);
                             // A host is named by its key: an id that its key does not give is
                             // someone speaking for another host.
                             if (mg_crypto::host_id_for(hostStatic) != hello.hostId)
                                 throw HostConnectionError::hostIdMismatch();
                             // The channel is derived from both sides' static and ephemeral keys;
                             // the ephemeral pair is the one whose public half went out in the
                             // hello.
                             HandshakeParty party{HandshakeRole::Client, opts->identity, *ephemeral, hostStatic, hostEphemeral};
                             auto channel = SecureChannel::derive(party);
                             // From here the connection owns the socket; its handlers take over
                             // before the next message is read.
                             QObject::disconnect(socket, nullptr, context, nullptr);
                             *taken = true;
                             // This runs inside one of the handlers just disconnected. Qt keeps a
                             // running functor alive until it returns, so the captured `opts` and
                             // `result` are still valid here.
                             Pointer c(new HostConnection(socket, hello, std::move(channel), opts->pingInterval,
                                                          opts->eventBacklog, *opts->clock),
                                       deleteLaterConnection);
                             c->start();
                             // If the result was settled in the meantime, nobody will receive this
                             // connection, so it is closed at once.
                             if (!result.offer(c)) c->fail(std::make_exception_ptr(HostConnectionError::closed()));
                         } catch (...) {
                             result.fail(std::current_exception());
                         }
                     });
    QObject::connect(socket, &QWebSocket::disconnected, context.get(),
                     [socket, result] { result.fail(socketError(socket)); });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), context.get(),
                     [socket, result](QAbstractSocket::SocketError) { result.fail(socketError(socket)); });

    auto limit = opts->clock->after(opts->handshakeTimeout,
                                    [result] { result.fail(std::make_exception_ptr(HostConnectionError::timedOut())); });
    if (opts->cancel) {
        // ConnectCancel emits its signal once only, so a cancellation from before this call would
        // never arrive as a signal and has to be read from the flag.
        if (opts->cancel->isCancelled()) result.fail(std::make_exception_ptr(ConnectCancelled()));
        QObject::connect(opts->cancel.get(), &ConnectCancel::cancelled, context.get(),
                         [result] { result.fail(std::make_exception_ptr(ConnectCancelled())); });
    }
    // With an already cancelled attempt the socket is never opened, and the wait below ends with
    // the stored failure.
    if (!result.isDone()) socket->open(opts->url);

    std::exception_ptr failure;
    Pointer connection;
    try {
        connection = co_await result;
    } catch (...) {
        // Kept rather than rethrown here, so that success and failure both pass through the
        // cleanup below.
        failure = std::current_exception();
    }
    limit.reset();
    // Done before the close and abort below, whose signals would otherwise run the handshake
    // handlers again.
    QObject::disconnect(socket, nullptr, context.get(), nullptr);
    if (!*taken) {
        socket->close(QWebSocketProtocol::CloseCodeGoingAway);
        socket->abort();
        socket->deleteLater();
    }
    if (failure) std::rethrow_exception(failure);
    co_return connection;
}

// The socket becomes a child and is destroyed with the connection. The reader refers to `channel_`
// and calls readerFor() from its own thread, which is why the reader map has a mutex.
HostConnection::HostConnection(QWebSocket* socket, HostHello hello, SecureChannel channel,
                               std::chrono::milliseconds pingInterval, std::size_t eventBacklog, Clock& clock)
    : socket_(socket), hello_(std::move(hello)), channel_(std::move(channel)), clock_(clock),
      pingInterval_(pingInterval), eventBacklog_(eventBacklog) {
    socket_->setParent(this);
    reader_ = std::make_unique<FrameReader>(
        channel_, this, [this](FrameReader::Read r) { deliver(std::move(r)); },
        [this](std::uint64_t id) { return readerFor(id); });
}

HostConnection::~HostConnection() {
    // Cleared first, so that destruction does not call back into the owner. Requests and probes
    // still waiting are settled by fail(), which does nothing if the connection had already
    // closed.
    closeHandler_ = nullptr;
    fail(std::make_exception_ptr(HostConnectionError::closed()));
    reader_.reset(); // joins the reading thread while the rest still stands
}

void HostConnection::start() {
    QObject::connect(socket_, &QWebSocket::binaryMessageReceived, this, &HostConnection::receive);
    // Only frames before the last one count here; the last is counted when the whole reply is
    // matched to its request. A reply in four frames adds 3 here and 1 in handleMessage().
    QObject::connect(socket_, &QWebSocket::binaryFrameReceived, this, [this](const QByteArray&, bool last) {
        if (!last) ++answersReceived_;
    });
    QObject::connect(socket_, &QWebSocket::pong, this, [this](quint64, const QByteArray&) {
        awaitingPong_ = false;
        // The list is emptied before the loop, so a woken waiter that starts another probe adds to
        // the new list and not to the one being walked.
        for (auto& w : std::exchange(pongWaiters_, {})) w.offer(true);
    });
    QObject::connect(socket_, &QWebSocket::disconnected, this, [this] { fail(socketError(socket_)); });
    QObject::connect(socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this](QAbstractSocket::SocketError) { fail(socketError(socket_)); });
    schedulePing();
}

// Each tick arms the next one. A tick that closes the connection ends the chain, because the call
// after it returns at the check.
void HostConnection::schedulePing() {
    if (closed_) return;
    pingTimer_ = clock_.after(pingInterval_, [this] {
        pingTick();
        schedulePing();
    });
}

void HostConnection::onClose(CloseHandler handler) {
    if (closed_) return;
    closeHandler_ = std::move(handler);
}

void HostConnection::close() { fail(std::make_exception_ptr(HostConnectionError::closed())); }

// The single way a connection ends; the first error wins. `closed_` is set before anything else
// because the steps below can lead back here or into other methods, which then return early or
// throw. The close handler runs last, when requests, probes, uploads and events have all been
// ended.
void HostConnection::fail(std::exception_ptr error) {
    if (closed_) return;
    closed_ = true;
    qCInfo(lcConnection, "connection closed: %s", describe(error).c_str());
    pingTimer_.reset();
    reader_->stop();
    QObject::disconnect(socket_, nullptr, this, nullptr);
    socket_->close(QWebSocketProtocol::CloseCodeGoingAway);
    for (auto& [id, waiter] : std::exchange(pending_, {})) waiter.fail(error);
    {
        // The reading thread may be looking up a reader at this moment.
        std::lock_guard lock(readersMutex_);
        readers_.clear();
    }
    for (auto& w : std::exchange(pongWaiters_, {})) w.offer(false);
    // Finishing the queue makes the upload's next wait come back empty, which it reports as
    // closed. The entries stay in the map; each upload removes its own.
    for (auto& [id, upload] : uploadReplies_) upload->frames.finish();
    events_.finish();
    if (auto handler = std::exchange(closeHandler_, nullptr)) handler(error);
}

// The kind byte is put in front of the body and sealed together with it. The state check comes
// first, so a closed connection seals nothing.
void HostConnection::sendFrame(FrameKind kind, const QByteArray& body) {
    if (closed_ || !socket_->isValid()) throw HostConnectionError::closed();
    frame_.resize(0);
    frame_.reserve(body.size() + 1);
    frame_.append(static_cast<char>(kind));
    frame_.append(body);
    // Sealing and handing over in one step keeps the wire in counter order.
    auto sealed = channel_.seal(bytesOf(frame_));
    if (socket_->sendBinaryMessage(sealed) != sealed.size()) throw Error(socket_->errorString());
}

QCoro::Task<JSONValue> HostConnection::send(HostRequest request) {
    ResultReader asValue; // none: the result stays a JSONValue
    HostResponse response = co_await exchange(std::move(request), std::move(asValue));
    co_return std::move(response.result);
}

// The waiter and the reader are registered before the request goes out, so both are in place
// whenever the reply arrives. Ids start at 1 and are not reused within a connection.
QCoro::Task<HostResponse> HostConnection::exchange(HostRequest request, ResultReader reader) {
    if (closed_) throw HostConnectionError::closed();
    const auto id = nextId_++;
    auto envelope = request.envelope(id);
    qCDebug(lcConnection, "request %llu %s", static_cast<unsigned long long>(id), std::string(request.method()).c_str());
    OneShot<HostResponse> reply;
    pending_.emplace(id, reply);
    if (reader) {
        std::lock_guard lock(readersMutex_);
        readers_.emplace(id, std::move(reader));
    }
    try {
        // fromRawData does not copy, so `envelope` must live through the call; sendFrame() copies
        // the bytes into its own buffer before it returns.
        sendFrame(FrameKind::Message, QByteArray::fromRawData(envelope.data(), static_cast<qsizetype>(envelope.size())));
    } catch (...) {
        forgetReader(id);
        // If the entry is still there, the send error goes to the caller. If it is gone, fail()
        // has already settled the reply, and the wait below throws the reason for the close
        // instead.
        if (pending_.erase(id)) throw;
    }
    co_return co_await reply;
}

// Called on the reading thread. It returns a copy, so the reader stays usable there even if
// forgetReader() or fail() removes the entry meanwhile.
ResultReader HostConnection::readerFor(std::uint64_t id) const {
    std::lock_guard lock(readersMutex_);
    auto it = readers_.find(id);
    return it == readers_.end() ? ResultReader() : it->second;
}

void HostConnection::forgetReader(std::uint64_t id) {
    std::lock_guard lock(readersMutex_);
    readers_.erase(id);
}

QCoro::Task<void> HostConnection::perform(HostRequest r) { co_await send(std::move(r)); }

void HostConnection::receive(const QByteArray& sealed) {
    if (closed_) return;
    // A small message may be delivered inside this call and close the connection, hence the second
    // look at `closed_`. The limit is 2 * 64 MiB = 134217728 bytes, and exactly that much still
    // passes.
    reader_->take(sealed);
    // What waits to be read counts against the host too: two of the largest messages at most.
    if (!closed_ && reader_->waitingBytes() > 2 * std::size_t(maxMessageSize))
        fail(std::make_exception_ptr(HostConnectionError::backlog()));
}

void HostConnection::deliver(FrameReader::Read read) {
    if (closed_) return;
    // A message that does not open or read ends the whole connection. An error thrown by a
    // request's own result reader travels in the response instead and reaches only that request.
    if (read.failure) {
        fail(read.failure);
        return;
    }
    if (read.message)
        handleMessage(std::move(*read.message), read.sealedBytes);
    else if (read.kind != 0)
        handle(read.kind, read.body);
}

void HostConnection::handleMessage(HostMessage message, std::size_t sealedBytes) {
    if (auto* r = std::get_if<HostResponse>(&message)) {
        qCDebug(lcConnection, "response %llu", static_cast<unsigned long long>(r->id));
        forgetReader(r->id);
        auto it = pending_.find(r->id);
        // A reply with an id that nobody waits for is dropped and does not count as an answer.
        if (it == pending_.end()) return;
        ++answersReceived_;
        auto waiter = it->second;
        // The entry is removed before the waiter is settled, so code that the reply wakes finds
        // `pending_` without it.
        pending_.erase(it);
        waiter.offer(std::move(*r));
    } else if (auto* f = std::get_if<HostFailure>(&message)) {
        forgetReader(f->id);
        auto it = pending_.find(f->id);
        if (it == pending_.end()) return;
        ++answersReceived_;
        auto waiter = it->second;
        pending_.erase(it);
        waiter.fail(std::make_exception_ptr(HostConnectionError::remote(f->message)));
    } else {
        // Weighed by sealed size, so the backlog is bounded in bytes however many events there
        // are. The event is queued before the check, and a weight equal to the bound is still
        // accepted.
        events_.push(std::move(std::get<HostEvent>(message)), sealedBytes);
        // A host that sends faster than the owner applies (or an owner held up by a reply that
        // does not come) would otherwise take the app's memory; the owner loads everything again.
        if (events_.weight() > eventBacklog_) fail(std::make_exception_ptr(HostConnectionError::backlog()));
    }
}

// Frames that do not decode, name an unknown terminal or attachment, or have another kind are
// dropped, and the connection goes on.
void HostConnection::handle(std::uint8_t kind, const QByteArray& plainBody) {
    auto body = bytesOf(plainBody);
    switch (kind) {
    case static_cast<std::uint8_t>(FrameKind::Terminal): {
        auto frame = TerminalFrame::decoding(body);
        if (!frame) return;
        auto it = terminalHandlers_.find(frame->terminalId);
        if (it != terminalHandlers_.end()) it->second(*frame);
        return;
    }
    case static_cast<std::uint8_t>(FrameKind::Upload): {
        auto frame = UploadFrame::decoding(body);
        if (!frame) return;
        auto it = uploadReplies_.find(frame->attachmentId);
        if (it != uploadReplies_.end()) it->second->frames.push(std::move(*frame));
        return;
    }
    default: return;
    }
}

// With the default interval a ping leaves at 10 s; if no pong has come by the tick at 20 s, the
// connection closes then.
void HostConnection::pingTick() {
    if (closed_) return;
    if (awaitingPong_) {
        fail(std::make_exception_ptr(HostConnectionError::noPong()));
        return;
    }
    awaitingPong_ = true;
    socket_->ping();
}

QCoro::Task<bool> HostConnection::answersPing(std::chrono::milliseconds within) {
    if (closed_) co_return false;
    OneShot<bool> answered;
    pongWaiters_.push_back(answered);
    // The connection may be destroyed while this coroutine is suspended, so after the wait members
    // are reached only through this pointer.
    QPointer<HostConnection> self(this);
    auto watchdog = clock_.after(within, [self] {
        if (self) self->fail(std::make_exception_ptr(HostConnectionError::noPong()));
    });
    socket_->ping();
    co_await answered;
    watchdog.reset();
    // The outcome is read from the connection's state, not from the value offered: fail() wakes
    // the waiters too, and then the answer is false.
    co_return self && !self->closed_;
}

std::size_t HostConnection::unsentBytes() const {
    const auto waiting = socket_ ? socket_->bytesToWrite() : 0;
    return waiting > 0 ? std::size_t(waiting) : 0;
}

void HostConnection::setTerminalHandler(std::uint32_t terminalId, TerminalHandler handler) {
    if (handler)
        terminalHandlers_[terminalId] = std::move(handler);
    else
        terminalHandlers_.erase(terminalId);
}

void HostConnection::sendTerminalFrame(TerminalFrame::Op op, std::uint32_t terminalId, const QByteArray& payload) {
    sendFrame(FrameKind::Terminal, TerminalFrame{op, terminalId, payload}.encoded());
}

// The empty entry queues behind frames that have already arrived, so an upload whose final
// acknowledgement is ahead of it still completes. An id with no running upload is ignored.
void HostConnection::cancelUpload(const std::string& attachmentId) {
    auto it = uploadReplies_.find(attachmentId);
    if (it != uploadReplies_.end()) it->second->frames.push(std::nullopt);
}

// Alternates between filling the window and waiting for one frame from the host. Offsets are
// positions in the whole file, so a resumed upload starts with both counters at `from`; if `from`
// is not below `size`, nothing is sent.
QCoro::Task<void> HostConnection::upload(std::string attachmentId, QString filePath, std::uint64_t from,
                                         std::uint64_t size, std::function<void(std::uint64_t)> progress) {
    if (closed_) throw HostConnectionError::closed();
    auto waiter = std::make_shared<UploadWaiter>();
    uploadReplies_[attachmentId] = waiter;
    QPointer<HostConnection> self(this);
    // Ending, on every path: the file closes with `file`, the registration goes here (unless a
    // later upload of the same id replaced it).
    struct Unregister {
        QPointer<HostConnection> self;
        std::string id;
        std::shared_ptr<UploadWaiter> waiter;
        ~Unregister() {
            if (!self) return;
            auto it = self->uploadReplies_.find(id);
            // Comparing the waiter, not just the id, is what keeps a later upload's entry in
            // place.
            if (it != self->uploadReplies_.end() && it->second == waiter) self->uploadReplies_.erase(it);
        }
    } unregister{self, attachmentId, waiter};

    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) throw Error(file.errorString());
    if (!file.seek(static_cast<qint64>(from))) throw Error(file.errorString());

    std::uint64_t sent = from, acked = from;
    while (acked < size) {
        while (sent < size && sent - acked < windowSize) {
            // After a wait the connection may be gone, and sendFrame() needs it alive.
            if (!self) throw HostConnectionError::closed();
            // The last chunk is cut to what remains. For 600000 bytes from 0 the chunks are
            // 262144, 262144 and 75712, at offsets 0, 262144 and 524288.
            const auto want = std::min(chunkSize, size - sent);
            QByteArray chunk = file.read(static_cast<qint64>(want));
            if (chunk.isEmpty() && file.error() != QFileDevice::NoError) throw Error(file.errorString());
            if (chunk.isEmpty()) throw Error("The file " + filePath.toStdString() + " ended before its size.");
            sendFrame(FrameKind::Upload, UploadFrame{UploadFrame::Op::Data, attachmentId, sent, chunk}.encoded());
            // Advances by what was really read, so a short read only makes a smaller chunk.
            sent += static_cast<std::uint64_t>(chunk.size());
        }
        // Two levels of empty: no entry at all means the queue was finished by a close, while an
        // entry holding no frame means cancelUpload(). The coroutine shares ownership of `waiter`,
        // so the queue outlives the connection if need be.
        auto next = co_await waiter->frames.next();
        if (!next) throw HostConnectionError::closed();
        if (!*next) throw UploadCancelled();
        const auto& frame = **next;
        switch (frame.op) {
        case UploadFrame::Op::Failed:
            throw HostConnectionError::remote(QString::fromUtf8(frame.payload).toStdString());
        case UploadFrame::Op::Ack:
            if (progress) progress(frame.offset);
            if (frame.offset >= size) co_return;
            // The host acknowledges only what it stored; an ack past what was sent would let
            // the window run ahead of the file, so it counts as what was sent.
            acked = std::min(frame.offset, sent);
            break;
        case UploadFrame::Op::Data: break;
        }
    }
}

} // namespace mgkit

// The header declares QObjects; its moc output is built here.
#include "moc_HostConnection.cpp"
