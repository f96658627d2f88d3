/*
 * Reads five-field cron expressions into bit masks and walks forward through wall-clock minutes to
 * the first one the masks allow. The expression goes through words() into five fields; field()
 * cuts each at its commas and reads the bounds with value() and number(). next_fire() then tests
 * whole days first, minutes after, and has the zone turn the match into an instant. No state is
 * kept between calls. Text that does not read throws Error, while a search without a match returns
 * nullopt.
 */
#include "mgd/agents/cron.hpp"

#include <cctype>
#include <limits>
#include <string>

namespace mgd::agents::cron {

namespace chrono = std::chrono;

namespace {

// The order matters: value() adds the index to the field's minimum, so "mar" at index 2 with
// minimum 1 gives 3.
const std::vector<std::string_view> month_names{"jan", "feb", "mar", "apr", "may", "jun",
                                                "jul", "aug", "sep", "oct", "nov", "dec"};
// Sunday comes first because the weekday field's minimum is 0 and date::weekday::c_encoding()
// counts Sunday as 0.
const std::vector<std::string_view> day_names{"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

// Days searched, the start day included: eight years with their leap days.
constexpr int search_days = 2928;

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// An unsigned 32-bit decimal with an optional "+", failing with the integer reader's texts.
std::uint32_t number(std::string_view text) {
    if (text.empty())
        throw Error("cannot parse integer from empty string");
    // One "+" is taken off; a second one, or a "-", fails the digit test below.
    std::string_view digits = text.front() == '+' ? text.substr(1) : text;
    if (digits.empty())
        throw Error("invalid digit found in string");
    std::uint64_t n = 0;
    bool too_large = false;
    for (char c : digits) {
        if (c < '0' || c > '9')
            throw Error("invalid digit found in string");
        n = n * 10 + static_cast<unsigned>(c - '0');
        // Held at the limit instead of thrown at once, so a bad character further on is still the
        // error reported: "99999999999x" fails for its "x", not its size. Holding n also keeps n *
        // 10 + 9 within 64 bits for text of any length.
        if (n > std::numeric_limits<std::uint32_t>::max()) {
            too_large = true;
            n = std::numeric_limits<std::uint32_t>::max();
        }
    }
    if (too_large)
        throw Error("number too large to fit in target type");
    return static_cast<std::uint32_t>(n);
}

// Empty pieces are kept, so "1,,2" yields an empty item that number() refuses instead of skipping.
std::vector<std::string_view> split(std::string_view text, char at) {
    std::vector<std::string_view> out;
    for (;;) {
        auto pos = text.find(at);
        out.push_back(text.substr(0, pos));
        if (pos == std::string_view::npos)
            return out;
        text.remove_prefix(pos + 1);
    }
}

// Runs of whitespace count as one gap and no piece is empty, which next_fire() needs to call
// front(). The pieces are views into `text`.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        std::size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i > start)
            out.push_back(text.substr(start, i - start));
    }
    return out;
}

// The bound comes first because shifting a 64-bit value by 64 or more is undefined.
bool allowed(std::uint64_t mask, unsigned v) { return v < 64 && ((mask >> v) & 1u); }

} // namespace

// The result is not checked against a maximum here; field() does that.
std::uint32_t value(std::string_view text, unsigned minimum, const std::vector<std::string_view>& names) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (equal_ignoring_case(text, names[i]))
            return minimum + static_cast<std::uint32_t>(i);
    return number(text);
}

// `maximum` must stay below 64, one bit for each value. In the minutes field "1,10-30/10" sets
// bits 1, 10, 20 and 30.
std::uint64_t field(std::string_view text, unsigned minimum, unsigned maximum,
                    const std::vector<std::string_view>& names) {
    std::uint64_t mask = 0;
    for (std::string_view item : split(text, ',')) {
        std::uint64_t step = 1;
        std::string_view range = item;
        if (auto slash = item.find('/'); slash != std::string_view::npos) {
            range = item.substr(0, slash);
            step = number(item.substr(slash + 1));
            if (step == 0)
                throw Error(std::string(text) + " has a zero step");
        }
        std::uint64_t low, high;
        if (range == "*") {
            low = minimum;
            high = maximum;
        } else if (auto dash = range.find('-'); dash != std::string_view::npos) {
            low = value(range.substr(0, dash), minimum, names);
            high = value(range.substr(dash + 1), minimum, names);
        } else {
            low = value(range, minimum, names);
            // A single value with a larger step runs to the end of the field: "5/20" in minutes
            // gives 5, 25 and 45, while "5" alone is just 5.
            high = step == 1 ? low : maximum;
        }
        // Ranges do not wrap round: "fri-mon" reads as 5 to 1 and is refused. Passing this test
        // also keeps the shift below within the mask.
        if (high > maximum || low < minimum || high < low)
            throw Error(std::string(text) + " is outside " + std::to_string(minimum) + "-" + std::to_string(maximum));
        for (std::uint64_t v = low; v <= high; v += step)
            mask |= std::uint64_t{1} << v;
    }
    return mask;
}

