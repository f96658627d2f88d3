// The journal table: one row per entry of a chat, numbered from 1 under the store's lock.
#include <algorithm>
#include <iterator>
#include <limits>
#include <set>

#include <sqlite3.h>

#include "mgd/store/statement.hpp"
#include "mgd/store/store.hpp"

namespace mgd::store {

namespace json = mg_proto::json;
using mg_proto::domain::JournalBody;
using mg_proto::domain::JournalItem;
using mg_proto::domain::JournalPage;

namespace {

// Turns a stored body back into its typed form. A body that does not parse surfaces as the store's
// own Error, so callers of the journal methods have one exception type to handle, and one such row
// fails the whole read.
JournalBody read_body(const std::string& text) {
    try {
        return json::from_text<JournalBody>(text);
    } catch (const json::Error& e) {
        throw Error(e.what());
    }
}

// Null unless the body is an Update whose payload is a JSON object. The pointer looks into `body`
// and lives no longer than it does.
const json::Value* update_object(const JournalBody& body) {
    const auto* u = std::get_if<mg_proto::domain::journal::Update>(&body);
    if (!u || !u->update.is_object())
        return nullptr;
    return &u->update;
}

// Null when the key is absent or holds anything but a string; the result points into `object`.
const std::string* string_member(const json::Value& object, std::string_view key) {
    const json::Value* v = object.find(key);
    return v && v->is_string() ? &v->as_string() : nullptr;
}

// The value under the marker key of an update, when it is a string.
std::optional<std::string> marker_of(const JournalBody& body, std::string_view marker) {
    const json::Value* u = update_object(body);
    if (!u)
        return std::nullopt;
    if (const std::string* s = string_member(*u, marker))
        return *s;
    return std::nullopt;
}

} // namespace

// The id is looked for in just two kinds of update, and "sessionId" wins when both keys are
// strings. An update of either kind with neither key gives nullopt, as does every other entry.
std::optional<std::string> subagent_id(const JournalBody& body) {
    const json::Value* u = update_object(body);
    if (!u)
        return std::nullopt;
    const std::string* kind = string_member(*u, "sessionUpdate");
    if (!kind || (*kind != "subagent_update" && *kind != "subagent_spawned"))
        return std::nullopt;
    if (const std::string* id = string_member(*u, "sessionId"))
        return *id;
    if (const std::string* id = string_member(*u, "subagentSessionId"))
        return *id;
    return std::nullopt;
}

JournalItem Store::append_journal(std::string_view chat, std::int64_t at, const JournalBody& body) {
    // Serialised before the lock is taken, so that other users of the store do not wait for it.
    std::string text = json::to_text(body);
    std::lock_guard lock(mutex_);
    return insert_journal(chat, at, text, body);
}

// Unlike append_journal, refuses a chat that has no row in the sessions table. The check and the
// insert share one lock, so a removal through this store cannot slip between them.
JournalItem Store::append_chat_journal(std::string_view chat, std::int64_t at, const JournalBody& body) {
    std::string text = json::to_text(body);
    std::lock_guard lock(mutex_);
    {
        Use s(prepare("SELECT 1 FROM sessions WHERE id = ?1"));
        s->bind(1, chat);
        if (!s->step())
            throw NotFound(Table::Sessions, chat);
    }
    return insert_journal(chat, at, text, body);
}

// Appends the rows in one transaction: either all rows of stored chats are kept or none. The
// result lines up with `rows` by index, with 0 where the chat is not stored. If chat A's last seq
// is 7, the rows A, X (not stored), A give 8, 0, 9.
std::vector<std::int64_t> Store::append_chat_journals(std::span<const JournalRow> rows) {
    std::vector<std::int64_t> seqs(rows.size(), 0);
    if (rows.empty())
        return seqs;
    // Each chat's next seq, read once per group; 0 for a chat that is not stored.
    std::vector<std::pair<std::string_view, std::int64_t>> next;
    std::lock_guard lock(mutex_);
    // Takes SQLite's write lock at once, so that the numbers read below cannot be used up by
    // another connection before the commit. It stands outside the try because a failed BEGIN
    // leaves nothing to roll back.
    exec("BEGIN IMMEDIATE");
    try {
        Use ins(prepare("INSERT INTO journal (session_id, seq, at, body) VALUES (?1, ?2, ?3, ?4)"));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& row = rows[i];
            // The names are views into `rows`, which outlives this list. The search is linear in
            // the number of different chats in the group.
            auto it = std::find_if(next.begin(), next.end(), [&](const auto& n) { return n.first == row.chat; });
            if (it == next.end()) {
                std::int64_t seq = 0;
                Use s(prepare("SELECT 1 FROM sessions WHERE id = ?1"));
                s->bind(1, row.chat);
                if (s->step()) {
                    Use m(prepare("SELECT COALESCE(MAX(seq), 0) + 1 FROM journal WHERE session_id = ?1"));
                    m->bind(1, row.chat);
                    m->step();
                    seq = m->int64(0);
                }
                next.emplace_back(row.chat, seq);
                it = std::prev(next.end());
            }
            if (it->second == 0)
                continue;
            ins->bind(1, row.chat).bind(2, it->second).bind(3, row.at).bind(4, row.text).run();
            // SQLite refuses to bind to a statement that has been stepped and not reset, so the
            // next row needs this.
            ins->reset();
            // Hands out the current number and moves the chat's counter on; MAX(seq) is not asked
            // again within the group.
            seqs[i] = it->second++;
        }
        exec("COMMIT");
    } catch (...) {
        try {
            exec("ROLLBACK");
        } catch (const Error&) {
            // SQLite already rolled back (a full disk, say): nothing is left to undo.
        }
        throw;
    }
    return seqs;
}

