/*
 * Exercises the SQLite document store on a new temporary database per test: creating tables,
 * writing and editing documents, counting writes per table, reading broken rows, making ids and
 * handing out invites. Two helpers open a plain sqlite3 connection to the same file, one to plant
 * rows and one to list the tables, so the checks do not rest on the store alone. Where a test
 * needs data to come back from disk, an inner block closes the first Store before the file is
 * opened again.
 */
#include <gtest/gtest.h>

#include <functional>

#include <sqlite3.h>

#include "mg_proto/domain/host_settings.hpp"
#include "mg_proto/domain/layout.hpp"
#include "mgd/store/store.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace {

namespace dom = mg_proto::domain;
namespace json = mg_proto::json;
using mgd::store::Store;
using mgd::store::Table;
using mgd::testing::TempDir;

// Raw SQL beside the store, to plant rows the store would never write.
void raw_exec(const std::filesystem::path& db, const std::string& sql) {
    sqlite3* h = nullptr;
    // A failed ASSERT leaves this helper only; the test that called it goes on.
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_close(h);
}

std::vector<std::string> table_list(const std::filesystem::path& db) {
    std::vector<std::string> names;
    sqlite3* h = nullptr;
    sqlite3_open(db.c_str(), &h);
    sqlite3_stmt* s = nullptr;
    // Asks SQLite's own catalogue, so a table the store's list does not name would show up too.
    sqlite3_prepare_v2(h, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    sqlite3_close(h);
    return names;
}

// The middle field stays JSON null; the tests vary only the scope and the tab.
dom::Layout layout(std::string scope, std::optional<std::string> tab = std::nullopt) {
    return dom::Layout{std::move(scope), json::Value(), std::move(tab)};
}

TEST(Store, OpenCreatesEveryTableOnceAndKeepsRows) {
    TempDir dir;
    auto db = dir / "mossygecko.sqlite";
    {
        Store s(db);
        s.put(Table::Layouts, "a", layout("a"));
    }
    auto names = table_list(db);
    // The document tables, the journal and the invites.
    EXPECT_EQ(names.size(), mgd::store::table_names.size() + 2);
    // Together with the exact count above, finding every name shows that no table is missing and
    // none is extra.
    for (auto t : mgd::store::table_names)
        EXPECT_NE(std::find(names.begin(), names.end(), std::string(t)), names.end()) << t;
    EXPECT_NE(std::find(names.begin(), names.end(), "journal"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "invites"), names.end());
    // Opening an existing file must leave its rows alone. This store also has to stay open for the
    // last check, since SQLite removes the -wal file when the last connection closes cleanly.
    Store again(db);
    EXPECT_EQ(again.all<dom::Layout>(Table::Layouts).size(), 1u);
    // WAL journal mode is set on the file.
    EXPECT_TRUE(std::filesystem::exists(dir / "mossygecko.sqlite-wal"));
}

TEST(Store, UpsertKeepsPlaceAndTakesNewContent) {
    TempDir dir;
    Store s(dir / "db.sqlite");
    EXPECT_TRUE(s.all<dom::Layout>(Table::Layouts).empty());
    s.put(Table::Layouts, "a", layout("a"));
    s.put(Table::Layouts, "b", layout("b"));
    // The second put of "a" replaces its content but must not move it behind "b".
    s.put(Table::Layouts, "a", layout("a", "session:x"));
    auto all = s.all<dom::Layout>(Table::Layouts);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].scopeId, "a");
    EXPECT_EQ(all[0].selectedTab, std::optional<std::string>("session:x"));
    EXPECT_EQ(all[1].scopeId, "b");
}

