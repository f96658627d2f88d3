#pragma once
// The agents a host can run: the user's settings per provider, the agents chats start with, and
// what clients are told about each provider.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/json.hpp"

namespace mg_proto::domain {

inline constexpr std::string_view builtin_agent_id = "claude";

struct ProviderConfig {
    std::string id;
    std::string name;
    bool enabled = false;
    // In place of the agent's own; a leading "~/" stands for the home folder.
    std::optional<std::string> command;
    // In place of the agent's own; an empty list means no arguments, none the agent's own.
    std::optional<std::vector<std::string>> args;
    // On top of the agent's own environment; may hold API keys.
    std::map<std::string, std::string> env;

    static constexpr std::string_view json_name = "ProviderConfig";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &ProviderConfig::id),       required("name", &ProviderConfig::name),
                          required("enabled", &ProviderConfig::enabled), optional("command", &ProviderConfig::command),
                          optional("args", &ProviderConfig::args),   required("env", &ProviderConfig::env)};
    }
    friend bool operator==(const ProviderConfig&, const ProviderConfig&) = default;
};

struct AgentDefinition {
    std::string id;
    std::string name;

    static constexpr std::string_view json_name = "AgentDefinition";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &AgentDefinition::id), required("name", &AgentDefinition::name)};
    }
    friend bool operator==(const AgentDefinition&, const AgentDefinition&) = default;
};

// Only written for clients.
struct ProviderInfo {
    ProviderConfig config;
    std::string description;
    std::string source;
    std::optional<std::string> command;
    std::vector<std::string> args;
    bool available = false;
    bool installable = false;
    bool overridden = false;
    bool unverified = false;
    bool hostDefault = false;

    static constexpr std::string_view json_name = "ProviderInfo";
    static auto json_fields() {
        using namespace json::fields;
        using P = ProviderInfo;
        return std::tuple{required("config", &P::config),       required("description", &P::description),
                          required("source", &P::source),       optional("command", &P::command),
                          required("args", &P::args),           required("available", &P::available),
                          required("installable", &P::installable), required("overridden", &P::overridden),
                          required("unverified", &P::unverified), required("hostDefault", &P::hostDefault)};
    }
    friend bool operator==(const ProviderInfo&, const ProviderInfo&) = default;
};

} // namespace mg_proto::domain
