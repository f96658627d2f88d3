#include "mgd/host_links/host_links.hpp"

#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

#include "mg_crypto/base64.hpp"
#include "mg_crypto/keys.hpp"
#include "mgd/app/app.hpp"
#include "mgd/core/beside_app.hpp"
#include "mgd/logging/logging.hpp"

namespace mgd::host_links {

namespace asio = boost::asio;
namespace dom = mg_proto::domain;
using asio::awaitable;
using asio::use_awaitable;
using store::Table;

namespace {

const std::shared_ptr<spdlog::logger>& log() {
    static auto l = logging::get("mgd::host_links");
    return l;
}

bool same_ascii_case_blind(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Connects and checks that the host behind the address is the link's host.
awaitable<ConnectionPtr> connect(AppPtr app, dom::HostLink link, std::string url) {
    auto c = co_await mg_client::Connection::connect(url, app->identity.keys, app->identity.host_name);
    if (c->host_hello().hostStatic != link.hostKey)
        throw std::runtime_error(url + " is another host than " + link.hostName);
    co_return c;
}

// `||` finishes with the first branch that succeeds, so a failed try must come back as a value.
struct Try {
    ConnectionPtr connection;
    std::exception_ptr error;
};

awaitable<Try> attempt(AppPtr app, dom::HostLink link, std::string url) {
    try {
        auto c = co_await connect(std::move(app), std::move(link), std::move(url));
        co_return Try{std::move(c), nullptr};
    } catch (...) {
        co_return Try{nullptr, std::current_exception()};
    }
}

awaitable<void> expire(std::chrono::milliseconds limit) {
    asio::steady_timer timer(co_await asio::this_coro::executor, limit);
    co_await timer.async_wait(use_awaitable);
}

// On a strand of its own: the losing branch of `||` is cancelled from the winner's thread.
awaitable<Try> attempt_within(AppPtr app, dom::HostLink link, std::string url) {
    using namespace asio::experimental::awaitable_operators;
    auto tried = attempt(std::move(app), std::move(link), url);
    auto timeout = expire(connect_limit);
    auto outcome = co_await (std::move(tried) || std::move(timeout));
    if (outcome.index() == 1) co_return Try{nullptr, std::make_exception_ptr(std::runtime_error(url + " did not answer"))};
    co_return std::get<0>(std::move(outcome));
}

} // namespace

awaitable<ConnectionPtr> HostLinks::connection(AppPtr app, dom::HostLink link) {
    {
        std::lock_guard lock(mutex_);
        auto it = open_.find(link.hostId);
        if (it != open_.end() && !it->second->is_closed()) co_return it->second;
    }
    auto c = co_await dial(app, link);
    std::lock_guard lock(mutex_);
    open_[link.hostId] = c;
    co_return c;
}

HostLinks& cache_of(app::App& app) { return core::beside_app<HostLinks>(app); }

void HostLinks::forget(const std::string& host_id) {
    std::lock_guard lock(mutex_);
    open_.erase(host_id);
}

void add(app::App& app, const dom::HostLink& link) {
    auto key = mg_crypto::base64_decode(link.hostKey);
    if (key.size() != 32) throw std::runtime_error("host key is not 32 bytes");
    mg_crypto::PublicKey pk{};
    std::copy(key.begin(), key.end(), pk.begin());
    if (mg_crypto::host_id_for(pk) != link.hostId) throw std::runtime_error("the key is not host " + link.hostId + "'s");
    const auto now = store::now();
    auto device = app.store.get<dom::Device>(Table::Devices, link.hostKey);
    if (device && device->hostLink == link) return;
    if (!device) {
        device.emplace();
        device->publicKey = link.hostKey;
        device->pairedAt = now;
        device->lastSeenAt = now;
    }
    device->name = link.hostName;
    device->hostLink = link;
    cache_of(app).forget(link.hostId);
    app.store.put(Table::Devices, link.hostKey, *device);
}

std::vector<dom::HostLink> links(app::App& app) {
    std::vector<dom::HostLink> out;
    for (auto& d : app.store.all<dom::Device>(Table::Devices))
        if (d.hostLink) out.push_back(std::move(*d.hostLink));
    return out;
}

dom::HostLink resolve(app::App& app, const std::string& host) {
    std::vector<dom::HostLink> found;
    for (auto& l : links(app))
        if (l.hostId == host || same_ascii_case_blind(l.hostName, host)) found.push_back(std::move(l));
    if (found.empty()) throw std::runtime_error("no linked host " + host + "; `mg status` lists the linked hosts");
    if (found.size() > 1) throw std::runtime_error(host + " names several linked hosts; use its id");
    return found.front();
}

awaitable<ConnectionPtr> dial(AppPtr app, dom::HostLink link) {
    std::vector<std::string> candidates = link.endpoints;
    if (link.relay) {
        std::string base = *link.relay;
        while (!base.empty() && base.back() == '/') base.pop_back();
        candidates.push_back(base + "/connect/" + link.hostId);
    }
    std::exception_ptr last = std::make_exception_ptr(std::runtime_error(link.hostName + " has no address and no relay"));
    auto ex = co_await asio::this_coro::executor;
    for (const auto& url : candidates) {
        auto tried = co_await asio::co_spawn(asio::make_strand(ex), attempt_within(app, link, url), use_awaitable);
        if (tried.connection) {
            log()->info("connected to a linked host host={} url={}", link.hostName, url);
            co_return tried.connection;
        }
        last = tried.error;
    }
    try {
        std::rethrow_exception(last);
    } catch (const mg_client::Rejected&) {
        throw std::runtime_error(link.hostName + " does not accept " + app->identity.host_name +
                                 " anymore: its host link was removed there");
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot reach " + link.hostName + ": " + e.what());
    }
}

namespace {

// The probes of one listing: each sets its entry, the last one to finish opens the gate.
struct Probes {
    explicit Probes(asio::any_io_executor ex, std::vector<dom::HostLink> all) : gate(ex, 1), left(all.size()) {
        for (auto& l : all) hosts.push_back(dom::LinkedHost{std::move(l), false});
    }
    asio::experimental::concurrent_channel<void(boost::system::error_code)> gate;
    std::vector<dom::LinkedHost> hosts;
    std::atomic<std::size_t> left;
};

awaitable<void> probe(AppPtr app, std::shared_ptr<Probes> probes, std::size_t i) {
    try {
        co_await cache_of(*app).connection(app, probes->hosts[i].link);
        probes->hosts[i].online = true;
    } catch (const std::exception&) {
    }
    if (probes->left.fetch_sub(1) == 1) probes->gate.close();
}

} // namespace

awaitable<std::vector<dom::LinkedHost>> list(AppPtr app) {
    auto ex = co_await asio::this_coro::executor;
    auto probes = std::make_shared<Probes>(ex, links(*app));
    if (probes->hosts.empty()) co_return std::vector<dom::LinkedHost>{};
    for (std::size_t i = 0; i < probes->hosts.size(); ++i)
        asio::co_spawn(asio::make_strand(ex), probe(app, probes, i), asio::detached);
    co_await probes->gate.async_receive(asio::as_tuple(use_awaitable));
    co_return std::move(probes->hosts);
}

awaitable<mg_proto::json::Value> forward(AppPtr app, std::string host, mg_proto::messages::Request request) {
    auto link = resolve(*app, host);
    auto c = co_await cache_of(*app).connection(app, link);
    try {
        co_return co_await c->request_value(request);
    } catch (const std::exception& e) {
        throw std::runtime_error("on " + link.hostName + ": " + e.what());
    }
}

} // namespace mgd::host_links
