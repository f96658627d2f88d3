#pragma once
// The host as its clients see it, and the parties it admits: paired devices, links to other
// hosts, pairing invites, push registrations and the push messages handed to the relay.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mg_proto/domain/git.hpp"
#include "mg_proto/live_activity/registration.hpp"
#include "mg_proto/domain/provider.hpp"
#include "mg_proto/domain/rate_limits.hpp"
#include "mg_proto/domain/update.hpp"
#include "mg_proto/json.hpp"

namespace mg_proto::domain {

enum class HostKind { Mac, Container, Server };

} // namespace mg_proto::domain

MG_JSON_ENUM(mg_proto::domain::HostKind, "mac", "container", "server");

namespace mg_proto::domain {

// The kind this build reports: "mac" on macOS, "server" elsewhere.
HostKind build_host_kind();

// The reply of `hostInfo`; written only by the host.
struct HostInfo {
    std::string hostId;
    std::string hostName;
    std::string version;
    HostKind kind = HostKind::Server;
    std::vector<AgentDefinition> agents;
    bool unityCli = false;
    std::optional<RateLimits> rateLimits;
    std::optional<std::string> relay; // none: the host runs without a relay
    std::vector<ImportSource> importSources;
    HostUpdate update;

    static constexpr std::string_view json_name = "HostInfo";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("hostId", &HostInfo::hostId),
                          required("hostName", &HostInfo::hostName),
                          required("version", &HostInfo::version),
                          required("kind", &HostInfo::kind),
                          required("agents", &HostInfo::agents),
                          // Always written; readers take it absent or null as false.
                          defaulted<json::NullAsDefaultCodec<bool>>("unityCli", &HostInfo::unityCli),
                          optional("rateLimits", &HostInfo::rateLimits),
                          optional("relay", &HostInfo::relay),
                          required("importSources", &HostInfo::importSources),
                          required("update", &HostInfo::update)};
    }
    friend bool operator==(const HostInfo&, const HostInfo&) = default;
};

// Kept as the device sent it and passed on unchanged.
struct PushRegistration {
    std::string token;
    std::string environment;
    std::string topic;

    static constexpr std::string_view json_name = "PushRegistration";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("token", &PushRegistration::token),
                          required("environment", &PushRegistration::environment),
                          required("topic", &PushRegistration::topic)};
    }
    friend bool operator==(const PushRegistration&, const PushRegistration&) = default;
};

// How to reach another host. Equal when every field is equal, endpoints in the same order.
struct HostLink {
    std::string hostId;
    std::string hostName;
    std::string hostKey; // standard base64 of its 32-byte key; checked when a link is added
    std::vector<std::string> endpoints; // "host:port"; may be empty
    std::optional<std::string> relay;

    static constexpr std::string_view json_name = "HostLink";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("hostId", &HostLink::hostId), required("hostName", &HostLink::hostName),
                          required("hostKey", &HostLink::hostKey), required("endpoints", &HostLink::endpoints),
                          optional("relay", &HostLink::relay)};
    }

    // Reachable with at least one endpoint or a relay.
    bool reachable() const { return !endpoints.empty() || relay.has_value(); }

    friend bool operator==(const HostLink&, const HostLink&) = default;
};

// A paired device or a linked host; stored under its publicKey.
struct Device {
    std::string publicKey;
    std::string name;
    std::int64_t pairedAt = 0;
    std::int64_t lastSeenAt = 0;
    std::optional<PushRegistration> push;
    std::optional<live_activity::LiveActivityRegistration> liveActivity;
    std::optional<HostLink> hostLink; // present: this entry stands for a linked host

    static constexpr std::string_view json_name = "Device";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("publicKey", &Device::publicKey),
                          required("name", &Device::name),
                          required("pairedAt", &Device::pairedAt),
                          required("lastSeenAt", &Device::lastSeenAt),
                          optional("push", &Device::push),
                          optional("liveActivity", &Device::liveActivity),
                          optional("hostLink", &Device::hostLink)};
    }
    friend bool operator==(const Device&, const Device&) = default;
};

// One link in the reply of `hostLinksList`; written only.
struct LinkedHost {
    HostLink link;
    bool online = false;

    static constexpr std::string_view json_name = "LinkedHost";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("link", &LinkedHost::link), required("online", &LinkedHost::online)};
    }
    friend bool operator==(const LinkedHost&, const LinkedHost&) = default;
};

// The reply of `pairingCreate`; written only.
struct PairingInvite {
    std::string token; // 24 random bytes, URL-safe base64 without padding
    std::int64_t expiresAt = 0;
    std::string url;

    static constexpr std::string_view json_name = "PairingInvite";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("token", &PairingInvite::token), required("expiresAt", &PairingInvite::expiresAt),
                          required("url", &PairingInvite::url)};
    }
    friend bool operator==(const PairingInvite&, const PairingInvite&) = default;
};

// The end of an invite's validity: creation time plus its lifetime in minutes.
inline std::int64_t invite_expiry(std::int64_t created_ms, std::int64_t minutes) { return created_ms + minutes * 60000; }

// One push for one device, handed to the relay; written only.
struct PushNotification {
    PushRegistration registration;
    std::string title;
    std::string body;
    std::string threadId;
    std::string hostId;
    std::optional<std::string> workspaceId;
    std::optional<std::string> sessionId;

    static constexpr std::string_view json_name = "PushNotification";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("registration", &PushNotification::registration),
                          required("title", &PushNotification::title),
                          required("body", &PushNotification::body),
                          required("threadId", &PushNotification::threadId),
                          required("hostId", &PushNotification::hostId),
                          optional("workspaceId", &PushNotification::workspaceId),
                          optional("sessionId", &PushNotification::sessionId)};
    }
    friend bool operator==(const PushNotification&, const PushNotification&) = default;
};

// Where the chat that a push names stands, as far as the thread id cares.
enum class PushChat {
    None,             // the push names no chat
    NotStored,        // named, but not stored on this host
    InWorkspace,      // stored, in a workspace
    OutsideWorkspace, // stored, outside every workspace
};

// The notification's group on the device: the workspace id, else "chats" for a stored chat
// outside every workspace, else "friends".
std::string push_thread_id(const std::optional<std::string>& workspace_id, PushChat chat);

} // namespace mg_proto::domain
