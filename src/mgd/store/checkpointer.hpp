#pragma once
// Checkpoints the store's write-ahead log mostly on a thread and a connection of its own. SQLite
// would otherwise run each checkpoint inside the commit that crosses its threshold, and the
// checkpoint's syncs (milliseconds to tens of them) would hold up that commit and every journal
// entry waiting behind it on the way to its clients. The thread copies the bulk of the log while
// commits go on; the committing connection then copies the few frames added meanwhile itself, so
// that the checkpoint completes and the next commit starts the log anew (a log that commits never
// stop writing to would otherwise only grow).

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <thread>

struct sqlite3;

namespace mgd::store {

class Checkpointer {
public:
    // The WAL's length in pages past which a checkpoint runs, and past which the committing
    // connection checkpoints itself after all (the thread does not keep up, or cannot start).
    static constexpr int wal_pages = 1000;
    static constexpr int inline_wal_pages = 16 * wal_pages;

    // Watches `db`'s commits; checkpoints through a second connection to `file`.
    Checkpointer(sqlite3* db, const std::filesystem::path& file);
    // Stops the thread and closes its connection; `db` checkpoints on its own again.
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // Checkpoints of the thread that copied frames into the database (for tests).
    std::size_t checkpoints() const;

private:
    static int on_commit(void* self, sqlite3* db, const char* schema, int pages);
    void run();

    sqlite3* db_;
    sqlite3* own_ = nullptr;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    enum class Phase { Idle, Copying, Finish };
    Phase phase_ = Phase::Idle; // under mutex_
    bool stop_ = false;
    std::size_t done_ = 0;
    std::thread thread_;
};

} // namespace mgd::store
