#pragma once
// Parameters of the host, provider, device and host-link kinds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mg_proto/json/record.hpp"
#include "mg_proto/messages/requests/records.hpp"
#include "mg_proto/messages/request_kinds.hpp"

namespace mg_proto::messages::requests {

// Saves an agent provider's configuration; its own id names the provider.
struct ProviderSet {
    carried::ProviderConfig config;

    static constexpr std::string_view json_name = "ProviderSet";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("config", &ProviderSet::config)};
    }
    friend bool operator==(const ProviderSet&, const ProviderSet&) = default;
};

// Installs a registry agent's download. An archive the registry gives no checksum for is installed
// only when `allowUnverified` says the person confirmed it; older clients leave it out.
struct ProviderInstall {
    std::string id;
    std::optional<bool> allowUnverified;

    static constexpr std::string_view json_name = "ProviderInstall";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &ProviderInstall::id),
                          omitted("allowUnverified", &ProviderInstall::allowUnverified)};
    }
    friend bool operator==(const ProviderInstall&, const ProviderInstall&) = default;
};

// The sending device's push registration; none clears it.
struct DeviceRegisterPush {
    std::optional<carried::PushRegistration> registration;

    static constexpr std::string_view json_name = "DeviceRegisterPush";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{optional("registration", &DeviceRegisterPush::registration)};
    }
    friend bool operator==(const DeviceRegisterPush&, const DeviceRegisterPush&) = default;
};

// The sending device's live-activity registration; none clears it.
struct DeviceRegisterLiveActivity {
    std::optional<carried::LiveActivityRegistration> registration;

    static constexpr std::string_view json_name = "DeviceRegisterLiveActivity";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{optional("registration", &DeviceRegisterLiveActivity::registration)};
    }
    friend bool operator==(const DeviceRegisterLiveActivity&, const DeviceRegisterLiveActivity&) = default;
};

// Removes the paired device with this key (its id).
struct DeviceRevoke {
    std::string publicKey;

    static constexpr std::string_view json_name = "DeviceRevoke";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("publicKey", &DeviceRevoke::publicKey)};
    }
    friend bool operator==(const DeviceRevoke&, const DeviceRevoke&) = default;
};

// Links another host.
struct HostLinkAdd {
    carried::HostLink link;

    static constexpr std::string_view json_name = "HostLinkAdd";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("link", &HostLinkAdd::link)};
    }
    friend bool operator==(const HostLinkAdd&, const HostLinkAdd&) = default;
};

// Runs a whole request, of any kind, on a linked host named by id or name.
struct HostLinkForward {
    std::string host;
    Request request;

    static constexpr std::string_view json_name = "HostLinkForward";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("host", &HostLinkForward::host), required("request", &HostLinkForward::request)};
    }
    friend bool operator==(const HostLinkForward&, const HostLinkForward&) = default;
};

} // namespace mg_proto::messages::requests
