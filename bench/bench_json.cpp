// Reads and writes a 1 MiB array of journal-like objects through the JSON layer, side by side
// with bare Boost.JSON on the same text (its parse, its parse plus `value_to` for the typed read,
// its serializer). Prints `name value unit` lines and ratios.
#include <boost/json.hpp>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "mg_proto/json.hpp"

namespace json = mg_proto::json;

namespace {

enum class EntryKind { Prompt, AgentMessage, ToolCall, TurnEnded };

struct Entry {
    std::string id;
    std::string sessionId;
    std::int64_t seq = 0;
    std::int64_t createdAt = 0;
    EntryKind kind = EntryKind::Prompt;
    std::optional<std::string> author;
    json::Value body;
    bool unread = false;

    static constexpr std::string_view json_name = "Entry";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &Entry::id),           required("sessionId", &Entry::sessionId),
                          required("seq", &Entry::seq),         required("createdAt", &Entry::createdAt),
                          required("kind", &Entry::kind),       optional("author", &Entry::author),
                          required("body", &Entry::body),       defaulted("unread", &Entry::unread)};
    }
};

// The same record for Boost.JSON's `value_to`, read with the same rules: required members must be
// there with their type, `author` may be missing or null, `unread` defaults to false.
struct BoostEntry {
    std::string id;
    std::string sessionId;
    std::int64_t seq = 0;
    std::int64_t createdAt = 0;
    EntryKind kind = EntryKind::Prompt;
    std::optional<std::string> author;
    boost::json::value body;
    bool unread = false;
};

BoostEntry tag_invoke(boost::json::value_to_tag<BoostEntry>, const boost::json::value& v) {
    static constexpr std::string_view kinds[] = {"prompt", "agentMessage", "toolCall", "turnEnded"};
    const auto& o = v.as_object();
    BoostEntry e;
    e.id = boost::json::value_to<std::string>(o.at("id"));
    e.sessionId = boost::json::value_to<std::string>(o.at("sessionId"));
    e.seq = boost::json::value_to<std::int64_t>(o.at("seq"));
    e.createdAt = boost::json::value_to<std::int64_t>(o.at("createdAt"));
    const auto& kind = o.at("kind").as_string();
    auto k = std::find(std::begin(kinds), std::end(kinds), std::string_view(kind.data(), kind.size()));
    if (k == std::end(kinds)) throw std::invalid_argument("unknown kind");
    e.kind = static_cast<EntryKind>(k - std::begin(kinds));
    if (auto* a = o.if_contains("author"); a && !a->is_null()) e.author = boost::json::value_to<std::string>(*a);
    e.body = o.at("body");
    if (auto* u = o.if_contains("unread")) e.unread = u->as_bool();
    return e;
}

} // namespace

MG_JSON_ENUM(EntryKind, "prompt", "agentMessage", "toolCall", "turnEnded");

namespace {

std::string make_text() {
    std::vector<Entry> entries;
    std::string text;
    for (int i = 0; text.size() < (1u << 20); ++i) {
        Entry e;
        e.id = "0193f1c2-7a4b-7c3d-9e8f-" + std::to_string(100000000000 + i);
        e.sessionId = "0193f1c2-7a4b-7c3d-9e8f-a1b2c3d4e5f6";
        e.seq = i;
        e.createdAt = 1765900000000 + i * 37;
        e.kind = static_cast<EntryKind>(i % 4);
        if (i % 3 == 0) e.author = "mgd";
        e.body = json::Value::object({{"type", "text"},
                                      {"text", "Let me look at the failing test in src/store.cpp \"line " + std::to_string(i) + "\"\n"},
                                      {"tokens", i * 3},
                                      {"score", 0.25 * i}});
        entries.push_back(std::move(e));
        text = json::to_text(entries);
    }
    return text;
}

// One timed round: runs `fn` for at least 0.15 s and gives its throughput in MiB/s.
double round_rate(std::size_t bytes, const std::function<void()>& fn) {
    using clock = std::chrono::steady_clock;
    int reps = 0;
    auto start = clock::now();
    double elapsed = 0;
    do {
        fn();
        ++reps;
        elapsed = std::chrono::duration<double>(clock::now() - start).count();
    } while (elapsed < 0.15);
    return reps * double(bytes) / elapsed / (1024.0 * 1024.0);
}

// The contenders take their rounds in turn (A, B, C, A, B, C ...), and each figure is the median
// of its rounds: a noisy second then costs every contender alike, and cannot tilt a ratio.
struct Contender {
    std::function<void()> run;
    std::vector<double> rates;
    double median() const {
        std::vector<double> r = rates;
        std::sort(r.begin(), r.end());
        return r[r.size() / 2];
    }
};

void alternate(std::size_t bytes, std::vector<Contender*> contenders, int rounds = 9) {
    for (int round = 0; round < rounds; ++round)
        for (Contender* c : contenders) c->rates.push_back(round_rate(bytes, c->run));
}

volatile std::size_t sink;

} // namespace

int main() {
    // Keep freed memory in the process for both contenders, as the daemon does: otherwise glibc
    // hands each freed document back to the kernel and the next parse pays page faults.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    const std::string text = make_text();
    const std::size_t n = text.size();
    const json::Value parsed = json::parse(text);
    const auto records = json::from_text<std::vector<Entry>>(text);
    const boost::json::value bparsed = boost::json::parse(text);

    if (boost::json::value_to<std::vector<BoostEntry>>(bparsed).size() != records.size()) return 1;

    Contender ours_parse{[&] { sink = json::parse(text).as_array().size(); }, {}};
    Contender ours_read{[&] { sink = json::from_text<std::vector<Entry>>(text).size(); }, {}};
    Contender ours_write_value{[&] { sink = json::to_text(parsed).size(); }, {}};
    Contender ours_write_records{[&] { sink = json::to_text(records).size(); }, {}};
    Contender boost_parse{[&] { sink = boost::json::parse(text).as_array().size(); }, {}};
    Contender boost_read{[&] {
        sink = boost::json::value_to<std::vector<BoostEntry>>(boost::json::parse(text)).size();
    }, {}};
    Contender boost_write{[&] { sink = boost::json::serialize(bparsed).size(); }, {}};
    // Each of ours beside the Boost.JSON run it is measured against.
    alternate(n, {&ours_parse, &boost_parse, &ours_read, &boost_read});
    alternate(n, {&ours_write_value, &ours_write_records, &boost_write});

    std::printf("document_size %zu bytes\n", n);
    std::printf("json_parse_value %.1f MiB/s\n", ours_parse.median());
    std::printf("json_read_records %.1f MiB/s\n", ours_read.median());
    std::printf("json_write_value %.1f MiB/s\n", ours_write_value.median());
    std::printf("json_write_records %.1f MiB/s\n", ours_write_records.median());
    std::printf("boost_parse %.1f MiB/s\n", boost_parse.median());
    std::printf("boost_read_value_to %.1f MiB/s\n", boost_read.median());
    std::printf("boost_serialize %.1f MiB/s\n", boost_write.median());
    std::printf("json_parse_value_ratio %.2f\n", ours_parse.median() / boost_parse.median());
    std::printf("json_read_records_ratio %.2f\n", ours_read.median() / boost_read.median());
    std::printf("json_write_records_ratio %.2f\n", ours_write_records.median() / boost_write.median());
    return 0;
}
