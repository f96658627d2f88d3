#include "mgd/server/pending_hellos.hpp"

#include <algorithm>
#include <vector>

#include <boost/asio/post.hpp>

#include "mgd/server/log.hpp"

namespace mgd::server {

PendingPtr PendingHellos::add(boost::asio::any_io_executor strand, std::string source, const HelloLimits& limits) {
    auto p = std::make_shared<Pending>();
    p->strand = std::move(strand);
    p->source = std::move(source);
    std::vector<PendingPtr> dropped;
    {
        std::lock_guard lock(mutex_);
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
    }
    for (auto& d : dropped)
        boost::asio::post(d->strand, [d] {
            if (d->drop) d->drop();
        });
    if (!dropped.empty()) log()->debug("dropped pending connections count={}", dropped.size());
    return p;
}

void PendingHellos::remove(Pending& p) {
    std::lock_guard lock(mutex_);
    if (p.listed) unlist_locked(p);
}

void PendingHellos::unlist_locked(Pending& p) {
    p.listed = false;
    auto it = from_.find(p.source);
    if (it != from_.end() && --it->second == 0) from_.erase(it);
    pending_.erase(p.at);
}

} // namespace mgd::server
