/*
 * Turns a usage report into a session's usage figures and formats token counts. Only the cost
 * survives from the previous figures when a report has none; the model does not.
 */
#include "mg_proto/domain/usage.hpp"

namespace mg_proto::domain {

// Integer division rounds down: 1999 gives "1k tokens" and 999 gives "0k tokens".
std::string tokens_label(std::uint64_t tokens) { return std::to_string(tokens / 1000) + "k tokens"; }

SessionUsage apply_usage_report(const std::optional<SessionUsage>& previous, const json::Value& report) {
    SessionUsage next;
    if (previous) next.costUsd = previous->costUsd;
    // Each report states the whole window: a count it leaves out is 0, not the last one seen.
    auto count = [&](std::string_view key, std::uint64_t& out) {
        const json::Value* v = report.find(key);
        // A count of another kind, such as a negative number or a fraction, also becomes 0.
        out = v && v->kind() == json::Kind::UInt ? v->as_uint() : 0;
    };
    count("used", next.used);
    count("size", next.size);
    if (const json::Value* cost = report.find("cost")) {
        const json::Value* amount = cost->find("amount");
        if (amount && amount->is_number()) next.costUsd = amount->to_double();
    }
    if (const json::Value* meta = report.find("_meta")) {
        const json::Value* model = meta->find("_claude/model");
        if (model && model->is_string()) next.model = model->as_string();
    }
    return next;
}

} // namespace mg_proto::domain
