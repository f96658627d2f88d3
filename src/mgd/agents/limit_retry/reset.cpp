/*
 * Decides whether an agent's error is a usage limit and works out, in epoch milliseconds, when
 * that limit resets. reset_time tries the known time, then the full rate limit windows, then the
 * message, which message_reset reads either as an epoch after a bar or as a wall-clock phrase that
 * next_time turns into an instant. The result is empty when no source gives a usable time.
 * plus_margin and minus_margin shift a time by a margin read once from the environment.
 */
#include "mgd/agents/limit_retry/reset.hpp"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>

#include "mgd/logging/logging.hpp"

namespace mgd::agents::limit_retry {

namespace chrono = std::chrono;

namespace {

// Only the hour and am or pm are required: "resets 3pm" matches, and so does "resets Mar 5, at
// 3:30 pm (Europe/Paris)". message_reset looks the groups up by name, so the names must stay in
// step with it.
constexpr std::string_view pattern_text =
    R"((?i)resets\s+(?:(?P<month>[a-z]{3})[a-z]*\s+(?P<day>\d{1,2}),?\s+(?:at\s+)?)?(?P<hour>\d{1,2})(?::(?P<minute>\d{2}))?\s*(?P<meridiem>am|pm)(?:\s*\((?P<zone>[^)]+)\))?)";

constexpr std::string_view month_words[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                            "jul", "aug", "sep", "oct", "nov", "dec"};

std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Leading white space, ASCII and the other Unicode spaces a message may carry.
std::string_view trim_front(std::string_view s) {
    for (;;) {
        if (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) {
            s.remove_prefix(1);
            continue;
        }
        bool dropped = false;
        // Each space is compared as a whole multi-byte sequence. After a drop the outer loop
        // starts over, so a mixed run of ASCII and other spaces goes completely.
        for (std::string_view space : {"\u00a0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004",
                                       "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200a", "\u2028",
                                       "\u2029", "\u202f", "\u205f", "\u3000", "\u0085"})
            if (s.substr(0, space.size()) == space) {
                s.remove_prefix(space.size());
                dropped = true;
                break;
            }
        if (!dropped)
            return s;
    }
}

std::optional<std::int64_t> epoch_form(std::string_view after_bar) {
    std::string_view rest = trim_front(after_bar);
    std::size_t n = 0;
    // Counting the digits first lets text after the number be ignored: " 1700000000 x" gives
    // 1700000000000.
    while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9')
        ++n;
    if (n == 0)
        return std::nullopt;
    std::int64_t seconds = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + n, seconds);
    if (ec != std::errc() || end != rest.data() + n)
        return std::nullopt;
    if (seconds > std::numeric_limits<std::int64_t>::max() / 1000)
        return std::nullopt;
    return seconds * 1000;
}

} // namespace

const re2::RE2& reset_pattern() {
    static const re2::RE2 pattern{re2::StringPiece(pattern_text.data(), pattern_text.size())};
    return pattern;
}

bool is_limit(std::string_view message, const mg_proto::json::Value* data) {
    if (data && data->is_object())
        if (const auto* kind = data->find("errorKind"); kind && kind->is_string() && kind->as_string() == "rate_limit")
            return true;
    // The phrases count anywhere in the message but only in this exact case, and they are still
    // tried when data carries another errorKind.
    for (std::string_view phrase : {"You've hit your", "You've reached your", "Claude AI usage limit reached"})
        if (message.find(phrase) != std::string_view::npos)
            return true;
    return false;
}

std::optional<std::int64_t> reset_time(std::optional<std::int64_t> known,
                                       const std::optional<mg_proto::domain::RateLimits>& limits,
                                       std::string_view message, std::int64_t now) {
    if (known && *known > now)
        return known;
    if (limits) {
        std::optional<std::int64_t> latest;
        // Only full windows count, and the latest reset wins because an earlier one would leave
        // another window full: resets in one and five hours give five.
        for (const auto& w : limits->windows)
            if (w.utilization >= 1.0 && w.resetsAt > now && (!latest || w.resetsAt > *latest))
                latest = w.resetsAt;
        if (latest)
            return latest;
    }
    return message_reset(message, now);
}

