/*
 * Holds the small parameter records that are used by more than one request kind, nearly all of
 * them a single id. What is to be done with the named thing comes from the kind that carries the
 * record, as json_name names the record and not the request. A change here therefore reaches each
 * of those kinds: a new required key in WorkspaceRef would be demanded of opening and quitting as
 * much as of marking read. A kind that needs more than the id has a record of its own in another
 * header of this namespace, so type names must stay unique across them.
 */
#pragma once
// Parameter objects that several request kinds share: one record each, whatever kind carries it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mg_proto/json/record.hpp"

namespace mg_proto::messages::requests {

// {id}: an agent provider ("providerReset").
struct ProviderRef {
    std::string id;

    static constexpr std::string_view json_name = "ProviderRef";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &ProviderRef::id)};
    }
    friend bool operator==(const ProviderRef&, const ProviderRef&) = default;
};

// {projectId} ("projectRemove", "projectAutoEmoji", "projectBranches").
struct ProjectRef {
    // Each ref is a type of its own although many have the same shape, so a ProjectRef cannot be
    // handed over where a WorkspaceRef is expected. The strings inside have no such protection.
    std::string projectId;

    static constexpr std::string_view json_name = "ProjectRef";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("projectId", &ProjectRef::projectId)};
    }
    friend bool operator==(const ProjectRef&, const ProjectRef&) = default;
};

// {folderId} ("folderRemove").
struct FolderRef {
    std::string folderId;

    static constexpr std::string_view json_name = "FolderRef";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("folderId", &FolderRef::folderId)};
    }
    friend bool operator==(const FolderRef&, const FolderRef&) = default;
};

// {workspaceId} ("workspaceMarkRead", "workspaceLeave", "workspaceChanges", "unityOpen", "unityQuit").
struct WorkspaceRef {
    // Removal is not among these kinds, because WorkspaceRemove must also say what happens to the
    // worktree.
    std::string workspaceId;

    static constexpr std::string_view json_name = "WorkspaceRef";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("workspaceId", &WorkspaceRef::workspaceId)};
    }
    friend bool operator==(const WorkspaceRef&, const WorkspaceRef&) = default;
};

// {sessionId}: a chat (read marks, promotion, fork clearing, cancel, archive, removal, commands,
// and the friend and peer kinds that name a chat).
struct SessionRef {
    // Shared by kinds as different as read marks and removal, so nothing in the record shows how
    // far-reaching a request is; look at the kind before acting on it.
    std::string sessionId;

    static constexpr std::string_view json_name = "SessionRef";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &SessionRef::sessionId)};
    }
    friend bool operator==(const SessionRef&, const SessionRef&) = default;
};

// {sessionId, enabled} ("sessionSetLimitRetry", "sessionSetOrchestrator").
struct SessionFlag {
    std::string sessionId;
    // The state that is wanted, not a request to flip the present one. What is switched depends on
    // the kind. The key is listed as required, so a sender spells out false as well.
    bool enabled = false;

    static constexpr std::string_view json_name = "SessionFlag";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &SessionFlag::sessionId), required("enabled",
                                  &SessionFlag::enabled)};
    }
    friend bool operator==(const SessionFlag&, const SessionFlag&) = default;
};

// {sessionId, beforeSeq}: one journal page, before a sequence number or the newest one
// ("sessionJournal", "friendChatJournal", "peerJournal").
struct SessionPage {
    std::string sessionId;
    // None asks for the newest page. To go further back, pass the lowest sequence number already
    // held: with items 41 to 60 at hand, beforeSeq 41 asks for those before 41, without sending 41
    // again. An engaged 0 is a number and not the same as none.
    std::optional<std::int64_t> beforeSeq;

    static constexpr std::string_view json_name = "SessionPage";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &SessionPage::sessionId), optional("beforeSeq",
                                  &SessionPage::beforeSeq)};
    }
    friend bool operator==(const SessionPage&, const SessionPage&) = default;
};

// {sessionId, promptId}: a friend's prompt waiting in a chat ("friendPromptApprove", "friendPromptDecline").
struct PromptRef {
    std::string sessionId;
    // Needs the chat beside it, since both keys are required. To answer a prompt of the agent,
    // SessionAnswer is the record to use.
    std::string promptId;

    static constexpr std::string_view json_name = "PromptRef";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &PromptRef::sessionId), required("promptId", &PromptRef::promptId)};
    }
    friend bool operator==(const PromptRef&, const PromptRef&) = default;
};

// {terminalId} ("terminalDetach", "terminalClose").
struct TerminalRef {
    // A number, where the other refs in this header hold strings. A fresh object has 0, and the
    // record cannot tell an id that was never set from an id of 0.
    std::uint32_t terminalId = 0;

    static constexpr std::string_view json_name = "TerminalRef";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("terminalId", &TerminalRef::terminalId)};
    }
    friend bool operator==(const TerminalRef&, const TerminalRef&) = default;
};

// {attachmentId} ("attachmentReceived", "attachmentDelete", "attachmentGet").
struct AttachmentRef {
    // The same id serves receiving, fetching and deleting, so one record is enough for the three
    // kinds; the bytes themselves are not part of it.
    std::string attachmentId;

    static constexpr std::string_view json_name = "AttachmentRef";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("attachmentId", &AttachmentRef::attachmentId)};
    }
    friend bool operator==(const AttachmentRef&, const AttachmentRef&) = default;
};

// {handle}: a friend ("friendAdd", "friendRemove", "friendProjects").
struct FriendRef {
    // The friend is named by handle and not by an id, and the key string follows that name.
    // Renaming the member alone leaves the JSON unchanged; renaming the key changes it for adding,
    // removing and listing projects together.
    std::string handle;

    static constexpr std::string_view json_name = "FriendRef";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("handle", &FriendRef::handle)};
    }
    friend bool operator==(const FriendRef&, const FriendRef&) = default;
};

// {panelId} ("panelEventsTake", "panelEventsSend", "panelRemove").
struct PanelRef {
    std::string panelId;

    static constexpr std::string_view json_name = "PanelRef";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("panelId", &PanelRef::panelId)};
    }
    friend bool operator==(const PanelRef&, const PanelRef&) = default;
};

// {scheduleId} ("scheduleDelete", "scheduleCheckSeen").
struct ScheduleRef {
    // Always one schedule. ScheduleArchive has its own record because it can also name a chat, and
    // ScheduleMarkRunsRead because its id may be none.
    std::string scheduleId;

    static constexpr std::string_view json_name = "ScheduleRef";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("scheduleId", &ScheduleRef::scheduleId)};
    }
    friend bool operator==(const ScheduleRef&, const ScheduleRef&) = default;
};

// {messageId}: an inbox message ("inboxMarkRead", "inboxMarkUnread", "inboxRemove").
struct MessageRef {
    // Read and unread are two kinds with this same record, in contrast to SessionFlag, where one
    // kind carries the state as a bool.
    std::string messageId;

    static constexpr std::string_view json_name = "MessageRef";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("messageId", &MessageRef::messageId)};
    }
    friend bool operator==(const MessageRef&, const MessageRef&) = default;
};

} // namespace mg_proto::messages::requests
