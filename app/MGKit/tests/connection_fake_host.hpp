/*
 * Listens on a local WebSocket port, admits each client and passes its opened frames to callbacks
 * that a test can replace. The first text message goes through onText, which sets up the peer's
 * channel and picks an answer; binary messages go through onBinary, which opens them with that
 * channel and sorts them by their first byte. Callbacks answer through the Peer they are given,
 * whose send methods seal with the same channel. Answers to the handshake are chosen when the
 * client's hello arrives, so a test sets them before it connects. All of it is driven by Qt
 * signals, so a test has to keep the event loop running while it waits.
 */
#pragma once
// A small host that speaks the real handshake through mg_proto and mg_crypto, for the cases where
// the host misbehaving is what is tested: wrong ids, odd answers, frames that do not open,
// replies in another order, upload answers of its choosing.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QHostAddress>
#include <QObject>
#include <QWebSocket>
#include <QWebSocketServer>

#include "MGKit/Protocol/Frames.hpp"
#include "mg_crypto/keys.hpp"
#include "mg_proto/handshake.hpp"
#include "mg_proto/json.hpp"

namespace mgkit::testing {

class FakeHost {
public:
    // What goes back once a client hello was admitted. The channel exists in all four cases,
    // because onText chooses the answer after setting it up.
    enum class Hello { Normal, WrongId, Binary, Silent };

    struct Peer {
        // Borrowed: accept() makes the server the parent of the socket.
        QWebSocket* socket = nullptr;
        std::optional<mg_crypto::Channel> channel;
        // Counts binary messages as they come in, including ones that do not open or arrive before
        // there is a channel.
        int sealedReceived = 0;

        // The first sealed byte is the frame kind and the body follows it. Needs `channel`, so it
        // can be called only after a client hello was admitted.
        void sendSealed(FrameKind kind, const QByteArray& body) {
            QByteArray plain(1, static_cast<char>(kind));
            plain.append(body);
            auto sealed = channel->sealer.seal(bytesOf(plain));
            socket->sendBinaryMessage(QByteArray(reinterpret_cast<const char*>(sealed.data()), qsizetype(sealed.size())));
        }
        void sendMessage(const std::string& json) { sendSealed(FrameKind::Message, QByteArray::fromStdString(json)); }
        // The result is pasted in as it stands and must be JSON already: a string needs its own
        // quotes, as in "\"one\"".
        void reply(std::uint64_t id, const std::string& resultJson) {
            sendMessage("{\"type\":\"response\",\"id\":" + std::to_string(id) + ",\"result\":" + resultJson + "}");
        }
        void sendUpload(const UploadFrame& f) { sendSealed(FrameKind::Upload, f.encoded()); }
    };

    struct Request {
        // Has to go back unchanged in the reply, since the client finds the waiting request by it.
        std::uint64_t id;
        std::string method;
        mg_proto::json::Value params;
    };

    FakeHost() : server_(QStringLiteral("fake host"), QWebSocketServer::NonSecureMode) {
        // Port 0 lets the system pick a free one, so several hosts can run at once; url() reads
        // back which it was.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QWebSocketServer::newConnection, [this] { accept(); });
    }
    ~FakeHost() {
        // Members go in reverse order, so the peers die before the server and the sockets it owns.
        // Cutting the signals first keeps a closing socket from calling a lambda whose Peer is
        // gone.
        for (auto& p : peers_) QObject::disconnect(p->socket, nullptr, nullptr, nullptr);
        server_.close();
    }

    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server_.serverPort())); }
    const mg_crypto::KeyPair& key() const { return key_; }

    Hello hello = Hello::Normal;
    std::optional<std::string> answerText; // sent instead of the hello when set
    // A test that replaces this must reply itself, or the request stays pending.
    std::function<void(Peer&, const Request&)> onRequest = [](Peer& p, const Request& r) { p.reply(r.id, "{}"); };
    std::function<void(Peer&, const UploadFrame&)> onUpload = [](Peer&, const UploadFrame&) {};
    std::function<void(Peer&, const TerminalFrame&)> onTerminal = [](Peer&, const TerminalFrame&) {};

    std::vector<std::unique_ptr<Peer>>& peers() { return peers_; }
    // Counts connections ever accepted; a peer stays in the list after its socket closes.
    int connections() const { return int(peers_.size()); }

