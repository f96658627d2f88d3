/*
 * Merges three sources into one list of Claude logins: the stored account records, the order
 * document in the preferences, and the rate limits and main login held in memory. list() does the
 * merging and tolerates an order that has fallen behind the records; order() flattens its result
 * into one sequence where an empty optional is the main login. add() and move_to() change the
 * stored side and then send the fresh list as an event. The in-memory parts are copied under their
 * own mutexes, one at a time.
 */
#include "mgd/claude_accounts/accounts.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>

#include "mgd/app/app.hpp"
#include "mgd/claude_accounts/folders.hpp"
#include "mgd/claude_accounts/logins.hpp"
#include "mgd/claude_accounts/state.hpp"
#include "mgd/core/events.hpp"
#include "mgd/git/runner.hpp"

namespace mgd::claude_accounts {

namespace json = mg_proto::json;
using store::Table;

namespace {

// Folds A to Z and leaves other bytes alone, so "Work" clashes with "WORK" while accented letters
// differing in case stay distinct.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// No document yet means an empty order, which list() fills in; a document of the wrong shape
// throws instead of being replaced by a default.
std::vector<std::optional<std::string>> stored_order(app::App& app) {
    std::vector<std::optional<std::string>> out;
    auto text = app.store.get_text(Table::Preferences, order_document);
    if (!text)
        return out;
    auto doc = json::parse(*text);
    if (!doc.is_array())
        throw std::runtime_error("the Claude login order is not a list");
    for (const auto& v : doc.as_array()) {
        if (v.is_null())
            out.emplace_back(std::nullopt);
        else if (v.is_string())
            out.emplace_back(v.as_string());
        else
            throw std::runtime_error("the Claude login order holds something other than account ids");
    }
    return out;
}

} // namespace

// Accounts B, A, C with mainPosition 1 give B, none, A, C. A mainPosition equal to the number of
// accounts puts the main login last. The result is never empty, which default_account() relies on.
std::vector<std::optional<std::string>> order(const ca::ClaudeAccounts& accounts) {
    if (accounts.mainPosition > accounts.accounts.size())
        throw std::logic_error("the main login's place is past the accounts");
    std::vector<std::optional<std::string>> out;
    for (const auto& a : accounts.accounts)
        out.emplace_back(a.id);
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(accounts.mainPosition), std::nullopt);
    return out;
}

std::optional<std::string> default_account(const ca::ClaudeAccounts& accounts) { return order(accounts).front(); }

ca::ClaudeAccounts list(app::App& app) {
    std::map<std::string, mg_proto::domain::RateLimits> limits;
    {
        std::lock_guard lock(state(app).limits_mutex);
        limits = state(app).limits;
    }
    auto stored = app.store.all<ca::ClaudeAccount>(Table::ClaudeAccounts);
    std::stable_sort(stored.begin(), stored.end(),
                     [](const ca::ClaudeAccount& a, const ca::ClaudeAccount& b) { return a.createdAt < b.createdAt; });
    std::map<std::string, ca::ClaudeAccount> by_id;
    // The limits known in memory replace whatever the record held, and an account without any gets
    // none.
    for (auto& a : stored) {
        auto it = limits.find(a.id);
        a.rateLimits = it == limits.end() ? std::nullopt : std::optional(it->second);
        by_id.emplace(a.id, a);
    }

    // Brings the saved order in line with the records. With accounts A, B, C by age and a saved
    // order of B, null, X, A, the unknown X is dropped and C is appended: B, none, A, C. If the
    // main login is missing it goes first, so with no saved order the list is main, then the
    // accounts from oldest to newest.
    std::vector<std::optional<std::string>> ids;
    for (auto& id : stored_order(app))
        if (!id || by_id.contains(*id))
            ids.push_back(std::move(id));
    if (std::find(ids.begin(), ids.end(), std::nullopt) == ids.end())
        ids.insert(ids.begin(), std::nullopt);
    for (const auto& a : stored)
        if (std::find(ids.begin(), ids.end(), std::optional(a.id)) == ids.end())
            ids.emplace_back(a.id);

    ca::ClaudeAccounts out;
    bool main_placed = false;
    for (const auto& id : ids) {
        // The main login is no entry of its own but an index: the number of accounts placed before
        // it, 1 in the example above. A second null is skipped.
        if (!id) {
            if (!main_placed)
                out.mainPosition = out.accounts.size();
            main_placed = true;
            continue;
        }
        out.accounts.push_back(by_id.at(*id));
    }
    {
        std::lock_guard lock(state(app).main_mutex);
        out.main = state(app).main;
    }
    return out;
}

void announce(app::App& app) { app.emit(core::events::make("claudeAccountsChanged", list(app))); }

ca::ClaudeAccountAdded add(app::App& app, boost::asio::any_io_executor ex, std::string_view name) {
    std::string trimmed = git::trim(name);
    if (trimmed.empty())
        throw std::runtime_error("a Claude account needs a name");
    ca::ClaudeAccount account;
    {
        // Held over both the check and the put, so two simultaneous adds of the same name cannot
        // both pass.
        std::lock_guard lock(state(app).names_mutex);
        for (const auto& a : app.store.all<ca::ClaudeAccount>(Table::ClaudeAccounts))
            if (same_name(a.name, trimmed))
                throw std::runtime_error("there already is a Claude account named " + trimmed);
        account.id = store::new_id();
        account.name = trimmed;
        account.createdAt = store::now();
        app.store.put(Table::ClaudeAccounts, account.id, account);
    }

    auto dir = prepare(app, account.id);
    auto terminal = start_login(app, account.name, dir);
    announce(app);
    // A new account has no earlier login, so whichever login turns up first ends the watch.
    watch_login(app, std::move(ex), account.id, std::nullopt);
    return {account, terminal};
}

ca::ClaudeAccounts move_to(app::App& app, const std::optional<std::string>& account_id, std::uint64_t position) {
    // Checked first because an unknown id would otherwise be inserted below without having been in
    // the order.
    if (account_id && !app.store.get_text(Table::ClaudeAccounts, *account_id))
        throw store::NotFound(Table::ClaudeAccounts, *account_id);
    auto ids = order(list(app));
    if (position >= ids.size())
        throw std::runtime_error("position " + std::to_string(position) + " is past the last of the " +
                                 std::to_string(ids.size()) + " Claude logins");
    // The position counts in the order after the move. Moving the main login to 2 in main, A, B
    // first leaves A, B, then gives A, B, main. Removing one entry makes the last valid position
    // the end of the vector, which insert accepts.
    std::erase(ids, account_id);
    ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(position), account_id);

    json::Array doc;
    for (const auto& id : ids)
        doc.push_back(id ? json::Value(*id) : json::Value());
    app.store.put_text(Table::Preferences, order_document, json::to_text(json::Value(std::move(doc))));

    // Read back through list(), so the event and the return value carry the same merged state.
    auto now = list(app);
    app.emit(core::events::make("claudeAccountsChanged", now));
    return now;
}

} // namespace mgd::claude_accounts
