#pragma once
// The relay handle: the state shared between the control socket's task and everyone else who
// reaches the relay. Requests are matched to answers by id, so any number may wait at once;
// pushes are queued only while the host is registered and dropped otherwise.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

#include "mg_client/channels.hpp"
#include "mg_crypto/bytes.hpp"
#include "mg_crypto/keys.hpp"
#include "mg_proto/friends/account.hpp"
#include "mg_proto/json.hpp"
#include "mg_proto/relay/host_to_relay.hpp"
#include "mg_proto/relay/request.hpp"
#include "mgd/relay_client/relay.hpp"

namespace mgd::app {
class App;
}

namespace mgd::relay_client {

inline constexpr std::chrono::seconds request_limit{30};

// One control session's outbound queue: each item one text message, already written.
using OutboundSender = mg_client::channels::Sender<std::string>;

class Client : public Relay {
public:
    Client(std::string url, std::optional<std::string> public_url);

    const std::string url;
    const std::optional<std::string> public_url;
    // The address given to clients.
    const std::string& advertised() const { return public_url ? *public_url : url; }

    // What the friends feature does at the relay's turns. Set once, before the task starts.
    struct Hooks {
        std::function<void()> registered;
        std::function<void(const mg_proto::friends::RelayFriends&)> friends;
        std::function<void(const std::string& handle)> account_deleted;
        std::function<void()> disconnected;
    };
    Hooks hooks;

    // Queues a push or live-activity message; dropped with a warning while not registered.
    void send(const mg_proto::relay::HostToRelay& message) override;

    // The relay's result, or throws std::runtime_error with "not connected to the relay", "the
    // relay did not answer", "the relay connection closed", "channel closed" or the relay's text.
    boost::asio::awaitable<mg_proto::json::Value> request(mg_proto::relay::RelayRequest request,
                                                          std::chrono::milliseconds limit = request_limit);

    // The relay proof of `keys` for the current challenge, standard base64; throws "not connected
    // to the relay" before registration.
    std::string proof(const mg_crypto::KeyPair& keys) const;

    bool registered() const;
    std::atomic<bool> signed_in{false};

    // For the control session.
    void registered_with(OutboundSender sender, mg_crypto::Bytes32 relay_key, mg_crypto::Bytes nonce);
    using Answer = std::variant<mg_proto::json::Value, std::string>; // a result or the relay's error text
    void reply(std::uint64_t id, Answer answer);
    void disconnected();

private:
    struct Outcome {
        Answer answer;
        bool timed_out = false;
    };
    using Slot = boost::asio::experimental::concurrent_channel<void(boost::system::error_code, Outcome)>;

    mutable std::mutex sender_mutex_;
    OutboundSender sender_;
    struct Challenge {
        mg_crypto::Bytes32 relay_key;
        mg_crypto::Bytes nonce;
    };
    mutable std::mutex challenge_mutex_;
    std::optional<Challenge> challenge_;
    std::mutex pending_mutex_;
    std::map<std::uint64_t, std::shared_ptr<Slot>> pending_;
    std::atomic<std::uint64_t> next_id_{1};
};

// The App's relay handle; none when the relay is off (or a test put another link in its place).
std::shared_ptr<Client> handle(app::App& app);

} // namespace mgd::relay_client