private:
    void accept() {
        while (auto* s = server_.nextPendingConnection()) {
            s->setParent(&server_);
            auto peer = std::make_unique<Peer>();
            peer->socket = s;
            // The lambdas below keep this plain pointer. It stays good when the vector grows
            // because the vector holds unique_ptrs, not the peers themselves.
            Peer* p = peer.get();
            peers_.push_back(std::move(peer));
            QObject::connect(s, &QWebSocket::textMessageReceived, s, [this, p](const QString& t) { onText(*p, t); });
            QObject::connect(s, &QWebSocket::binaryMessageReceived, s, [this, p](const QByteArray& b) { onBinary(*p, b); });
        }
    }
    void onText(Peer& p, const QString& text) {
        // One handshake for each connection: text that comes after it is ignored.
        if (p.channel) return;
        // Takes precedence over `hello` and returns before any channel is made, so such a peer can
        // neither open nor seal frames.
        if (answerText) {
            p.socket->sendTextMessage(QString::fromStdString(*answerText));
            return;
        }
        mg_proto::handshake::ClientIntake intake;
        try {
            intake = mg_proto::handshake::read_client_hello(text.toStdString());
        } catch (const std::exception&) {
            p.socket->close();
            return;
        }
        auto admission = mg_proto::handshake::admit(key_, "fake host", intake);
        p.channel.emplace(std::move(admission.channel));
        auto helloText = admission.hello_text;
        switch (hello) {
        case Hello::Normal: break;
        case Hello::WrongId: {
            // Only the id is exchanged; the rest of the hello stays genuine, so a client can
            // object to nothing but the mismatch between id and key.
            auto v = mg_proto::json::parse(helloText);
            for (auto& m : v.as_object())
                if (m.key == "hostId") m.value = mg_proto::json::Value("0123456789abcdef");
            helloText = mg_proto::json::to_text(v);
            break;
        }
        case Hello::Binary: p.socket->sendBinaryMessage(QByteArray("hello")); return;
        case Hello::Silent: return;
        }
        p.socket->sendTextMessage(QString::fromStdString(helloText));
    }
    void onBinary(Peer& p, const QByteArray& sealed) {
        // Counted before the channel is looked at, so a frame sent after a failed handshake shows
        // up too.
        ++p.sealedReceived;
        if (!p.channel) return;
        std::vector<std::uint8_t> plain;
        try {
            plain = p.channel->opener.open(bytesOf(sealed));
        } catch (const std::exception&) {
            return;
        }
        // Without a first byte there is no kind, and the size of the body below would wrap around.
        if (plain.empty()) return;
        std::span<const std::uint8_t> body(plain.data() + 1, plain.size() - 1);
        // 1 is a JSON request, 2 a terminal frame, 3 an upload frame. Other kinds, and terminal or
        // upload frames that do not decode, are dropped without an answer.
        if (plain[0] == 1) {
            auto v = mg_proto::json::parse(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
            Request r{v.find("id")->as_uint(), v.find("method")->as_string(), v.find("params") ? *v.find("params") : mg_proto::json::Value()};
            onRequest(p, r);
        } else if (plain[0] == 3) {
            if (auto f = UploadFrame::decoding(body)) onUpload(p, *f);
        } else if (plain[0] == 2) {
            if (auto f = TerminalFrame::decoding(body)) onTerminal(p, *f);
        }
    }

    QWebSocketServer server_;
    mg_crypto::KeyPair key_ = mg_crypto::KeyPair::generate();
    std::vector<std::unique_ptr<Peer>> peers_;
};

} // namespace mgkit::testing
