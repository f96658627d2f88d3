#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <sqlite3.h>

#include "mgd/store/checkpointer.hpp"
#include "mgd/store/store.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace {

using mgd::store::Checkpointer;
using mgd::testing::TempDir;

void checkpoint_exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    std::string text = err ? err : "";
    sqlite3_free(err);
    ASSERT_EQ(rc, SQLITE_OK) << text;
}

long long checkpoint_rows(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM t", -1, &st, nullptr);
    long long n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
}

// Small commits, as the journal writer makes them, until the log has passed the threshold
// several times over.
TEST(StoreCheckpointer, TheThreadCheckpointsAndTheLogStaysBounded) {
    TempDir dir;
    const auto file = dir / "store.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    checkpoint_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; CREATE TABLE t (id INTEGER PRIMARY KEY, doc TEXT)");
    const std::string doc(3000, 'x');
    constexpr int commits = 12 * Checkpointer::wal_pages;
    {
        Checkpointer checkpointer(db, file);
        for (int i = 0; i < commits; ++i)
            checkpoint_exec(db, "INSERT INTO t (doc) VALUES ('" + doc + "')");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (checkpointer.checkpoints() == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GT(checkpointer.checkpoints(), 0u);
        // The log started over behind the thread's checkpoints instead of growing to the point
        // where the committing connection takes over.
        const auto wal = std::filesystem::file_size(file.string() + "-wal");
        EXPECT_LT(wal, static_cast<std::uintmax_t>(Checkpointer::inline_wal_pages) * 4096);
    }
    sqlite3_close(db);
    sqlite3* again = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &again), SQLITE_OK);
    EXPECT_EQ(checkpoint_rows(again), commits);
    sqlite3_close(again);
}

// The store's own connection and the thread's: every write is there after the store closes and
// opens again.
TEST(StoreCheckpointer, AStoreKeepsEveryWriteThroughItsCheckpoints) {
    TempDir dir;
    const auto file = dir / "store.db";
    const std::string doc = "{\"id\":\"x\",\"pad\":\"" + std::string(2000, 'y') + "\"}";
    constexpr int docs = 3000;
    {
        mgd::store::Store store(file);
        for (int i = 0; i < docs; ++i)
            store.put_text(mgd::store::Table::Projects, "p" + std::to_string(i), doc);
    }
    mgd::store::Store store(file);
    EXPECT_EQ(store.all_texts(mgd::store::Table::Projects).size(), static_cast<std::size_t>(docs));
    EXPECT_EQ(store.get_text(mgd::store::Table::Projects, "p2999"), doc);
}

} // namespace
