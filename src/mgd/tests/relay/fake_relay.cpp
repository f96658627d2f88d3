#include "mgd/tests/relay/fake_relay.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "mg_crypto/base64.hpp"
#include "mg_crypto/keys.hpp"
#include "mg_proto/friends/account.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace mgd::relay_testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace json = mg_proto::json;
using asio::awaitable;
using asio::use_awaitable;
using tcp = asio::ip::tcp;

namespace {

// Keeps the frame kind next to the bytes, so a binary message is still binary after it has been
// passed on.
struct Message {
    bool text = true;
    std::string data;
};

// One WebSocket on the relay's side, plain or TLS.
class Peer {
public:
    virtual ~Peer() = default;
    // A message; none at the end. `closed` tells a close message from a lost connection.
    virtual awaitable<std::optional<Message>> read(bool& closed) = 0;
    // Throws on failure. A WebSocket stream allows one write at a time, so callers have to take
    // turns: control sockets go through drain(), spliced ones have a single pump per direction.
    virtual awaitable<void> write(const Message& m) = 0;
    virtual awaitable<void> close() = 0;
    // Ends the connection without a close message, so the other side sees it as lost; close() says
    // goodbye first.
    virtual void drop() = 0;
};

// `Stream` is a plain TCP stream or a TLS stream over one; the rest of the relay sees just Peer.
template <class Stream>
class WsPeer final : public Peer {
public:
    explicit WsPeer(Stream s) : ws(std::move(s)) {}
    awaitable<std::optional<Message>> read(bool& closed) override {
        // async_read appends to the buffer, so without this the previous message would be put in
        // front of the new one.
        buffer.clear();
        auto [ec, n] = co_await ws.async_read(buffer, asio::as_tuple(use_awaitable));
        (void)n;
        // Beast reports this error when a close message ended the stream; a reset or a cut
        // connection gives another one.
        closed = ec == websocket::error::closed;
        if (ec) co_return std::nullopt;
        co_return Message{ws.got_text(), beast::buffers_to_string(buffer.data())};
    }
    awaitable<void> write(const Message& m) override {
        // Sets the frame kind for the next write, so it has to come first.
        ws.text(m.text);
        // The buffer merely points into `m`, which the caller must keep alive until the write is
        // done.
        co_await ws.async_write(asio::buffer(m.data), use_awaitable);
    }
    awaitable<void> close() override {
        // The result is ignored because the socket is torn down next, whether or not the other
        // side answered.
        auto [ec] = co_await ws.async_close(websocket::close_code::none, asio::as_tuple(use_awaitable));
        (void)ec;
        drop();
    }
    // Works on the TCP socket below any TLS layer and ignores errors, so a second call does no
    // harm. A read still pending on the socket ends with an error, which is how its coroutine
    // learns of the drop.
    void drop() override {
        boost::system::error_code ec;
        beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_both, ec);
        beast::get_lowest_layer(ws).socket().close(ec);
    }
    websocket::stream<Stream> ws;
    beast::flat_buffer buffer;
};

// Two digits per byte, high half first: 0xa7 gives "a7", and 12 bytes give 24 characters.
std::string random_hex(std::size_t bytes) {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes; ++i) {
        auto b = static_cast<unsigned>(rng() & 0xff);
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::string text_of(const json::Value& v) { return json::to_text(v); }

json::Value object(std::initializer_list<json::Member> members) { return json::Value::object(members); }

// A self-signed certificate for 127.0.0.1 and localhost: the PEM of the certificate and its key.
std::pair<std::string, std::string> make_certificate() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key) throw std::runtime_error("EVP_EC_gen failed");
    X509* cert = X509_new();
    // Versions count from zero: 2 means X.509 v3, the first one with extensions.
    X509_set_version(cert, 2);
    // The mask keeps the serial number non-negative and within a 32-bit long.
    ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>(std::random_device{}() & 0x7fffffff));
    // Valid from an hour ago to a day ahead, which tolerates small clock differences.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, as a self-signed certificate needs.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(cert, ext, -1);
        // X509_add_ext stores a copy, so this one is still ours to free.
        X509_EXTENSION_free(ext);
    }
    // Signed last because the signature covers the names, dates and extensions set above.
    X509_sign(cert, key, EVP_sha256());
    auto pem = [](auto write) {
        BIO* bio = BIO_new(BIO_s_mem());
        write(bio);
        char* data = nullptr;
        long n = BIO_get_mem_data(bio, &data);
        // The data belongs to the BIO, so it is copied before the BIO is freed.
        std::string out(data, static_cast<std::size_t>(n));
        BIO_free(bio);
        return out;
    };
    auto cert_pem = pem([&](BIO* b) { PEM_write_bio_X509(b, cert); });
    // No cipher is given, so the key is written unencrypted and loads without a password.
    auto key_pem = pem([&](BIO* b) { PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr); });
    X509_free(cert);
    EVP_PKEY_free(key);
    return {cert_pem, key_pem};
}

} // namespace

