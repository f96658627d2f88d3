/*
 * Builds the list of idle times as seconds, with an empty optional for never, and spells any such
 * value as one number with one unit.
 */
#include "MGKit/Layout/ArchiveAfter.hpp"

#include <algorithm>

namespace mgkit::ArchiveAfter {

std::vector<Choice> options() { return {86'400, 259'200, 604'800, std::nullopt}; }

// Optionals compare by value, so "never" and the listed times are found and not added twice;
// 172'800 is not listed and goes to the end.
std::vector<Choice> options(Choice including) {
    auto out = options();
    if (std::find(out.begin(), out.end(), including) == out.end()) out.push_back(including);
    return out;
}

std::string title(Choice value) {
    if (!value) return "Never";
    struct Unit {
        std::uint64_t seconds;
        const char* one;
        const char* many;
    };
    auto spelled = [](std::uint64_t n, const Unit& u) { return std::to_string(n) + " " + (n == 1 ? u.one : u.many); };
    constexpr Unit week{604'800, "week", "weeks"};
    // Weeks are used only when they divide evenly: 1'209'600 gives "2 weeks", but 691'200 gives "8
    // days". Below, 90'000 gives "1 day", without its extra hour.
    if (*value % week.seconds == 0) return spelled(*value / week.seconds, week);
    // One unit only, the largest that fits; the rest is left out.
    constexpr Unit units[] = {{86'400, "day", "days"}, {3'600, "hour", "hours"}, {60, "minute", "minutes"}, {1, "second", "seconds"}};
    for (const auto& u : units)
        if (*value >= u.seconds) return spelled(*value / u.seconds, u);
    return std::to_string(*value) + " seconds";
}

} // namespace mgkit::ArchiveAfter
