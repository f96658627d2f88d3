/*
 * Ties each document table's enum value to its SQL name by position: table_name uses the value as
 * an index into table_names, and all_tables lists the values for code that walks or counts them. A
 * new table needs an entry in all three.
 */
#pragma once
// The document tables of the store; a table's text form is its SQL name.

#include <array>
#include <cstddef>
#include <string_view>

namespace mgd::store {

// The values run from 0 without gaps, since the store also indexes its generation counters by
// them.
enum class Table {
    Projects,
    Workspaces,
    Sessions,
    SessionCommands,
    Devices,
    Layouts,
    Views,
    Preferences,
    Attachments,
    Folders,
    Panels,
    Schedules,
    Inbox,
    Friends,
    FriendAccess,
    FriendChats,
    ClaudeAccounts,
    LimitRetryPrompts,
    QueuedReports,
    Successors,
    UntakenTurns,
};

// Same order as the enum. With one name too few this would still compile, leaving the last one
// empty.
inline constexpr std::array<std::string_view, 21> table_names{
    "projects", "workspaces",  "sessions",    "session_commands", "devices",       "layouts",
    "views",    "preferences", "attachments", "folders",          "panels",        "schedules",
    "inbox",    "friends",     "friend_access", "friend_chats",   "claude_accounts", "limit_retry_prompts",
    "queued_reports", "successors", "untaken_turns"};

constexpr std::string_view table_name(Table t) noexcept { return table_names[static_cast<std::size_t>(t)]; }

inline constexpr std::array<Table, 21> all_tables{
    Table::Projects,    Table::Workspaces,  Table::Sessions,    Table::SessionCommands, Table::Devices,
    Table::Layouts,     Table::Views,       Table::Preferences, Table::Attachments,     Table::Folders,
    Table::Panels,      Table::Schedules,   Table::Inbox,       Table::Friends,         Table::FriendAccess,
    Table::FriendChats, Table::ClaudeAccounts, Table::LimitRetryPrompts, Table::QueuedReports, Table::Successors,
    Table::UntakenTurns};

} // namespace mgd::store