std::optional<std::int64_t> message_reset(std::string_view message, std::int64_t now) {
    // A bar commits to the epoch form: when no usable number follows it, the result is empty and
    // the phrase is not tried.
    if (auto bar = message.find('|'); bar != std::string_view::npos)
        return epoch_form(message.substr(bar + 1));

    const re2::RE2& re = reset_pattern();
    const int groups = re.NumberOfCapturingGroups();
    std::vector<re2::StringPiece> found(static_cast<std::size_t>(groups) + 1);
    if (!re.Match(re2::StringPiece(message.data(), message.size()), 0, message.size(), re2::RE2::UNANCHORED,
                  found.data(), groups + 1))
        return std::nullopt;
    const auto& names = re.NamedCapturingGroups();
    auto group = [&](const std::string& name) -> std::optional<std::string_view> {
        auto it = names.find(name);
        if (it == names.end())
            return std::nullopt;
        const auto& piece = found[static_cast<std::size_t>(it->second)];
        if (piece.data() == nullptr)
            return std::nullopt;
        return std::string_view(piece.data(), piece.size());
    };

    unsigned hour = 0;
    // Dereferencing without a check relies on hour and meridiem not being optional in the pattern,
    // so a match always sets them.
    auto hour_text = *group("hour");
    std::from_chars(hour_text.data(), hour_text.data() + hour_text.size(), hour);
    unsigned meridiem = lower(*group("meridiem")) == "pm" ? 12 : 0;
    unsigned minute = 0;
    if (auto m = group("minute")) {
        std::from_chars(m->data(), m->data() + m->size(), minute);
        if (minute > 59)
            return std::nullopt;
    }
    std::optional<unsigned> month;
    if (auto word = group("month")) {
        // The pattern captures just the first three letters, so "September" arrives as "Sep". An
        // unknown word gives no time rather than being ignored.
        std::string w = lower(*word);
        for (unsigned i = 0; i < 12; ++i)
            if (w == month_words[i])
                month = i + 1;
        if (!month)
            return std::nullopt;
    }
    std::optional<std::pair<unsigned, unsigned>> on_day;
    if (auto day_text = group("day"); month && day_text) {
        unsigned day = 0;
        std::from_chars(day_text->data(), day_text->data() + day_text->size(), day);
        on_day = std::pair{*month, day};
    }
    // The remainder turns 12 into 0, so 12am is 0 seconds, 12:30pm is 45000 and 3:30pm is 55800.
    auto seconds = static_cast<std::uint32_t>(((hour % 12) + meridiem) * 3600 + minute * 60);

    zones::Zone zone = zones::local();
    if (auto name = group("zone")) {
        auto named = zones::find(*name);
        // An unknown zone gives no time; falling back to the local zone could be hours off.
        if (!named)
            return std::nullopt;
        zone = *named;
    }
    return next_time(zone, on_day, seconds, now);
}

std::optional<std::int64_t> next_time(zones::Zone zone, std::optional<std::pair<unsigned, unsigned>> on_day,
                                      std::uint32_t seconds, std::int64_t now) {
    auto today = chrono::floor<date::days>(zones::wall_clock(zone, now));
    date::year_month_day ymd(today);
    std::vector<date::local_days> candidates;
    if (on_day) {
        // Next year is tried too, so "Jan 2" read in December still resolves. A date that does not
        // exist in a year, such as 29 February, is skipped for that year.
        for (int add = 0; add < 2; ++add) {
            date::year_month_day d{ymd.year() + date::years(add), date::month(on_day->first), date::day(on_day->second)};
            if (d.ok())
                candidates.push_back(date::local_days(d));
        }
    } else {
        candidates = {today, today + date::days(1)};
    }
    // Candidates are in ascending order, so the first one after now is the soonest. One equal to
    // now is passed over: at exactly 15:00, "3pm" gives tomorrow.
    for (auto day : candidates) {
        auto at = zones::instant(zone, date::local_seconds(day) + chrono::seconds(seconds));
        if (at && *at > now)
            return at;
    }
    return std::nullopt;
}

std::int64_t margin_ms() {
    static const std::int64_t margin = [] {
        constexpr std::int64_t fallback = 30000;
        const char* text = std::getenv("MG_LIMIT_RETRY_MARGIN_SECONDS");
        if (!text)
            return fallback;
        std::string_view s(text);
        std::string_view digits = !s.empty() && (s.front() == '+' || s.front() == '-') ? s.substr(1) : s;
        std::int64_t seconds = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
        // One sign is already stripped, but from_chars accepts a minus itself, so "--5" has to be
        // refused here. The empty test must come before front(), and it also guarantees that s has
        // a first character below, where "-5" becomes -5000.
        if (digits.empty() || digits.front() == '-' || digits.front() == '+' || ec != std::errc() ||
            end != digits.data() + digits.size() || seconds > std::numeric_limits<std::int64_t>::max() / 1000) {
            logging::get("mgd::agents::limit_retry")
                ->warn("MG_LIMIT_RETRY_MARGIN_SECONDS is not a whole number of seconds; using 30 value={}", s);
            return fallback;
        }
        return (s.front() == '-' ? -seconds : seconds) * 1000;
    }();
    return margin;
}

namespace {

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    // A sum overflows only when both operands have the same sign, so the sign of b tells which end
    // was passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

} // namespace

// The margin is a whole number of seconds below the range's end, so its negation never overflows.
std::int64_t plus_margin(std::int64_t at_ms) { return saturating_add(at_ms, margin_ms()); }
// Undoes plus_margin in advance unless a sum saturates: with a 30 second margin, a resend wanted
// at now + 60000 is kept as a reset at now + 30000.
std::int64_t minus_margin(std::int64_t at_ms) { return saturating_add(at_ms, -margin_ms()); }

} // namespace mgd::agents::limit_retry
