/*
 * Opens the SQLite database and keeps documents as text, one table per kind, with the journal and
 * invites beside them. Methods that touch the data take mutex_, get a cached statement from
 * prepare and hold it in a Use; document writes finish by calling wrote while still under the
 * lock. The connection is opened without SQLite's own mutex, so that lock is what keeps threads
 * apart. Statements must be finalised, and the checkpointer stopped, before the connection closes.
 */
#include "mgd/store/store.hpp"

#include <chrono>
#include <map>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/rand.h>
#include <sqlite3.h>

#include "mgd/logging/logging.hpp"
#include "mgd/store/statement.hpp"

namespace mgd::store {

namespace {

// Puts the table's name in place of each {}, because SQL parameters can stand for values but not
// for table names. Names come from table_name, not from callers' text. A lone brace is copied as
// it is.
std::string table_sql(std::string_view pattern, Table table) {
    std::string out;
    auto name = table_name(table);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
            out.append(name);
            ++i;
        } else {
            out.push_back(pattern[i]);
        }
    }
    return out;
}

// Runs at every open, hence IF NOT EXISTS. The key (session_id, seq) rejects a repeated number and
// also serves the journal's reads by chat and range.
constexpr const char* journal_schema =
    "CREATE TABLE IF NOT EXISTS journal (session_id TEXT NOT NULL, seq INTEGER NOT NULL, at INTEGER NOT NULL, "
    "body TEXT NOT NULL, PRIMARY KEY (session_id, seq));"
    "CREATE TABLE IF NOT EXISTS invites (token TEXT PRIMARY KEY, expires_at INTEGER NOT NULL);";

// The store holds every chat: 0600 whatever the umask. SQLite gives its -wal and -shm files the
// mode of the database file; ones left by an earlier version are tightened too.
bool on_disk(const std::filesystem::path& file) {
    // An empty name, :memory: and file: URIs do not count as plain files: they get neither the
    // mode change nor a checkpointer.
    const auto& name = file.native();
    return !name.empty() && name != ":memory:" && !name.starts_with("file:");
}

void make_private(const std::filesystem::path& file) {
    if (!on_disk(file))
        return;
    const auto& name = file.native();
    // Creates the file before SQLite does, so that it never exists with a wider mode. O_CREAT's
    // mode affects only a new file; the fchmod below covers one already there.
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return; // sqlite3_open_v2 reports why
    ::fchmod(fd, 0600);
    ::close(fd);
    // Side files that do not exist make chmod fail, which is ignored.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        ::chmod((name + suffix).c_str(), 0600);
}

} // namespace

// Statements by their SQL text; std::less<> allows lookups by string_view without building a
// string. Dropping the cache finalises them.
struct Store::Cache {
    std::map<std::string, std::unique_ptr<Statement>, std::less<>> statements;
};

NotFound::NotFound(Table table, std::string_view id)
    : Error("no " + std::string(table_name(table)) + " with id " + std::string(id)) {}

// Milliseconds since the Unix epoch: 12.345 seconds gives 12 * 1000 + 345 = 12345.
std::int64_t now() {
    auto d = std::chrono::system_clock::now().time_since_epoch();
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(d);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d - secs);
    return static_cast<std::int64_t>(secs.count()) * 1000 + static_cast<std::int64_t>(ms.count());
}

// Builds a version 7 UUID: 48 bits of time, then random bits, in lower-case hex. Ids made in
// different milliseconds sort as text in the order of the clock; within one millisecond the order
// is random.
std::string new_id() {
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1) {
        std::random_device rd;
        for (auto& c : b)
            c = static_cast<unsigned char>(rd());
    }
    auto ms = static_cast<std::uint64_t>(now());
    // The time goes over the first six random bytes, highest byte first, which is what makes the
    // text sort by time.
    for (int i = 0; i < 6; ++i)
        b[i] = static_cast<unsigned char>(ms >> (8 * (5 - i)));
    // Sets the version and variant bits and keeps the random rest: 0xab becomes 0x7b here, and
    // 0xff becomes 0xbf in byte 8.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x70);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.push_back('-');
        out.push_back(hex[b[i] >> 4]);
        out.push_back(hex[b[i] & 15]);
    }
    return out;
}

