#pragma once
// Daemon logging: one line per event on standard error ("time level target: message key=value").
// The filter is "mgd=info" unless MG_LOG holds a valid one ("debug", "mgd=debug",
// "mgd::server=trace,mgd=warn", ...); targets outside the filter are off.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

namespace mgd::logging {

inline constexpr std::string_view default_filter = "mgd=info";

// Parsed filter: directives "target=level" or a bare "level" for every target.
struct Filter {
    struct Directive {
        std::string target; // empty: every target
        spdlog::level::level_enum level;
    };
    std::vector<Directive> directives;

    // None when the text is not a valid filter.
    static std::optional<Filter> parse(std::string_view text);
    // The most specific directive whose target is the target or a module above it.
    spdlog::level::level_enum level_for(std::string_view target) const;
};

// Installs the filter from MG_LOG (when valid) or the default.
void install();
void install(const Filter& filter);

// The logger of a module path such as "mgd::server".
std::shared_ptr<spdlog::logger> get(std::string_view target);

} // namespace mgd::logging
