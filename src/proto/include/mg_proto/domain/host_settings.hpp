#pragma once
// Host-wide settings, and whether agent chats may drive the user's Chrome browser.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "mg_proto/json.hpp"

namespace mg_proto::domain {

enum class BrowserExtension { Missing, Installed, Connected };

} // namespace mg_proto::domain

MG_JSON_ENUM(mg_proto::domain::BrowserExtension, "missing", "installed", "connected");

namespace mg_proto::domain {

// Every key is required on read; the defaults apply only while no settings are stored.
struct HostSettings {
    bool resumeInterruptedChats = true;
    bool pickProjectEmojis = true;
    bool agentSleep = true;
    std::uint32_t maxAwakeAgents = 10;
    std::uint64_t sleepAfterSecs = 1800;
    bool cloneWorkspaces = true;
    bool checkForUpdates = true;

    static constexpr std::string_view json_name = "HostSettings";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("resumeInterruptedChats", &HostSettings::resumeInterruptedChats),
                          required("pickProjectEmojis", &HostSettings::pickProjectEmojis),
                          required("agentSleep", &HostSettings::agentSleep),
                          required("maxAwakeAgents", &HostSettings::maxAwakeAgents),
                          required("sleepAfterSecs", &HostSettings::sleepAfterSecs),
                          required("cloneWorkspaces", &HostSettings::cloneWorkspaces),
                          required("checkForUpdates", &HostSettings::checkForUpdates)};
    }

    // The settings in force on a host that never stored any.
    static HostSettings defaults() { return HostSettings{}; }

    // Why the host refuses to store these settings, if it does.
    std::optional<std::string> refusal() const;

    friend bool operator==(const HostSettings&, const HostSettings&) = default;
};

struct BrowserControl {
    bool enabled = false;
    BrowserExtension extension = BrowserExtension::Missing;

    static constexpr std::string_view json_name = "BrowserControl";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("enabled", &BrowserControl::enabled),
                          required("extension", &BrowserControl::extension)};
    }
    friend bool operator==(const BrowserControl&, const BrowserControl&) = default;
};

// The fixed document ids in the store's preferences table.
inline constexpr std::string_view host_settings_document = "host";
inline constexpr std::string_view browser_control_document = "browserControl";
inline constexpr std::string_view user_preferences_document = "user";

} // namespace mg_proto::domain