// A friends account as the relay keeps it.
struct RelayAccount {
    std::string handle;
    std::optional<std::string> email;
    std::string key;                              // standard base64
    std::map<std::string, std::string> hosts;     // signed-in host id -> host name
    // A friendship is stored in both accounts with the same `since`, so adding or removing one has
    // to touch both.
    std::map<std::string, std::int64_t> friends;  // handle -> since
};

struct PendingRequest {
    std::string id, from, to;
    // A value of Impl::clock, which is a counter and not a time of day.
    std::int64_t created = 0;
};

// An invitation by e-mail; its token is "invite-" and the address, so tests can accept it.
struct PendingInvite {
    std::string token, from, email;
    std::int64_t created = 0;
};

// A host's control socket once its proof was accepted.
struct Control {
    std::shared_ptr<Peer> peer;
    std::string host_id;
    // Fixed for the life of the socket; proofs sent over it are checked against this value.
    mg_crypto::Bytes nonce;
    std::deque<std::string> out;
    // True while a drain() coroutine is at work on `out`, which keeps the socket to one writer.
    bool writing = false;
};

// Coroutines refer to it by plain pointer: the io context is its first member, so every frame
// still pending is destroyed with it, after the rest.
struct FakeRelay::Impl {
    asio::io_context io;
    tcp::acceptor acceptor{io};
    // Empty means plain ws; when set, each accepted socket starts with a TLS handshake.
    std::optional<asio::ssl::context> tls;
    testing::TempDir dir;
    std::filesystem::path ca;
    mg_crypto::KeyPair relay_key = mg_crypto::KeyPair::generate();
    std::thread thread;

    // Touched on the io thread only.
    std::map<std::string, std::shared_ptr<Control>> hosts;
    // A client whose host has been told of it but has not dialled back yet. The entry keeps the
    // client's socket open meanwhile.
    struct Waiting {
        std::shared_ptr<Peer> client;
        std::shared_ptr<asio::steady_timer> expiry;
    };
    std::map<std::string, Waiting> waiting;
    std::set<std::string> flooded; // announced ids with no client behind them

    // Read by the test thread.
    mutable std::mutex mutex;
    // Mutable, like the mutex, so that const methods can wait.
    mutable std::condition_variable changed;
    // A running total per host that does not go down on disconnect, so tests can wait for the
    // second or third registration.
    std::map<std::string, int> registered;
    std::map<std::string, mg_crypto::Bytes> nonces;
    int rejected = 0;
    int spliced = 0;
    // Set by the test thread and polled by the io thread without the mutex, hence atomic.
    std::atomic<bool> challenges_held{false};
    Held held;
    std::vector<json::Value> pushes, requests;
    Handler handler;

    // The built-in friends service, on the io thread only.
    std::map<std::string, RelayAccount> accounts; // by handle
    std::map<std::string, std::string> signed_in; // host id -> handle
    std::vector<PendingRequest> pending_requests;
    std::vector<PendingInvite> pending_invites;
    // Raised by one per event, so the first stamp is 1001 and later events sort after earlier
    // ones.
    std::int64_t clock = 1000;

    std::optional<std::string> handle_of_key(const std::string& key) const {
        for (const auto& [h, a] : accounts)
            if (a.key == key) return h;
        return std::nullopt;
    }

