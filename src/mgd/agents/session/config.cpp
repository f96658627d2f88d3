/*
 * Turns the agent's loosely shaped JSON answers into typed options and modes, and checks a user's
 * choice against them. Readers tolerate bad input: an element that does not fit is dropped or left
 * blank, and no error reaches the caller. answer_options reads the configured options first and
 * then lets models_option decide, from that result, whether a model option must be added. The
 * later edits find that added option by dom::model_option_id, while a model option of the agent's
 * own is recognised by its category.
 */
#include "mgd/agents/session/config.hpp"

#include <algorithm>

namespace mgd::agents::session {

namespace {

// Recursion handles groups inside groups: choices [a, {options: [b, c]}, d] come out as a, b, c,
// d. The group entry itself is not kept, so its own name is lost.
void flatten_into(json::Array& out, const json::Value& choices) {
    if (!choices.is_array())
        return;
    for (const auto& entry : choices.as_array()) {
        // Having "options" at all makes an entry a group. If that member is not an array, the
        // recursive call returns at once and the entry adds nothing.
        if (const json::Value* group = entry.find("options"))
            flatten_into(out, *group);
        else
            out.push_back(entry);
    }
}

// Folds "missing" and "not a string" into one null result, so callers test once before
// as_string().
const json::Value* string_at(const json::Value& v, std::string_view key) {
    const json::Value* m = v.find(key);
    return m && m->is_string() ? m : nullptr;
}

bool has_model_category(const std::vector<dom::ConfigOption>& options) {
    return std::any_of(options.begin(), options.end(),
                       [](const dom::ConfigOption& o) { return o.category && *o.category == "model"; });
}

} // namespace

json::Array flat_choices(const json::Value& choices) {
    json::Array out;
    flatten_into(out, choices);
    return out;
}

std::optional<dom::ConfigOption> config_option(const json::Value& element) {
    if (!element.is_object())
        return std::nullopt;
    // The element is const, so the choices are flattened in a copy; its other members stay as they
    // came.
    json::Value copy = element;
    for (auto& m : copy.as_object())
        if (m.key == "options")
            m.value = json::Value(flat_choices(m.value));
    try {
        return json::from_value<dom::ConfigOption>(copy);
    } catch (const json::Error&) {
        // A conversion error costs this element alone; config_options goes on with the next.
        return std::nullopt;
    }
}

std::vector<dom::ConfigOption> config_options(const json::Value& options) {
    std::vector<dom::ConfigOption> out;
    if (!options.is_array())
        return out;
    for (const auto& element : options.as_array())
        if (auto o = config_option(element))
            out.push_back(std::move(*o));
    return out;
}

std::optional<dom::ConfigOption> models_option(const json::Value& answer, const std::vector<dom::ConfigOption>& options) {
    // The agent's own model option wins, so the user never sees two model selectors.
    if (has_model_category(options))
        return std::nullopt;
    const json::Value* models = answer.find("models");
    const json::Value* available = models ? models->find("availableModels") : nullptr;
    if (!available || !available->is_array())
        return std::nullopt;
    dom::ConfigOption option;
    for (const auto& entry : available->as_array()) {
        const json::Value* id = string_at(entry, "modelId");
        const json::Value* name = string_at(entry, "name");
        // Both strings are required, while a description is optional. Given {modelId: "a", name:
        // "A"} and {modelId: "b"}, the option ends up with the single choice "a".
        if (!id || !name)
            continue;
        dom::ConfigOptionValue choice{id->as_string(), name->as_string(), std::nullopt};
        if (const json::Value* d = string_at(entry, "description"))
            choice.description = d->as_string();
        option.options.push_back(std::move(choice));
    }
    if (option.options.empty())
        return std::nullopt;
    option.id = std::string(dom::model_option_id);
    option.name = "Model";
    option.category = "model";
    // models cannot be null here, because available was found through it. Without a string
    // "currentModelId" the current value is empty, and it is not checked against the choices.
    const json::Value* current = string_at(*models, "currentModelId");
    option.currentValue = current ? current->as_string() : "";
    return option;
}

std::vector<dom::ConfigOption> answer_options(const json::Value& answer) {
    std::vector<dom::ConfigOption> out;
    if (const json::Value* options = answer.find("configOptions"))
        out = config_options(*options);
    // Must run after out is filled, since models_option looks there for an option of category
    // "model".
    if (auto model = models_option(answer, out))
        out.push_back(std::move(*model));
    return out;
}

Modes modes_of(const json::Value& answer) {
    Modes out;
    const json::Value* modes = answer.find("modes");
    if (!modes)
        return out;
    if (const json::Value* available = modes->find("availableModes"); available && available->is_array()) {
        for (const auto& entry : available->as_array()) {
            const json::Value* id = string_at(entry, "id");
            const json::Value* name = string_at(entry, "name");
            // Unlike a model entry, an incomplete mode is kept with blanks, so the result has as
            // many modes as the array has entries.
            out.modes.push_back(dom::AgentMode{id ? id->as_string() : "", name ? name->as_string() : ""});
        }
    }
    if (const json::Value* current = string_at(*modes, "currentModeId"))
        out.current = current->as_string();
    return out;
}

void replace_config_options(dom::AgentSession& chat, std::vector<dom::ConfigOption> options) {
    auto model = std::find_if(chat.configOptions.begin(), chat.configOptions.end(),
                              [](const dom::ConfigOption& o) { return o.id == dom::model_option_id; });
    // An update may carry only configured options, which would silently drop the added model
    // option. With [x, _acpModel] in the chat and [y] arriving, the chat ends with [y, _acpModel].
    if (model != chat.configOptions.end() && !has_model_category(options))
        options.push_back(*model);
    // Comes last because model points into the list that this assignment replaces.
    chat.configOptions = std::move(options);
}

void set_model_value(dom::AgentSession& chat, const std::string& model_id) {
    for (auto& o : chat.configOptions)
        if (o.id == dom::model_option_id) {
            // The id is stored as given, without a look at the option's listed values.
            o.currentValue = model_id;
            return;
        }
}

namespace {

// Joins the text that id returns for each item, such as "ask, code" for two modes.
template <class Items, class Id>
std::string listing(const Items& items, Id id) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty())
            out += ", ";
        out += id(item);
    }
    return out;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

} // namespace

