/*
 * Manages the host's friends account: the key lies in a file, while the account and the relay's
 * last friends state are two documents in the Friends table. The hooks set by install drive it: a
 * registration signs in with the stored key, and a friends push replaces the stored state, cuts
 * off removed friends and alerts about new requests. Creating and importing both end in adopt,
 * removing and deleting in forget_account. The relay client's signed_in flag is set once the
 * relay's answer has been decoded and cleared when the account is forgotten; clients see it as
 * relayConnected.
 */
#include "mgd/friends/account.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <system_error>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/strand.hpp>

#include "mg_crypto/base64.hpp"
#include "mg_proto/messages/event.hpp"
#include "mgd/app/app.hpp"
#include "mgd/core/events.hpp"
#include "mgd/friends/links.hpp"
#include "mgd/friends/list.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/push/push.hpp"
#include "mgd/relay_client/client.hpp"
#include "mgd/server/connections.hpp"

namespace mgd::friends {

namespace asio = boost::asio;
namespace fr = mg_proto::friends;
namespace rel = mg_proto::relay;
using asio::awaitable;
using store::Table;

namespace {

const std::shared_ptr<spdlog::logger>& log() {
    static auto l = logging::get("mgd::friends");
    return l;
}

// Keys of the two documents in Table::Friends. Whether the account document exists decides if this
// host has an account.
constexpr std::string_view account_doc = "account";
constexpr std::string_view relay_doc = "relay";

// The App keeps its relay handle for its whole life.
relay_client::Client& relay_of(app::App& app) {
    auto relay = relay_client::handle(app);
    if (!relay) throw std::runtime_error(std::string(no_relay));
    return *relay;
}

// Also false when the host has no relay. The acquire load pairs with the release stores made at
// sign-in and when the account is forgotten.
bool signed_in(app::App& app) {
    auto relay = relay_client::handle(app);
    return relay && relay->signed_in.load(std::memory_order_acquire);
}

std::string key_text(const mg_crypto::KeyPair& keys) { return mg_crypto::base64_encode(keys.public_key()); }

// The size check keeps the copy within the array. Only the local copy is zeroed here; the callers
// overwrite the bytes they passed in.
mg_crypto::KeyPair keys_from(const mg_crypto::Bytes& bytes) {
    if (bytes.size() != 32) throw std::runtime_error("the account key is not 32 bytes");
    std::array<std::uint8_t, 32> secret{};
    std::copy(bytes.begin(), bytes.end(), secret.begin());
    auto keys = mg_crypto::KeyPair::from_secret_bytes(secret);
    std::fill(secret.begin(), secret.end(), std::uint8_t{0});
    return keys;
}

// Reads errno, so nothing that may change it can run between the failed call and this one.
[[noreturn]] void file_error(const std::string& what, const std::filesystem::path& p) {
    throw std::system_error(errno, std::generic_category(), what + " " + p.string());
}

void write_key(const std::filesystem::path& p, const mg_crypto::KeyPair& keys) {
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) file_error("cannot write", p);
    // An existing file keeps its mode on open: it must not stay readable by others.
    ::fchmod(fd, 0600);
    auto bytes = keys.secret_bytes();
    std::size_t done = 0;
    // A write may take fewer bytes than asked, so it goes on from where the last one stopped. An
    // interrupted write is repeated, and a result of 0 counts as a failure.
    while (done < bytes.size()) {
        auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The close may overwrite errno, which file_error reports.
            int e = errno;
            ::close(fd);
            errno = e;
            file_error("cannot write", p);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) file_error("cannot write", p);
}

std::string trimmed(std::string s) {
    // isspace is undefined for negative values, which a plain char can have, hence the unsigned
    // char.
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!s.empty() && blank(static_cast<unsigned char>(s.back()))) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && blank(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

// A friendship that ended ends its connections both ways: the friend's host hears nothing more
// of this host, and this host follows nothing more of theirs.
void cut_off_removed(app::App& app, const fr::RelayFriends& before, const fr::RelayFriends& now) {
    std::set<std::string> still;
    for (const auto& f : now.friends) still.insert(f.handle);
    for (const auto& f : before.friends) {
        if (still.count(f.handle)) continue;
        // Caught for each friend, so that one failure does not keep the others connected.
        try {
            server::connections::close_friend(f.handle, no_longer_a_friend(f.handle));
            std::set<std::string> hosts;
            for (const auto& h : f.hosts) hosts.insert(h.hostId);
            // A host that only a stored chat names is added to those of the old friend list; the
            // set drops duplicates.
            for (const auto& c : app.store.all<fr::FriendChat>(Table::FriendChats))
                if (c.handle == f.handle) hosts.insert(c.hostId);
            links::close_hosts(app, hosts);
        } catch (const std::exception& e) {
            log()->warn("cutting off a removed friend failed handle={} error={}", f.handle, e.what());
        }
    }
}

} // namespace

// "@@Bob_1" becomes "bob_1". A lone "@" leaves nothing and throws, as does "bob@home", since only
// leading signs are dropped. Only ASCII letters are lowered, whatever the locale.
std::string normal_handle(std::string_view handle) {
    while (!handle.empty() && handle.front() == '@') handle.remove_prefix(1);
    std::string out;
    for (char c : handle) out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    bool plain = !out.empty() && std::all_of(out.begin(), out.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
    if (!plain) throw std::runtime_error("a handle holds only letters a-z, digits, \"_\" and \"-\"");
    return out;
}

mg_crypto::KeyPair account_keys(app::App& app) {
    const auto p = app.paths.account_key();
    std::ifstream in(p, std::ios::binary);
    if (!in) file_error("cannot read", p);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file of any other length than 32 bytes is refused by keys_from.
    mg_crypto::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto keys = keys_from(bytes);
    std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
    return keys;
}

fr::Account require_account(app::App& app) {
    auto a = app.store.get<fr::Account>(Table::Friends, account_doc);
    if (!a) throw std::runtime_error(std::string(no_account));
    return *a;
}

fr::Account adopt(app::App& app, const mg_crypto::KeyPair& keys, const fr::RelayFriends& relay) {
    // The key comes first: if writing it fails, no document claims an account whose key is not
    // there.
    write_key(app.paths.account_key(), keys);
    app.store.put(Table::Friends, account_doc, relay.account);
    app.store.put(Table::Friends, relay_doc, relay);
    emit_state(app);
    return relay.account;
}

// The result is what import_account takes on another host. It needs both the account document and
// a readable key file.
fr::AccountSecret export_account(app::App& app) {
    auto account = require_account(app);
    auto keys = account_keys(app);
    return fr::AccountSecret{account.handle, account.email, mg_crypto::base64_encode(keys.secret_bytes())};
}

void forget_account(app::App& app) {
    if (auto relay = relay_client::handle(app)) relay->signed_in.store(false, std::memory_order_release);
    std::error_code ec;
    std::filesystem::remove(app.paths.account_key(), ec);
    // Thrown before the documents are removed, so the account stays listed and the call can be
    // repeated.
    if (ec) throw std::system_error(ec, "cannot remove " + app.paths.account_key().string());
    // Read before the documents go, since the old friend list tells whom to cut off.
    auto previous = app.store.get<fr::RelayFriends>(Table::Friends, relay_doc);
    app.store.remove(Table::Friends, account_doc);
    app.store.remove(Table::Friends, relay_doc);
    // Without an account no one is a friend any more; removed first, so that a friend's host
    // admitted meanwhile finds no friendship when it checks after being tracked.
    if (previous) cut_off_removed(app, *previous, fr::RelayFriends{});
    emit_state(app);
}

fr::FriendsState state(app::App& app) {
    fr::FriendsState s;
    auto relay = app.store.get<fr::RelayFriends>(Table::Friends, relay_doc);
    s.account = app.store.get<fr::Account>(Table::Friends, account_doc);
    s.access = app.store.all<fr::FriendAccess>(Table::FriendAccess);
    s.chats = app.store.all<fr::FriendChat>(Table::FriendChats);
    s.relayConnected = signed_in(app);
    // Without a relay document the three lists stay empty, while grants and chats are still
    // reported.
    if (relay) {
        s.friends = std::move(relay->friends);
        s.incoming = std::move(relay->incoming);
        s.outgoing = std::move(relay->outgoing);
    }
    return s;
}

void emit_state(app::App& app) {
    try {
        app.emit(core::events::make("friendsChanged", state(app)));
    } catch (const std::exception& e) {
        log()->warn("friends state failed error={}", e.what());
    }
}

// The app is taken by value, so the coroutine holds it, and with it the relay client, while it
// waits. A result other than null is an error.
awaitable<void> request(AppPtr app, rel::RelayRequest r) {
    auto v = co_await relay_of(*app).request(std::move(r));
    if (!v.is_null()) throw std::runtime_error("invalid type: expected unit, got " + mg_proto::json::to_text(v));
}

awaitable<mg_proto::json::Value> request_value(AppPtr app, rel::RelayRequest r) {
    co_return co_await relay_of(*app).request(std::move(r));
}

// The keys are a reference used inside the coroutine, so the caller must keep them alive until it
// finishes, as sign_in and import_account do by awaiting it. The flag is set last: a refused or
// undecodable answer leaves it as it was.
awaitable<fr::RelayFriends> sign_in_with(AppPtr app, const mg_crypto::KeyPair& keys) {
    auto& relay = relay_of(*app);
    auto proof = relay.proof(keys);
    rel::RelayRequest r = rel::AccountSignIn{key_text(keys), std::move(proof), app->identity.host_name};
    auto v = co_await relay.request(std::move(r));
    auto friends = mg_proto::json::from_value<fr::RelayFriends>(v);
    relay.signed_in.store(true, std::memory_order_release);
    co_return friends;
}

// Started detached by install, so nobody would receive an exception; it is logged here instead. A
// host without an account returns at once.
awaitable<void> sign_in(AppPtr app) {
    try {
        if (!app->store.get_text(Table::Friends, account_doc)) co_return;
        auto keys = account_keys(*app);
        auto friends = co_await sign_in_with(app, keys);
        on_relay_friends(*app, friends);
        links::resume(app, co_await asio::this_coro::executor);
    } catch (const std::exception& e) {
        log()->warn("signing in to the friends account failed error={}", e.what());
    }
}

void on_relay_friends(app::App& app, const fr::RelayFriends& relay) {
    auto previous = app.store.get<fr::RelayFriends>(Table::Friends, relay_doc);
    // Ids of requests already stored, which are not announced again. With no earlier state, every
    // incoming request raises an alert. Requests that arrive with adopt are stored without one and
    // count as known at the next push.
    std::set<std::string> known;
    if (previous)
        for (const auto& r : previous->incoming) known.insert(r.id);
    // Stored before the alerts go out: a failed alert must not bring the old state back.
    app.store.put(Table::Friends, account_doc, relay.account);
    app.store.put(Table::Friends, relay_doc, relay);
    if (previous) cut_off_removed(app, *previous, relay);
    for (const auto& r : relay.incoming) {
        if (known.count(r.id)) continue;
        try {
            push::notify_some(app, push::Message{"Friend request", "@" + r.handle.value_or("") + " wants to be your friend",
                                                 std::nullopt, std::nullopt},
                              false);
        } catch (const std::exception& e) {
            log()->warn("friend request alert failed error={}", e.what());
        }
    }
    emit_state(app);
}

void on_account_deleted(app::App& app, const std::string& handle) {
    auto account = app.store.get<fr::Account>(Table::Friends, account_doc);
    // A notice about another handle, or one that comes when the account is already forgotten,
    // changes nothing.
    if (!account || account->handle != handle) return;
    log()->info("friends account deleted on another host handle={}", handle);
    forget_account(app);
}

awaitable<fr::Account> create_account(AppPtr app, std::string handle, std::optional<std::string> email) {
    if (app->store.get_text(Table::Friends, account_doc)) throw std::runtime_error("this host already uses an account");
    auto& relay = relay_of(*app);
    auto keys = mg_crypto::KeyPair::generate();
    // A handle of the wrong form throws before anything is sent.
    auto name = normal_handle(handle);
    // An email of blanks only is sent as none.
    if (email) {
        email = trimmed(*email);
        if (email->empty()) email.reset();
    }
    auto proof = relay.proof(keys);
    rel::RelayRequest r = rel::AccountRegister{name, email, key_text(keys), std::move(proof), app->identity.host_name};
    auto v = co_await relay.request(std::move(r));
    auto friends = mg_proto::json::from_value<fr::RelayFriends>(v);
    relay.signed_in.store(true, std::memory_order_release);
    // The new key reaches the disk only after the relay has accepted the registration.
    co_return adopt(*app, keys, friends);
}

awaitable<fr::Account> import_account(AppPtr app, fr::AccountSecret secret) {
    if (auto stored = app->store.get<fr::Account>(Table::Friends, account_doc))
        throw std::runtime_error("this host already uses @" + stored->handle + "; remove it first");
    auto bytes = mg_crypto::base64_decode(secret.secretKey);
    auto keys = keys_from(bytes);
    std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
    // Signing in comes before storing, so a key that the relay refuses leaves no file or document
    // behind.
    auto friends = co_await sign_in_with(app, keys);
    co_return adopt(*app, keys, friends);
}

awaitable<void> remove_account(AppPtr app) {
    require_account(*app);
    // Without a signed-in relay the removal is purely local. When signed in, a failed sign-out
    // throws and the account is kept.
    if (signed_in(*app)) {
        rel::RelayRequest r = rel::AccountSignOut{};
        co_await request(app, std::move(r));
    }
    forget_account(*app);
}

awaitable<void> delete_account(AppPtr app) {
    require_account(*app);
    auto& relay = relay_of(*app);
    auto keys = account_keys(*app);
    auto proof = relay.proof(keys);
    rel::RelayRequest r = rel::AccountDelete{key_text(keys), std::move(proof)};
    // The local key is dropped only after the relay has answered; if the request fails, it is
    // still there to prove a second attempt.
    co_await relay.request(std::move(r));
    forget_account(*app);
}

void install(const AppPtr& app, asio::any_io_executor ex) {
    auto relay = relay_client::handle(*app);
    if (!relay) return;
    // The hooks belong to the relay client, which the App keeps, so capturing a shared pointer
    // would form a cycle that keeps both alive. An owning pointer is made only when a hook starts
    // work that outlasts the call.
    auto* a = app.get();
    auto& hooks = relay->hooks;
    hooks.registered = [a, ex] {
        asio::co_spawn(asio::make_strand(ex), sign_in(a->shared_from_this()), asio::detached);
    };
    hooks.friends = [a, ex](const fr::RelayFriends& relay) {
        on_relay_friends(*a, relay);
        links::resume(a->shared_from_this(), ex);
    };
    hooks.account_deleted = [a](const std::string& handle) { on_account_deleted(*a, handle); };
    // Sends the state again after a loss, so that clients get the current relayConnected.
    hooks.disconnected = [a] { emit_state(*a); };
}

} // namespace mgd::friends