    // The account must exist, since at() throws for an unknown handle; push_friends() checks this
    // first.
    mg_proto::friends::RelayFriends friends_state(const std::string& handle) const {
        namespace fr = mg_proto::friends;
        const auto& a = accounts.at(handle);
        fr::RelayFriends out;
        out.account = fr::Account{a.handle, a.email, a.key};
        for (const auto& [other, since] : a.friends) {
            auto it = accounts.find(other);
            // A friend whose account has gone is left out instead of being listed without a key.
            if (it == accounts.end()) continue;
            fr::Friend f{other, it->second.key, {}, since};
            for (const auto& [id, name] : it->second.hosts) f.hosts.push_back(fr::FriendHost{id, name});
            out.friends.push_back(std::move(f));
        }
        // One stored request shows up on both sides: after ann adds bob, it is incoming for bob
        // and outgoing for ann.
        for (const auto& r : pending_requests) {
            if (r.to == handle) out.incoming.push_back(fr::FriendRequest{r.id, r.from, std::nullopt, r.created});
            if (r.from == handle) out.outgoing.push_back(fr::FriendRequest{r.id, r.to, std::nullopt, r.created});
        }
        // An invitation has an e-mail address but no handle, so just its sender can be shown it,
        // with the token as the id.
        for (const auto& i : pending_invites)
            if (i.from == handle) out.outgoing.push_back(fr::FriendRequest{i.token, std::nullopt, i.email, i.created});
        return out;
    }

    // The new state to every signed-in host of the account.
    void push_friends(const std::string& handle) {
        auto it = accounts.find(handle);
        // Callers may pass the handle of an account that was deleted meanwhile.
        if (it == accounts.end()) return;
        auto state = json::to_value(friends_state(handle));
        for (const auto& [id, name] : it->second.hosts)
            if (auto h = hosts.find(id); h != hosts.end())
                send(h->second, text_of(object({{"type", json::Value("friends")}, {"state", state}})));
    }

    // Computes the proof from the relay's side, with its own key, the account's public key and
    // this socket's nonce, and compares the texts. A key that cannot be decoded counts as a failed
    // proof. A proof from an earlier session does not match, because the nonce differs.
    bool proves_for(const Control& c, const std::string& key, const std::string& proof) const {
        try {
            auto expected = relay_key.relay_proof(mg_crypto::decode_public_key(key), c.nonce);
            return expected && mg_crypto::base64_encode(*expected) == proof;
        } catch (const std::exception&) {
            return false;
        }
    }

