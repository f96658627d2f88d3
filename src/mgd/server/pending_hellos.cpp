#include "mgd/server/pending_hellos.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include <boost/asio/post.hpp>

#include "mgd/server/log.hpp"

namespace mgd::server {

PendingPtr PendingHellos::add(boost::asio::any_io_executor strand, std::string source, const HelloLimits& limits) {
    auto p = std::make_shared<Pending>();
    p->strand = std::move(strand);
    p->source = std::move(source);
    std::vector<PendingPtr> dropped;
    std::optional<Flood> ended;
    bool started = false;
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(mutex_);
        if (flood_ && now - flood_->last >= flood_quiet) ended = std::exchange(flood_, std::nullopt);
        p->at = pending_.insert(pending_.end(), p);
        p->listed = true;
        auto& from = ++from_[p->source];
        if (from > limits.max_pending_per_address) {
            auto oldest = std::find_if(pending_.begin(), pending_.end(),
                                       [&](const PendingPtr& q) { return q->source == p->source; });
            dropped.push_back(*oldest);
            unlist_locked(**oldest);
        }
        while (pending_.size() > limits.max_pending) {
            dropped.push_back(pending_.front());
            unlist_locked(*pending_.front());
        }
        if (!dropped.empty()) {
            if (!flood_) {
                flood_ = Flood{now, 0};
                started = true;
            }
            flood_->last = now;
            flood_->dropped += dropped.size();
        }
    }
    for (auto& d : dropped)
        boost::asio::post(d->strand, [d] {
            if (d->drop) d->drop();
        });
    if (ended) log()->info("connections waiting for their hello are back within bounds dropped={}", ended->dropped);
    if (started)
        log()->warn("too many connections are waiting for their hello, dropping the oldest source={} max_pending={} "
                    "max_pending_per_source={}",
                    p->source, limits.max_pending, limits.max_pending_per_address);
    return p;
}

void PendingHellos::remove(Pending& p) {
    std::lock_guard lock(mutex_);
    if (p.listed) unlist_locked(p);
}

bool PendingHellos::listed(const Pending& p) {
    std::lock_guard lock(mutex_);
    return p.listed;
}

void PendingHellos::unlist_locked(Pending& p) {
    p.listed = false;
    auto it = from_.find(p.source);
    if (it != from_.end() && --it->second == 0) from_.erase(it);
    pending_.erase(p.at);
}

} // namespace mgd::server
