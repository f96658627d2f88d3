#pragma once
// The one-line summary of an agent's `mg` call and what it links to.

#include <cstdint>
#include <optional>
#include <string>

namespace mgkit {

struct MGTarget {
    enum class Kind : std::uint8_t { workspace, chat, panel };
    Kind kind = Kind::workspace;
    std::string id;

    static MGTarget workspace(std::string id) { return {Kind::workspace, std::move(id)}; }
    static MGTarget chat(std::string id) { return {Kind::chat, std::move(id)}; }
    static MGTarget panel(std::string id) { return {Kind::panel, std::move(id)}; }
    friend auto operator<=>(const MGTarget&, const MGTarget&) = default;
};

struct MGCallSummary {
    std::string text;
    std::optional<MGTarget> target;
    friend auto operator<=>(const MGCallSummary&, const MGCallSummary&) = default;
};

} // namespace mgkit
