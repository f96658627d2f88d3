/*
 * Declares the parameter records for requests that start, move, fork, prompt, configure and search
 * chats. A request about one existing chat carries its sessionId first, next to the value or
 * second id it works on. The json_fields tuple of a record ties key strings to member pointers,
 * which lets generic JSON code handle it without code per type. Nested values such as ChatDraft
 * and PromptAnswer are carried types of their own. No state is shared and no order is enforced
 * here, for instance that a prompt is open when SessionAnswer names it.
 */
#pragma once
// Parameters of the chat kinds: creation and placement, prompts and answers, settings, and the
// agent command and chat search queries.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mg_proto/json/record.hpp"
#include "mg_proto/messages/requests/records.hpp"

namespace mg_proto::messages::requests {

// A new chat, free when workspaceId is none. account none: the host picks the Claude account;
// an account whose accountId is null: the main login.
struct SessionCreate {
    std::optional<std::string> workspaceId;
    std::string agentId;
    // Keep this a record inside an optional. Three cases must stay apart: the host picks, the main
    // login, a given account. A plain optional string, as in SessionSetAccount, has only none or
    // an id and could not tell the first two apart.
    std::optional<carried::ChatAccount> account;

    static constexpr std::string_view json_name = "SessionCreate";
    static constexpr bool json_positional = false;
    // The using directive stays inside the body so that its names do not spill into whoever
    // includes the header. The optional called here is the one from json::fields, while the
    // members use std::optional, which is written out in full.
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{optional("workspaceId", &SessionCreate::workspaceId), required("agentId",
                                  &SessionCreate::agentId), optional("account", &SessionCreate::account)};
    }
    friend bool operator==(const SessionCreate&, const SessionCreate&) = default;
};

// Moves a free chat into a workspace.
struct SessionMove {
    std::string sessionId;
    // Required, unlike workspaceId in SessionCreate, so this request cannot express a move back
    // out of a workspace.
    std::string workspaceId;

    static constexpr std::string_view json_name = "SessionMove";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &SessionMove::sessionId), required("workspaceId",
                                  &SessionMove::workspaceId)};
    }
    friend bool operator==(const SessionMove&, const SessionMove&) = default;
};

// A new chat that continues another up to a journal item (inclusive).
struct SessionFork {
    std::string sessionId;
    // Signed 64-bit like beforeSeq in SessionPage, but this end is inclusive: with upToSeq 41 the
    // new chat still takes in item 41, while a page with beforeSeq 41 stops short of it. The 0 is
    // just the value of a fresh object, as the key is listed as required.
    std::int64_t upToSeq = 0;

    static constexpr std::string_view json_name = "SessionFork";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &SessionFork::sessionId), required("upToSeq",
                                  &SessionFork::upToSeq)};
    }
    friend bool operator==(const SessionFork&, const SessionFork&) = default;
};

// Keeps the composer's unsent draft; none clears it.
struct SessionSetDraft {
    std::string sessionId;
    // None is an order here and not a missing detail: a request built without a draft clears the
    // kept one. Code that wants to leave the draft alone must not send this request.
    std::optional<carried::ChatDraft> draft;

    static constexpr std::string_view json_name = "SessionSetDraft";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &SessionSetDraft::sessionId), optional("draft",
                                  &SessionSetDraft::draft)};
    }
    friend bool operator==(const SessionSetDraft&, const SessionSetDraft&) = default;
};

struct SessionPrompt {
    std::string sessionId;
    // One prompt can consist of several pieces. Their order is part of the value, so the same
    // pieces in another order compare unequal, and an empty list is a legal value of the type.
    std::vector<carried::PromptContent> content;

    static constexpr std::string_view json_name = "SessionPrompt";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &SessionPrompt::sessionId), required("content",
                                  &SessionPrompt::content)};
    }
    friend bool operator==(const SessionPrompt&, const SessionPrompt&) = default;
};

struct SessionSetMode {
    std::string sessionId;
    // A string and not an enum, so the record also accepts an id that the agent does not know;
    // decoding it proves nothing about the mode.
    std::string modeId;

    static constexpr std::string_view json_name = "SessionSetMode";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &SessionSetMode::sessionId), required("modeId",
                                  &SessionSetMode::modeId)};
    }
    friend bool operator==(const SessionSetMode&, const SessionSetMode&) = default;
};

// none: the host's main Claude login.
struct SessionSetAccount {
    std::string sessionId;
    // None has another meaning than in SessionCreate: here it selects the main login, there a
    // missing account leaves the choice to the host. Do not copy one field into the other without
    // translating that case.
    std::optional<std::string> accountId;

    static constexpr std::string_view json_name = "SessionSetAccount";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &SessionSetAccount::sessionId), optional("accountId",
                                  &SessionSetAccount::accountId)};
    }
    friend bool operator==(const SessionSetAccount&, const SessionSetAccount&) = default;
};

