// Store::put upserts and Store::append_journal rows per second, beside bare prepared SQLite
// statements doing the same writes on a connection with the same settings. Every commit waits
// for the disk, which other work on the machine shares, so the two sides take turns in short
// rounds: a ratio is taken per pair of rounds, and the medians are printed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <unistd.h>

#include "mg_proto/domain/layout.hpp"
#include "mgd/store/store.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The process id keeps concurrent runs apart, and removing first guarantees an empty folder, which
// `bare_open` needs for its CREATE TABLE statements.
fs::path fresh(const std::string& name) {
    auto p = fs::temp_directory_path() / ("mgd-bench-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// Rows per second of `n` calls of f(i), i counting on from `first`.
template <class F>
double rate(int first, int n, F&& f) {
    auto t0 = Clock::now();
    for (int i = first; i < first + n; ++i)
        f(i);
    return n / std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Rates of both sides and the ratio of each pair of rounds, as medians.
struct Paired {
    std::vector<double> ours, bare, ratios;
    void add(double o, double b) {
        ours.push_back(o);
        bare.push_back(b);
        // Dividing within the pair cancels a disk slowdown that hits both rounds: 900 against 1000
        // rows/s and 450 against 500 both give 0.9. The median of these ratios can differ from the
        // ratio of the two medians.
        ratios.push_back(o / b);
    }
};

// The caller owns the connection and must finalize its statements before closing it. NOMUTEX
// leaves out SQLite's own locking, so only one thread at a time may use it.
sqlite3* bare_open(const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE layouts (id TEXT PRIMARY KEY, doc TEXT NOT NULL);"
                     "CREATE TABLE journal (session_id TEXT NOT NULL, seq INTEGER NOT NULL, at INTEGER NOT NULL, "
                     "body TEXT NOT NULL, PRIMARY KEY (session_id, seq));",
                 nullptr, nullptr, nullptr);
    return db;
}

} // namespace

int main() {
    // An odd number, so each median is a round that was really measured, the fifth of nine.
    constexpr int rounds = 9;
    constexpr int per_round = 500;
    namespace dom = mg_proto::domain;
    dom::Layout layout{"workspace:w", mg_proto::json::parse(R"({"tabs":["session:a","session:b"],"split":0.5})"),
                       "session:a"};
    dom::JournalBody body = dom::journal::Update{mg_proto::json::parse(
        R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"Hello there, this is a reply."}})")};

    auto dir = fresh("store");
    auto bare_dir = fresh("bare");
    Paired puts, appends;
    {
        mgd::store::Store store(dir / "mossygecko.sqlite");
        sqlite3* db = bare_open(bare_dir / "bare.sqlite");
        // Both texts are made once, outside the timing, so the bare side pays for no serialising
        // while the store is handed the objects themselves.
        std::string doc = mg_proto::json::to_text(layout);
        std::string body_text = mg_proto::json::to_text(body);
        sqlite3_stmt* put = nullptr;
        // ?2 appears twice, so one bind supplies the text for both the insert and the update.
        sqlite3_prepare_v2(db, "INSERT INTO layouts (id, doc) VALUES (?1, ?2) ON CONFLICT(id) DO UPDATE SET doc = ?2",
                           -1, &put, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO journal (session_id, seq, at, body) VALUES ('chat', ?1, ?2, ?3)", -1, &ins,
                           nullptr);
        auto bare_put = [&](int i) {
            // Only 100 ids: the first 100 calls insert and all later ones update, call 104
            // rewriting the row of call 4. The store's side uses the same ids.
            std::string id = "scope-" + std::to_string(i % 100);
            // TRANSIENT makes SQLite copy the id, which dies with this call while the binding
            // outlasts it. `doc` below outlives the statement, so STATIC avoids a copy.
            sqlite3_bind_text(put, 1, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(put, 2, doc.data(), static_cast<int>(doc.size()), SQLITE_STATIC);
            sqlite3_step(put);
            // Without the reset, the next call's binds would be refused, as SQLite does not rebind
            // a statement that has been stepped.
            sqlite3_reset(put);
        };
        auto bare_insert = [&](int i) {
            // (session_id, seq) is the primary key, so `seq` must never repeat. It runs from 1 to
            // 4500, because `i` goes on counting across rounds.
            sqlite3_bind_int64(ins, 1, i + 1);
            sqlite3_bind_int64(ins, 2, i);
            sqlite3_bind_text(ins, 3, body_text.data(), static_cast<int>(body_text.size()), SQLITE_STATIC);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        };
        for (int r = 0; r < rounds; ++r) {
            // Round 2, for example, covers calls 1000 to 1499, on both sides.
            const int first = r * per_round;
            // Kept in a variable so that the store's round is sure to run first; as two arguments
            // of `add`, the order would be up to the compiler.
            const double ours = rate(first, per_round, [&](int i) {
                store.put(mgd::store::Table::Layouts, "scope-" + std::to_string(i % 100), layout);
            });
            puts.add(ours, rate(first, per_round, bare_put));
        }
        for (int r = 0; r < rounds; ++r) {
            const int first = r * per_round;
            // `i` stands in for the time of the entry, as it does in the bare insert's `at`
            // column.
            const double ours = rate(first, per_round, [&](int i) { store.append_journal("chat", i, body); });
            appends.add(ours, rate(first, per_round, bare_insert));
        }
        // Statements go before their connection, since sqlite3_close refuses while any is still
        // open. The store closes with this scope, before the folders are deleted.
        sqlite3_finalize(put);
        sqlite3_finalize(ins);
        sqlite3_close(db);
    }
    fs::remove_all(dir);
    fs::remove_all(bare_dir);

    std::printf("store_put %.0f rows/s\n", median(puts.ours));
    std::printf("store_append_journal %.0f rows/s\n", median(appends.ours));
    std::printf("sqlite_bare_upsert %.0f rows/s\n", median(puts.bare));
    std::printf("sqlite_bare_insert %.0f rows/s\n", median(appends.bare));
    // Below 1 means the store is slower than bare SQLite: 0.80 is four fifths of its rate.
    std::printf("store_put_ratio %.2f\n", median(puts.ratios));
    std::printf("store_append_journal_ratio %.2f\n", median(appends.ratios));
    return 0;
}
