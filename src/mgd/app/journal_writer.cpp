/*
 * Puts journal appends into the store one commit at a time and sends their events in the same
 * order. Each entry is encoded, then given a rising ticket under mutex_; the calling thread
 * commits it when nothing is queued or under way, otherwise the writer thread does so in a batch.
 * busy_ admits a single committer, so finished_ can be one high-water mark that append and flush
 * wait on. Events go out before the mark moves, so a wait that returns means they were sent.
 */
#include "mgd/app/journal_writer.hpp"

#include "mgd/logging/logging.hpp"

namespace mgd::app {

namespace dom = mg_proto::domain;
namespace json = mg_proto::json;

namespace {

const std::shared_ptr<spdlog::logger>& log() {
    static auto l = logging::get("mgd::app");
    return l;
}

// The host message of a journalAppended event, written from the stored text of its body: the
// same text as core::events::Posted writes from the item, without copying the body into a value first.
std::string appended_message(const dom::JournalItem& item, std::string_view body_text) {
    std::string out;
    out.reserve(body_text.size() + item.sessionId.size() + 128);
    out += R"({"type":"event","event":{"name":"journalAppended","data":{"sessionId":)";
    json::append_text(out, json::Value(item.sessionId));
    out += R"(,"seq":)";
    out += std::to_string(item.seq);
    out += R"(,"at":)";
    out += std::to_string(item.at);
    out += R"(,"body":)";
    // Spliced in as it stands, so it must already be complete JSON. The braces after it close
    // data, event and the outer object.
    out += body_text;
    out += "}}}";
    return out;
}

core::events::EventPtr appended_event(const dom::JournalItem& item, std::string_view body_text) {
    return std::make_shared<const core::events::Posted>(core::events::make("journalAppended", item),
                                                  appended_message(item, body_text));
}

} // namespace

JournalWriter::JournalWriter(store::Store& store, core::events::Broadcast& events, Limits limits)
    : store_(store), events_(events), limits_(limits) {
    // Started in the body, once the members that run() uses are initialized.
    thread_ = std::thread([this] { run(); });
}

JournalWriter::~JournalWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_.notify_one();
    if (on_writer_thread())
        thread_.detach();
    else
        thread_.join();
}

// Called by the thread that set busy_. Commits never overlap and the queue is in ticket order, so
// finished_ only grows. A writer that is not idle needs no signal: it looks at the queue again
// before it sleeps.
void JournalWriter::finished(std::uint64_t ticket) {
    finished_ = ticket;
    busy_ = false;
    if (!queue_.empty() && writer_idle_)
        work_.notify_one();
    if (waiting_ > 0)
        done_.notify_all();
}

void JournalWriter::wait_for(std::unique_lock<std::mutex>& lock, std::uint64_t ticket) {
    // Counted under the lock, so that finished() can skip the notify when nobody waits.
    ++waiting_;
    done_.wait(lock, [&] { return finished_ >= ticket; });
    --waiting_;
}

dom::JournalItem JournalWriter::append(std::string_view chat, std::int64_t at, const dom::JournalBody& body) {
    // Encoded before the lock is taken, so a large body does not hold up other threads.
    std::string text = json::to_text(body);
    std::unique_lock lock(mutex_);
    // A Failed callback that appends runs on the writer thread, and waiting there would deadlock,
    // as only that thread could finish the ticket. It commits directly, leaving busy_ and the
    // tickets to the batch under way.
    if (on_writer_thread() || (queue_.empty() && !busy_)) {
        // Nothing to wait behind: this caller commits its own entry, with no hand-off.
        const bool own = !on_writer_thread();
        std::uint64_t ticket = 0;
        if (own) {
            busy_ = true;
            ticket = ++issued_;
        }
        lock.unlock();
        std::optional<dom::JournalItem> item;
        std::exception_ptr error;
        try {
            store::JournalRow row{chat, at, text};
            auto seqs = store_.append_chat_journals(std::span(&row, 1));
            // Sequence 0 is how the store reports a chat that is not stored.
            if (seqs[0] == 0)
                throw store::NotFound(store::Table::Sessions, chat);
            item.emplace(dom::JournalItem{std::string(chat), seqs[0], at, body});
            events_.send_all(std::vector<core::events::EventPtr>{appended_event(*item, text)});
        } catch (...) {
            error = std::current_exception();
        }
        // Reached after a failure too, since the error is only rethrown below; otherwise busy_
        // would stay set and later callers would wait forever.
        if (own) {
            lock.lock();
            finished(ticket);
            lock.unlock();
        }
        if (error)
            std::rethrow_exception(error);
        return std::move(*item);
    }
    // The queued entry points at this stack object. That holds because wait_for returns only after
    // the writer has finished the ticket and no longer uses the pointer.
    Waiter waiter;
    const std::uint64_t ticket = ++issued_;
    queued_bytes_ += text.size();
    queue_.push_back(Entry{std::string(chat), at, body, std::move(text), {}, &waiter, ticket});
    if (writer_idle_ && !busy_)
        work_.notify_one();
    wait_for(lock, ticket);
    if (waiter.error)
        std::rethrow_exception(waiter.error);
    return std::move(*waiter.item);
}