// The caller must hold mutex_: reading the highest seq and inserting the next one are two
// statements. `text` must be the serialised `body`; the first is stored, the second goes into the
// returned item.
JournalItem Store::insert_journal(std::string_view chat, std::int64_t at, const std::string& text,
                                  const JournalBody& body) {
    std::int64_t seq;
    {
        // COALESCE makes the first entry of an empty journal number 1, since MAX over no rows is
        // NULL.
        Use s(prepare("SELECT COALESCE(MAX(seq), 0) + 1 FROM journal WHERE session_id = ?1"));
        s->bind(1, chat);
        s->step();
        seq = s->int64(0);
    }
    Use ins(prepare("INSERT INTO journal (session_id, seq, at, body) VALUES (?1, ?2, ?3, ?4)"));
    ins->bind(1, chat).bind(2, seq).bind(3, at).bind(4, text).run();
    return JournalItem{std::string(chat), seq, at, body};
}

// Reads backwards from `before` (exclusive; absent means from the newest) until the bodies reach
// `budget` bytes, then returns the entries in ascending order. Earlier updates of sub-agents that
// the page refers to come separately in `subagents`. A budget of 0 yields no entries and only
// tells whether any exist.
JournalPage Store::journal_page(std::string_view chat, std::optional<std::int64_t> before, std::uint64_t budget,
                                std::string_view marker) {
    JournalPage page;
    std::lock_guard lock(mutex_);
    {
        Use s(prepare("SELECT seq, at, body FROM journal WHERE session_id = ?1 AND seq < ?2 ORDER BY seq DESC"));
        s->bind(1, chat).bind(2, before.value_or(std::numeric_limits<std::int64_t>::max()));
        std::uint64_t total = 0;
        if (budget > 0) {
            // The budget is tested before each row, so the entry that crosses it is still included
            // and even a huge one gets through. With a budget of 1000 and bodies of 400, 700 and
            // 300 bytes, the page takes the first two (1100), and the third only sets hasEarlier.
            while (total < budget && s->step()) {
                std::string body = s->text(2);
                total += body.size();
                page.items.push_back(JournalItem{std::string(chat), s->int64(0), s->int64(1), read_body(body)});
            }
            // A page stopped by its budget has earlier entries when another row follows.
            page.hasEarlier = total >= budget ? s->step() : false;
        } else {
            page.hasEarlier = s->step();
        }
    }
    std::reverse(page.items.begin(), page.items.end());

    auto is_prompt = [](const JournalItem& i) {
        return std::holds_alternative<mg_proto::domain::journal::UserPrompt>(i.body);
    };
    auto first_prompt = std::find_if(page.items.begin(), page.items.end(), is_prompt);
    // Starts the page at its first user prompt, so that it does not open in the middle of a turn.
    // With entries 5 to 9 and a prompt at 7, entries 5 and 6 are dropped and left for an earlier
    // page. A page without a prompt stays as it is.
    if (first_prompt != page.items.end() && first_prompt != page.items.begin()) {
        page.items.erase(page.items.begin(), first_prompt);
        page.hasEarlier = true;
    }
    if (page.items.empty())
        return page;

    // Earlier updates of the sub-agents the page shows, following the marker chain.
    std::vector<JournalItem> earlier;
    {
        // Loads every sub-agent update before the page, whatever its size: the budget does not
        // count these.
        Use s(prepare("SELECT seq, at, body FROM journal WHERE session_id = ?1 AND seq < ?2\n"
                      "AND json_extract(body, '$.update.sessionUpdate') IN (?3, ?4) ORDER BY seq"));
        s->bind(1, chat).bind(2, page.items.front().seq).bind(3, std::string_view("subagent_update"))
            .bind(4, std::string_view("subagent_spawned"));
        while (s->step())
            earlier.push_back(JournalItem{std::string(chat), s->int64(0), s->int64(1), read_body(s->text(2))});
    }
    // Seeded with the sub-agents the page updates itself and with those its entries name under the
    // marker key.
    std::set<std::string> relevant;
    for (const auto& item : page.items) {
        if (auto id = subagent_id(item.body))
            relevant.insert(*id);
        if (auto m = marker_of(item.body, marker))
            relevant.insert(*m);
    }
    // Repeats until a round adds no id. If the page names b, and an earlier update of b carries
    // marker a, the first round adds a and the second finds nothing new. Each further round needs
    // a new id from a finite list, so even markers that form a cycle end.
    for (;;) {
        std::vector<std::string> found;
        for (const auto& item : earlier) {
            auto id = subagent_id(item.body);
            if (!id || !relevant.count(*id))
                continue;
            if (auto m = marker_of(item.body, marker); m && !relevant.count(*m))
                found.push_back(*m);
        }
        if (found.empty())
            break;
        relevant.insert(found.begin(), found.end());
    }
    // `earlier` is in seq order, and so is what is picked from it.
    for (auto& item : earlier) {
        auto id = subagent_id(item.body);
        if (id && relevant.count(*id))
            page.subagents.push_back(std::move(item));
    }
    return page;
}

