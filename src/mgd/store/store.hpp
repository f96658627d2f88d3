#pragma once
// The daemon's SQLite document store: one connection behind one lock. Every document table holds
// (id, compact JSON text); the journal and the pairing invites have tables of their own.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mg_proto/domain/journal.hpp"
#include "mg_proto/json.hpp"
#include "mgd/store/checkpointer.hpp"
#include "mgd/store/table.hpp"

struct sqlite3;

namespace mgd::store {

// A database failure (SQLite's own text) or a document that does not read (the reader's text).
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "no {table} with id {id}".
class NotFound : public Error {
public:
    NotFound(Table table, std::string_view id);
};

// Wall clock in ms since the Unix epoch (whole seconds * 1000 + whole milliseconds).
std::int64_t now();
// A new version 7 UUID, hyphenated lower case (36 characters).
std::string new_id();

// The sub-agent id of a journal body: for an update whose "sessionUpdate" is "subagent_update" or
// "subagent_spawned", its "sessionId" when a string, else its "subagentSessionId" when a string.
std::optional<std::string> subagent_id(const mg_proto::domain::JournalBody& body);

// One entry of a group append: its chat, time and body as JSON text.
struct JournalRow {
    std::string_view chat;
    std::int64_t at = 0;
    std::string_view text;
};

// The byte budget and marker key every caller of a journal page passes.
inline constexpr std::uint64_t journal_page_budget = 524288;

class Store {
public:
    // Opens (creating when missing) the database file: WAL, busy timeout 5000 ms, every table.
    explicit Store(const std::filesystem::path& file);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // ---- documents as text

    // (id, doc) in rowid order.
    std::vector<std::pair<std::string, std::string>> all_texts(Table table);
    std::optional<std::string> get_text(Table table, std::string_view id);
    // Upsert: a stored id keeps its place in the table's order.
    void put_text(Table table, std::string_view id, std::string_view doc);
    // Read-modify-write under the lock; `edit` gets the stored text and returns the new one.
    // NotFound when absent (edit not called). `edit` must not call the store.
    std::string update_text(Table table, std::string_view id,
                            const std::function<std::string(const std::string&)>& edit);
    // As update_text, and in the same transaction the document `beside_id` of `beside` becomes
    // what `beside_edit` makes of it (none when absent): both are written or neither. Neither
    // function may call the store.
    std::string update_text_along(Table table, std::string_view id,
                                  const std::function<std::string(const std::string&)>& edit, Table beside,
                                  std::string_view beside_id,
                                  const std::function<std::string(const std::optional<std::string>&)>& beside_edit);
    // An absent id is no error.
    void remove(Table table, std::string_view id);
    // Grows with every write of the table's documents, before the writing call returns. A
    // reader that took it before a read and finds it unchanged later knows the table is as read.
    std::uint64_t generation(Table table) const noexcept {
        return generations_[static_cast<std::size_t>(table)].load(std::memory_order_acquire);
    }

    // ---- documents as records (T: the table's document type)

    // Every readable document in order; one that does not read is logged and skipped.
    template <class T>
    std::vector<T> all(Table table) {
        std::vector<T> out;
        for (auto& [id, doc] : all_texts(table)) {
            try {
                out.push_back(mg_proto::json::from_text<T>(doc));
            } catch (const std::exception& e) {
                log_unreadable(table, id, e.what());
            }
        }
        return out;
    }

    // A document that does not read fails the call.
    template <class T>
    std::optional<T> get(Table table, std::string_view id) {
        auto doc = get_text(table, id);
        if (!doc)
            return std::nullopt;
        return parse<T>(*doc);
    }

    template <class T>
    T require(Table table, std::string_view id) {
        auto v = get<T>(table, id);
        if (!v)
            throw NotFound(table, id);
        return std::move(*v);
    }

    template <class T>
    void put(Table table, std::string_view id, const T& record) {
        put_text(table, id, mg_proto::json::to_text(record));
    }

    // `edit(T&)` runs under the store's lock; it must not call the store.
    template <class T, class Edit>
    T update(Table table, std::string_view id, Edit&& edit) {
        std::optional<T> result;
        update_text(table, id, [&](const std::string& doc) {
            T record = parse<T>(doc);
            edit(record);
            std::string text = mg_proto::json::to_text(record);
            result = std::move(record);
            return text;
        });
        return std::move(*result);
    }

    // ---- journal

    mg_proto::domain::JournalItem append_journal(std::string_view chat, std::int64_t at,
                                                 const mg_proto::domain::JournalBody& body);
    // As append_journal, but NotFound when no chat `chat` is stored in table sessions. The check
    // and the insert share the lock, so a chat deleted meanwhile is left with no rows.
    mg_proto::domain::JournalItem append_chat_journal(std::string_view chat, std::int64_t at,
                                                      const mg_proto::domain::JournalBody& body);
    // Appends every row in one transaction, each chat's rows numbered in their order. The seq of
    // each row, 0 for a row whose chat is not stored in table sessions (it is left out). A failure
    // stores none of them.
    std::vector<std::int64_t> append_chat_journals(std::span<const JournalRow> rows);
    mg_proto::domain::JournalPage journal_page(std::string_view chat, std::optional<std::int64_t> before,
                                               std::uint64_t budget = journal_page_budget,
                                               std::string_view marker = mg_proto::domain::subagent_marker);
    std::vector<mg_proto::domain::JournalItem> journal_after(std::string_view chat, std::int64_t after);
    // (seq, body) per entry, leaving out updates with a non-null value under the marker; the body
    // only for a user prompt or an "agent_message_chunk" update.
    std::vector<std::pair<std::int64_t, std::optional<mg_proto::domain::JournalBody>>>
    journal_texts(std::string_view chat, std::string_view marker = mg_proto::domain::subagent_marker);
    // Every permission, question, terminal ask and prompt answer, oldest first.
    std::vector<mg_proto::domain::JournalBody> journal_prompts(std::string_view chat);
    std::optional<std::int64_t> last_journal_at(std::string_view chat);
    void delete_journal(std::string_view chat);

    // ---- pairing invites (the caller passes the token's digest, never the token)

    // Also drops every expired invite. A token already stored fails.
    void add_invite(std::string_view token, std::int64_t expires_at);
    // True when the invite existed and `now` was before its expiry; it is used up. Expired
    // invites are dropped.
    bool take_invite(std::string_view token, std::int64_t now);

    // Internal to the store's sources.
    class Statement;
    struct Cache;

private:

    template <class T>
    static T parse(const std::string& doc) {
        try {
            return mg_proto::json::from_text<T>(doc);
        } catch (const mg_proto::json::Error& e) {
            throw Error(e.what());
        }
    }
    static void log_unreadable(Table table, std::string_view id, std::string_view error);

    // Under the lock.
    mg_proto::domain::JournalItem insert_journal(std::string_view chat, std::int64_t at, const std::string& text,
                                                 const mg_proto::domain::JournalBody& body);
    Statement& prepare(std::string_view sql);
    void exec(const char* sql);
    [[noreturn]] void fail();

    // Under the lock, after the write.
    void wrote(Table table) noexcept {
        generations_[static_cast<std::size_t>(table)].fetch_add(1, std::memory_order_acq_rel);
    }

    std::mutex mutex_;
    std::array<std::atomic<std::uint64_t>, all_tables.size()> generations_{};
    sqlite3* db_ = nullptr;
    std::unique_ptr<Cache> cache_;
    std::unique_ptr<Checkpointer> checkpointer_; // none for a database in memory
};

} // namespace mgd::store
