/*
 * Orders the paired devices for display, builds the links by which hosts learn of each other, and
 * sends the device requests over a host's connection. Each request starts with `live`, whose
 * exception a coroutine stores and rethrows where its task is awaited. Operations that reload the
 * list do so only after the host has accepted the change, through `load`.
 */
#include "MGKit/Client/Devices.hpp"

#include <algorithm>

#include <QLoggingCategory>

#include "MGKit/Client/HostConnection.hpp"

namespace mgkit {

Q_LOGGING_CATEGORY(lcDevices, "orvel.mossy.gecko.devices")

std::string title(const Device& d) { return d.hostLink ? "Host link: " + d.hostLink->hostName : d.name; }

std::string displayName(const Device& d) { return d.hostLink ? d.hostLink->hostName : d.name; }

std::vector<Device> sortedDevices(const std::vector<Device>& devices, const std::string& devicePublicKey) {
    auto out = devices;
    std::stable_sort(out.begin(), out.end(), [&](const Device& a, const Device& b) {
        bool aSelf = a.publicKey == devicePublicKey, bSelf = b.publicKey == devicePublicKey;
        if (aSelf != bSelf) return aSelf;
        // Entries with this device's own key tie, so they keep the host's order whatever their
        // titles.
        if (aSelf) return false;
        return title(a) < title(b);
    });
    return out;
}

std::optional<HostLink> hostLinkFor(const HostRecord& record, const HostInfo& info) {
    if (!record.hostKey) return std::nullopt;
    HostLink link;
    link.hostId = info.hostId;
    link.hostName = info.hostName;
    link.hostKey = *record.hostKey;
    for (const auto& e : record.endpoints) link.endpoints.push_back(e.toString(QUrl::FullyEncoded).toStdString());
    link.relay = info.relay;
    return link;
}

std::vector<HostLinkIntroduction> introductions(const HostLink& joined, const std::vector<HostLink>& others) {
    std::vector<HostLinkIntroduction> out;
    for (const auto& other : others) {
        // With A joined and B and C as others, the result is B's link to A, A's to B, C's to A,
        // A's to C; A itself in `others` is skipped.
        if (other.hostId == joined.hostId) continue;
        out.push_back({joined.hostId, other});
        out.push_back({other.hostId, joined});
    }
    return out;
}

namespace devices {

namespace {
HostConnection& live(HostConnection* c) {
    if (!c || !c->isOpen()) throw HostConnectionError::closed();
    return *c;
}
} // namespace

QCoro::Task<std::vector<Device>> load(HostConnection* connection) {
    auto& c = live(connection);
    auto list = co_await c.request<std::vector<Device>>(HostRequest::devicesList);
    co_return list;
}

QCoro::Task<std::optional<std::vector<Device>>> revoke(HostConnection* connection, Device device) {
    auto& c = live(connection);
    // The connection may be destroyed during the await; the guard then yields null and `load`
    // fails with `closed`.
    QPointer<HostConnection> guard(&c);
    auto request = HostRequest::deviceRevoke(device.publicKey);
    co_await c.perform(std::move(request));
    // Only the reload is inside the try, so a failed revocation still reaches the caller.
    try {
        auto list = co_await load(guard.data());
        co_return list;
    } catch (const std::exception& e) {
        qCWarning(lcDevices, "Reloading the devices after a revocation failed: %s", e.what());
    }
    co_return std::nullopt;
}

QCoro::Task<void> revokeThisDevice(HostConnection* connection, std::string devicePublicKey) {
    auto& c = live(connection);
    auto request = HostRequest::deviceRevoke(std::move(devicePublicKey));
    co_await c.perform(std::move(request));
}

QCoro::Task<std::optional<std::vector<Device>>> addHostLink(HostConnection* connection, HostLink link, bool reload) {
    auto& c = live(connection);
    QPointer<HostConnection> guard(&c);
    auto request = HostRequest::hostLinkAdd(std::move(link));
    co_await c.perform(std::move(request));
    if (!reload) co_return std::nullopt;
    // Unlike in `revoke`, a failed reload is thrown to the caller, although the host already has
    // the link.
    auto list = co_await load(guard.data());
    co_return list;
}

} // namespace devices

} // namespace mgkit
