#pragma once
// An agent's modes, models and configuration options as the chat record keeps them: read from
// the answers of "session/new" and "session/load" and from later updates, with the agent's model
// list turned into one more option ("_acpModel") when the agent offers no option for models.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/domain/modes.hpp"
#include "mg_proto/domain/session.hpp"
#include "mg_proto/json.hpp"

namespace mgd::agents::session {

namespace json = mg_proto::json;
namespace dom = mg_proto::domain;

// The choices of a select option, groups (entries with their own "options") replaced by their
// flattened choices, in order. Anything but an array gives none.
json::Array flat_choices(const json::Value& choices);

// One element of a "configOptions" array, its choices flattened; none when it does not read.
std::optional<dom::ConfigOption> config_option(const json::Value& element);
// Every element that reads, in order; anything but an array gives none.
std::vector<dom::ConfigOption> config_options(const json::Value& options);

// The "_acpModel" option from the answer's "models", unless `options` already has one of
// category "model" or no model entry is usable.
std::optional<dom::ConfigOption> models_option(const json::Value& answer, const std::vector<dom::ConfigOption>& options);

// The options of an answer: its "configOptions", then the model option when there is one.
std::vector<dom::ConfigOption> answer_options(const json::Value& answer);

struct Modes {
    std::vector<dom::AgentMode> modes;
    std::optional<std::string> current;
    friend bool operator==(const Modes&, const Modes&) = default;
};
// "modes"."availableModes" (an entry's missing or non-string id or name gives "") and
// "modes"."currentModeId" when it is a string.
Modes modes_of(const json::Value& answer);

// The chat's options become `options`, keeping the chat's "_acpModel" option at the end unless
// the new list has an option of category "model".
void replace_config_options(dom::AgentSession& chat, std::vector<dom::ConfigOption> options);

// After "session/set_model": the "_acpModel" option's current value; no such option, no change.
void set_model_value(dom::AgentSession& chat, const std::string& model_id);

// Why the chat cannot switch to the mode: it does not list it. None when it does.
std::optional<std::string> unlisted_mode(const dom::AgentSession& chat, std::string_view mode_id);
// Why the chat cannot set the option to the value: it lists no such option, or the option lists
// its values and this is not one of them. None when it can.
std::optional<std::string> unlisted_option(const dom::AgentSession& chat, std::string_view option_id,
                                           std::string_view value);

} // namespace mgd::agents::session
