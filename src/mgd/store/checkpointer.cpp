#include "mgd/store/checkpointer.hpp"

#include <pthread.h>
#include <sqlite3.h>

namespace mgd::store {

Checkpointer::Checkpointer(sqlite3* db, const std::filesystem::path& file) : db_(db) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &own_, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(own_);
        own_ = nullptr;
        return; // the store's connection keeps checkpointing itself
    }
    thread_ = std::thread([this] { run(); });
    // Replaces SQLite's own checkpoint after commits.
    sqlite3_wal_hook(db_, &Checkpointer::on_commit, this);
}

Checkpointer::~Checkpointer() {
    if (thread_.joinable()) {
        sqlite3_wal_autocheckpoint(db_, wal_pages);
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    sqlite3_close(own_);
}

std::size_t Checkpointer::checkpoints() const {
    std::lock_guard lock(mutex_);
    return done_;
}

int Checkpointer::on_commit(void* self, sqlite3* db, const char* schema, int pages) {
    auto& c = *static_cast<Checkpointer*>(self);
    if (pages < wal_pages) return SQLITE_OK;
    Phase phase;
    {
        std::lock_guard lock(c.mutex_);
        phase = c.phase_;
        if (phase == Phase::Idle) c.phase_ = Phase::Copying;
        if (phase == Phase::Finish) c.phase_ = Phase::Idle;
    }
    if (phase == Phase::Idle) {
        c.wake_.notify_one();
    } else if (phase == Phase::Finish || pages >= inline_wal_pages) {
        // What the thread copied is synced already: this copies only what came since.
        sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    return SQLITE_OK;
}

void Checkpointer::run() {
    pthread_setname_np(pthread_self(), "mgd-checkpoint");
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return phase_ == Phase::Copying || stop_; });
        if (stop_) return;
        lock.unlock();
        // Passive: copies what no reader still needs and never waits for the writer, which goes on
        // appending to the log meanwhile; the next commit after a complete one starts the log anew.
        // A connection learns that the file is in WAL mode only from a read: without one its
        // checkpoints return at once, having copied nothing.
        sqlite3_exec(own_, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr);
        int copied = 0;
        const int rc = sqlite3_wal_checkpoint_v2(own_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, &copied);
        lock.lock();
        if (rc == SQLITE_OK && copied > 0) ++done_;
        phase_ = Phase::Finish;
    }
}

} // namespace mgd::store
