/*
 * Turns a comma-separated filter text into directives and hands out named spdlog loggers whose
 * levels follow from them. A registry built on first use holds the filter in force, one stderr
 * sink and the loggers made so far, and both install() and get() work on it under its mutex.
 * Installing a filter relevels the loggers that exist, and get() levels new ones by the filter in
 * force, so the two may be called in either order.
 */
#include "mgd/logging.hpp"

#include <cstdlib>
#include <map>
#include <mutex>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace mgd::logging {

namespace {

struct Registry {
    std::mutex mutex;
    // Levels loggers requested before install(). The optional is dereferenced unchecked, so
    // default_filter must stay parseable.
    Filter filter = *Filter::parse(default_filter);
    std::shared_ptr<spdlog::sinks::sink> sink = [] {
        auto s = std::make_shared<spdlog::sinks::stderr_sink_mt>();
        // The pattern ends the time with a literal Z, which is true only with the UTC time type.
        s->set_formatter(std::make_unique<spdlog::pattern_formatter>("%Y-%m-%dT%H:%M:%S.%fZ %l %n: %v",
                                                                     spdlog::pattern_time_type::utc));
        return s;
    }();
    std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
};

Registry& registry() {
    static Registry r;
    return r;
}

std::optional<spdlog::level::level_enum> level_of(std::string_view s) {
    static const std::pair<std::string_view, spdlog::level::level_enum> names[] = {
        {"trace", spdlog::level::trace}, {"debug", spdlog::level::debug}, {"info", spdlog::level::info},
        {"warn", spdlog::level::warn},   {"error", spdlog::level::err},   {"off", spdlog::level::off}};
    for (auto& [n, l] : names)
        if (s == n)
            return l;
    return std::nullopt;
}

// Matches whole path segments: "mgd" covers "mgd" and "mgd::server" but not "mgdx".
bool covers(std::string_view directive, std::string_view target) {
    if (directive.empty())
        return true;
    if (target.substr(0, directive.size()) != directive)
        return false;
    return target.size() == directive.size() || target.substr(directive.size(), 2) == "::";
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::optional<Filter> Filter::parse(std::string_view text) {
    Filter f;
    std::size_t start = 0;
    // With "mgd=info," the last start equals the text's size; substr() then gives an empty part,
    // which is skipped.
    while (start <= text.size()) {
        auto comma = text.find(',', start);
        std::string_view part = trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (!part.empty()) {
            auto eq = part.find('=');
            if (eq == std::string_view::npos) {
                // Level names win over targets: "debug" sets the level for all targets, while
                // "mgd" turns that target on at trace. A part with inner blanks rejects the whole
                // text.
                if (auto l = level_of(part))
                    f.directives.push_back({"", *l});
                else if (part.find_first_of(" \t=") == std::string_view::npos)
                    f.directives.push_back({std::string(part), spdlog::level::trace});
                else
                    return std::nullopt;
            } else {
                auto l = level_of(trim(part.substr(eq + 1)));
                if (!l)
                    return std::nullopt;
                f.directives.push_back({std::string(trim(part.substr(0, eq))), *l});
            }
        }
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    if (f.directives.empty())
        return std::nullopt;
    return f;
}

spdlog::level::level_enum Filter::level_for(std::string_view target) const {
    const Directive* best = nullptr;
    // The longest covering target wins; on equal length >= lets the later directive win, so
    // "mgd=info,mgd=warn" gives warn.
    for (const auto& d : directives)
        if (covers(d.target, target) && (!best || d.target.size() >= best->target.size()))
            best = &d;
    return best ? best->level : spdlog::level::off;
}

void install(const Filter& filter) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.filter = filter;
    // Callers keep the pointers get() gave them, so the loggers are changed in place, not
    // replaced.
    for (auto& [name, logger] : r.loggers)
        logger->set_level(filter.level_for(name));
    auto def = std::make_shared<spdlog::logger>("mgd", r.sink);
    def->set_level(filter.level_for("mgd"));
    spdlog::set_default_logger(def);
}

void install() {
    std::optional<Filter> f;
    if (const char* v = std::getenv("MG_LOG"))
        f = Filter::parse(v);
    install(f ? *f : *Filter::parse(default_filter));
}

std::shared_ptr<spdlog::logger> get(std::string_view target) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Lookup and insertion share one lock, so two threads asking for the same target get the same
    // logger.
    auto it = r.loggers.find(target);
    if (it != r.loggers.end())
        return it->second;
    auto logger = std::make_shared<spdlog::logger>(std::string(target), r.sink);
    logger->set_level(r.filter.level_for(target));
    logger->flush_on(spdlog::level::warn);
    r.loggers.emplace(std::string(target), logger);
    return logger;
}

} // namespace mgd::logging
