// Host links and this device's pairing: what the host directory asks of one host when it
// introduces hosts to each other or forgets one.
#include "MGKit/Crypto/DeviceIdentity.hpp"
#include "MGKit/Model/HostModelDetail.hpp"

namespace mgkit {

std::optional<HostLink> HostModel::hostLink() const {
    if (!info_) return std::nullopt;
    return hostLinkFor(record_, *info_);
}

QCoro::Task<void> HostModel::addHostLink(HostLink link) {
    auto c = requireConnection();
    co_await devices::addHostLink(c.get(), std::move(link), false);
}

QCoro::Task<void> HostModel::unpairThisDevice() {
    auto c = requireConnection();
    co_await devices::revokeThisDevice(c.get(), DeviceIdentity::publicKeyText(identity_));
}

} // namespace mgkit