Store::Store(const std::filesystem::path& file) : cache_(std::make_unique<Cache>()) {
    make_private(file);
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails, and it must be closed;
        // the handle is null only when there was no memory for one.
        std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw Error(msg);
    }
    try {
        sqlite3_extended_result_codes(db_, 1);
        // Waits up to 5 seconds for a lock held by another connection, such as the checkpointer's,
        // before a statement fails as busy.
        sqlite3_busy_timeout(db_, 5000);
        exec("PRAGMA journal_mode=WAL");
        // In WAL mode this keeps every commit across a crash of the daemon and never corrupts the
        // file; only a power loss can drop the newest commits. FULL would sync on every journal
        // append, which bounds a streaming agent to the disk's flush rate.
        exec("PRAGMA synchronous=NORMAL");
        for (Table t : all_tables)
            exec(table_sql("CREATE TABLE IF NOT EXISTS {} (id TEXT PRIMARY KEY, doc TEXT NOT NULL)", t).c_str());
        exec(journal_schema);
        // Comes last, when the file is in WAL mode and has its tables. An in-memory database could
        // not be shared with a second connection by name.
        if (on_disk(file))
            checkpointer_ = std::make_unique<Checkpointer>(db_, file);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the connection is closed here,
        // after its statements.
        cache_.reset();
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

Store::~Store() {
    // The checkpointer's destructor still uses db_, so it must go before the connection closes.
    checkpointer_.reset();
    cache_.reset(); // statements first
    if (db_)
        sqlite3_close(db_);
}

void Store::fail() { throw Error(sqlite3_errmsg(db_)); }

void Store::exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        throw Error(msg);
    }
}

// Returns the one statement kept for this exact text, valid until the cache goes. Since it is
// shared, callers hold mutex_ and must not have two live Uses of the same SQL.
Store::Statement& Store::prepare(std::string_view sql) {
    auto it = cache_->statements.find(sql);
    if (it != cache_->statements.end())
        return *it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK)
        fail();
    auto owned = std::make_unique<Statement>(db_, stmt);
    auto& ref = *owned;
    cache_->statements.emplace(std::string(sql), std::move(owned));
    return ref;
}

void Store::log_unreadable(Table table, std::string_view id, std::string_view error) {
    logging::get("mgd::store")->warn("skipping a stored document that does not read table={} id={} error={}", table_name(table), id,
                 error);
}

std::vector<std::pair<std::string, std::string>> Store::all_texts(Table table) {
    std::vector<std::pair<std::string, std::string>> out;
    std::lock_guard lock(mutex_);
    // Rowid order is the order of first insertion. put_text updates an existing row in place, so
    // an edited document keeps its position.
    Use s(prepare(table_sql("SELECT id, doc FROM {} ORDER BY rowid", table)));
    while (s->step())
        out.emplace_back(s->text(0), s->text(1));
    return out;
}

std::optional<std::string> Store::get_text(Table table, std::string_view id) {
    std::lock_guard lock(mutex_);
    Use s(prepare(table_sql("SELECT doc FROM {} WHERE id = ?1", table)));
    s->bind(1, id);
    if (!s->step())
        return std::nullopt;
    return s->text(0);
}

void Store::put_text(Table table, std::string_view id, std::string_view doc) {
    std::lock_guard lock(mutex_);
    Use s(prepare(table_sql("INSERT INTO {} (id, doc) VALUES (?1, ?2) ON CONFLICT(id) DO UPDATE SET doc = ?2", table)));
    s->bind(1, id).bind(2, doc).run();
    wrote(table);
}

