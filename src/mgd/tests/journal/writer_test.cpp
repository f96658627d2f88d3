/*
 * Drives JournalWriter from several threads and checks what it stores against what it announces:
 * seqs without gaps in each chat, events sent after their commit, failures that stay with their
 * own entry, and a close that keeps what was queued. chunk tags an entry with a producer and a
 * number, and mark reads the tag back from announced or stored items, so order can be followed
 * from end to end. Listener collects events on its own thread and compares each with the database;
 * the OneChat tests poll their subscription directly instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <sqlite3.h>

#include "mgd/app/journal_writer.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace {

namespace dom = mg_proto::domain;
namespace json = mg_proto::json;
namespace events = mgd::core::events;
using mgd::app::JournalWriter;
using mgd::store::Store;
using mgd::store::Table;
using mgd::testing::TempDir;

dom::JournalBody chunk(int producer, int n) {
    return dom::journal::Update{json::Value::object(
        {{"sessionUpdate", "agent_message_chunk"}, {"producer", producer}, {"n", n}})};
}

// (producer, n) of a chunk; (-1, -1) for any other body.
std::pair<std::int64_t, std::int64_t> mark(const dom::JournalItem& item) {
    // Null for the other kinds of body, such as the prompts that are mixed in with the chunks.
    const auto* u = std::get_if<dom::journal::Update>(&item.body);
    if (!u)
        return {-1, -1};
    // The updates in these tests are made by chunk, which sets both keys, so find has a value to
    // return.
    return {json::from_value<std::int64_t>(*u->update.find("producer")),
            json::from_value<std::int64_t>(*u->update.find("n"))};
}

// An empty object is enough: the writer needs the session's row to be there, and without it an
// append ends in NotFound.
void add_chat(Store& store, const std::string& id) { store.put_text(Table::Sessions, id, "{}"); }

// Takes the broadcast's events on a thread of its own. Each journalAppended item is looked up at
// once through a second connection to the database file, which sees committed rows only.
class Listener {
public:
    Listener(events::Broadcast& events, const std::filesystem::path& db)
        : subscription_(events.subscribe(io_.get_executor())), reader_(open_reader(db)), thread_([this] { run(); }) {}
    ~Listener() {
        // The thread is joined before the reader is closed, since run still uses it. Events not
        // yet taken are dropped at this point, so a test calls wait_for first.
        stop_ = true;
        thread_.join();
        sqlite3_close(reader_);
    }

    // The items once `count` have come (or after a minute, whatever came).
    std::vector<dom::JournalItem> wait_for(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (;;) {
            {
                // Held in an inner block, so it is free during the sleep and run can add items
                // meanwhile.
                std::lock_guard lock(mutex_);
                if (items_.size() >= count || std::chrono::steady_clock::now() > deadline)
                    return items_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::size_t uncommitted() const { return uncommitted_; }
    std::size_t miswritten() const { return miswritten_; }
    std::uint64_t lost() const { return lost_; }

private:
    void run() {
        while (!stop_) {
            // Does not wait: it gives an event, a notice that events were skipped, or neither when
            // there is nothing to take.
            auto r = subscription_.try_next();
            if (auto* lag = std::get_if<events::Lagged>(&r)) {
                // Skipped events are counted rather than ignored, so a test can tell a slow
                // listener from a writer that did not announce.
                lost_ += lag->skipped;
                continue;
            }
            auto* ev = std::get_if<events::EventPtr>(&r);
            if (!ev) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            auto item = json::from_value<dom::JournalItem>((*ev)->data);
            // A missing row gives nullopt, which differs from any text, so a row not yet committed
            // and a row with another body are both counted.
            if (stored_body(item.sessionId, item.seq) != std::optional(json::to_text(item.body)))
                ++uncommitted_;
            // The message clients get is the one the event's own data would be written as.
            if ((*ev)->message != events::Posted(events::Event{(*ev)->name, (*ev)->data}).message)
                ++miswritten_;
            std::lock_guard lock(mutex_);
            // Added after both checks, so once wait_for sees the full count the counters for those
            // items are final.
            items_.push_back(std::move(item));
        }
    }

    // One row by its key: reading the whole rest of the journal per event made the check quadratic.
    std::optional<std::string> stored_body(const std::string& chat, std::int64_t seq) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(reader_, "SELECT body FROM journal WHERE session_id = ?1 AND seq = ?2", -1, &s,
                               nullptr) != SQLITE_OK)
            return std::nullopt;
        // SQLITE_TRANSIENT makes SQLite keep its own copy of the id.
        sqlite3_bind_text(s, 1, chat.data(), static_cast<int>(chat.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 2, seq);
        std::optional<std::string> body;
        if (sqlite3_step(s) == SQLITE_ROW)
            body.emplace(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                         static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
        // This also ends the read on the connection, so the next lookup sees what has been
        // committed since.
        sqlite3_finalize(s);
        return body;
    }
    static sqlite3* open_reader(const std::filesystem::path& db) {
        sqlite3* c = nullptr;
        sqlite3_open_v2(db.c_str(), &c, SQLITE_OPEN_READONLY, nullptr);
        // A locked database is waited for, up to ten seconds. Without this a lookup could fail at
        // once and be counted as an uncommitted row.
        sqlite3_busy_timeout(c, 10000);
        return c;
    }

    // Lends its executor to the subscription. Nothing runs it, as the events are polled.
    boost::asio::io_context io_;
    events::Subscription subscription_;
    sqlite3* reader_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> uncommitted_{0}, miswritten_{0};
    std::atomic<std::uint64_t> lost_{0};
    // Guards items_; the counters and the stop flag are atomic and need no lock.
    std::mutex mutex_;
    std::vector<dom::JournalItem> items_;
    // Declared last because the thread starts in the constructor and uses the other members, which
    // must be built by then.
    std::thread thread_;
};

// Producers stream into two chats while another thread appends and waits; under both the usual
// limits and limits so small that queuing callers are held back.
TEST(JournalWriter, GroupsKeepEachChatsOrderAndEveryEventFollowsItsCommit) {
    const JournalWriter::Limits limits[] = {{}, {4, 256, 2048}};
    for (const auto& limit : limits) {
        TempDir dir;
        Store store(dir / "db.sqlite");
        add_chat(store, "a");
        add_chat(store, "b");
        events::Broadcast broadcast(100000);
        // Subscribes before the writer exists, so the first event cannot be missed.
        Listener listener(broadcast, dir / "db.sqlite");
        constexpr int per_producer = 1500;
        constexpr int prompts = 20;
        {
            JournalWriter writer(store, broadcast, limit);
            std::vector<std::thread> producers;
            // Both producers write to both chats, even n to "b" and odd n to "a". Each gives 750
            // entries to each chat.
            for (int p = 0; p < 2; ++p)
                producers.emplace_back([&, p] {
                    for (int n = 0; n < per_producer; ++n)
                        writer.submit(n % 2 ? "a" : "b", n, chunk(p, n));
                });
            std::vector<std::int64_t> returned;
            for (int i = 0; i < prompts; ++i) {
                // append returns the stored item, so the seqs seen by this one thread must rise
                // even while the producers write to the same chat.
                returned.push_back(writer.append("a", i, dom::journal::UserPrompt{{dom::prompt::Text{"q"}}}).seq);
                // Spreads the prompts over the time in which the producers run.
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
            // Joined before the flush, so the flush covers everything they submitted.
            for (auto& t : producers)
                t.join();
            writer.flush();
            EXPECT_TRUE(std::is_sorted(returned.begin(), returned.end()));
        }
        // 2 * 1500 + 20 = 3020 events.
        const std::size_t total = 2 * per_producer + prompts;
        auto seen = listener.wait_for(total);
        ASSERT_EQ(seen.size(), total);
        EXPECT_EQ(listener.uncommitted(), 0u);
        EXPECT_EQ(listener.miswritten(), 0u);
        EXPECT_EQ(listener.lost(), 0u);

        // Grouping keeps the order of arrival within each chat, which the checks below rely on.
        std::map<std::string, std::vector<dom::JournalItem>> by_chat;
        for (auto& item : seen)
            by_chat[item.sessionId].push_back(item);
        for (auto& [chat, items] : by_chat) {
            // Events in seq order, seqs from 1 without a gap, and what the journal holds.
            for (std::size_t i = 0; i < items.size(); ++i)
                ASSERT_EQ(items[i].seq, static_cast<std::int64_t>(i + 1)) << chat;
            EXPECT_EQ(store.journal_after(chat, 0), items) << chat;
            // Each producer's entries in the order it gave them.
            std::map<std::int64_t, std::int64_t> last;
            for (const auto& item : items) {
                auto [producer, n] = mark(item);
                // Prompts carry no tag and are left out of the producers' order.
                if (producer < 0)
                    continue;
                // Within one chat a producer's n goes up by two, as the other half went to the
                // other chat, so only the rise is checked.
                if (auto it = last.find(producer); it != last.end()) {
                    EXPECT_LT(it->second, n) << chat;
                }
                last[producer] = n;
            }
        }
        // "a" gets 750 chunks from each producer and the 20 prompts, 1520 in all.
        EXPECT_EQ(by_chat["a"].size(), static_cast<std::size_t>(per_producer + prompts));
        EXPECT_EQ(by_chat["b"].size(), static_cast<std::size_t>(per_producer));
    }
}

// A store with chat "a", a writer on it and a subscription to what it announces.
class OneChat : public ::testing::Test {
protected:
    // Runs after the members are built, the writer included, but before a test queues anything, so
    // the row is there in time.
    OneChat() { add_chat(store, "a"); }
    TempDir dir;
    Store store{dir / "db.sqlite"};
    events::Broadcast broadcast{100000};
    boost::asio::io_context io;
    events::Subscription subscription{broadcast.subscribe(io.get_executor())};
    // Declared last, so it is destroyed first, while the store and the broadcast it refers to
    // still exist.
    JournalWriter writer{store, broadcast};
};

TEST_F(OneChat, AnAppendComesAfterWhatWasQueuedAndReturnsOnceAnnounced) {
    for (int n = 0; n < 300; ++n)
        writer.submit("a", n, chunk(0, n));
    auto item = writer.append("a", 1000, dom::journal::TurnEnded{"end_turn"});
    // The 300 queued chunks take seqs 1 to 300, so the append that came after them gets 301.
    EXPECT_EQ(item.seq, 301);
    EXPECT_EQ(item.body, dom::JournalBody(dom::journal::TurnEnded{"end_turn"}));
    // Every event, its own last, is there already.
    std::vector<std::int64_t> seqs;
    // Polls without waiting and stops at the first result that is not an event. An event still on
    // its way when append returned would make the count fall short.
    for (auto r = subscription.try_next(); std::holds_alternative<events::EventPtr>(r); r = subscription.try_next())
        seqs.push_back(json::from_value<dom::JournalItem>(std::get<events::EventPtr>(r)->data).seq);
    ASSERT_EQ(seqs.size(), 301u);
    EXPECT_EQ(seqs.back(), 301);
    EXPECT_TRUE(std::is_sorted(seqs.begin(), seqs.end()));
}

TEST_F(OneChat, AChatThatIsNotStoredFailsAloneInItsGroup) {
    // Atomic because the callback may run on another thread than the test's.
    std::atomic<int> not_found{0}, other{0};
    auto failed = [&](const std::exception& e) {
        if (dynamic_cast<const mgd::store::NotFound*>(&e))
            ++not_found;
        else
            ++other;
    };
    for (int n = 0; n < 50; ++n) {
        // The two chats take turns, so that entries which can be stored and entries which cannot
        // are queued side by side.
        writer.submit("a", n, chunk(0, n), failed);
        writer.submit("ghost", n, chunk(1, n), failed);
    }
    // append reports the failure to its caller by throwing and does not go through the callback,
    // so the count below stays at 50.
    EXPECT_THROW(writer.append("ghost", 0, chunk(1, 99)), mgd::store::NotFound);
    // After this the callbacks have run and the rows are in, so the plain checks below need no
    // waiting.
    writer.flush();
    EXPECT_EQ(not_found.load(), 50);
    EXPECT_EQ(other.load(), 0);
    EXPECT_EQ(store.journal_after("a", 0).size(), 50u);
    EXPECT_TRUE(store.journal_after("ghost", 0).empty());
    std::size_t announced = 0;
    for (auto r = subscription.try_next(); std::holds_alternative<events::EventPtr>(r); r = subscription.try_next()) {
        // A failed entry must not be announced either.
        EXPECT_EQ(json::from_value<dom::JournalItem>(std::get<events::EventPtr>(r)->data).sessionId, "a");
        ++announced;
    }
    EXPECT_EQ(announced, 50u);
}

TEST(JournalWriter, ClosingStoresWhatIsQueued) {
    TempDir dir;
    Store store(dir / "db.sqlite");
    add_chat(store, "a");
    events::Broadcast broadcast;
    {
        // No flush here: the end of the block destroys the writer, which has to store all that is
        // still queued before it is gone.
        JournalWriter writer(store, broadcast, {8, 1 << 20, 1 << 20});
        for (int n = 0; n < 1000; ++n)
            writer.submit("a", n, chunk(0, n));
    }
    // A second Store on the same file, so the rows are read from the database.
    Store reader(dir / "db.sqlite");
    auto items = reader.journal_after("a", 0);
    ASSERT_EQ(items.size(), 1000u);
    // One thread submitted them in order, so the entry at index n must carry the number n.
    for (int n = 0; n < 1000; ++n)
        EXPECT_EQ(mark(items[static_cast<std::size_t>(n)]).second, n);
}

} // namespace
