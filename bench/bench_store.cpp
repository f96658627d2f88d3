// Store::put upserts and Store::append_journal rows per second, beside bare prepared SQLite
// statements doing the same writes on a connection with the same settings.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <sqlite3.h>
#include <unistd.h>

#include "mg_proto/domain/layout.hpp"
#include "mgd/store/store.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path fresh(const std::string& name) {
    auto p = fs::temp_directory_path() / ("mgd-bench-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

template <class F>
double rate(int n, F&& f) {
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i)
        f(i);
    return n / std::chrono::duration<double>(Clock::now() - t0).count();
}

sqlite3* bare_open(const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE layouts (id TEXT PRIMARY KEY, doc TEXT NOT NULL);"
                     "CREATE TABLE journal (session_id TEXT NOT NULL, seq INTEGER NOT NULL, at INTEGER NOT NULL, "
                     "body TEXT NOT NULL, PRIMARY KEY (session_id, seq));",
                 nullptr, nullptr, nullptr);
    return db;
}

} // namespace

int main() {
    constexpr int n = 5000;
    namespace dom = mg_proto::domain;
    dom::Layout layout{"workspace:w", mg_proto::json::parse(R"({"tabs":["session:a","session:b"],"split":0.5})"),
                       "session:a"};
    dom::JournalBody body = dom::journal::Update{mg_proto::json::parse(
        R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"Hello there, this is a reply."}})")};

    auto dir = fresh("store");
    double put_rate, append_rate;
    {
        mgd::store::Store store(dir / "mossygecko.sqlite");
        put_rate = rate(n, [&](int i) { store.put(mgd::store::Table::Layouts, "scope-" + std::to_string(i % 100), layout); });
        append_rate = rate(n, [&](int i) { store.append_journal("chat", i, body); });
    }

    auto bare_dir = fresh("bare");
    double bare_put, bare_append;
    {
        sqlite3* db = bare_open(bare_dir / "bare.sqlite");
        std::string doc = mg_proto::json::to_text(layout);
        std::string body_text = mg_proto::json::to_text(body);
        sqlite3_stmt* put = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO layouts (id, doc) VALUES (?1, ?2) ON CONFLICT(id) DO UPDATE SET doc = ?2",
                           -1, &put, nullptr);
        bare_put = rate(n, [&](int i) {
            std::string id = "scope-" + std::to_string(i % 100);
            sqlite3_bind_text(put, 1, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(put, 2, doc.data(), static_cast<int>(doc.size()), SQLITE_STATIC);
            sqlite3_step(put);
            sqlite3_reset(put);
        });
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO journal (session_id, seq, at, body) VALUES ('chat', ?1, ?2, ?3)", -1, &ins,
                           nullptr);
        bare_append = rate(n, [&](int i) {
            sqlite3_bind_int64(ins, 1, i + 1);
            sqlite3_bind_int64(ins, 2, i);
            sqlite3_bind_text(ins, 3, body_text.data(), static_cast<int>(body_text.size()), SQLITE_STATIC);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        });
        sqlite3_finalize(put);
        sqlite3_finalize(ins);
        sqlite3_close(db);
    }
    fs::remove_all(dir);
    fs::remove_all(bare_dir);

    std::printf("store_put %.0f rows/s\n", put_rate);
    std::printf("store_append_journal %.0f rows/s\n", append_rate);
    std::printf("sqlite_bare_upsert %.0f rows/s\n", bare_put);
    std::printf("sqlite_bare_insert %.0f rows/s\n", bare_append);
    std::printf("store_put_ratio %.2f\n", put_rate / bare_put);
    std::printf("store_append_journal_ratio %.2f\n", append_rate / bare_append);
    return 0;
}
