/*
 * Declares the parameter records for switching browser control, saving host settings, installing a
 * host update and setting Unity's play mode. Each is a plain value whose json_fields maps keys to
 * members, and every key here is required, so a sender states each choice in full.
 */
#pragma once
// Parameters of the browser control, host settings, update and Unity kinds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mg_proto/json/record.hpp"
#include "mg_proto/messages/requests/records.hpp"

namespace mg_proto::messages::requests {

struct BrowserControlSet {
    bool enabled = false;

    static constexpr std::string_view json_name = "BrowserControlSet";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("enabled", &BrowserControlSet::enabled)};
    }
    friend bool operator==(const BrowserControlSet&, const BrowserControlSet&) = default;
};

struct HostSettingsSet {
    // HostSettings sits whole under one key, so a change to its own codec changes this request's
    // JSON without an edit here.
    carried::HostSettings settings;

    static constexpr std::string_view json_name = "HostSettingsSet";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("settings", &HostSettingsSet::settings)};
    }
    friend bool operator==(const HostSettingsSet&, const HostSettingsSet&) = default;
};

// now: exit once the update is in place even while chats are at work.
struct HostUpdateInstall {
    // False is the waiting choice, so a record built in code without setting it doesn't cut off
    // chats at work.
    bool now = false;

    static constexpr std::string_view json_name = "HostUpdateInstall";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("now", &HostUpdateInstall::now)};
    }
    friend bool operator==(const HostUpdateInstall&, const HostUpdateInstall&) = default;
};

struct UnitySetPlayMode {
    std::string workspaceId;
    // The braces value-initialize the member; an enum left without them would be indeterminate in
    // a default-constructed record, and reading or comparing it would be undefined.
    carried::UnityPlayMode playMode{};

    static constexpr std::string_view json_name = "UnitySetPlayMode";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("workspaceId", &UnitySetPlayMode::workspaceId), required("playMode",
                                  &UnitySetPlayMode::playMode)};
    }
    friend bool operator==(const UnitySetPlayMode&, const UnitySetPlayMode&) = default;
};

} // namespace mg_proto::messages::requests
