/*
 * Answers the Unity requests by handing them to the Unity monitor and actions; quitting and
 * changing play mode reply once the awaited action is done, while opening is a plain call.
 */
#include "mgd/rpc/unity.hpp"

#include "mgd/app/app.hpp"
#include "mgd/unity/actions.hpp"
#include "mgd/unity/monitor.hpp"

namespace mgd::rpc::unity {

using mg_proto::json::Value;
using K = RequestKind;

boost::asio::awaitable<Value> unity_states_list(Call&) {
    auto m = mgd::unity::monitor();
    // Without a monitor the reply is an empty list, not an error.
    co_return ok(m ? m->states() : std::vector<mg_proto::domain::UnityState>{});
}

boost::asio::awaitable<Value> unity_open(Call& call) {
    mgd::unity::open(call.app, call.params<K::UnityOpen>().workspaceId);
    co_return none();
}

boost::asio::awaitable<Value> unity_quit(Call& call) {
    // The id is copied out of the request so that the awaited action can own its string.
    std::string id = call.params<K::UnityQuit>().workspaceId;
    co_await mgd::unity::quit(*call.app, std::move(id));
    co_return none();
}

boost::asio::awaitable<Value> unity_set_play_mode(Call& call) {
    const auto& p = call.params<K::UnitySetPlayMode>();
    std::string id = p.workspaceId;
    auto mode = p.playMode;
    co_await mgd::unity::set_play_mode(*call.app, std::move(id), mode);
    co_return none();
}

} // namespace mgd::rpc::unity
