/*
 * Turns the JSON printed by two forge tools into one common pull request type, and derives the
 * host of a remote URL and the milliseconds of a time text. A Dialect holds one tool's keys and
 * state words; Listed and parse are templates over it, so both tools share one path. parse decodes
 * the array, takes its first element, maps the state with state_of and then lets changed_at choose
 * which time text goes to rfc3339_millis. An unknown state or a malformed time throws instead of
 * yielding a partial result.
 */
#include "mgd/pull_requests/forge.hpp"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace mgd::pull_requests {

namespace dom = mg_proto::domain;

// The result is a view into `url` and is valid only as long as its characters. For example
// "git@forge:team/app" has no scheme, loses "git@" and is cut at the colon, giving "forge". With
// neither a colon nor a slash the whole rest is the host.
std::string_view remote_host(std::string_view url) {
    std::string_view rest = url;
    if (auto scheme = rest.find("://"); scheme != std::string_view::npos)
        rest.remove_prefix(scheme + 3);
    if (auto at = rest.find('@'); at != std::string_view::npos)
        rest.remove_prefix(at + 1);
    return rest.substr(0, rest.find_first_of(":/"));
}

dom::PullRequestProvider provider(std::string_view url) { return dom::provider_for_remote_host(remote_host(url)); }

namespace {

// A cursor over the text that only moves forward. Each reading method checks for the end first and
// throws through fail, so rfc3339_millis can call them in sequence without checks of its own.
class TimeReader {
public:
    explicit TimeReader(std::string_view text) : text_(text) {}

    // Quotes the whole text as a JSON string, so control characters and quotes in it stay readable
    // in the message.
    [[noreturn]] void fail(std::string_view why) const {
        std::string quoted;
        mg_proto::json::write_string(quoted, text_);
        throw std::invalid_argument("invalid RFC 3339 time " + quoted + ": " + std::string(why));
    }

    // Reads exactly `count` digits, with no sign or blank accepted. The caller keeps `count` small
    // (at most 4 here), so the int cannot overflow.
    int digits(std::size_t count) {
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (pos_ >= text_.size())
                fail("premature end of input");
            char c = text_[pos_];
            if (c < '0' || c > '9')
                fail("input contains invalid characters");
            value = value * 10 + (c - '0');
            ++pos_;
        }
        return value;
    }

    // Consumes one character, which may be any one of `allowed`; "Tt " thus accepts three
    // separators between date and time.
    void expect(std::string_view allowed) {
        if (pos_ >= text_.size())
            fail("premature end of input");
        if (allowed.find(text_[pos_]) == std::string_view::npos)
            fail("input contains invalid characters");
        ++pos_;
    }

    bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
    char take() {
        if (pos_ >= text_.size())
            fail("premature end of input");
        return text_[pos_++];
    }
    bool done() const { return pos_ == text_.size(); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// `m` must be 1 to 12, as it indexes the table; rfc3339_millis checks the month before it calls
// this.
int days_in_month(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

// Days from 1970-01-01 to the proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and the leap
    // day comes last.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. The shift by 399 makes the division round down for
    // negative years too.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Traced for 1970-01-01: the year becomes 1969, era 4, yoe 369, doy 306, doe 135080; 4 *
    // 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// How one forge tool prints a request: the keys of its fields and the words of its states.
struct Dialect {
    std::string_view json_name;
    dom::PullRequestProvider provider;
    std::string_view number, url, draft, merged_at, closed_at, updated_at;
    std::string_view open, also_open, merged, closed; // also_open may be empty
    std::string_view noun;                           // for the unknown-state error
};

// `gh pr list --json number,url,state,isDraft,mergedAt,closedAt,updatedAt`
constexpr Dialect github{"GithubPullRequest", dom::PullRequestProvider::Github,
                         "number", "url", "isDraft", "mergedAt", "closedAt", "updatedAt",
                         "OPEN", "", "MERGED", "CLOSED", "pull request"};
// `glab mr list --output json`; a locked merge request is still open.
constexpr Dialect gitlab{"GitlabMergeRequest", dom::PullRequestProvider::Gitlab,
                         "iid", "web_url", "draft", "merged_at", "closed_at", "updated_at",
                         "opened", "locked", "merged", "closed", "merge request"};

// One element of the array the tool prints, under its dialect's keys; other keys are ignored.
template <const Dialect& D>
struct Listed {
    std::uint64_t number = 0;
    std::string url;
    std::string state;
    bool draft = false;
    std::optional<std::string> merged_at;
    std::optional<std::string> closed_at;
    std::string updated_at;

    static constexpr std::string_view json_name = D.json_name;
    static constexpr bool json_positional = false;
    // A required key that is missing is an error, while the merge and close times may be absent,
    // as an open request has neither.
    static auto json_fields() {
        using namespace mg_proto::json::fields;
        return std::tuple{required(D.number, &Listed::number),
                          required(D.url, &Listed::url),
                          required("state", &Listed::state),
                          required(D.draft, &Listed::draft),
                          optional(D.merged_at, &Listed::merged_at),
                          optional(D.closed_at, &Listed::closed_at),
                          required(D.updated_at, &Listed::updated_at)};
    }
};

// The draft flag counts only for an open request; a merged or closed one keeps that state even
// when it is still marked as a draft.
dom::PullRequestState state_of(const Dialect& d, const std::string& state, bool draft) {
    if (state == d.open || (!d.also_open.empty() && state == d.also_open))
        return draft ? dom::PullRequestState::Draft : dom::PullRequestState::Open;
    if (state == d.merged)
        return dom::PullRequestState::Merged;
    if (state == d.closed)
        return dom::PullRequestState::Closed;
    throw std::runtime_error("unknown " + std::string(d.noun) + " state " + state);
}

// Only the first element is used, so the caller's query must put the wanted request there. An
// empty array is a normal answer, not an error.
template <const Dialect& D>
std::optional<dom::PullRequest> parse(std::string_view output) {
    auto list = mg_proto::json::from_text<std::vector<Listed<D>>>(output);
    if (list.empty())
        return std::nullopt;
    const auto& first = list.front();
    dom::PullRequest pr;
    pr.number = first.number;
    pr.url = first.url;
    pr.state = state_of(D, first.state, first.draft);
    pr.provider = D.provider;
    pr.updatedAt = changed_at(pr.state, first.merged_at, first.closed_at, first.updated_at);
    return pr;
}

} // namespace

std::int64_t rfc3339_millis(std::string_view text) {
    TimeReader r(text);
    int year = r.digits(4);
    r.expect("-");
    int month = r.digits(2);
    r.expect("-");
    int day = r.digits(2);
    r.expect("Tt ");
    int hour = r.digits(2);
    r.expect(":");
    int minute = r.digits(2);
    r.expect(":");
    int second = r.digits(2);
    std::int64_t millis = 0;
    if (r.at('.')) {
        r.take();
        // Digits past the millisecond only need to be digits: the result is rounded down.
        int scale = 100;
        std::size_t count = 0;
        while (!r.done() && !r.at('Z') && !r.at('z') && !r.at('+') && !r.at('-')) {
            int digit = r.digits(1);
            // Scale runs 100, 10, 1, 0, so ".25" gives 200 + 50 = 250 and ".1239" gives 123;
            // further digits are checked but add nothing.
            if (scale > 0) {
                millis += digit * scale;
                scale /= 10;
            }
            ++count;
        }
        // A point must be followed by at least one digit, so "00.Z" is refused.
        if (count == 0)
            r.fail("input contains invalid characters");
    }
    std::int64_t offset_minutes = 0;
    // The zone is mandatory: a text that ends after the seconds fails here as a premature end.
    char sign = r.take();
    if (sign == '+' || sign == '-') {
        int oh = r.digits(2);
        r.expect(":");
        int om = r.digits(2);
        if (oh > 23 || om > 59)
            r.fail("input is out of range");
        // Minutes east of UTC are positive and are subtracted below: 12:00+02:00 gives 120 and so
        // 10:00 UTC.
        offset_minutes = (sign == '+' ? 1 : -1) * (oh * 60 + om);
    } else if (sign != 'Z' && sign != 'z') {
        r.fail("input contains invalid characters");
    }
    if (!r.done())
        r.fail("trailing input");
    // The month is tested before days_in_month runs, since the short-circuit keeps a bad month
    // from indexing outside its table.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 || minute > 59 ||
        second > 60)
        r.fail("input is out of range");
    // A leap second (:60) reads as the first millisecond of the next minute's count.
    std::int64_t seconds = days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                           hour * 3600 + minute * 60 + second - offset_minutes * 60;
    // The fraction is added after the multiplication, which also rounds down before 1970:
    // 1969-12-31T23:59:59.9Z is -1 * 1000 + 900 = -100.
    return seconds * 1000 + millis;
}

// Only the chosen text is parsed, so a malformed time in one of the other fields goes unnoticed. A
// merged or closed request without its own time falls back to `updated_at`.
std::int64_t changed_at(dom::PullRequestState state, const std::optional<std::string>& merged_at,
                        const std::optional<std::string>& closed_at, const std::string& updated_at) {
    const std::string* chosen = &updated_at;
    if (state == dom::PullRequestState::Merged && merged_at)
        chosen = &*merged_at;
    else if (state == dom::PullRequestState::Closed && closed_at)
        chosen = &*closed_at;
    return rfc3339_millis(*chosen);
}

std::optional<dom::PullRequest> parse_github(std::string_view output) { return parse<github>(output); }

std::optional<dom::PullRequest> parse_gitlab(std::string_view output) { return parse<gitlab>(output); }

} // namespace mgd::pull_requests
