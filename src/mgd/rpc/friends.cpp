/*
 * Carries friend requests to mgd::friends: list changes become relay requests that are awaited,
 * and the user's chats on friends' hosts go through fr::links. Setting access, removing a chat and
 * declining a prompt finish without suspending. The arms use the Call by reference across
 * suspensions, so it must live until the arm has ended. A separate function hooks the same friend
 * lookup into the server, so that connections and events are matched to friends there.
 */
#include "mgd/rpc/friends.hpp"

#include "mgd/app/app.hpp"
#include "mgd/friends/access.hpp"
#include "mgd/friends/account.hpp"
#include "mgd/friends/links.hpp"
#include "mgd/friends/list.hpp"
#include "mgd/friends/peer.hpp"
#include "mgd/server/connection.hpp"

namespace mgd::rpc::friends {

// Relay requests are built in a variable first: a conversion in a coroutine's argument list is
// destroyed twice by this compiler.

namespace asio = boost::asio;
namespace rel = mg_proto::relay;
namespace json = mg_proto::json;
namespace fr = mgd::friends;
using json::Value;
using K = RequestKind;

asio::awaitable<Value> friend_search(Call& call) {
    rel::RelayRequest r = rel::FriendSearch{call.params<K::FriendSearch>().query};
    auto v = co_await fr::request_value(call.app, std::move(r));
    // The relay's answer is read as a list of strings before it is wrapped, so the client is sent
    // that shape and not whatever JSON the relay returned.
    co_return ok(json::from_value<std::vector<std::string>>(v));
}

asio::awaitable<Value> friend_add(Call& call) {
    rel::RelayRequest r = rel::FriendAdd{call.params<K::FriendAdd>().handle};
    auto v = co_await fr::request_value(call.app, std::move(r));
    // Whether the relay made a new request or the two were friends already says nothing here.
    json::from_value<bool>(v);
    co_return none();
}

asio::awaitable<Value> friend_invite(Call& call) {
    rel::RelayRequest r = rel::FriendInvite{call.params<K::FriendInvite>().email};
    // request is used where the reply carries nothing from the relay; request_value is for the
    // arms that still have to read the answer.
    co_await fr::request(call.app, std::move(r));
    co_return none();
}

asio::awaitable<Value> friend_respond(Call& call) {
    const auto& p = call.params<K::FriendRespond>();
    rel::RelayRequest r = rel::FriendRespond{p.requestId, p.accept};
    co_await fr::request(call.app, std::move(r));
    co_return none();
}

asio::awaitable<Value> friend_invite_accept(Call& call) {
    rel::RelayRequest r = rel::FriendInviteAccept{call.params<K::FriendInviteAccept>().token};
    co_await fr::request(call.app, std::move(r));
    co_return none();
}

asio::awaitable<Value> friend_remove(Call& call) {
    rel::RelayRequest r = rel::FriendRemove{call.params<K::FriendRemove>().handle};
    co_await fr::request(call.app, std::move(r));
    co_return none();
}

asio::awaitable<Value> friend_access_set(Call& call) {
    // No relay request and no await here: the call returns before the null reply is made, so a
    // throw reaches the client as a failure.
    fr::access::set(*call.app, call.params<K::FriendAccessSet>().access);
    co_return none();
}

asio::awaitable<Value> friend_projects(Call& call) {
    auto projects = co_await fr::links::projects(call.app, call.params<K::FriendProjects>().handle);
    co_return ok(projects);
}

asio::awaitable<Value> friend_chat_start(Call& call) {
    const auto& p = call.params<K::FriendChatStart>();
    auto chat = co_await fr::links::start(call.app, p.handle, p.hostId, p.projectId, p.text);
    co_return ok(chat);
}

asio::awaitable<Value> friend_chat_send(Call& call) {
    const auto& p = call.params<K::FriendChatSend>();
    co_await fr::links::send(call.app, p.sessionId, p.text);
    co_return none();
}

asio::awaitable<Value> friend_chat_cancel(Call& call) {
    co_await fr::links::cancel(call.app, call.params<K::FriendChatCancel>().sessionId);
    co_return none();
}

asio::awaitable<Value> friend_chat_journal(Call& call) {
    const auto& p = call.params<K::FriendChatJournal>();
    auto page = co_await fr::links::journal(call.app, p.sessionId, p.beforeSeq);
    co_return ok(page);
}

asio::awaitable<Value> friend_chat_remove(Call& call) {
    fr::links::remove(*call.app, call.params<K::FriendChatRemove>().sessionId);
    co_return none();
}

asio::awaitable<Value> friend_prompt_approve(Call& call) {
    const auto& p = call.params<K::FriendPromptApprove>();
    // Approving is awaited, so the reply goes out only after that work has ended; an exception
    // from it replaces the null reply.
    co_await fr::peer::approve(call.app, p.sessionId, p.promptId);
    co_return none();
}

asio::awaitable<Value> friend_prompt_decline(Call& call) {
    const auto& p = call.params<K::FriendPromptDecline>();
    fr::peer::decline(*call.app, p.sessionId, p.promptId);
    co_return none();
}

asio::awaitable<Value> peer(Call& call) {
    // Needs a connection whose friend_handle is set, as the dereference relies on it. The whole
    // request is passed on instead of one kind's parameters, because this arm is not tied to a
    // single kind.
    co_return co_await fr::peer::handle(call.app, *call.connection->friend_handle, call.request);
}

// Overwrites friend_for_key and event_for but wraps connection_admitted: the hook found there is
// moved into the new lambda and still runs. Anything to be kept must be set before this call, and
// assigning connection_admitted afterwards would drop the friendship check.
void hook_friends(server::Hooks& hooks) {
    hooks.friend_for_key = [](app::App& app, const std::string& key) { return fr::friend_for_key(app, key); };
    hooks.event_for = [](app::App& app, const std::string& handle, const core::events::Posted& event) {
        return fr::peer::event_for(app, handle, event);
    };
    // A friendship may end between the friend's hello and its tracking, where the removal's cut-off
    // cannot see it. Tracked first, then the stored friends read: a removal stores the list before
    // it reads the registry, so one of the two always sees the other.
    hooks.connection_admitted = [admitted = std::move(hooks.connection_admitted)](app::App& app,
                                                                                  const server::ConnectionPtr& c) {
        // The earlier hook may be empty, hence the test before calling it.
        if (admitted) admitted(app, c);
        // Connections without a friend_handle skip the lookup. For one admitted as "ann", the key
        // must still give "ann"; no friend, or another handle, closes it.
        if (c->friend_handle && fr::friend_for_key(app, c->key) != c->friend_handle)
            c->close(fr::no_longer_a_friend(*c->friend_handle));
    };
}

} // namespace mgd::rpc::friends
