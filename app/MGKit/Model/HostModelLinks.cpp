// Paired devices, host links and this device's pairing: what the paired-devices settings and the
// host directory ask of one host.
#include "MGKit/Crypto/DeviceIdentity.hpp"
#include "MGKit/Model/HostModelDetail.hpp"

namespace mgkit {

// Keeps the list of devices paired with the host, and identifies this device by the public key
// text of its identity. devices_ stays null until a list is loaded, and sortedDevices then reads
// as empty. Loading stores a new list through assign with the change signal, and revoking a device
// loads the list again so that it shows the result. The model is checked through a QPointer after
// an await before its state is touched.
std::string HostModel::devicePublicKey() const { return DeviceIdentity::publicKeyText(identity_); }

std::vector<Device> HostModel::sortedDevices() const {
    if (!devices_) return {};
    return mgkit::sortedDevices(*devices_, devicePublicKey());
}

QCoro::Task<void> HostModel::loadDevices() {
    auto c = requireConnection();
    QPointer<HostModel> self(this);
    auto list = co_await devices::load(c.get());
    if (self) assign(devices_, std::optional(std::move(list)), &HostModel::devicesChanged);
}

QCoro::Task<void> HostModel::revokeDevice(Device device) {
    QPointer<HostModel> self(this);
    co_await send(HostRequest::deviceRevoke(device.publicKey));
    if (!self) co_return;
    co_await loadDevices();
}

std::optional<HostLink> HostModel::hostLink() const {
    if (!info_) return std::nullopt;
    return hostLinkFor(record_, *info_);
}

QCoro::Task<void> HostModel::addHostLink(HostLink link) {
    auto c = requireConnection();
    QPointer<HostModel> self(this);
    // A list is asked for only if one was already held. Otherwise devices_ can stay null, and
    // adding a link does not count as loading the devices.
    const bool reload = devices_.has_value();
    auto list = co_await devices::addHostLink(c.get(), std::move(link), reload);
    if (self && list) assign(devices_, std::move(list), &HostModel::devicesChanged);
}

QCoro::Task<void> HostModel::unpairThisDevice() {
    auto c = requireConnection();
    co_await devices::revokeThisDevice(c.get(), DeviceIdentity::publicKeyText(identity_));
}

} // namespace mgkit
