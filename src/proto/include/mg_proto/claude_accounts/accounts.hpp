#pragma once
// The host's Claude logins: the added accounts, the list with the main login's place, and the
// reply to adding one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/claude_accounts/chat_account.hpp"
#include "mg_proto/domain/rate_limits.hpp"
#include "mg_proto/domain/terminal.hpp"
#include "mg_proto/json.hpp"

namespace mg_proto::claude_accounts {

// A logged-in Claude configuration as the `claude` program reports it.
struct ClaudeLogin {
    std::string email;
    std::optional<std::string> orgName;

    static constexpr std::string_view json_name = "ClaudeLogin";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("email", &ClaudeLogin::email), optional("orgName", &ClaudeLogin::orgName)};
    }
    friend bool operator==(const ClaudeLogin&, const ClaudeLogin&) = default;
};

struct ClaudeAccount {
    std::string id; // also the document key and the account's folder name
    std::string name;
    std::optional<ClaudeLogin> login;
    std::optional<domain::RateLimits> rateLimits; // filled from memory when listed, stored as null
    std::int64_t createdAt = 0;

    static constexpr std::string_view json_name = "ClaudeAccount";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &ClaudeAccount::id), required("name", &ClaudeAccount::name),
                          optional("login", &ClaudeAccount::login), optional("rateLimits", &ClaudeAccount::rateLimits),
                          required("createdAt", &ClaudeAccount::createdAt)};
    }
    friend bool operator==(const ClaudeAccount&, const ClaudeAccount&) = default;
};

struct ClaudeAccounts {
    std::optional<ClaudeLogin> main;
    std::vector<ClaudeAccount> accounts; // in the user's order
    // The index the main login takes among the accounts: 0 before the first, the count after the last.
    std::uint64_t mainPosition = 0;

    static constexpr std::string_view json_name = "ClaudeAccounts";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{optional("main", &ClaudeAccounts::main), required("accounts", &ClaudeAccounts::accounts),
                          required("mainPosition", &ClaudeAccounts::mainPosition)};
    }
    friend bool operator==(const ClaudeAccounts&, const ClaudeAccounts&) = default;
};

// The reply to adding an account: the stored account and the terminal its login runs in.
struct ClaudeAccountAdded {
    ClaudeAccount account;
    domain::Terminal terminal;

    static constexpr std::string_view json_name = "ClaudeAccountAdded";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("account", &ClaudeAccountAdded::account),
                          required("terminal", &ClaudeAccountAdded::terminal)};
    }
    friend bool operator==(const ClaudeAccountAdded&, const ClaudeAccountAdded&) = default;
};

} // namespace mg_proto::claude_accounts
