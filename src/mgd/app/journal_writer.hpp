#pragma once
// Journal appends of every chat in group commits. Entries that arrive while a commit is under way
// go into the next transaction (bounded by count and bytes); their "journalAppended" events go out
// after that commit, in commit order, with one wake-up of each subscriber per batch. A caller that
// needs its entry back waits for its commit; one that finds nothing queued commits at once itself.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "mg_proto/domain/journal.hpp"
#include "mgd/core/events.hpp"
#include "mgd/store/store.hpp"

namespace mgd::app {

class JournalWriter {
public:
    // Runs on the writer's thread when a queued entry could not be stored (store::NotFound when its
    // chat is not stored). It must not wait for the writer.
    using Failed = std::function<void(const std::exception&)>;

    struct Limits {
        std::size_t batch_entries = 512;
        std::size_t batch_bytes = 1 << 20;
        // Past this a queuing caller waits, so that a fast agent cannot outrun the disk forever.
        std::size_t queued_bytes = 8 << 20;
    };

    JournalWriter(store::Store& store, core::events::Broadcast& events, Limits limits);
    JournalWriter(store::Store& store, core::events::Broadcast& events) : JournalWriter(store, events, Limits{}) {}
    // Commits what is queued, then stops the thread.
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Stored after every entry queued before it; returns once its event went out. Throws what
    // the store threw (store::NotFound for a chat that is not stored).
    mg_proto::domain::JournalItem append(std::string_view chat, std::int64_t at,
                                         const mg_proto::domain::JournalBody& body);
    // Queues the entry and returns without waiting for it (unless too much is queued).
    void submit(std::string chat, std::int64_t at, mg_proto::domain::JournalBody body, Failed failed = {});
    // Waits until every entry queued before the call is stored and announced.
    void flush();

private:
    struct Waiter {
        std::optional<mg_proto::domain::JournalItem> item;
        std::exception_ptr error;
    };
    struct Entry {
        std::string chat;
        std::int64_t at = 0;
        mg_proto::domain::JournalBody body;
        std::string text;
        Failed failed;
        Waiter* waiter = nullptr; // a caller of append, waiting
        std::uint64_t ticket = 0;
    };

    void run();
    void commit(std::vector<Entry>& batch);
    bool on_writer_thread() const { return std::this_thread::get_id() == thread_.get_id(); }
    // Under the lock: `ticket` and all before it are done.
    void finished(std::uint64_t ticket);
    void wait_for(std::unique_lock<std::mutex>& lock, std::uint64_t ticket);

    store::Store& store_;
    core::events::Broadcast& events_;
    const Limits limits_;

    std::mutex mutex_;
    std::condition_variable work_; // the writer waits here
    std::condition_variable done_; // callers waiting for their entries, flushes, held-back queuers
    std::deque<Entry> queue_;
    std::size_t queued_bytes_ = 0;
    bool busy_ = false;        // a commit is under way (the writer's or a caller's own)
    bool writer_idle_ = false; // the writer waits for work
    bool stopping_ = false;
    std::size_t waiting_ = 0;  // threads waiting on done_
    std::uint64_t issued_ = 0;
    std::uint64_t finished_ = 0;
    std::thread thread_;
};

} // namespace mgd::app
