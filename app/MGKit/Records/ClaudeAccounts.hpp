#pragma once
// The app's side of a host's Claude logins: the logins in the user's order, the choices of the
// account pickers, the labels and reorder messages of the account settings, and their words.

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "mg_proto/claude_accounts/accounts.hpp"

namespace mgkit {

using mg_proto::claude_accounts::ClaudeAccount;
using mg_proto::claude_accounts::ClaudeAccountAdded;
using mg_proto::claude_accounts::ClaudeAccounts;
using mg_proto::claude_accounts::ClaudeLogin;

// One login on one host; no account id is the host's main login.
struct ClaudeLoginRef {
    std::string hostId;
    std::optional<std::string> accountId;
    friend bool operator==(const ClaudeLoginRef&, const ClaudeLoginRef&) = default;
};

// Where the user is when a login is asked for.
struct LoginContext {
    std::optional<std::string> hostId;
    std::optional<std::string> workspaceId;
    std::optional<std::string> sessionId;
    friend bool operator==(const LoginContext&, const LoginContext&) = default;
};

// The two lines that show a login.
struct ClaudeAccountLabel {
    QString name;
    QString email;
    friend bool operator==(const ClaudeAccountLabel&, const ClaudeAccountLabel&) = default;
};

// One login in the user's order: an added account, or the main login (no account).
struct ClaudeLoginEntry {
    std::optional<ClaudeAccount> account;
    std::optional<ClaudeLogin> main;

    // The account's id, "" for the main login.
    std::string id() const { return account ? account->id : std::string(); }
    std::optional<std::string> accountId() const { return account ? std::optional(account->id) : std::nullopt; }
    ClaudeAccountLabel label() const;
    friend bool operator==(const ClaudeLoginEntry&, const ClaudeLoginEntry&) = default;
};

// A reorder for the host: the login and its index in the new order.
struct ClaudeLoginMove {
    std::optional<std::string> accountId;
    int position = 0;
    friend bool operator==(const ClaudeLoginMove&, const ClaudeLoginMove&) = default;
};

// One option of an account picker.
struct ClaudeAccountChoice {
    std::optional<std::string> accountId;
    QString title;
    QString id() const;
    friend bool operator==(const ClaudeAccountChoice&, const ClaudeAccountChoice&) = default;
};

namespace ClaudeAccountText {
inline const QString account = QStringLiteral("Account");
inline const QString section = QStringLiteral("Claude accounts");
inline const QString add = QStringLiteral("Add Account\u2026");
inline const QString addTitle = QStringLiteral("Add Claude Account");
inline const QString addMessage = QStringLiteral(
    "A terminal opens with Claude's login: log in there with the account in your browser. Chats you switch to it use "
    "its login, connectors and limits; settings, plugins and history stay shared.");
inline const QString namePrompt = QStringLiteral("Name, e.g. Work");
inline const QString remove = QStringLiteral("Remove");
inline const QString removeTitle = QStringLiteral("Remove this Claude account?");
inline const QString removeMessage = QStringLiteral("It is logged out on this host, and its chats go back to the main login.");
inline const QString logIn = QStringLiteral("Log In\u2026");
inline const QString moveUp = QStringLiteral("Move Up");
inline const QString moveDown = QStringLiteral("Move Down");
inline const QString newChats = QStringLiteral("New chats");
inline const QString orderMessage = QStringLiteral("New chats start on the first login; drag to reorder.");
inline const QString loggedOut = QStringLiteral("Not logged in");
inline const QString mainName = QStringLiteral("Main login");
inline const QString mainTag = QString();

// "Main login", or "Main login (e-mail)".
QString main(const std::optional<ClaudeLogin>& login);
// "Work (e-mail)", "Work (Not logged in)".
QString choice(const ClaudeAccount& account);
// A picker's tag: the account id, "" for the main login; and back.
QString tag(const std::optional<std::string>& accountId);
std::optional<std::string> accountId(const QString& tag);
} // namespace ClaudeAccountText

// The logins in the user's order: the accounts with the main login at its position.
std::vector<ClaudeLoginEntry> entries(const ClaudeAccounts& accounts);
// The account new chats start on; none for the main login.
std::optional<std::string> defaultAccountId(const ClaudeAccounts& accounts);
std::vector<ClaudeAccountChoice> choices(const ClaudeAccounts& accounts);
// The choices with the one of `first` moved to the front.
std::vector<ClaudeAccountChoice> choices(const ClaudeAccounts& accounts, const std::optional<std::string>& first);
// The label of an account, or of the main login for none or an id no account has.
ClaudeAccountLabel label(const ClaudeAccounts& accounts, const std::optional<std::string>& accountId);
// A list move (from an index, dropped before an index) as the reorder for the host.
ClaudeLoginMove moveLogin(const ClaudeAccounts& accounts, int from, int to);

} // namespace mgkit