    // Plays the friends service for one request of a control socket. A returned std::string
    // becomes an error for the host and a JSON value a result, so the explicit std::string around
    // the messages decides which of the two is sent. Changes are made first and pushed afterwards,
    // so the states that go out already include them.
    Answer builtin(const std::shared_ptr<Control>& c, const json::Value& request) {
        const std::string method = request.find("method")->as_string();
        const json::Value* params = request.find("params");
        // A missing field, a field of another type and missing params all read as the empty
        // string.
        auto text = [&](const char* key) -> std::string {
            const auto* v = params ? params->find(key) : nullptr;
            return v && v->is_string() ? v->as_string() : std::string{};
        };
        // The account this host is signed in to; none until it registers or signs in.
        auto me = signed_in.count(c->host_id) ? std::optional(signed_in[c->host_id]) : std::nullopt;
        if (method == "accountRegister" || method == "accountSignIn") {
            if (!proves_for(*c, text("accountKey"), text("proof"))) return std::string("the proof does not match the key");
            std::string handle;
            if (method == "accountRegister") {
                handle = text("handle");
                if (accounts.count(handle)) return std::string("@" + handle + " is taken");
                const auto* email = params->find("email");
                accounts[handle] = RelayAccount{handle, email && email->is_string() ? std::optional(email->as_string()) : std::nullopt,
                                                text("accountKey"), {}, {}};
            } else {
                auto h = handle_of_key(text("accountKey"));
                if (!h) return std::string("no account has this key");
                handle = *h;
            }
            // Registering ends in the same steps as signing in, so a new account has its first
            // host right away.
            accounts[handle].hosts[c->host_id] = text("hostName");
            signed_in[c->host_id] = handle;
            // Friends see the list of signed-in hosts, so each gets a new state. The asking host
            // receives its own state as the answer.
            for (const auto& [other, since] : accounts[handle].friends) push_friends(other);
            return json::to_value(friends_state(handle));
        }
        if (!me) return std::string("not signed in");
        auto& mine = accounts[*me];
        if (method == "accountSignOut") {
            // Removed before the push, or friends would still be shown this host.
            mine.hosts.erase(c->host_id);
            signed_in.erase(c->host_id);
            for (const auto& [other, since] : mine.friends) push_friends(other);
            return json::Value(nullptr);
        }
        if (method == "accountDelete") {
            // Two conditions: the proof must fit the key, and the key must be the one of this
            // account. A correct proof for some other key is refused.
            if (!proves_for(*c, text("accountKey"), text("proof")) || text("accountKey") != mine.key)
                return std::string("the proof does not match the key");
            // Copied because `me` is needed only as a name from here on, and `mine` refers to the
            // entry erased below and must not be used after that.
            auto gone = *me;
            auto account_hosts = mine.hosts;
            auto friends = mine.friends;
            accounts.erase(gone);
            // Signs out every host of the account, not just the asking one; erase returns the next
            // entry, so the loop goes on from there.
            for (auto it = signed_in.begin(); it != signed_in.end();)
                it = it->second == gone ? signed_in.erase(it) : std::next(it);
            // The asking host is skipped, as it learns the outcome from its answer.
            for (const auto& [id, name] : account_hosts)
                if (auto h = hosts.find(id); h != hosts.end() && id != c->host_id)
                    send(h->second, text_of(object({{"type", json::Value("accountDeleted")}, {"handle", json::Value(gone)}})));
            for (auto& [other, since] : friends) {
                if (accounts.count(other)) accounts[other].friends.erase(gone);
                push_friends(other);
            }
            return json::Value(nullptr);
        }
        if (method == "friendSearch") {
            // Matches any part of a handle, so "nn" finds ann. An empty query finds everybody
            // except the asker.
            json::Array found;
            for (const auto& [h, a] : accounts)
                if (h != *me && h.find(text("query")) != std::string::npos) found.push_back(json::Value(h));
            return json::Value(std::move(found));
        }
        if (method == "friendAdd") {
            auto to = text("handle");
            if (!accounts.count(to)) return std::string("no account @" + to);
            // False tells the host that they are friends already and that no request was made;
            // true below means one is now pending.
            if (mine.friends.count(to)) return json::Value(false);
            pending_requests.push_back(PendingRequest{random_hex(8), *me, to, ++clock});
            push_friends(*me);
            push_friends(to);
            return json::Value(true);
        }
        if (method == "friendRespond") {
            auto id = text("requestId");
            const auto* accept = params->find("accept");
            // Matching on the addressee as well keeps a sender from accepting the request it made.
            auto it = std::find_if(pending_requests.begin(), pending_requests.end(),
                                   [&](const PendingRequest& r) { return r.id == id && r.to == *me; });
            if (it == pending_requests.end()) return std::string("no friend request " + id);
            // Copied because erasing the request invalidates `it`.
            auto from = it->from;
            pending_requests.erase(it);
            // Just a JSON true accepts; false or a missing value declines. The request is gone in
            // either case.
            if (accept && accept->is_bool() && accept->as_bool() && accounts.count(from)) {
                // The clock moves once and both sides store the same number, for example 1002.
                accounts[from].friends[*me] = ++clock;
                mine.friends[from] = clock;
            }
            push_friends(*me);
            push_friends(from);
            return json::Value(nullptr);
        }
        if (method == "friendInvite") {
            pending_invites.push_back(PendingInvite{"invite-" + text("email"), *me, text("email"), ++clock});
            push_friends(*me);
            return json::Value(nullptr);
        }
        if (method == "friendInviteAccept") {
            auto it = std::find_if(pending_invites.begin(), pending_invites.end(),
                                   [&](const PendingInvite& i) { return i.token == text("token"); });
            if (it == pending_invites.end() || !accounts.count(it->from)) return std::string("no such invitation");
            auto from = it->from;
            // An invitation works once; a second use of its token gets the error above.
            pending_invites.erase(it);
            accounts[from].friends[*me] = ++clock;
            mine.friends[from] = clock;
            push_friends(*me);
            push_friends(from);
            return json::Value(nullptr);
        }
        if (method == "friendRemove") {
            auto other = text("handle");
            // erase returns 0 for a handle that was not a friend, which is what triggers the
            // error.
            if (!mine.friends.erase(other)) return std::string("@" + other + " is not your friend");
            if (accounts.count(other)) accounts[other].friends.erase(*me);
            push_friends(*me);
            push_friends(other);
            return json::Value(nullptr);
        }
        return std::string("unknown method " + method);
    }

    // Call it on the io thread. A text queued while a drain is running is picked up by that drain,
    // so texts go out in the order they were queued.
    void send(const std::shared_ptr<Control>& c, std::string text) {
        c->out.push_back(std::move(text));
        if (c->writing) return;
        c->writing = true;
        asio::co_spawn(io, drain(c), asio::detached);
    }