// `edit` runs with mutex_ held, so no other write through the store comes between the read and the
// update. If it throws, nothing has been written.
std::string Store::update_text(Table table, std::string_view id,
                               const std::function<std::string(const std::string&)>& edit) {
    std::lock_guard lock(mutex_);
    std::string doc;
    {
        Use s(prepare(table_sql("SELECT doc FROM {} WHERE id = ?1", table)));
        s->bind(1, id);
        if (!s->step())
            throw NotFound(table, id);
        doc = s->text(0);
    }
    std::string edited = edit(doc);
    Use w(prepare(table_sql("UPDATE {} SET doc = ?2 WHERE id = ?1", table)));
    w->bind(1, id).bind(2, edited).run();
    wrote(table);
    return edited;
}

// Changes two documents together. `beside` may be missing: its edit then gets nullopt and the row
// is created, while a missing main document throws NotFound and undoes the first write too.
// beside_edit runs before `edit`.
std::string Store::update_text_along(Table table, std::string_view id,
                                     const std::function<std::string(const std::string&)>& edit, Table beside,
                                     std::string_view beside_id,
                                     const std::function<std::string(const std::optional<std::string>&)>& beside_edit) {
    std::lock_guard lock(mutex_);
    exec("BEGIN IMMEDIATE");
    try {
        std::optional<std::string> stored;
        {
            Use s(prepare(table_sql("SELECT doc FROM {} WHERE id = ?1", beside)));
            s->bind(1, beside_id);
            if (s->step())
                stored = s->text(0);
        }
        std::string beside_doc = beside_edit(stored);
        {
            Use w(prepare(table_sql(
                "INSERT INTO {} (id, doc) VALUES (?1, ?2) ON CONFLICT(id) DO UPDATE SET doc = ?2", beside)));
            w->bind(1, beside_id).bind(2, beside_doc).run();
        }
        // The same read-edit-write as update_text, inside the transaction.
        std::string doc;
        {
            Use s(prepare(table_sql("SELECT doc FROM {} WHERE id = ?1", table)));
            s->bind(1, id);
            if (!s->step())
                throw NotFound(table, id);
            doc = s->text(0);
        }
        std::string edited = edit(doc);
        {
            Use w(prepare(table_sql("UPDATE {} SET doc = ?2 WHERE id = ?1", table)));
            w->bind(1, id).bind(2, edited).run();
        }
        exec("COMMIT");
        // Called only once the commit has succeeded, so a rolled-back change is not announced.
        wrote(beside);
        wrote(table);
        return edited;
    } catch (...) {
        try {
            exec("ROLLBACK");
        } catch (const Error&) {
            // SQLite already rolled back (a full disk, say): nothing is left to undo.
        }
        throw;
    }
}

// An unknown id is no error. A chat's journal rows stay; delete_journal removes those.
void Store::remove(Table table, std::string_view id) {
    std::lock_guard lock(mutex_);
    Use s(prepare(table_sql("DELETE FROM {} WHERE id = ?1", table)));
    s->bind(1, id).run();
    wrote(table);
}

void Store::add_invite(std::string_view token, std::int64_t expires_at) {
    std::lock_guard lock(mutex_);
    {
        // Clears expired invites first, so an expired token does not block the same token being
        // added again. One still valid makes the insert throw.
        Use d(prepare("DELETE FROM invites WHERE expires_at <= ?1"));
        d->bind(1, now()).run();
    }
    Use s(prepare("INSERT INTO invites (token, expires_at) VALUES (?1, ?2)"));
    s->bind(1, token).bind(2, expires_at).run();
}

bool Store::take_invite(std::string_view token, std::int64_t now_ms) {
    std::lock_guard lock(mutex_);
    bool taken;
    {
        // Checking and using up the token are one DELETE, so it can be taken only once. An invite
        // expiring at 1000 is accepted at 999 and refused at 1000.
        Use s(prepare("DELETE FROM invites WHERE token = ?1 AND expires_at > ?2"));
        s->bind(1, token).bind(2, now_ms).run();
        // Must be read before the cleanup below, whose DELETE replaces the count.
        taken = sqlite3_changes(db_) == 1;
    }
    Use d(prepare("DELETE FROM invites WHERE expires_at <= ?1"));
    d->bind(1, now_ms).run();
    return taken;
}

} // namespace mgd::store
