// Reads and writes a 1 MiB array of journal-like objects through the JSON layer, side by side
// with bare Boost.JSON on the same text. Prints `name value unit` lines and ratios.
#include <boost/json.hpp>
#include <malloc.h>

#include <chrono>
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

// Best throughput of several timed rounds, in MiB/s.
double measure(std::size_t bytes, const std::function<void()>& fn) {
    using clock = std::chrono::steady_clock;
    double best = 0;
    for (int round = 0; round < 7; ++round) {
        int reps = 0;
        auto start = clock::now();
        double elapsed = 0;
        do {
            fn();
            ++reps;
            elapsed = std::chrono::duration<double>(clock::now() - start).count();
        } while (elapsed < 0.15);
        best = std::max(best, reps * double(bytes) / elapsed / (1024.0 * 1024.0));
    }
    return best;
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

    double ours_parse = measure(n, [&] { sink = json::parse(text).as_array().size(); });
    double ours_read = measure(n, [&] { sink = json::from_text<std::vector<Entry>>(text).size(); });
    double ours_write_value = measure(n, [&] { sink = json::to_text(parsed).size(); });
    double ours_write_records = measure(n, [&] { sink = json::to_text(records).size(); });
    double boost_parse = measure(n, [&] { sink = boost::json::parse(text).as_array().size(); });
    double boost_write = measure(n, [&] { sink = boost::json::serialize(bparsed).size(); });

    std::printf("document_size %zu bytes\n", n);
    std::printf("json_parse_value %.1f MiB/s\n", ours_parse);
    std::printf("json_read_records %.1f MiB/s\n", ours_read);
    std::printf("json_write_value %.1f MiB/s\n", ours_write_value);
    std::printf("json_write_records %.1f MiB/s\n", ours_write_records);
    std::printf("boost_parse %.1f MiB/s\n", boost_parse);
    std::printf("boost_serialize %.1f MiB/s\n", boost_write);
    std::printf("json_parse_value_ratio %.2f\n", ours_parse / boost_parse);
    std::printf("json_read_records_ratio %.2f\n", ours_read / boost_parse);
    std::printf("json_write_records_ratio %.2f\n", ours_write_records / boost_write);
    return 0;
}
