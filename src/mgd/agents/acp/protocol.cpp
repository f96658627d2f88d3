/*
 * Reads single members out of agent answers without throwing on a missing member or one of the
 * wrong type: the caller gets false, nothing or a default instead.
 */
#include "mgd/agents/acp/protocol.hpp"

namespace mgd::agents::acp {

bool announces_load_session(const json::Value& initialize_answer) {
    const json::Value* caps = initialize_answer.find("agentCapabilities");
    // A missing "agentCapabilities" ends the lookup here, so load stays null and the answer is
    // false.
    const json::Value* load = caps ? caps->find("loadSession") : nullptr;
    return load && load->is_bool() && load->as_bool();
}

std::optional<std::string> session_id_of(const json::Value& answer) {
    const json::Value* id = answer.find("sessionId");
    if (id && id->is_string())
        return id->as_string();
    return std::nullopt;
}

json::Value text_block(std::string text) {
    return json::Value::object({{"type", "text"}, {"text", json::Value(std::move(text))}});
}

std::string stop_reason(const json::Value& prompt_answer) {
    const json::Value* reason = prompt_answer.find("stopReason");
    if (reason && reason->is_string())
        return reason->as_string();
    return "end_turn";
}

} // namespace mgd::agents::acp