    static awaitable<void> drain(std::shared_ptr<Control> c) {
        try {
            while (!c->out.empty()) {
                // Moved into the coroutine's own frame before the wait, because the queue may grow
                // while the write is pending.
                Message m{true, std::move(c->out.front())};
                c->out.pop_front();
                co_await c->peer->write(m);
            }
        } catch (const std::exception&) {
            // After a failed write the remaining texts are discarded, and the drop makes the
            // reader in control() end the session.
            c->out.clear();
            c->peer->drop();
        }
        // Nothing is awaited between the last look at the queue and this line, so on the single io
        // thread no text can slip in and be left unsent.
        c->writing = false;
    }

    // The whole life of a host's socket: challenge, proof, registration, then messages until the
    // socket ends or sends something unreadable.
    awaitable<void> control(std::shared_ptr<Peer> peer, std::string host_id) {
        auto c = std::make_shared<Control>();
        c->peer = peer;
        c->host_id = host_id;
        c->nonce.resize(24);
        std::random_device rd;
        for (auto& b : c->nonce) b = static_cast<std::uint8_t>(rd());
        const Message challenge{true, text_of(object({{"type", json::Value("challenge")},
                                                      {"relayKey", json::Value(mg_crypto::base64_encode(relay_key.public_key()))},
                                                      {"nonce", json::Value(mg_crypto::base64_encode(c->nonce))}}))};
        // Polls every 5 ms because the flag is flipped from the test thread, which does not wake
        // this coroutine.
        for (asio::steady_timer wait(io); challenges_held.load();) {
            wait.expires_after(std::chrono::milliseconds(5));
            co_await wait.async_wait(use_awaitable);
        }
        co_await peer->write(challenge);
        bool closed = false;
        auto first = co_await peer->read(closed);
        // A socket that ends without sending a proof counts as rejected too.
        if (!first || !accepts(host_id, c->nonce, first->data)) {
            {
                std::lock_guard lock(mutex);
                ++rejected;
            }
            changed.notify_all();
            peer->drop();
            co_return;
        }
        // The newest socket of a host wins. The older one is dropped and cleans up in its own
        // coroutine.
        if (auto old = hosts.find(host_id); old != hosts.end()) old->second->peer->drop();
        hosts[host_id] = c;
        {
            std::lock_guard lock(mutex);
            ++registered[host_id];
            // The latest nonce replaces the previous one, so FakeRelay::proves() checks against
            // the current session.
            nonces[host_id] = c->nonce;
        }
        changed.notify_all();
        for (;;) {
            auto m = co_await peer->read(closed);
            if (!m) break;
            // Binary frames are skipped, whereas text that is not JSON or has no type ends the
            // session.
            if (!m->text) continue;
            json::Value v;
            try {
                v = json::parse(m->data);
            } catch (const std::exception&) {
                break;
            }
            const auto* type = v.find("type");
            if (!type || !type->is_string()) break;
            // Kept whole, type included, so tests can look at the fields as they were sent.
            if (type->as_string() == "push" || type->as_string() == "liveActivity") {
                {
                    std::lock_guard lock(mutex);
                    pushes.push_back(v);
                }
                changed.notify_all();
            } else if (type->as_string() == "request") {
                answer(c, v);
            }
        }
        // A socket that was replaced finds its successor here and must leave the entry, and the
        // host's sign-in, alone.
        if (auto it = hosts.find(host_id); it != hosts.end() && it->second == c) {
            hosts.erase(it);
            if (auto s = signed_in.find(host_id); s != signed_in.end()) {
                auto handle = s->second;
                // A lost connection signs the host out, so it has to sign in again after it
                // reconnects, and friends are told that it is gone.
                signed_in.erase(s);
                if (auto a = accounts.find(handle); a != accounts.end()) {
                    a->second.hosts.erase(host_id);
                    for (const auto& [other, since] : a->second.friends) push_friends(other);
                }
            }
        }
        peer->drop();
    }

    // Three things must hold: the message is a proof, its key yields the host id from the path,
    // and the proof fits that key and this nonce. Text that does not parse or a key that does not
    // decode is a refusal.
    bool accepts(const std::string& host_id, const mg_crypto::Bytes& nonce, const std::string& text) {
        try {
            auto v = json::parse(text);
            if (v.find("type")->as_string() != "proof") return false;
            auto key = mg_crypto::decode_public_key(v.find("hostKey")->as_string());
            // Ties the key to the path, so a host can register only under the id derived from its
            // own key.
            if (mg_crypto::host_id_for(key) != host_id) return false;
            auto expected = relay_key.relay_proof(key, nonce);
            return expected && mg_crypto::base64_encode(*expected) == v.find("proof")->as_string();
        } catch (const std::exception&) {
            return false;
        }
    }