void JournalWriter::submit(std::string chat, std::int64_t at, dom::JournalBody body, Failed failed) {
    std::string text = json::to_text(body);
    std::unique_lock lock(mutex_);
    // The check comes before this entry is added, so the queue can pass the limit by an entry.
    // With the default limits, a caller that finds more than 8 MiB sleeps until at most 4 MiB is
    // queued.
    if (!on_writer_thread() && queued_bytes_ > limits_.queued_bytes) {
        // Held back until the writer has caught up with half of it.
        ++waiting_;
        done_.wait(lock, [&] { return queued_bytes_ <= limits_.queued_bytes / 2; });
        --waiting_;
    }
    queued_bytes_ += text.size();
    queue_.push_back(Entry{std::move(chat), at, std::move(body), std::move(text), std::move(failed), nullptr, ++issued_});
    if (writer_idle_ && !busy_)
        work_.notify_one();
}

void JournalWriter::flush() {
    std::unique_lock lock(mutex_);
    if (on_writer_thread())
        return;
    // issued_ is read once, under the lock: entries queued later do not prolong the wait.
    wait_for(lock, issued_);
}

void JournalWriter::run() {
    std::vector<Entry> batch;
    std::unique_lock lock(mutex_);
    for (;;) {
        writer_idle_ = true;
        // A caller's own commit also sets busy_, so the writer waits for it to end. When stopping
        // with entries left, the loop goes on committing and returns only on an empty queue.
        work_.wait(lock, [&] { return (stopping_ && !busy_) || (!queue_.empty() && !busy_); });
        writer_idle_ = false;
        if (queue_.empty())
            return; // stopping, and everything is stored
        std::size_t bytes = 0;
        // The first entry is taken whatever its size: one larger than batch_bytes goes alone
        // instead of blocking the queue, and batch.back() below has an element.
        while (!queue_.empty() && batch.size() < limits_.batch_entries &&
               (batch.empty() || bytes + queue_.front().text.size() <= limits_.batch_bytes)) {
            bytes += queue_.front().text.size();
            batch.push_back(std::move(queue_.front()));
            queue_.pop_front();
        }
        queued_bytes_ -= bytes;
        busy_ = true;
        const std::uint64_t last = batch.back().ticket;
        lock.unlock();
        try {
            commit(batch);
        } catch (const std::exception& e) {
            // Out of memory, say: the callers waiting hear of it, the rest is logged.
            log()->error("journal group commit failed error={}", e.what());
            for (auto& entry : batch)
                if (entry.waiter && !entry.waiter->item && !entry.waiter->error)
                    entry.waiter->error = std::current_exception();
        }
        batch.clear();
        lock.lock();
        finished(last);
    }
}

void JournalWriter::commit(std::vector<Entry>& batch) {
    std::vector<store::JournalRow> rows;
    rows.reserve(batch.size());
    for (const auto& e : batch)
        rows.push_back(store::JournalRow{e.chat, e.at, e.text});

    // One failure in a group must not take the other entries with it: then each on its own.
    std::vector<std::int64_t> seqs;
    std::vector<std::exception_ptr> errors(batch.size());
    try {
        seqs = store_.append_chat_journals(rows);
    } catch (const std::exception&) {
        // The retry relies on a failed group having stored nothing, or entries would be written
        // twice.
        seqs.assign(batch.size(), 0);
        for (std::size_t i = 0; i < batch.size(); ++i) {
            try {
                seqs[i] = store_.append_chat_journals(std::span(&rows[i], 1))[0];
            } catch (...) {
                errors[i] = std::current_exception();
            }
        }
    }

    std::vector<core::events::EventPtr> posted;
    posted.reserve(batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
        auto& e = batch[i];
        if (seqs[i] == 0) {
            if (!errors[i])
                errors[i] = std::make_exception_ptr(store::NotFound(store::Table::Sessions, e.chat));
            continue;
        }
        // Only stored entries are moved from; a failed one keeps its chat for the log line below.
        dom::JournalItem item{std::move(e.chat), seqs[i], e.at, std::move(e.body)};
        posted.push_back(appended_event(item, e.text));
        if (e.waiter)
            e.waiter->item.emplace(std::move(item));
    }
    events_.send_all(std::move(posted));

    for (std::size_t i = 0; i < batch.size(); ++i) {
        if (!errors[i])
            continue;
        auto& e = batch[i];
        if (e.waiter) {
            e.waiter->error = errors[i];
            continue;
        }
        try {
            std::rethrow_exception(errors[i]);
        } catch (const std::exception& failure) {
            if (e.failed) {
                try {
                    e.failed(failure);
                } catch (const std::exception& again) {
                    log()->error("handling a failed journal append failed error={}", again.what());
                }
            } else {
                log()->error("journal append failed session={} error={}", e.chat, failure.what());
            }
        }
    }
}

} // namespace mgd::app