// `by_ms` may be negative; a sum before the epoch gives none, like one past the end.
std::optional<std::int64_t> add_in_range(std::int64_t at_ms, std::int64_t by_ms) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(at_ms, by_ms, &sum) || !in_range(sum))
        return std::nullopt;
    return sum;
}

std::optional<std::int64_t> next_fire(std::string_view expression, std::int64_t after_ms, zones::Zone zone) {
    if (!in_range(after_ms))
        throw Error("the time " + std::to_string(after_ms) + " lies out of range");
    auto start = zones::wall_clock(zone, after_ms);
    auto fields = words(expression);
    if (fields.size() != 5)
        throw Error(std::string(expression) + " is not a 5-field cron expression");
    // The maximum is 7 so that Sunday may be written as 0 or 7.
    std::uint64_t weekdays = field(fields[4], 0, 7, day_names);
    std::uint64_t minutes = field(fields[0], 0, 59);
    std::uint64_t hours = field(fields[1], 0, 23);
    std::uint64_t days = field(fields[2], 1, 31);
    std::uint64_t months = field(fields[3], 1, 12, month_names);
    // Moves Sunday from bit 7 to bit 0. Doing it after the field is read lets "5-7" stay a rising
    // range; it ends as bits 5, 6 and 0.
    if (weekdays & (std::uint64_t{1} << 7))
        weekdays = (weekdays & ~(std::uint64_t{1} << 7)) | 1u;
    // Traditional cron: two restricted day fields match either way.
    bool either_day = fields[2].front() != '*' && fields[4].front() != '*';

    // Adding a minute before rounding down skips the current one: 10:30:00 and 10:30:59 both start
    // at 10:31, so passing in a firing time gives the next one.
    auto first = chrono::floor<chrono::minutes>(start + chrono::seconds(60));
    auto first_day = chrono::floor<date::days>(first);
    int first_minute = static_cast<int>((first - first_day).count());
    for (int d = 0; d < search_days; ++d) {
        date::local_days day = first_day + date::days(d);
        date::year_month_day ymd(day);
        if (!allowed(months, static_cast<unsigned>(ymd.month())))
            continue;
        bool by_month_day = allowed(days, static_cast<unsigned>(ymd.day()));
        bool by_weekday = allowed(weekdays, date::weekday(day).c_encoding());
        if (either_day ? !(by_month_day || by_weekday) : !(by_month_day && by_weekday))
            continue;
        for (int m = d == 0 ? first_minute : 0; m < 24 * 60; ++m) {
            if (!allowed(hours, static_cast<unsigned>(m / 60))) {
                // The loop's increment then lands on the next hour: 10:05 is m = 605, which
                // becomes 659 and then 660, 11:00.
                m = (m / 60) * 60 + 59; // the rest of this hour
                continue;
            }
            if (!allowed(minutes, static_cast<unsigned>(m % 60)))
                continue;
            // A wall-clock minute without an instant is passed over and the search goes on with
            // the next allowed one.
            if (auto at = zones::instant(zone, date::local_seconds(day) + chrono::minutes(m)))
                return in_range(*at) ? at : std::nullopt;
        }
    }
    // Reached by dates that do not exist, such as "0 0 30 2 *". February 29 can be eight years
    // off, as from 2096 to 2104.
    return std::nullopt;
}

std::optional<std::int64_t> next_fire(std::string_view expression, std::int64_t after_ms) {
    return next_fire(expression, after_ms, zones::local());
}

} // namespace mgd::agents::cron