// Sets one of the agent's configuration options to one of its values.
struct SessionSetConfig {
    std::string sessionId;
    std::string configId;
    // Text whatever the option is about, so a switch would be sent as a word and not as a JSON
    // boolean. The three members are all strings, and a brace list in the wrong order still
    // compiles.
    std::string value;

    static constexpr std::string_view json_name = "SessionSetConfig";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &SessionSetConfig::sessionId), required("configId",
                                  &SessionSetConfig::configId), required("value", &SessionSetConfig::value)};
    }
    friend bool operator==(const SessionSetConfig&, const SessionSetConfig&) = default;
};

struct SessionCancelSubagent {
    std::string sessionId;
    // The chat comes first and the subagent's own session second. Both are plain strings, so
    // swapping them in a brace list compiles and names the wrong chat.
    std::string subagentSessionId;

    static constexpr std::string_view json_name = "SessionCancelSubagent";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &SessionCancelSubagent::sessionId), required("subagentSessionId",
                                  &SessionCancelSubagent::subagentSessionId)};
    }
    friend bool operator==(const SessionCancelSubagent&, const SessionCancelSubagent&) = default;
};

struct SessionStopBackgroundTask {
    std::string sessionId;
    // The task is addressed together with its chat; both keys are required, so a task id alone is
    // not enough.
    std::string taskId;

    static constexpr std::string_view json_name = "SessionStopBackgroundTask";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &SessionStopBackgroundTask::sessionId), required("taskId",
                                  &SessionStopBackgroundTask::taskId)};
    }
    friend bool operator==(const SessionStopBackgroundTask&, const SessionStopBackgroundTask&) = default;
};

// The slash commands of an agent, looked for first in the project's chats.
struct AgentCommands {
    std::string agentId;
    // Only tells where the search begins. The project's chats are preferred, they are not a limit
    // on where the commands may come from.
    std::string projectId;

    static constexpr std::string_view json_name = "AgentCommands";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("agentId", &AgentCommands::agentId), required("projectId",
                                  &AgentCommands::projectId)};
    }
    friend bool operator==(const AgentCommands&, const AgentCommands&) = default;
};

// Shares image or video files of the host into a chat.
struct SessionShareMedia {
    std::string sessionId;
    // Paths on the host's own disk, not file contents, so a client elsewhere cannot pass a path of
    // its own machine. The list may hold several files for one request.
    std::vector<std::string> paths;
    // One caption for the whole request, however many paths it has. None and an empty string
    // compare as different values.
    std::optional<std::string> caption;

    static constexpr std::string_view json_name = "SessionShareMedia";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &SessionShareMedia::sessionId), required("paths",
                                  &SessionShareMedia::paths), optional("caption", &SessionShareMedia::caption)};
    }
    friend bool operator==(const SessionShareMedia&, const SessionShareMedia&) = default;
};

// One page of chat search hits.
struct ChatSearch {
    std::string query;
    std::uint32_t offset = 0;
    // Zero in a fresh object, so the record brings no page size of its own; the caller sets limit
    // as well as offset, and both keys are required.
    std::uint32_t limit = 0;

    static constexpr std::string_view json_name = "ChatSearch";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("query", &ChatSearch::query), required("offset", &ChatSearch::offset),
                                  required("limit", &ChatSearch::limit)};
    }
    friend bool operator==(const ChatSearch&, const ChatSearch&) = default;
};

// The whole set of chats the client shows now.
struct SessionsViewing {
    // Replaces what was sent before and is no list of changes: a client showing a and b that
    // closes b sends only a, and an empty list when nothing is shown. It is a set in meaning only,
    // as the vector keeps duplicates and compares a, b unequal to b, a.
    std::vector<std::string> sessionIds;

    static constexpr std::string_view json_name = "SessionsViewing";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionIds", &SessionsViewing::sessionIds)};
    }
    friend bool operator==(const SessionsViewing&, const SessionsViewing&) = default;
};

struct SessionAlarmCancel {
    std::string sessionId;
    // Named together with the chat, like a background task in SessionStopBackgroundTask; both ids
    // are required strings.
    std::string alarmId;

    static constexpr std::string_view json_name = "SessionAlarmCancel";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &SessionAlarmCancel::sessionId), required("alarmId",
                                  &SessionAlarmCancel::alarmId)};
    }
    friend bool operator==(const SessionAlarmCancel&, const SessionAlarmCancel&) = default;
};

// Answers the agent's open prompt (permission, question or terminal ask).
struct SessionAnswer {
    std::string sessionId;
    // Says which prompt the answer is meant for, so that an answer to an earlier prompt can be
    // told from one to the prompt open now. PromptRef in shared.hpp has the same two ids but names
    // a friend's waiting prompt, which is approved or declined without an answer record.
    std::string promptId;
    carried::PromptAnswer answer;

    static constexpr std::string_view json_name = "SessionAnswer";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &SessionAnswer::sessionId), required("promptId",
                                  &SessionAnswer::promptId), required("answer", &SessionAnswer::answer)};
    }
    friend bool operator==(const SessionAnswer&, const SessionAnswer&) = default;
};

} // namespace mg_proto::messages::requests
