/*
 * Measures how deeply a panel body nests once written as JSON, and turns a depth past
 * max_body_depth into an error text.
 */
#include "mg_proto/panel/depth.hpp"

#include <algorithm>
#include <vector>

namespace mg_proto::panel {
namespace {

// Walks the written value without recursion, so a body of any depth is measured safely.
std::size_t value_depth(const json::Value& root) {
    std::size_t deepest = 0;
    // Each array or object counts one level: a bare string gives 0, {} gives 1 and {"a":[1]} gives
    // 2.
    std::vector<std::pair<const json::Value*, std::size_t>> stack{{&root, 0}};
    while (!stack.empty()) {
        auto [v, depth] = stack.back();
        stack.pop_back();
        if (v->is_array()) {
            deepest = std::max(deepest, depth + 1);
            for (const auto& e : v->as_array()) stack.emplace_back(&e, depth + 1);
        } else if (v->is_object()) {
            deepest = std::max(deepest, depth + 1);
            for (const auto& m : v->as_object()) stack.emplace_back(&m.value, depth + 1);
        }
    }
    return deepest;
}

} // namespace

// The temporary value lives until the call returns, so the pointers on the stack stay valid.
std::size_t body_depth(const PanelNode& body) { return value_depth(json::to_value(body)); }

std::optional<std::string> body_depth_error(const PanelNode& body) {
    std::size_t depth = body_depth(body);
    // A depth equal to the limit still passes.
    if (depth <= max_body_depth) return std::nullopt;
    return "panel body is nested " + std::to_string(depth) + " levels deep, at most " +
           std::to_string(max_body_depth) + " are allowed";
}

} // namespace mg_proto::panel
