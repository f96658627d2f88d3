/*
 * Reads a session update by its "sessionUpdate" text, as the bare text or as a typed record.
 */
#include "mgd/agents/acp/updates.hpp"

namespace mgd::agents::acp {

std::optional<std::string> update_kind(const json::Value& update) {
    const json::Value* kind = update.find("sessionUpdate");
    if (kind && kind->is_string())
        return kind->as_string();
    return std::nullopt;
}

SessionUpdate read_update(const json::Value& update) {
    json::ReadOptions options;
    // Without this, a kind missing from the tag list would be an error instead of an OtherUpdate.
    options.fallback_unknown_tags = true;
    return json::from_value<SessionUpdate>(update, options);
}

} // namespace mgd::agents::acp
