/*
 * Talks to friends' hosts over one shared connection per host and keeps local copies of the chats
 * held there. A call that needs a host first gets its link, dialling when none is open, and then
 * sends its request on that connection. The chats that start and send get back are not written on
 * the spot: they go as a task to the host's follow task, which also applies the host's events, so
 * writes from both sources happen one after the other. The link table and the dial gate are shared
 * by the calls of one App, and a link must be in the table before a task can be handed over.
 */
#include "mgd/friends/links.hpp"

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <variant>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "mg_client/connection.hpp"
#include "mg_crypto/base64.hpp"
#include "mg_crypto/keys.hpp"
#include "mg_proto/messages/event.hpp"
#include "mgd/app/app.hpp"
#include "mgd/core/beside_app.hpp"
#include "mgd/core/events.hpp"
#include "mgd/friends/account.hpp"
#include "mgd/friends/list.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/push/push.hpp"
#include "mgd/relay_client/client.hpp"

namespace mgd::friends::links {

namespace asio = boost::asio;
namespace dom = mg_proto::domain;
namespace fr = mg_proto::friends;
namespace json = mg_proto::json;
namespace evs = mg_proto::messages::events;
namespace req = mg_proto::messages::requests;
namespace channels = mg_client::channels;
using asio::awaitable;
using asio::use_awaitable;
using mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;
using store::Table;

namespace {

const std::shared_ptr<spdlog::logger>& log() {
    static auto l = logging::get("mgd::friends::links");
    return l;
}

// In milliseconds, the unit the coroutines take: a converted temporary in a coroutine's
// arguments is what this compiler gets wrong.
constexpr std::chrono::milliseconds dial_limit{20000};
// Counted per host in projects(), and it covers the dial as well as the request. There a host that
// does not answer is given up after 10 s, before dial_limit runs out at 20 s.
constexpr std::chrono::milliseconds listing_limit{10000};
// Starting a chat may make a worktree on the friend's host first.
constexpr std::chrono::milliseconds ask_limit{120000};

// A null error means the save went through; otherwise save_through rethrows it in the coroutine
// that asked.
struct Outcome {
    std::exception_ptr error;
};
// Carries its own reply channel, on which follow sends one Outcome. If the link ends before the
// task is served, no Outcome comes and save_through reports the connection as closed.
struct Save {
    fr::FriendChat chat;
    channels::Sender<Outcome> reply;
};
struct Refresh {};
struct Stop {};
using FollowerTask = std::variant<Save, Refresh, Stop>;

struct HostLink {
    ConnectionPtr connection;
    channels::Sender<FollowerTask> follower;
};

using Gate = asio::experimental::concurrent_channel<void(boost::system::error_code)>;

// The links of one App. The map's lock is held for a few statements; the gate, across a whole
// dial, so one host is never dialled twice at once.
struct Links {
    std::mutex mutex;
    // Keyed by host id. An entry whose connection has closed stays until connection() replaces it
    // or close_hosts erases it, so whoever needs an open one has to test is_closed() as well.
    std::map<std::string, HostLink> table;
    std::shared_ptr<Gate> gate;

