/*
 * Merges a host's added accounts and its main login into one ordered list, and derives the default
 * account, the picker choices and the reorder messages from it. The main login is the entry
 * without an account id throughout, so an empty optional is a real choice here and not an error.
 * Labels skip the list and look the account up directly.
 */
#include "MGKit/Records/ClaudeAccounts.hpp"

#include <algorithm>

#include "MGKit/Records/Coding.hpp"

namespace mgkit {

namespace {
QString emailOf(const std::optional<ClaudeLogin>& login) {
    return login ? qs(login->email) : ClaudeAccountText::loggedOut;
}
} // namespace

namespace ClaudeAccountText {

QString main(const std::optional<ClaudeLogin>& login) {
    if (!login) return mainName;
    return mainName + QStringLiteral(" (") + qs(login->email) + QLatin1Char(')');
}

QString choice(const ClaudeAccount& account) {
    return qs(account.name) + QStringLiteral(" (") + emailOf(account.login) + QLatin1Char(')');
}

QString tag(const std::optional<std::string>& accountId) { return accountId ? qs(*accountId) : mainTag; }

std::optional<std::string> accountId(const QString& tag) {
    if (tag.isEmpty()) return std::nullopt;
    return tag.toStdString();
}

} // namespace ClaudeAccountText

ClaudeAccountLabel ClaudeLoginEntry::label() const {
    if (account) return {qs(account->name), emailOf(account->login)};
    return {ClaudeAccountText::mainName, emailOf(main)};
}

QString ClaudeAccountChoice::id() const { return ClaudeAccountText::tag(accountId); }

std::vector<ClaudeLoginEntry> entries(const ClaudeAccounts& accounts) {
    std::vector<ClaudeLoginEntry> out;
    out.reserve(accounts.accounts.size() + 1);
    // Every entry also carries the main login, though its label uses that only when the entry has
    // no account.
    for (const auto& a : accounts.accounts) out.push_back({a, accounts.main});
    // A position past the end puts the main login last.
    const auto at = std::min<std::uint64_t>(accounts.mainPosition, out.size());
    // With accounts A and B, a main position of 1 gives A, main, B, and a position of 9 is cut to
    // 2 and gives A, B, main.
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), ClaudeLoginEntry{std::nullopt, accounts.main});
    return out;
}

// The list holds at least the main login, so front() is valid even for a host without added
// accounts.
std::optional<std::string> defaultAccountId(const ClaudeAccounts& accounts) { return entries(accounts).front().accountId(); }

std::vector<ClaudeAccountChoice> choices(const ClaudeAccounts& accounts) {
    std::vector<ClaudeAccountChoice> out;
    for (const auto& e : entries(accounts)) {
        if (e.account)
            out.push_back({e.account->id, ClaudeAccountText::choice(*e.account)});
        else
            out.push_back({std::nullopt, ClaudeAccountText::main(accounts.main)});
    }
    return out;
}

std::vector<ClaudeAccountChoice> choices(const ClaudeAccounts& accounts, const std::optional<std::string>& first) {
    auto all = choices(accounts);
    // The stable partition keeps the others in the user's order: A, main, B with first B becomes
    // B, A, main. An empty `first` brings the main login forward, and an id that no choice has
    // leaves the order as it was.
    std::stable_partition(all.begin(), all.end(), [&](const auto& c) { return c.accountId == first; });
    return all;
}

ClaudeAccountLabel label(const ClaudeAccounts& accounts, const std::optional<std::string>& accountId) {
    if (accountId) {
        for (const auto& a : accounts.accounts)
            if (a.id == *accountId) return {qs(a.name), emailOf(a.login)};
    }
    return {ClaudeAccountText::mainName, emailOf(accounts.main)};
}

ClaudeLoginMove moveLogin(const ClaudeAccounts& accounts, int from, int to) {
    const auto all = entries(accounts);
    // The list is never empty, so the upper bound is at least 0 and an out-of-range index picks
    // the nearest end.
    const auto index = std::clamp(from, 0, static_cast<int>(all.size()) - 1);
    // The drop index still counts the moved row, while the position is meant for the list without
    // it. Dragging row 0 to before row 2 therefore gives position 1; moving up needs no
    // correction.
    return {all[static_cast<std::size_t>(index)].accountId(), from < to ? to - 1 : to};
}

} // namespace mgkit