    void answer(const std::shared_ptr<Control>& c, const json::Value& request) {
        Handler h;
        {
            std::lock_guard lock(mutex);
            requests.push_back(request);
            // Copied so that the handler runs without the mutex; one that calls requests() or
            // pushes() would otherwise block on itself.
            h = handler;
        }
        changed.notify_all();
        const auto* id = request.find("id");
        // Without an id there is nothing to match an answer to, so the request is just recorded.
        if (!id) return;
        Answer a;
        if (h) {
            a = h(c->host_id, request);
        } else {
            const auto* method = request.find("method");
            if (!method || !method->is_string()) return;
            a = builtin(c, request);
        }
        // A handler returns nothing to leave the request open, which is how tests reach the host's
        // time limit.
        if (!a) return;
        if (auto* result = std::get_if<json::Value>(&*a))
            send(c, text_of(object({{"type", json::Value("response")}, {"id", *id}, {"result", *result}})));
        else
            send(c, text_of(object({{"type", json::Value("error")}, {"id", *id}, {"message", json::Value(std::get<std::string>(*a))}})));
    }

    // Parks the client under a new connection id and tells the host about it. The rest happens in
    // accept() when the host dials back with that id.
    awaitable<void> connect(std::shared_ptr<Peer> client, std::string host_id) {
        auto host = hosts.find(host_id);
        if (host == hosts.end()) {
            // The host is not registered, so the client gets a proper close instead of waiting.
            co_await client->close();
            co_return;
        }
        std::string id = random_hex(12);
        // The host has 15 s to dial back.
        auto expiry = std::make_shared<asio::steady_timer>(io, std::chrono::seconds(15));
        waiting[id] = Waiting{client, expiry};
        expiry->async_wait([this, id](boost::system::error_code ec) {
            // Cancelled by accept(), which has taken the client over. If the timer had already
            // fired by then, the lookup below finds no entry and does nothing.
            if (ec) return;
            if (auto it = waiting.find(id); it != waiting.end()) {
                it->second.client->drop();
                waiting.erase(it);
            }
        });
        // The iterator from the start is still good because nothing has been awaited since.
        send(host->second, text_of(object({{"type", json::Value("incoming")}, {"connectionId", json::Value(id)}})));
    }

    // Reads (nothing comes) until the host closes the socket.
    awaitable<void> hold(std::shared_ptr<Peer> host_side) {
        {
            // `open` goes down again when the socket ends, while `dialled` keeps the total.
            std::lock_guard lock(mutex);
            ++held.open;
            ++held.dialled;
        }
        bool closed = false;
        try {
            while (co_await host_side->read(closed)) {
            }
        } catch (const std::exception&) {
        }
        host_side->drop();
        std::lock_guard lock(mutex);
        --held.open;
    }

    awaitable<void> accept(std::shared_ptr<Peer> host_side, std::string id) {
        // Ids made by flood() have no client to join. Erasing makes each good for one dial; a
        // second one is treated as unknown.
        if (flooded.erase(id)) {
            co_await hold(std::move(host_side));
            co_return;
        }
        auto it = waiting.find(id);
        // The id was never announced, has been used already or has expired.
        if (it == waiting.end()) {
            co_await host_side->close();
            co_return;
        }
        auto client = it->second.client;
        // Stops the timer before it can drop a client that is about to be joined.
        it->second.expiry->cancel();
        waiting.erase(it);
        {
            std::lock_guard lock(mutex);
            ++spliced;
        }
        // Both pumps share both sockets. Each socket is read by one pump and written by the other,
        // so reads and writes do not overlap with their own kind.
        asio::co_spawn(io, pump(client, host_side), asio::detached);
        asio::co_spawn(io, pump(host_side, client), asio::detached);
    }

    // Carries every message from `from` to `to` unchanged; a close message is passed on.
    static awaitable<void> pump(std::shared_ptr<Peer> from, std::shared_ptr<Peer> to) {
        try {
            for (;;) {
                bool closed = false;
                auto m = co_await from->read(closed);
                if (!m) {
                    // A lost connection is not turned into a close message; the other side then
                    // sees a lost connection too.
                    if (closed) co_await to->close();
                    break;
                }
                co_await to->write(*m);
            }
        } catch (const std::exception&) {
        }
        // Dropping both sides also ends the read of the opposite pump, so the pair finishes
        // together.
        from->drop();
        to->drop();
    }