    // A channel with room for one message works here as a mutex that coroutines can await: the
    // first sender fills the slot at once, later ones wait until GateHold takes the message out.
    // It is made on first use because it needs an executor, and the first caller's executor is
    // kept for the rest. There is one gate per App, so dials to different hosts wait for each
    // other too.
    std::shared_ptr<Gate> gate_on(asio::any_io_executor ex) {
        std::lock_guard lock(mutex);
        if (!gate) gate = std::make_shared<Gate>(ex, 1);
        return gate;
    }
    // Returns a copy, so the caller can await on the connection or send a task after the lock is
    // released; the copy shares the connection object with the table's entry.
    std::optional<HostLink> find(const std::string& host_id) {
        std::lock_guard lock(mutex);
        auto it = table.find(host_id);
        if (it == table.end()) return std::nullopt;
        return it->second;
    }
};

Links& links_of(app::App& app) { return core::beside_app<Links>(app); }

// `||` ends with the first branch done, so a failure must come back as a value.
template <class T>
struct Try {
    std::optional<T> value;
    std::exception_ptr error;
};

// Catches everything and sets just one of the two fields: `value` on success, `error` on failure.
// within() relies on this when it dereferences `value` after finding no error.
template <class T>
awaitable<Try<T>> attempt(awaitable<T> op) {
    try {
        auto value = co_await std::move(op);
        co_return Try<T>{std::move(value), nullptr};
    } catch (...) {
        co_return Try<T>{std::nullopt, std::current_exception()};
    }
}

// Returns normally only when the time is up. If the other branch is done first, the wait is
// cancelled and async_wait throws instead.
awaitable<void> expire(std::chrono::milliseconds limit) {
    asio::steady_timer timer(co_await asio::this_coro::executor, limit);
    co_await timer.async_wait(use_awaitable);
}

// A type of its own so that a caller can tell a late answer from a failed one. It is also a
// std::exception, so its handler has to come before the general one, as in projects().
struct TimedOut : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The operation, abandoned where it stands after `limit`. On a strand of its own: the losing
// branch is cancelled from the winner's thread.
template <class T>
awaitable<T> within(std::chrono::milliseconds limit, awaitable<T> op, std::string late) {
    // Captures nothing and takes its inputs by value, because a coroutine keeps its parameters in
    // its own frame but not the captures of the lambda it came from.
    auto run = [](std::chrono::milliseconds limit, awaitable<T> op) -> awaitable<std::variant<Try<T>, std::monostate>> {
        using namespace asio::experimental::awaitable_operators;
        co_return co_await (attempt(std::move(op)) || expire(limit));
    };
    auto strand = asio::make_strand(co_await asio::this_coro::executor);
    auto outcome = co_await asio::co_spawn(strand, run(limit, std::move(op)), use_awaitable);
    // Index 0 is the attempt, index 1 the timer. With a limit of 10000 ms, an operation that
    // throws after 3 s gives index 0 with `error` set and is rethrown below; one still running at
    // 10 s gives index 1 and TimedOut.
    if (outcome.index() == 1) throw TimedOut(late);
    auto& tried = std::get<0>(outcome);
    if (tried.error) std::rethrow_exception(tried.error);
    co_return std::move(*tried.value);
}

std::string trimmed_url(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

std::optional<fr::FriendChat> copy_on(app::App& app, std::string_view host_id, std::string_view chat_id) {
    return app.store.get<fr::FriendChat>(Table::FriendChats, key(host_id, chat_id));
}

// Decides which chats resume() follows again. Monitoring counts as live here although alert_for
// treats it as resting, and a waiting prompt makes even an idle chat live.
bool live(const dom::AgentSession& s) {
    using A = dom::AgentActivity;
    return s.activity == A::Working || s.activity == A::NeedsInput || s.activity == A::Monitoring ||
           (s.friend_ && !s.friend_->pendingPrompts.empty());
}

enum class Alert { None, Finished, Failed };

// Judges the step between two states, not the new state alone. Working to Idle is Finished, and
// Idle to Error is Failed, but Monitoring to Idle and Error to Error give None, so a chat that was
// not busy never reports that it finished.
Alert alert_for(dom::AgentActivity before, dom::AgentActivity after) {
    using A = dom::AgentActivity;
    bool was_busy = before == A::Working || before == A::NeedsInput;
    bool was_resting = before == A::Idle || before == A::Monitoring;
    if (was_busy && (after == A::Idle || after == A::Monitoring)) return Alert::Finished;
    if ((was_busy || was_resting) && after == A::Error) return Alert::Failed;
    return Alert::None;
}

// A copy is changed only by events of its own host.
void update(app::App& app, const std::string& host_id, const dom::AgentSession& session) {
    std::optional<fr::FriendChat> chat;
    try {
        chat = copy_on(app, host_id, session.id);
    } catch (const std::exception&) {
    }
    // An incoming session never creates a copy. refresh() passes in each session the host lists,
    // and those without a copy here are dropped at this point; a copy that cannot be read is
    // treated the same way.
    if (!chat) return;
    // Taken before the session is overwritten, since the alert depends on the old state.
    auto before = chat->session.activity;
    chat->session = session;
    try {
        save(app, *chat);
    } catch (const std::exception& e) {
        log()->warn("saving a friend chat failed session={} error={}", session.id, e.what());
        return;
    }
    // Reached only once the new state is stored, which keeps repeats quiet: Working to Idle alerts
    // once, and when a refresh brings the same Idle again, `before` is already Idle and the result
    // is None.
    auto alert = alert_for(before, session.activity);
    if (alert == Alert::None) return;
    try {
        push::notify_some(app,
                          push::Message{"@" + chat->handle + " · " + chat->projectName,
                                        session.title + (alert == Alert::Finished ? " finished" : " stopped with an error"),
                                        std::nullopt, session.id},
                          false);
    } catch (const std::exception& e) {
        log()->warn("friend chat alert failed error={}", e.what());
    }
}

} // namespace

// Each branch looks for a copy under this host's key first, so an event for a chat id that is held
// only from another host has no effect. Kinds of event other than these three are ignored.
void apply_event(app::App& app, const std::string& host_id, const mg_client::Event& event) {
    if (const auto* changed = event.get<evs::SessionChanged>()) {
        update(app, host_id, changed->session);
    } else if (const auto* removed = event.get<evs::SessionRemoved>()) {
        try {
            if (!copy_on(app, host_id, removed->sessionId)) return;
            app.store.remove(Table::FriendChats, key(host_id, removed->sessionId));
        } catch (const std::exception& e) {
            log()->warn("removing a friend chat failed session_id={} error={}", removed->sessionId, e.what());
            return;
        }
        // Sent after the row is gone. A failed removal has returned above, so clients are not told
        // of a removal that did not happen.
        app.emit(core::events::Event{"friendChatRemoved", json::Value::object({{"sessionId", json::Value(removed->sessionId)}})});
    } else if (const auto* appended = event.get<evs::JournalAppended>()) {
        try {
            if (!copy_on(app, host_id, appended->item.sessionId)) return;
        } catch (const std::exception&) {
            return;
        }
        // Journal items are passed on but not stored; the lookup above only decides whether this
        // chat concerns the user.
        app.emit(core::events::make("friendJournalAppended", appended->item));
    }
}

namespace {

using EventFeed = channels::Subscription<mg_client::Event>;

// Empties the feed without waiting for more. Lagged is stepped over here because both callers go
// on to write a requested session list: refresh() already has it in hand, and the Save branch of
// follow calls refresh() next.
void apply_received(app::App& app, const std::string& host_id, EventFeed& events) {
    for (;;) {
        auto r = events.try_receive();
        if (r.is_item()) {
            apply_event(app, host_id, *r.item);
            continue;
        }
        if (r.status == channels::Received<mg_client::Event>::Status::Lagged) continue;
        return;
    }
}

// The reference parameters point into the frame of follow, which awaits this call and so outlives
// it. On a failed request the copies and the feed are left as they are, and follow carries on.
awaitable<void> refresh(app::App& app, const std::string& host_id, ConnectionPtr connection, EventFeed& events) {
    std::vector<dom::AgentSession> sessions;
    try {
        const auto asking = Request::make<K::PeerSessions>();
        sessions = co_await connection->request<std::vector<dom::AgentSession>>(asking);
    } catch (const std::exception& e) {
        log()->warn("reading a friend's chats failed host_id={} error={}", host_id, e.what());
        co_return;
    }
    // Events that came in while the request was under way go first and the answer is written over
    // them. Left in the feed, they would be applied later and could put an older state over the
    // newer answer.
    apply_received(app, host_id, events);
    for (const auto& s : sessions) update(app, host_id, s);
}

// The one task that applies a host's events, saves and refreshes, one at a time.
awaitable<void> follow(AppPtr app, std::string host_id, ConnectionPtr connection, EventFeed events,
                       channels::Receiver<FollowerTask> tasks) {
    using Status = channels::Received<mg_client::Event>::Status;
    // The task queue was made with this same doorbell in connection(), so a single wait wakes for
    // a new event as well as for a new task.
    auto bell = events.doorbell();
    std::deque<FollowerTask> waiting;
    bool stopped = false;
    while (!stopped) {
        // Each turn looks at both the feed and the tasks, and only a turn that found nothing in
        // either waits on the bell. After any work the loop looks again before it sleeps.
        bool busy = false;
        auto r = events.try_receive();
        if (r.status == Status::Closed) break;
        if (r.is_item()) {
            apply_event(*app, host_id, *r.item);
            busy = true;
        } else if (r.status == Status::Lagged) {
            co_await refresh(*app, host_id, connection, events);
            busy = true;
        }
        if (waiting.empty()) tasks.drain(waiting);
        if (!waiting.empty()) {
            auto task = std::move(waiting.front());
            waiting.pop_front();
            busy = true;
            if (auto* s = std::get_if<Save>(&task)) {
                // Events already received may be older than the answer this task carries. They are
                // applied before the save so that they cannot overwrite it afterwards.
                apply_received(*app, host_id, events);
                Outcome outcome;
                try {
                    save(*app, s->chat);
                } catch (...) {
                    outcome.error = std::current_exception();
                }
                s->reply.send(outcome);
                // Catches up on what changed since the answer was given: for a new chat there was
                // no copy until now, and events without a copy are dropped. The reply goes out
                // first, so the caller does not wait for this request.
                co_await refresh(*app, host_id, connection, events);
            } else if (std::holds_alternative<Refresh>(task)) {
                co_await refresh(*app, host_id, connection, events);
            } else {
                // Tasks still in `waiting` behind the Stop are not run.
                stopped = true;
            }
        }
        if (!busy && !co_await bell->wait()) break;
    }
    // Makes later sends fail, which hand() reports as false and save_through() as a closed
    // connection.
    tasks.close();
    log()->info("friend's host connection closed host_id={}", host_id);
}

awaitable<ConnectionPtr> dial(AppPtr app, std::string host_id) {
    auto relay = relay_client::handle(*app);
    if (!relay) throw std::runtime_error(std::string(no_relay));
    auto account = require_account(*app);
    auto keys = account_keys(*app);
    // Trimming keeps the join exact: a relay url ending in `//` still gets one slash before
    // `connect`.
    auto url = trimmed_url(relay->url) + "/connect/" + host_id;
    std::string name = "@" + account.handle;
    std::string late = "the friend's host " + host_id + " did not answer";
    auto connection = co_await within(dial_limit, mg_client::Connection::connect(url, keys, std::move(name)), std::move(late));
    auto key = mg_crypto::base64_decode(connection->host_hello().hostStatic);
    // The size has to be checked before the fixed 32-byte span is made over the key. The host id
    // is then derived from the key the host presented and compared with the one asked for, so a
    // connection that ends at a different host is refused before anyone uses it.
    if (key.size() != 32) throw std::runtime_error("host key is not 32 bytes");
    if (mg_crypto::host_id_for(std::span<const std::uint8_t, 32>(key.data(), 32)) != host_id)
        throw std::runtime_error("the relay connected to another host than " + host_id);
    log()->info("connected to a friend's host host_id={}", host_id);
    co_return connection;
}

// Gives the gate back when the scope ends, by return or by exception. Build it only after
// async_send has completed: it takes out one message, which would otherwise be the one of another
// holder.
struct GateHold {
    std::shared_ptr<Gate> gate;
    ~GateHold() { gate->try_receive([](boost::system::error_code) {}); }
};

// Hands a task to the host's follow task; false when it has ended.
bool hand(app::App& app, const std::string& host_id, FollowerTask task) {
    auto link = links_of(app).find(host_id);
    return link && link->follower.send(std::move(task));
}

awaitable<void> save_through(AppPtr app, fr::FriendChat chat) {
    auto link = links_of(*app).find(chat.hostId);
    if (!link) throw std::runtime_error("not connected to host " + chat.hostId);
    auto [reply, outcome] = channels::make_queue<Outcome>(co_await asio::this_coro::executor);
    // The answer is handed over instead of saved here, so that it is ordered with the host's
    // events. A link must already exist, which is why callers go through connection() first.
    if (!link->follower.send(Save{std::move(chat), std::move(reply)}))
        throw std::runtime_error("the friend's host connection closed");
    auto got = co_await outcome.receive();
    if (!got) throw std::runtime_error("the friend's host connection closed");
    if (got->error) std::rethrow_exception(got->error);
}

// save() takes the store key from session.id, so without this check an answer for another chat
// would be stored under that chat's key.
void require_same_chat(const dom::AgentSession& session, std::string_view expected) {
    if (session.id != expected) throw std::runtime_error("the friend's host answered for another chat");
}

} // namespace

// Host `h1` and chat `c7` give `h1:c7`, so equal chat ids on two hosts do not share a row.
std::string key(std::string_view host_id, std::string_view chat_id) {
    return std::string(host_id) + ":" + std::string(chat_id);
}

awaitable<ConnectionPtr> connection(AppPtr app, std::string host_id) {
    auto& links = links_of(*app);
    if (auto link = links.find(host_id); link && !link->connection->is_closed()) co_return link->connection;
    auto gate = links.gate_on(co_await asio::this_coro::executor);
    co_await gate->async_send(boost::system::error_code{}, use_awaitable);
    GateHold hold{gate};
    // Looked up again because another caller may have finished dialling this host while this one
    // waited at the gate. Without it, each waiter would dial in turn and replace the link before
    // it.
    if (auto link = links.find(host_id); link && !link->connection->is_closed()) co_return link->connection;

    auto connection = co_await dial(app, host_id);
    auto ex = co_await asio::this_coro::executor;
    // Subscribed before the link is published, so the follow task has its feed by the time anyone
    // can use the connection or send it a task.
    auto events = connection->events(ex);
    auto [sender, receiver] = channels::make_queue<FollowerTask>(events.doorbell());
    asio::co_spawn(asio::make_strand(ex), follow(app, host_id, connection, std::move(events), std::move(receiver)),
                   asio::detached);
    {
        std::lock_guard lock(links.mutex);
        links.table[host_id] = HostLink{connection, std::move(sender)};
    }
    co_return connection;
}

void close_hosts(app::App& app, const std::set<std::string>& host_ids) {
    auto& links = links_of(app);
    std::vector<HostLink> gone;
    {
        // The entries leave the table under the lock and are told to stop after it is released.
        // From the erase on, connection() finds no link for these hosts and would dial anew.
        std::lock_guard lock(links.mutex);
        for (const auto& id : host_ids)
            if (auto it = links.table.find(id); it != links.table.end()) {
                gone.push_back(std::move(it->second));
                links.table.erase(it);
            }
    }
    for (auto& link : gone) link.follower.send(Stop{});
}

fr::FriendChat chat(app::App& app, std::string_view chat_id) {
    // The store key needs the host id as well, so a chat id alone means a scan over the copies.
    for (auto& c : app.store.all<fr::FriendChat>(Table::FriendChats))
        if (c.session.id == chat_id) return std::move(c);
    throw store::NotFound(Table::FriendChats, chat_id);
}

void save(app::App& app, const fr::FriendChat& chat) {
    // Stored before it is broadcast: if put throws, no event goes out and the caller gets the
    // exception.
    app.store.put(Table::FriendChats, key(chat.hostId, chat.session.id), chat);
    app.emit(core::events::make("friendChatChanged", chat));
}

void remove(app::App& app, std::string_view chat_id) {
    for (const auto& c : app.store.all<fr::FriendChat>(Table::FriendChats))
        if (c.session.id == chat_id) app.store.remove(Table::FriendChats, key(c.hostId, c.session.id));
    app.emit(core::events::Event{"friendChatRemoved", json::Value::object({{"sessionId", json::Value(std::string(chat_id))}})});
}

awaitable<std::vector<fr::FriendProject>> projects(AppPtr app, std::string handle) {
    auto friend_ = friend_named(*app, handle);
    std::vector<fr::FriendProject> out;
    for (const auto& host : friend_.hosts) {
        auto list = [](AppPtr app, std::string host_id) -> awaitable<std::vector<fr::FriendProject>> {
            auto c = co_await connection(app, host_id);
            const auto asking = Request::make<K::PeerProjects>();
            co_return co_await c->request<std::vector<fr::FriendProject>>(asking);
        };
        // Hosts are asked one after another, so three silent ones take about 30 s in all. A
        // failure is kept to its own host, whereas an unknown handle has already thrown above.
        try {
            std::string late = "timed out";
            auto got = co_await within(listing_limit, list(app, host.hostId), std::move(late));
            out.insert(out.end(), got.begin(), got.end());
        } catch (const TimedOut&) {
            log()->warn("listing a friend's projects timed out host={}", host.hostName);
        } catch (const std::exception& e) {
            log()->warn("listing a friend's projects failed host={} error={}", host.hostName, e.what());
        }
    }
    co_return out;
}

awaitable<fr::FriendChat> start(AppPtr app, std::string handle, std::string host_id, std::string project_id,
                                std::string text) {
    auto friend_ = friend_named(*app, handle);
    // Points into friend_.hosts, as `project` below points into `offered`. Both owners live in
    // this coroutine's frame and must stay unchanged until the copy is built.
    const fr::FriendHost* host = nullptr;
    for (const auto& h : friend_.hosts)
        if (h.hostId == host_id) host = &h;
    if (!host) throw std::runtime_error("@" + friend_.handle + " has no host " + host_id + " online");
    auto c = co_await connection(app, host_id);
    const auto listing = Request::make<K::PeerProjects>();
    auto offered = co_await c->request<std::vector<fr::FriendProject>>(listing);
    const fr::FriendProject* project = nullptr;
    for (const auto& p : offered)
        if (p.projectId == project_id) project = &p;
    if (!project)
        throw std::runtime_error("@" + friend_.handle + " does not share project " + project_id + " on " + host->hostName);
    // No chat id is given, which asks for a new chat; send() passes the existing id in the same
    // place. The new id is known only from the answer, so the check for duplicates has to follow
    // the request.
    const auto asking = Request::make<K::PeerAsk>(req::PeerAsk{project_id, std::nullopt, std::move(text)});
    auto session = co_await c->request<dom::AgentSession>(asking, ask_limit);
    // Chat ids name copies to clients: one that another host already uses is refused.
    for (const auto& known : app->store.all<fr::FriendChat>(Table::FriendChats))
        if (known.session.id == session.id && known.hostId != host_id)
            throw std::runtime_error("chat " + session.id + " already exists on another friend's host");
    fr::FriendChat chat{std::move(session), friend_.handle, host->hostId, host->hostName, project_id, project->name};
    co_await save_through(app, chat);
    co_return chat;
}

awaitable<void> send(AppPtr app, std::string chat_id, std::string text) {
    auto copy = chat(*app, chat_id);
    auto c = co_await connection(app, copy.hostId);
    const auto asking = Request::make<K::PeerAsk>(req::PeerAsk{copy.projectId, chat_id, std::move(text)});
    auto session = co_await c->request<dom::AgentSession>(asking, ask_limit);
    require_same_chat(session, chat_id);
    // Only the session is replaced; the handle, host and project noted at the start of the chat
    // are kept.
    copy.session = std::move(session);
    co_await save_through(app, std::move(copy));
}

awaitable<void> cancel(AppPtr app, std::string chat_id) {
    auto copy = chat(*app, chat_id);
    auto c = co_await connection(app, copy.hostId);
    const auto cancelling = Request::make<K::PeerCancel>(req::SessionRef{chat_id});
    auto v = co_await c->request_value(cancelling);
    // The host confirms with a null value, and anything else counts as an error. Nothing is stored
    // here: the copy changes when the host reports the session's new state.
    if (!v.is_null()) throw std::runtime_error("invalid type: expected unit, got " + json::to_text(v));
}

awaitable<dom::JournalPage> journal(AppPtr app, std::string chat_id, std::optional<std::int64_t> before) {
    auto copy = chat(*app, chat_id);
    auto c = co_await connection(app, copy.hostId);
    const auto reading = Request::make<K::PeerJournal>(req::SessionPage{chat_id, before});
    co_return co_await c->request<dom::JournalPage>(reading);
}

void resume(const AppPtr& app, asio::any_io_executor ex) {
    auto run = [](AppPtr app) -> awaitable<void> {
        try {
            std::set<std::string> online;
            for (const auto& f : friends(*app))
                for (const auto& h : f.hosts) online.insert(h.hostId);
            std::set<std::string> hosts;
            // Needs both a friend's host in the current list and a chat that is still live. The
            // set makes sure a host with several such chats is handled once.
            for (const auto& c : app->store.all<fr::FriendChat>(Table::FriendChats))
                if (online.count(c.hostId) && live(c.session)) hosts.insert(c.hostId);
            for (const auto& id : hosts) {
                co_await connection(app, id);
                // Connecting brings only events from now on, so a refresh is asked for to catch up
                // on what changed while the host was not followed.
                hand(*app, id, Refresh{});
            }
        } catch (const std::exception& e) {
            log()->warn("following friends' chats failed error={}", e.what());
        }
    };
    // The lambda is gone once resume() returns while its coroutine may still be running, so the
    // App is passed as a parameter, which also keeps it alive.
    asio::co_spawn(asio::make_strand(ex), run(app), asio::detached);
}

} // namespace mgd::friends::links