std::optional<std::string> unlisted_mode(const dom::AgentSession& chat, std::string_view mode_id) {
    // An empty list fails this test too, so the next check gives it a message of its own instead
    // of a listing with nothing in it.
    if (std::any_of(chat.modes.begin(), chat.modes.end(), [&](const dom::AgentMode& m) { return m.id == mode_id; }))
        return std::nullopt;
    if (chat.modes.empty())
        return "this chat has no modes to switch to";
    return "this chat has no mode " + quoted(mode_id) + "; its modes are " +
           listing(chat.modes, [](const dom::AgentMode& m) { return m.id; });
}

std::optional<std::string> unlisted_option(const dom::AgentSession& chat, std::string_view option_id,
                                           std::string_view value) {
    auto option = std::find_if(chat.configOptions.begin(), chat.configOptions.end(),
                               [&](const dom::ConfigOption& o) { return o.id == option_id; });
    // The option must exist before its values can be examined; the code below dereferences the
    // iterator.
    if (option == chat.configOptions.end()) {
        if (chat.configOptions.empty())
            return "this chat has no options to set";
        return "this chat has no option " + quoted(option_id) + "; its options are " +
               listing(chat.configOptions, [](const dom::ConfigOption& o) { return o.id; });
    }
    // An option that lists no values leaves them to the agent.
    if (option->options.empty() ||
        std::any_of(option->options.begin(), option->options.end(),
                    [&](const dom::ConfigOptionValue& v) { return v.value == value; }))
        return std::nullopt;
    return "the option " + option->name + " has no value " + quoted(value) + "; its values are " +
           listing(option->options, [](const dom::ConfigOptionValue& v) { return v.value; });
}

} // namespace mgd::agents::session