    template <class Stream>
    awaitable<void> route(Stream stream) {
        beast::flat_buffer buffer;
        // A WebSocket upgrade is a request without a body. It is read by hand because its path
        // decides the role.
        http::request<http::empty_body> req;
        auto [ec, n] = co_await http::async_read(stream, buffer, req, asio::as_tuple(use_awaitable));
        (void)n;
        if (ec) co_return;
        // The stream moves into the peer, which shared pointers then keep open for as long as a
        // coroutine or a map needs it.
        auto peer = std::make_shared<WsPeer<Stream>>(std::move(stream));
        // 64 << 20 is 67,108,864 bytes, or 64 MiB, more than Beast allows by default.
        peer->ws.read_message_max(64ull << 20);
        auto [aec] = co_await peer->ws.async_accept(req, asio::as_tuple(use_awaitable));
        if (aec) co_return;
        std::string target(req.target());
        auto after = [&](std::string_view prefix) -> std::optional<std::string> {
            // Searching back from position 0 tests the start alone: "/host/abc" with the prefix
            // "/host/" leaves "abc".
            if (target.rfind(prefix, 0) != 0) return std::nullopt;
            return target.substr(prefix.size());
        };
        if (auto id = after("/host/"))
            co_await control(peer, *id);
        else if (auto h = after("/connect/"))
            co_await connect(peer, *h);
        else if (auto a = after("/accept/"))
            co_await accept(peer, *a);
        else
            co_await peer->close();
    }

    // Takes one accepted socket through the optional TLS handshake to its route. A failure ends
    // this connection and leaves the others running.
    awaitable<void> serve(tcp::socket socket) {
        try {
            socket.set_option(tcp::no_delay(true));
            if (tls) {
                beast::ssl_stream<beast::tcp_stream> s(std::move(socket), *tls);
                auto [ec] = co_await s.async_handshake(asio::ssl::stream_base::server, asio::as_tuple(use_awaitable));
                if (ec) co_return;
                co_await route(std::move(s));
            } else {
                co_await route(beast::tcp_stream(std::move(socket)));
            }
        } catch (const std::exception&) {
        }
    }

    awaitable<void> listen() {
        for (;;) {
            auto [ec, socket] = co_await acceptor.async_accept(asio::as_tuple(use_awaitable));
            if (ec) co_return;
            // Each connection gets its own coroutine, so a slow handshake does not hold up the
            // next one.
            asio::co_spawn(io, serve(std::move(socket)), asio::detached);
        }
    }

    template <class P>
    bool wait_for(std::chrono::milliseconds limit, P done) const {
        std::unique_lock lock(mutex);
        // `done` is called with the mutex held, so it may read the guarded fields but must not
        // lock again. The result is false if the condition still fails at the limit.
        return changed.wait_for(lock, limit, done);
    }
};

// Everything is set up on the calling thread before the io thread starts, so a host can dial as
// soon as the constructor returns.
FakeRelay::FakeRelay(Tls tls) : impl_(std::make_shared<Impl>()) {
    if (tls == Tls::On) {
        auto [cert, key] = make_certificate();
        impl_->ca = impl_->dir.path() / "relay-ca.pem";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anyone reads its path.
        std::ofstream(impl_->ca) << cert;
        impl_->tls.emplace(asio::ssl::context::tls_server);
        impl_->tls->use_certificate_chain(asio::buffer(cert));
        impl_->tls->use_private_key(asio::buffer(key), asio::ssl::context::pem);
    }
    // Port 0 lets the system pick a free one, so several relays can run side by side; url() asks
    // the acceptor which it was.
    tcp::endpoint at(asio::ip::make_address("127.0.0.1"), 0);
    impl_->acceptor.open(at.protocol());
    impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
    impl_->acceptor.bind(at);
    impl_->acceptor.listen();
    // Has to come before the thread: run() returns at once when there is no work.
    asio::co_spawn(impl_->io, impl_->listen(), asio::detached);
    impl_->thread = std::thread([impl = impl_] { impl->io.run(); });
}

