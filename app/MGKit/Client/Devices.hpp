#pragma once
// The devices paired with a host and the links between hosts: the app's members of the shared
// records, and the device operations of a host's connection.

#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "MGKit/Client/HostRecord.hpp"
#include "MGKit/Protocol/LiveActivity.hpp"
#include "mg_proto/domain/host.hpp"

namespace mgkit {

class HostConnection;

using Device = mg_proto::domain::Device;
using HostLink = mg_proto::domain::HostLink;
using PairingInvite = mg_proto::domain::PairingInvite;
using PushRegistration = mg_proto::domain::PushRegistration;
using HostInfo = mg_proto::domain::HostInfo;

// "Host link: " and the linked host's name for a link, else the device's name.
std::string title(const Device& d);
std::string displayName(const Device& d);
inline TimePoint lastSeen(const Device& d) { return fromMilliseconds(d.lastSeenAt); }
inline TimePoint expiresAt(const PairingInvite& i) { return fromMilliseconds(i.expiresAt); }

// This device first, then by title in plain code-point order; equal titles keep the host's order.
std::vector<Device> sortedDevices(const std::vector<Device>& devices, const std::string& devicePublicKey);

// How other hosts reach this one: its id and name from its info, the key and addresses the app
// uses, and the relay the host reports. None without a host key.
std::optional<HostLink> hostLinkFor(const HostRecord& record, const HostInfo& info);

struct HostLinkIntroduction {
    std::string recipientId;
    HostLink link;
    friend bool operator==(const HostLinkIntroduction&, const HostLinkIntroduction&) = default;
};

// For each other host (not the joined one): the joined host learns of it, then it of the joined.
std::vector<HostLinkIntroduction> introductions(const HostLink& joined, const std::vector<HostLink>& others);

// The operations need a live connection and fail with `closed` without one, sending nothing.
namespace devices {

QCoro::Task<std::vector<Device>> load(HostConnection* connection);
// Revokes the device, then reloads the list. The revocation's success stands even when the reload
// fails: the list is then none (and the failure logged).
QCoro::Task<std::optional<std::vector<Device>>> revoke(HostConnection* connection, Device device);
QCoro::Task<void> revokeThisDevice(HostConnection* connection, std::string devicePublicKey);
// Hands the link to the host; reloads the list when it was loaded before (none otherwise).
QCoro::Task<std::optional<std::vector<Device>>> addHostLink(HostConnection* connection, HostLink link, bool reload);

} // namespace devices

} // namespace mgkit