std::vector<JournalItem> Store::journal_after(std::string_view chat, std::int64_t after) {
    std::vector<JournalItem> out;
    std::lock_guard lock(mutex_);
    Use s(prepare("SELECT seq, at, body FROM journal WHERE session_id = ?1 AND seq > ?2 ORDER BY seq"));
    s->bind(1, chat).bind(2, after);
    while (s->step())
        out.push_back(JournalItem{std::string(chat), s->int64(0), s->int64(1), read_body(s->text(2))});
    return out;
}

// Lists the entries that carry no marker, in seq order. Only user prompts and agent message chunks
// bring their body; the others appear as a bare seq with nullopt, which spares parsing them.
std::vector<std::pair<std::int64_t, std::optional<JournalBody>>> Store::journal_texts(std::string_view chat,
                                                                                      std::string_view marker) {
    std::vector<std::pair<std::int64_t, std::optional<JournalBody>>> out;
    // The marker becomes part of a JSON path, so it must be a plain key: a dot in it would be read
    // as a step into a nested object.
    std::string path = "$.update." + std::string(marker);
    std::lock_guard lock(mutex_);
    // json_extract gives SQL NULL for a JSON null too, so rows whose marker is null are kept.
    Use s(prepare("SELECT seq, CASE WHEN json_extract(body, '$.kind') = 'userPrompt'\n"
                  "OR json_extract(body, '$.update.sessionUpdate') = 'agent_message_chunk' THEN body END\n"
                  "FROM journal WHERE session_id = ?1 AND json_extract(body, ?2) IS NULL ORDER BY seq"));
    s->bind(1, chat).bind(2, path);
    while (s->step()) {
        std::optional<JournalBody> body;
        if (!s->is_null(1))
            body = read_body(s->text(1));
        out.emplace_back(s->int64(0), std::move(body));
    }
    return out;
}

std::vector<JournalBody> Store::journal_prompts(std::string_view chat) {
    std::vector<JournalBody> out;
    std::lock_guard lock(mutex_);
    Use s(prepare("SELECT body FROM journal WHERE session_id = ?1\n"
                  "AND json_extract(body, '$.kind') IN ('permission', 'question', 'terminalAsk', 'promptResolved') "
                  "ORDER BY seq"));
    s->bind(1, chat);
    while (s->step())
        out.push_back(read_body(s->text(0)));
    return out;
}

std::optional<std::int64_t> Store::last_journal_at(std::string_view chat) {
    std::lock_guard lock(mutex_);
    // An aggregate returns one row even for an empty journal, with NULL in it, so is_null is what
    // detects a chat without entries. The result is the greatest time, which need not belong to
    // the highest seq.
    Use s(prepare("SELECT MAX(at) FROM journal WHERE session_id = ?1"));
    s->bind(1, chat);
    if (!s->step() || s->is_null(0))
        return std::nullopt;
    return s->int64(0);
}

// Since numbers come from the highest stored seq, the next append to this chat starts at 1 again.
void Store::delete_journal(std::string_view chat) {
    std::lock_guard lock(mutex_);
    Use s(prepare("DELETE FROM journal WHERE session_id = ?1"));
    s->bind(1, chat).run();
}

} // namespace mgd::store