TEST(Store, AbsentIds) {
    TempDir dir;
    Store s(dir / "db.sqlite");
    EXPECT_FALSE(s.get<dom::Layout>(Table::Layouts, "x").has_value());
    try {
        // No row is found, so nothing is decoded and it does not matter that Layout is not what
        // this table holds. The message names the table and the id.
        s.require<dom::Layout>(Table::Inbox, "x");
        FAIL();
    } catch (const mgd::store::NotFound& e) {
        EXPECT_STREQ(e.what(), "no inbox with id x");
    }
    // Shows that the edit function is not run when there is no document to hand it.
    bool called = false;
    EXPECT_THROW(s.update<dom::Layout>(Table::Layouts, "x", [&](dom::Layout&) { called = true; }),
                 mgd::store::NotFound);
    EXPECT_FALSE(called);
    EXPECT_TRUE(s.all_texts(Table::Layouts).empty());
    EXPECT_NO_THROW(s.remove(Table::Layouts, "x"));
}

TEST(Store, UpdateEditsUnderTheLockAndDeleteRemoves) {
    TempDir dir;
    Store s(dir / "db.sqlite");
    s.put(Table::Layouts, "a", layout("a"));
    auto edited = s.update<dom::Layout>(Table::Layouts, "a", [](dom::Layout& l) { l.selectedTab = "t"; });
    EXPECT_EQ(edited.selectedTab, std::optional<std::string>("t"));
    // What update returned and what is stored must be the same document.
    EXPECT_EQ(s.require<dom::Layout>(Table::Layouts, "a"), edited);
    s.remove(Table::Layouts, "a");
    EXPECT_FALSE(s.get<dom::Layout>(Table::Layouts, "a"));
}