FakeRelay::~FakeRelay() {
    // Stops the loop without waiting for open connections; their suspended frames go when the io
    // context is destroyed.
    impl_->io.stop();
    impl_->thread.join();
}

std::string FakeRelay::url() const {
    return std::string(impl_->tls ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(impl_->acceptor.local_endpoint().port());
}

// An empty path when the relay runs without TLS.
std::filesystem::path FakeRelay::ca_file() const { return impl_->ca; }

int FakeRelay::registrations(const std::string& host_id) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->registered.find(host_id);
    return it == impl_->registered.end() ? 0 : it->second;
}

bool FakeRelay::wait_registered(const std::string& host_id, int times, std::chrono::milliseconds limit) const {
    return impl_->wait_for(limit, [&] {
        auto it = impl_->registered.find(host_id);
        // At least `times`, so a host that registered more often than expected still satisfies the
        // wait.
        return it != impl_->registered.end() && it->second >= times;
    });
}

int FakeRelay::rejected_proofs() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->rejected;
}

// Holds back sockets that have not been sent their challenge yet; registered hosts are not
// affected. After a release the waiting ones go on within about 5 ms.
void FakeRelay::hold_challenges(bool held) { impl_->challenges_held = held; }

void FakeRelay::drop_host(const std::string& host_id) {
    // The hosts belong to the io thread, so the drop is posted there and may happen after this
    // call has returned. An unknown host is ignored.
    asio::post(impl_->io, [impl = impl_, host_id] {
        if (auto it = impl->hosts.find(host_id); it != impl->hosts.end()) it->second->peer->drop();
    });
}

bool FakeRelay::send_to_host(const std::string& host_id, std::string text) {
    std::promise<bool> sent;
    auto f = sent.get_future();
    // The references to locals are good because get() below blocks until this has run. For the
    // same reason a handler, which runs on the io thread, must not call this method: it would wait
    // for itself.
    asio::post(impl_->io, [impl = impl_, host_id, &text, &sent] {
        auto it = impl->hosts.find(host_id);
        if (it == impl->hosts.end()) return sent.set_value(false);
        impl->send(it->second, std::move(text));
        // True means that the text was queued, not that the host has received it.
        sent.set_value(true);
    });
    return f.get();
}

std::vector<json::Value> FakeRelay::pushes() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->pushes;
}

bool FakeRelay::wait_pushes(std::size_t count, std::chrono::milliseconds limit) const {
    return impl_->wait_for(limit, [&] { return impl_->pushes.size() >= count; });
}

void FakeRelay::on_request(Handler handler) {
    std::lock_guard lock(impl_->mutex);
    // Applies from the next request on; a call already under way keeps its own copy.
    impl_->handler = std::move(handler);
}

std::vector<json::Value> FakeRelay::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

bool FakeRelay::proves(const std::string& host_id, const std::string& key, const std::string& proof) const {
    mg_crypto::Bytes nonce;
    {
        std::lock_guard lock(impl_->mutex);
        auto it = impl_->nonces.find(host_id);
        // A host that has not registered yet has no nonce to check against.
        if (it == impl_->nonces.end()) return false;
        // Copied so that the key computation runs outside the lock. The relay's key is not changed
        // after construction, so it can be used from this thread.
        nonce = it->second;
    }
    try {
        auto expected = impl_->relay_key.relay_proof(mg_crypto::decode_public_key(key), nonce);
        return expected && mg_crypto::base64_encode(*expected) == proof;
    } catch (const std::exception&) {
        return false;
    }
}

// Announces `count` connections with no client behind them, to see how many the host dials at
// once. It does nothing for a host that is not registered.
void FakeRelay::flood(const std::string& host_id, int count) {
    std::promise<void> sent;
    asio::post(impl_->io, [impl = impl_, host_id, count, &sent] {
        auto it = impl->hosts.find(host_id);
        for (int i = 0; it != impl->hosts.end() && i < count; ++i) {
            std::string id = "flood-" + random_hex(8);
            // Noted before the announcement goes out, so accept() recognises the id when the host
            // dials back.
            impl->flooded.insert(id);
            impl->send(it->second, text_of(object({{"type", json::Value("incoming")}, {"connectionId", json::Value(id)}})));
        }
        sent.set_value();
    });
    // Returns when the announcements are queued; held() then shows how many the host has acted on.
    sent.get_future().get();
}

FakeRelay::Held FakeRelay::held() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->held;
}

int FakeRelay::spliced() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->spliced;
}

} // namespace mgd::relay_testing
