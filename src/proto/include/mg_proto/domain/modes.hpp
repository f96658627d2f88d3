#pragma once
// What an agent offers a chat besides the conversation: its modes, its configuration options
// with their choices, and its slash commands.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/json.hpp"

namespace mg_proto::domain {

struct AgentMode {
    std::string id;
    std::string name;

    static constexpr std::string_view json_name = "AgentMode";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &AgentMode::id), required("name", &AgentMode::name)};
    }
    friend bool operator==(const AgentMode&, const AgentMode&) = default;
};

struct ConfigOptionValue {
    std::string value;
    std::string name;
    std::optional<std::string> description;

    static constexpr std::string_view json_name = "ConfigOptionValue";
    static auto json_fields() {
        using namespace json::fields;
        // The description may be left off the end of the array form.
        return std::tuple{required("value", &ConfigOptionValue::value), required("name", &ConfigOptionValue::name),
                          defaulted("description", &ConfigOptionValue::description)};
    }
    friend bool operator==(const ConfigOptionValue&, const ConfigOptionValue&) = default;
};

struct ConfigOption {
    std::string id;
    std::string name;
    std::optional<std::string> category;
    std::string currentValue;
    std::vector<ConfigOptionValue> options;

    static constexpr std::string_view json_name = "ConfigOption";
    static auto json_fields() {
        using namespace json::fields;
        // category has a default, so a short array is refused at currentValue, not at category.
        return std::tuple{required("id", &ConfigOption::id), required("name", &ConfigOption::name),
                          defaulted("category", &ConfigOption::category),
                          required("currentValue", &ConfigOption::currentValue),
                          lax("options", &ConfigOption::options)};
    }
    friend bool operator==(const ConfigOption&, const ConfigOption&) = default;
};

struct AvailableCommand {
    std::string name;
    std::string description;
    std::optional<std::string> hint;

    static constexpr std::string_view json_name = "AvailableCommand";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("name", &AvailableCommand::name),
                          required("description", &AvailableCommand::description),
                          optional("hint", &AvailableCommand::hint)};
    }
    friend bool operator==(const AvailableCommand&, const AvailableCommand&) = default;
};

// The option the daemon builds from an agent's model list when the agent offers none of category "model".
inline constexpr std::string_view model_option_id = "_acpModel";

// A chat's command list as its `session_commands` document.
std::string write_command_list(const std::vector<AvailableCommand>& commands);
std::vector<AvailableCommand> read_command_list(std::string_view document);

} // namespace mg_proto::domain