// Each kind of write moves its table's generation on, reads and failed writes do not, and
// other tables keep theirs.
TEST(Store, WritesMoveTheirTablesGeneration) {
    TempDir dir;
    Store s(dir / "db.sqlite");
    // Gives the text back unchanged, so the cases show that an update counts as a write even when
    // it alters nothing.
    auto keep = [](const std::string& doc) { return doc; };
    struct Case {
        const char* what;
        std::function<void()> act;
        // How far each table's generation must move while act runs.
        std::uint64_t devices, views;
    };
    // The cases share one store and depend on their order: "put" creates the row "d" that the read
    // and the updates need, and "remove" takes it away again.
    const Case cases[] = {
        {"put", [&] { s.put_text(Table::Devices, "d", "{}"); }, 1, 0},
        {"read", [&] { s.get_text(Table::Devices, "d"); s.all_texts(Table::Devices); }, 0, 0},
        {"update", [&] { s.update_text(Table::Devices, "d", keep); }, 1, 0},
        {"failed update", [&] { EXPECT_THROW(s.update_text(Table::Devices, "nobody", keep), mgd::store::NotFound); }, 0, 0},
        {"update along", [&] {
             // One call that writes two tables. The second function takes an optional because "v"
             // need not exist, as here, and its result is stored as that row's document. Both
             // generations move by one.
             s.update_text_along(Table::Devices, "d", keep, Table::Views, "v",
                                 [](const std::optional<std::string>&) { return std::string("{}"); });
         }, 1, 1},
        {"remove", [&] { s.remove(Table::Devices, "d"); }, 1, 0},
        {"another table", [&] { s.put_text(Table::Views, "w", "{}"); }, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, so only the writes of that case count.
        const auto devices = s.generation(Table::Devices), views = s.generation(Table::Views);
        c.act();
        EXPECT_EQ(s.generation(Table::Devices) - devices, c.devices);
        EXPECT_EQ(s.generation(Table::Views) - views, c.views);
    }
}

TEST(Store, BrokenDocumentIsSkippedByScansAndFailsItsOwnRead) {
    TempDir dir;
    auto db = dir / "db.sqlite";
    {
        Store s(db);
        s.put(Table::Layouts, "a", layout("a"));
    }
    // Valid JSON of the wrong shape: scopeId is a number where a Layout has a string. The text can
    // be read, but decoding it fails.
    raw_exec(db, "INSERT INTO layouts (id, doc) VALUES ('bad', '{\"scopeId\":1}')");
    Store s(db);
    s.put(Table::Layouts, "c", layout("c"));
    auto all = s.all<dom::Layout>(Table::Layouts);
    // Three rows are stored, but the scan leaves out "bad" without failing, while a read that asks
    // for "bad" by id throws.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].scopeId, "a");
    EXPECT_EQ(all[1].scopeId, "c");
    EXPECT_TRUE(s.get<dom::Layout>(Table::Layouts, "a"));
    EXPECT_THROW(s.get<dom::Layout>(Table::Layouts, "bad"), mgd::store::Error);
    // Decoding fails before anything is written, so the row keeps its text.
    EXPECT_THROW(s.update<dom::Layout>(Table::Layouts, "bad", [](dom::Layout&) {}), mgd::store::Error);
    // get_text does not decode, which is why it can still return this row.
    EXPECT_EQ(*s.get_text(Table::Layouts, "bad"), "{\"scopeId\":1}"); // left unchanged
}

TEST(Store, FixedDocumentsAsTheirJson) {
    TempDir dir;
    Store s(dir / "db.sqlite");
    // A document need not be an object: a bare bool is stored as the JSON text true.
    s.put(Table::Preferences, dom::browser_control_document, true);
    EXPECT_EQ(*s.get_text(Table::Preferences, "browserControl"), "true");
    EXPECT_EQ(s.get<bool>(Table::Preferences, "browserControl"), std::optional<bool>(true));
    dom::HostSettings hs;
    hs.maxAwakeAgents = 3;
    s.put(Table::Preferences, dom::host_settings_document, hs);
    EXPECT_EQ(s.require<dom::HostSettings>(Table::Preferences, "host"), hs);
    // Compact text, keys in field order.
    EXPECT_EQ(s.get_text(Table::Preferences, "host")->substr(0, 30), "{\"resumeInterruptedChats\":true");
}

TEST(Store, ClockAndIds) {
    auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    auto t = mgd::store::now();
    // Both are milliseconds since the epoch and may fall in the same one, hence not strictly
    // greater.
    EXPECT_GE(t, before);
    auto a = mgd::store::new_id(), b = mgd::store::new_id();
    EXPECT_NE(a, b);
    for (const auto& id : {a, b}) {
        // 32 hex digits and four hyphens.
        ASSERT_EQ(id.size(), 36u);
        for (std::size_t i : {8u, 13u, 18u, 23u})
            EXPECT_EQ(id[i], '-');
        EXPECT_EQ(id[14], '7');                                   // version 7
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos); // RFC variant
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos);
    }
    // The first 13 characters are 8 and 4 hex digits with a hyphen between them, which is the
    // 48-bit millisecond time of a version 7 UUID. Two ids made in the same millisecond share it,
    // so equal must pass.
    EXPECT_LE(a.substr(0, 13), b.substr(0, 13)); // time-ordered
}

TEST(Store, Invites) {
    TempDir dir;
    Store s(dir / "db.sqlite");
    auto now = mgd::store::now();
    s.add_invite("t1", now + 60000);
    // A token that is already there is refused, not given a new expiry.
    EXPECT_THROW(s.add_invite("t1", now + 60000), mgd::store::Error);
    EXPECT_TRUE(s.take_invite("t1", now));
    // Taking an invite uses it up, though its time has not run out.
    EXPECT_FALSE(s.take_invite("t1", now));
    s.add_invite("t2", now + 1000);
    EXPECT_FALSE(s.take_invite("t2", now + 1000)); // now equal to the expiry
    EXPECT_FALSE(s.take_invite("unknown", now));
    // Expired invites are gone once another is created.
    s.add_invite("t3", now + 60000);
    // Already expired when it is added; the add of "t4" is what must clear it away.
    s.add_invite("old", now - 1);
    s.add_invite("t4", now + 60000);
    // At now - 10 the expiry of now - 1 still lies ahead, so the time cannot be the reason for the
    // refusal: the row itself must be gone.
    EXPECT_FALSE(s.take_invite("old", now - 10));
    EXPECT_TRUE(s.take_invite("t4", now));
}

} // namespace
