// Changes of the user's provider settings: validation, the default-agent guard and the providers
// file, kept equal to the settings in memory.
#include <functional>
#include <stdexcept>

#include "mg_proto/domain/providers_file.hpp"
#include "mgd/agents/registry/files.hpp"
#include "mgd/agents/registry/registry.hpp"
#include "mgd/text/text.hpp"

namespace mgd::agents::registry {

namespace dom = mg_proto::domain;

namespace {

// The White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Empty text is blank too, as the loop then finds nothing to object to. Decoding comes first
// because spaces such as U+3000 take several bytes.
bool blank(std::string_view s) {
    for (char32_t c : text::decode_lossy(s))
        if (!is_white_space(c))
            return false;
    return true;
}

bool has_nul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

bool valid_id(std::string_view id) {
    // Catches the empty id, which the loop below would let through.
    if (!valid_component(id))
        return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-'))
            return false;
    return true;
}

} // namespace

std::optional<std::string> validation_error(const ProviderConfig& config) {
    if (!valid_id(config.id))
        return "The ID may only use lowercase letters, digits and hyphens";
    if (blank(config.name))
        return "A name is required";
    // No command at all is allowed and leaves the agent's default in force. Whether the program
    // exists is not checked here; resolve reports that as available.
    if (config.command && (blank(*config.command) || has_nul(*config.command)))
        return "The command cannot be blank or contain NUL";
    if (config.args)
        for (const auto& a : *config.args)
            if (has_nul(a))
                return "Arguments cannot contain NUL";
    // The environment holds name=value strings, so the name "A=B" with the value "c" would be read
    // back as A with the value "B=c".
    for (const auto& [name, value] : config.env)
        if (name.empty() || name.find('=') != std::string::npos || has_nul(name) || has_nul(value))
            return "Invalid environment variable";
    return std::nullopt;
}

std::string default_agent_guard(std::string_view name) {
    return std::string(name) +
           " is this host's default agent (Inbox chats and delegated requests start on it), so it stays enabled.";
}

boost::asio::awaitable<void> AgentRegistry::set(ProviderConfig config) {
    if (auto error = validation_error(config))
        throw std::runtime_error(*error);
    std::function<void(ProviderMap&)> edit = [config = std::move(config)](ProviderMap& providers) {
        std::string id = config.id;
        providers.insert_or_assign(std::move(id), config);
    };
    co_await change(std::move(edit));
}

boost::asio::awaitable<void> AgentRegistry::reset(std::string id) {
    // Erasing an id without settings changes nothing, but commit still writes the file and drops
    // the listing.
    std::function<void(ProviderMap&)> edit = [id = std::move(id)](ProviderMap& providers) { providers.erase(id); };
    co_await change(std::move(edit));
}

boost::asio::awaitable<void> AgentRegistry::change(std::function<void(ProviderMap&)> edit) {
    // Waiting happens here, before mutex_ is taken; commit never suspends, so that mutex is not
    // held across a co_await.
    auto permit = co_await change_lock.acquire();
    commit(edit);
}

void AgentRegistry::commit(const std::function<void(ProviderMap&)>& edit) {
    std::lock_guard lock(mutex_);
    ProviderMap next = state_.providers;
    // Runs under mutex_, so an edit must not call registry methods that lock it.
    edit(next);
    auto def = resolve(default_agent, state_.catalog, next);
    // Only the step from enabled to disabled is refused, so a default agent that is already off
    // does not block other changes. A reset is caught as well when the agent's own default is off.
    if (!def.info.config.enabled && default_enabled(state_))
        throw std::runtime_error(default_agent_guard(def.info.config.name));
    std::vector<ProviderConfig> values;
    values.reserve(next.size());
    for (const auto& [id, config] : next)
        values.push_back(config);
    // The file goes first: if writing throws, state_ is untouched and memory keeps the earlier
    // settings.
    write_atomically(providers_file, dom::write_providers_file(values));
    state_.providers = std::move(next);
    ++generation_;
    listing_.reset();
}

} // namespace mgd::agents::registry
