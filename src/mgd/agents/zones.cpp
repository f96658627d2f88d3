#include "mgd/agents/zones.hpp"

#include <cstdlib>
#include <string>

namespace mgd::agents::zones {

namespace chrono = std::chrono;

Zone local() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string_view name(tz);
        if (name.front() == ':')
            name.remove_prefix(1);
        if (auto zone = find(name))
            return *zone;
    }
    return date::current_zone();
}

std::optional<Zone> find(std::string_view name) {
    if (name.empty())
        return std::nullopt;
    try {
        // locate_zone also answers for links ("US/Eastern"), which the database spells too.
        return date::locate_zone(name);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

date::local_seconds wall_clock(Zone zone, std::int64_t ms) {
    auto at = date::sys_seconds(chrono::floor<chrono::seconds>(chrono::milliseconds(ms)));
    return zone->to_local(at);
}

std::optional<std::int64_t> instant(Zone zone, date::local_seconds wall) {
    auto info = zone->get_info(wall);
    if (info.result == date::local_info::nonexistent)
        return std::nullopt;
    // For a repeated time `first` is the earlier of the two offsets' periods.
    auto at = date::sys_seconds(wall.time_since_epoch() - info.first.offset);
    return chrono::duration_cast<chrono::milliseconds>(at.time_since_epoch()).count();
}

} // namespace mgd::agents::zones
