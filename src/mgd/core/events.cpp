#include "mgd/core/events.hpp"

namespace mgd::core::events {

namespace {
Received convert(mg_client::channels::Received<Posted>&& r) {
    using S = mg_client::channels::Received<Posted>::Status;
    switch (r.status) {
    case S::Item:
        return EventPtr(std::move(r.item));
    case S::Lagged:
        return Lagged{r.skipped};
    case S::Empty:
        return Empty{};
    case S::Closed:
        break;
    }
    return Closed{};
}
} // namespace

Posted::Posted(Event e) : Event(std::move(e)) {
    message.reserve(64);
    message += R"({"type":"event","event":)";
    mg_proto::json::append_text(message, static_cast<const Event&>(*this));
    message += '}';
}

Received Subscription::try_next() { return convert(inner_.try_receive()); }

boost::asio::awaitable<Received> Subscription::next() {
    auto r = co_await inner_.receive();
    Received out = convert(std::move(r));
    co_return out;
}

void Broadcast::send(Event event) {
    // Nobody listening: skip writing the message.
    if (!inner_.has_subscribers()) return;
    inner_.send(std::make_shared<const Posted>(std::move(event)));
}

void Broadcast::send_all(std::vector<Event> events) {
    if (events.empty() || !inner_.has_subscribers()) return;
    std::vector<EventPtr> posted;
    posted.reserve(events.size());
    for (auto& e : events) posted.push_back(std::make_shared<const Posted>(std::move(e)));
    inner_.send_all(std::move(posted));
}

void Broadcast::send_all(std::vector<EventPtr> events) { inner_.send_all(std::move(events)); }

Subscription Broadcast::subscribe(boost::asio::any_io_executor executor) { return Subscription(inner_.subscribe(std::move(executor))); }

Subscription Broadcast::subscribe(std::shared_ptr<Doorbell> bell) { return Subscription(inner_.subscribe(std::move(bell))); }

} // namespace mgd::core::events
