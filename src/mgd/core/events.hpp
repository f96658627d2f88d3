#pragma once
// The host event channel: every event goes to every subscriber; a subscriber that falls more than
// `capacity` events behind loses the oldest ones and is told how many.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "mg_client/channels.hpp"
#include "mg_proto/json.hpp"

namespace mgd::core::events {

// One host event: its kind ("sessionChanged", ...) and its data, sent unchanged to every client.
struct Event {
    std::string name;
    mg_proto::json::Value data;

    static constexpr std::string_view json_name = "Event";
    static auto json_fields() {
        using namespace mg_proto::json::fields;
        return std::tuple{required("name", &Event::name), required("data", &Event::data)};
    }
    friend bool operator==(const Event&, const Event&) = default;
};

// An event whose data is a record, written with the record's own value writer.
template <class T>
Event make(std::string name, const T& data) {
    return Event{std::move(name), mg_proto::json::to_value(data)};
}

// An event as the channel carries it: written once as the host message that clients receive,
// {"type":"event","event":{"name":...,"data":...}}, however many connections forward it.
struct Posted : Event {
    std::string message;
    explicit Posted(Event e);
    // With the message already written: the very text Posted(e) would write.
    Posted(Event e, std::string message) : Event(std::move(e)), message(std::move(message)) {}
};

using EventPtr = std::shared_ptr<const Posted>;

// What a subscription yields.
struct Lagged {
    std::uint64_t skipped = 0;
};
struct Empty {};
struct Closed {};
using Received = std::variant<EventPtr, Lagged, Empty, Closed>;

using Doorbell = mg_client::channels::Doorbell;

class Subscription {
public:
    Subscription() = default;
    Subscription(Subscription&&) noexcept = default;
    Subscription& operator=(Subscription&&) noexcept = default;

    // The next event without waiting: an event, Lagged (then the next call goes on with the
    // oldest event still held), Empty or Closed.
    Received try_next();
    // Waits until there is an event, a lag or the end of the channel; never yields Empty.
    boost::asio::awaitable<Received> next();

private:
    friend class Broadcast;
    explicit Subscription(mg_client::channels::Subscription<Posted> inner) : inner_(std::move(inner)) {}
    mg_client::channels::Subscription<Posted> inner_;
};

class Broadcast {
public:
    explicit Broadcast(std::size_t capacity = 4096) : inner_(capacity) {}

    // Never blocks; without subscribers the event is dropped.
    void send(Event event);
    // The events in order, waking each subscriber once.
    void send_all(std::vector<Event> events);
    void send_all(std::vector<EventPtr> events);
    // Sees every event sent after this call. `next()` waits on `executor`.
    Subscription subscribe(boost::asio::any_io_executor executor);
    // Every send rings `bell`, which the subscriber may share with other sources it waits on.
    Subscription subscribe(std::shared_ptr<Doorbell> bell);
    std::size_t subscriber_count() const { return inner_.subscriber_count(); }
    // Subscribers then see Closed once they have taken what is left.
    void close() { inner_.close(); }

private:
    mg_client::channels::Broadcast<Posted> inner_;
};

} // namespace mgd::core::events
