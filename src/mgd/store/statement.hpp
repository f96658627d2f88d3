/*
 * Wraps a SQLite statement so that binding, stepping and reading columns turn SQLite's error codes
 * into Error. The store's methods get a cached Statement from prepare, hold it in a Use, bind its
 * parameters from 1 and step it; the end of the Use makes it ready for the next caller.
 */
#pragma once
// A prepared statement of the store's connection, reset after every use.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "mgd/store/store.hpp"

namespace mgd::store {

class Store::Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::string_view text) {
        // SQLITE_TRANSIENT has SQLite copy the text, so the view may die before the step.
        check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(int index, std::int64_t value) {
        check(sqlite3_bind_int64(stmt_, index, value));
        return *this;
    }
    // True while there is a row.
    bool step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        check(rc);
        return false;
    }
    void run() {
        while (step()) {
        }
    }
    std::string text(int column) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        // Asked after sqlite3_column_text, which may convert the value and so change its length.
        // NULL reads as an empty string; is_null tells them apart.
        int n = sqlite3_column_bytes(stmt_, column);
        return p ? std::string(p, static_cast<std::size_t>(n)) : std::string();
    }
    bool is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::int64_t int64(int column) const { return sqlite3_column_int64(stmt_, column); }
    void reset() {
        // The result repeats the error of the last step, which step() has already thrown.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK)
            throw Error(sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

// Resets the statement however the use ends, so a cached statement never stays busy.
class Use {
public:
    explicit Use(Store::Statement& s) : s_(s) {}
    ~Use() { s_.reset(); }
    Store::Statement* operator->() { return &s_; }
    Store::Statement& operator*() { return s_; }

private:
    Store::Statement& s_;
};

} // namespace mgd::store
