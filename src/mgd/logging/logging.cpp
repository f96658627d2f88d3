/*
 * Writes log lines to stderr with control characters in the message escaped, and picks each
 * logger's level from a parsed filter. A record passes its logger's level check, then the shared
 * sink, whose pattern runs the payload through escape(). The filter, the sink and the loggers by
 * name live in one registry, which install() and get() use under its mutex.
 */
#include "mgd/logging/logging.hpp"
#include "mgd/logging/log_escape.hpp"

#include <cstdlib>
#include <map>
#include <mutex>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace mgd::logging {

namespace {

// The message with its control characters escaped, so that a field from outside (a client's
// name, a path, a branch) can never start a line of its own.
class EscapedPayload final : public spdlog::custom_flag_formatter {
public:
    // Works on the finished message, after its arguments are filled in, so callers need not escape
    // what they log.
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        const std::string text = escape({msg.payload.data(), msg.payload.size()});
        dest.append(text.data(), text.data() + text.size());
    }
    // spdlog copies a pattern formatter by cloning its custom flags, so this must return a new
    // object of the same kind; it has no state to carry over.
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<EscapedPayload>(); }
};

struct Registry {
    std::mutex mutex;
    Filter filter = *Filter::parse(default_filter);
    std::shared_ptr<spdlog::sinks::sink> sink = [] {
        auto s = std::make_shared<spdlog::sinks::stderr_sink_mt>();
        auto f = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc);
        // The flag must be added before set_pattern(), which compiles the pattern and looks up
        // custom flags as it does so; "%*" would otherwise not reach EscapedPayload.
        f->add_flag<EscapedPayload>('*').set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %l %n: %*");
        s->set_formatter(std::move(f));
        return s;
    }();
    std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
};

Registry& registry() {
    // Built on the first call, and the language makes that safe when several threads arrive at
    // once.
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

bool covers(std::string_view directive, std::string_view target) {
    if (directive.empty())
        return true;
    if (target.substr(0, directive.size()) != directive)
        return false;
    // The prefix matched, so directive.size() is at most target.size() and substr() cannot throw.
    // The "::" test keeps "mgd::server" from covering "mgd::servers".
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

std::string escape(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative, pass the c < 0x20 test and
        // index hex out of range.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            // Two digits, high half first: 0x1b gives hex[1] and hex[11], so "\x1b".
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // A C1 control (U+0080 to U+009F), which some terminals act on too.
            const auto c1 = static_cast<unsigned char>(text[++i]);
            out += "\\u00";
            out += hex[c1 >> 4];
            out += hex[c1 & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::optional<Filter> Filter::parse(std::string_view text) {
    Filter f;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto comma = text.find(',', start);
        std::string_view part = trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (!part.empty()) {
            // Splits at the first '=', so "a=b=info" looks up the level "b=info" and fails. An
            // empty left side, as in "=warn", covers every target.
            auto eq = part.find('=');
            if (eq == std::string_view::npos) {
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
    // Text with nothing but blanks and commas counts as invalid, not as a filter that turns
    // everything off.
    if (f.directives.empty())
        return std::nullopt;
    return f;
}

spdlog::level::level_enum Filter::level_for(std::string_view target) const {
    const Directive* best = nullptr;
    for (const auto& d : directives)
        if (covers(d.target, target) && (!best || d.target.size() >= best->target.size()))
            best = &d;
    // With "mgd::server=trace,mgd=warn", "mgd::server::x" gets trace, "mgd::app" gets warn and
    // "other" is off.
    return best ? best->level : spdlog::level::off;
}

void install(const Filter& filter) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.filter = filter;
    for (auto& [name, logger] : r.loggers)
        logger->set_level(filter.level_for(name));
    // This logger serves spdlog's free functions and is not in the map, so each install makes a
    // new one; get("mgd") returns a separate logger on the same sink.
    auto def = std::make_shared<spdlog::logger>("mgd", r.sink);
    def->set_level(filter.level_for("mgd"));
    spdlog::set_default_logger(def);
}

void install() {
    std::optional<Filter> f;
    if (const char* v = std::getenv("MG_LOG"))
        f = Filter::parse(v);
    // An unset, empty or malformed MG_LOG ends in the default, without an error.
    install(f ? *f : *Filter::parse(default_filter));
}

std::shared_ptr<spdlog::logger> get(std::string_view target) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.loggers.find(target);
    if (it != r.loggers.end())
        return it->second;
    auto logger = std::make_shared<spdlog::logger>(std::string(target), r.sink);
    // Later installs reach this logger through its map entry, which is never removed.
    logger->set_level(r.filter.level_for(target));
    logger->flush_on(spdlog::level::warn);
    r.loggers.emplace(std::string(target), logger);
    return logger;
}

} // namespace mgd::logging
