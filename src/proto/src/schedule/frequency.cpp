/*
 * Parses "hour:minute" into a TimeOfDay, giving nullopt for malformed or out-of-range text.
 */
#include "mg_proto/schedule/frequency.hpp"

#include <limits>

namespace mg_proto::schedule {
namespace {

std::optional<std::uint32_t> parse_part(std::string_view s) noexcept {
    // One leading plus is allowed: "+7:5" gives 7 and 5, but "+" alone is refused.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so the 64-bit sum cannot overflow, however long the text.
        if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(n);
}

} // namespace

std::optional<TimeOfDay> parse_time(std::string_view text) noexcept {
    auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    auto hour = parse_part(text.substr(0, colon));
    auto minute = parse_part(text.substr(colon + 1));
    if (!hour || !minute || *hour >= 24 || *minute >= 60) return std::nullopt;
    return TimeOfDay{*hour, *minute};
}

} // namespace mg_proto::schedule
