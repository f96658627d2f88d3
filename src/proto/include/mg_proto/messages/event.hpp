/*
 * Defines the notices as one small struct per kind and gathers them in the variant Event, whose
 * active alternative is the only thing that says which notice it is. The alternative's index picks
 * the wire name from a parallel table, and its struct tells what goes under "data": either one
 * member named by payload, or an object described by json_fields. JSON code reaches an Event
 * through the Codec specialisation at the end, which hands reading and both forms of writing to
 * free functions. A new kind therefore needs its struct, its place in the variant and its name at
 * the same place in the table.
 */
#pragma once
// The host's unrequested notices that one of its records appeared, changed or went away:
// {"name":…,"data":…}, carried inside a host message of type "event". Changed kinds carry the
// whole record after the change, Removed kinds a one-key object with the record's id.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "mg_proto/claude_accounts/accounts.hpp"
#include "mg_proto/domain/folder.hpp"
#include "mg_proto/domain/host_settings.hpp"
#include "mg_proto/domain/journal.hpp"
#include "mg_proto/domain/layout.hpp"
#include "mg_proto/domain/modes.hpp"
#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/provider.hpp"
#include "mg_proto/domain/rate_limits.hpp"
#include "mg_proto/domain/session.hpp"
#include "mg_proto/domain/terminal.hpp"
#include "mg_proto/domain/unity.hpp"
#include "mg_proto/domain/update.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mg_proto/friends/state.hpp"
#include "mg_proto/inbox/message.hpp"
#include "mg_proto/json.hpp"
#include "mg_proto/live_activity/state.hpp"
#include "mg_proto/panel/panel.hpp"
#include "mg_proto/schedule/schedule.hpp"

namespace mg_proto::messages {

// One struct per kind. Kinds whose data is a record or a list name it with `payload`; the
// others are the small data objects themselves.
namespace events {

// The payload is the list itself, so "data" is a bare array,
// {"name":"agentsChanged","data":[...]}, unlike ViewsChanged, which wraps its list in an object.
struct AgentsChanged {
    std::vector<domain::AgentDefinition> agents;
    // A pointer to member, fixed at compile time, through which generic code can reach the payload
    // of any such struct without knowing its name. The member has to be declared above this line,
    // because a static member's initialiser sees only what the class has declared so far.
    static constexpr auto payload = &AgentsChanged::agents;
    // std::variant can be compared only when each of its alternatives can, and HostEvent's
    // defaulted comparison compares an Event, so a kind without this operator would break both.
    friend bool operator==(const AgentsChanged&, const AgentsChanged&) = default;
};

// The project's own object stands directly under "data"; the member name "project" never becomes a
// key.
struct ProjectChanged {
    domain::Project project;
    static constexpr auto payload = &ProjectChanged::project;
    friend bool operator==(const ProjectChanged&, const ProjectChanged&) = default;
};

// On the wire, for an id "p1": {"name":"projectRemoved","data":{"projectId":"p1"}}. There is no
// payload member here, because a payload would put the bare string under "data" instead of an
// object.
struct ProjectRemoved {
    std::string projectId;
    static constexpr std::string_view json_name = "ProjectRemoved";
    // Names the kind as a variant of Event, in the same style as the texts of the host message
    // structs.
    static constexpr std::string_view json_expecting = "struct variant Event::ProjectRemoved";
    // Set to false by each struct here that has its own json_fields; the hello and host message
    // structs leave it out. A new data object of this sort should carry it too.
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        // The key and the member share one spelling, so renaming the member together with its key
        // changes the wire format.
        return std::tuple{required("projectId", &ProjectRemoved::projectId)};
    }
    friend bool operator==(const ProjectRemoved&, const ProjectRemoved&) = default;
};

// Carries the workspace as the payload, so a receiver has the new state at hand and need not ask
// for it.
struct WorkspaceChanged {
    domain::Workspace workspace;
    static constexpr auto payload = &WorkspaceChanged::workspace;
    friend bool operator==(const WorkspaceChanged&, const WorkspaceChanged&) = default;
};

// The id is all that identifies the workspace here, so a receiver that wants to say more about it
// must look at its own copy before dropping that.
struct WorkspaceRemoved {
    std::string workspaceId;
    static constexpr std::string_view json_name = "WorkspaceRemoved";
    static constexpr std::string_view json_expecting = "struct variant Event::WorkspaceRemoved";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("workspaceId", &WorkspaceRemoved::workspaceId)};
    }
    friend bool operator==(const WorkspaceRemoved&, const WorkspaceRemoved&) = default;
};

// Same form as the other record kinds: the folder's fields stand directly under "data".
struct FolderChanged {
    domain::Folder folder;
    static constexpr auto payload = &FolderChanged::folder;
    friend bool operator==(const FolderChanged&, const FolderChanged&) = default;
};

// Has the same shape as the other removals with a text id; the key "folderId" differs, and so does
// the type, which is what the variant goes by.
struct FolderRemoved {
    std::string folderId;
    static constexpr std::string_view json_name = "FolderRemoved";
    static constexpr std::string_view json_expecting = "struct variant Event::FolderRemoved";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("folderId", &FolderRemoved::folderId)};
    }
    friend bool operator==(const FolderRemoved&, const FolderRemoved&) = default;
};

// Shares the key space of SessionRemoved and SessionCommandsChanged, which name a session by its
// id only, while this one holds the full session record.
struct SessionChanged {
    domain::AgentSession session;
    static constexpr auto payload = &SessionChanged::session;
    friend bool operator==(const SessionChanged&, const SessionChanged&) = default;
};

// Has the same single field as FriendChatRemoved. They stay separate types so that the
// alternative, and with it the wire name, tells which of the two lists lost an entry.
struct SessionRemoved {
    std::string sessionId;
    static constexpr std::string_view json_name = "SessionRemoved";
    static constexpr std::string_view json_expecting = "struct variant Event::SessionRemoved";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &SessionRemoved::sessionId)};
    }
    friend bool operator==(const SessionRemoved&, const SessionRemoved&) = default;
};

// Uses an object with two keys rather than a payload, because a bare list of commands would not
// say which session it belongs to.
struct SessionCommandsChanged {
    std::string sessionId;
    std::vector<domain::AvailableCommand> commands;
    static constexpr std::string_view json_name = "SessionCommandsChanged";
    static constexpr std::string_view json_expecting = "struct variant Event::SessionCommandsChanged";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        // Both keys are required, so a session without commands is sent with an empty array and
        // not by leaving "commands" out.
        return std::tuple{required("sessionId", &SessionCommandsChanged::sessionId), required("commands", &SessionCommandsChanged::commands)};
    }
    friend bool operator==(const SessionCommandsChanged&, const SessionCommandsChanged&) = default;
};

// Holds a single journal item, not the journal, so two new items take two events.
// FriendJournalAppended carries the same record type and differs only in the kind.
struct JournalAppended {
    domain::JournalItem item;
    static constexpr auto payload = &JournalAppended::item;
    friend bool operator==(const JournalAppended&, const JournalAppended&) = default;
};

struct TerminalChanged {
    domain::Terminal terminal;
    static constexpr auto payload = &TerminalChanged::terminal;
    friend bool operator==(const TerminalChanged&, const TerminalChanged&) = default;
};

// The one removal whose id is a number: {"terminalId":3}, not {"terminalId":"3"}.
struct TerminalRemoved {
    // The initialiser gives a default-built event a definite value to compare; 0 is not marked as
    // meaning "no terminal".
    std::uint32_t terminalId = 0;
    static constexpr std::string_view json_name = "TerminalRemoved";
    static constexpr std::string_view json_expecting = "struct variant Event::TerminalRemoved";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("terminalId", &TerminalRemoved::terminalId)};
    }
    friend bool operator==(const TerminalRemoved&, const TerminalRemoved&) = default;
};

// Has no matching removal kind, so a layout is only ever replaced by a later one.
struct LayoutChanged {
    domain::Layout layout;
    static constexpr auto payload = &LayoutChanged::layout;
    friend bool operator==(const LayoutChanged&, const LayoutChanged&) = default;
};

struct PanelChanged {
    // Member and namespace can share the name "panel" because lookup of a name before :: passes
    // over data members. ScheduleChanged does the same with "schedule".
    panel::AgentPanel panel;
    static constexpr auto payload = &PanelChanged::panel;
    friend bool operator==(const PanelChanged&, const PanelChanged&) = default;
};

struct PanelRemoved {
    std::string panelId;
    static constexpr std::string_view json_name = "PanelRemoved";
    static constexpr std::string_view json_expecting = "struct variant Event::PanelRemoved";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("panelId", &PanelRemoved::panelId)};
    }
    friend bool operator==(const PanelRemoved&, const PanelRemoved&) = default;
};

struct ScheduleChanged {
    schedule::Schedule schedule;
    static constexpr auto payload = &ScheduleChanged::schedule;
    friend bool operator==(const ScheduleChanged&, const ScheduleChanged&) = default;
};

struct ScheduleRemoved {
    std::string scheduleId;
    static constexpr std::string_view json_name = "ScheduleRemoved";
    static constexpr std::string_view json_expecting = "struct variant Event::ScheduleRemoved";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("scheduleId", &ScheduleRemoved::scheduleId)};
    }
    friend bool operator==(const ScheduleRemoved&, const ScheduleRemoved&) = default;
};

struct InboxMessageChanged {
    inbox::InboxMessage message;
    static constexpr auto payload = &InboxMessageChanged::message;
    friend bool operator==(const InboxMessageChanged&, const InboxMessageChanged&) = default;
};

// The key is "messageId", although the kind is called inboxMessageRemoved.
struct InboxMessageRemoved {
    std::string messageId;
    static constexpr std::string_view json_name = "InboxMessageRemoved";
    static constexpr std::string_view json_expecting = "struct variant Event::InboxMessageRemoved";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("messageId", &InboxMessageRemoved::messageId)};
    }
    friend bool operator==(const InboxMessageRemoved&, const InboxMessageRemoved&) = default;
};

// Wraps its list: "data" is {"views":[...]}, not the bare array that AgentsChanged sends. Turning
// this into a payload would change the wire format.
struct ViewsChanged {
    std::vector<domain::SidebarView> views;
    static constexpr std::string_view json_name = "ViewsChanged";
    static constexpr std::string_view json_expecting = "struct variant Event::ViewsChanged";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("views", &ViewsChanged::views)};
    }
    friend bool operator==(const ViewsChanged&, const ViewsChanged&) = default;
};

// Like the browser control, host settings and host update kinds below, this has no removal
// counterpart; a later event simply carries the newer value.
struct PreferencesChanged {
    domain::UserPreferences preferences;
    static constexpr auto payload = &PreferencesChanged::preferences;
    friend bool operator==(const PreferencesChanged&, const PreferencesChanged&) = default;
};

struct BrowserControlChanged {
    domain::BrowserControl control;
    static constexpr auto payload = &BrowserControlChanged::control;
    friend bool operator==(const BrowserControlChanged&, const BrowserControlChanged&) = default;
};

struct HostSettingsChanged {
    domain::HostSettings settings;
    static constexpr auto payload = &HostSettingsChanged::settings;
    friend bool operator==(const HostSettingsChanged&, const HostSettingsChanged&) = default;
};

struct HostUpdateChanged {
    domain::HostUpdate update;
    static constexpr auto payload = &HostUpdateChanged::update;
    friend bool operator==(const HostUpdateChanged&, const HostUpdateChanged&) = default;
};

struct UnityChanged {
    domain::UnityState unity;
    static constexpr auto payload = &UnityChanged::unity;
    friend bool operator==(const UnityChanged&, const UnityChanged&) = default;
};

struct RateLimitsChanged {
    domain::RateLimits limits;
    static constexpr auto payload = &RateLimitsChanged::limits;
    friend bool operator==(const RateLimitsChanged&, const RateLimitsChanged&) = default;
};

// The payload is one ClaudeAccounts record and not a vector, so the accounts arrive together as
// one value.
struct ClaudeAccountsChanged {
    claude_accounts::ClaudeAccounts accounts;
    static constexpr auto payload = &ClaudeAccountsChanged::accounts;
    friend bool operator==(const ClaudeAccountsChanged&, const ClaudeAccountsChanged&) = default;
};

struct LiveActivityChanged {
    live_activity::LiveActivityState state;
    // The member is called "state" here and in FriendsChanged; since payload takes its place, that
    // name does not show up on the wire.
    static constexpr auto payload = &LiveActivityChanged::state;
    friend bool operator==(const LiveActivityChanged&, const LiveActivityChanged&) = default;
};

struct FriendsChanged {
    friends::FriendsState state;
    static constexpr auto payload = &FriendsChanged::state;
    friend bool operator==(const FriendsChanged&, const FriendsChanged&) = default;
};

struct FriendChatChanged {
    friends::FriendChat chat;
    static constexpr auto payload = &FriendChatChanged::chat;
    friend bool operator==(const FriendChatChanged&, const FriendChatChanged&) = default;
};

// A friend chat is named by a session id, so the key is "sessionId"; the friendChatRemove request
// likewise takes a SessionRef.
struct FriendChatRemoved {
    std::string sessionId;
    static constexpr std::string_view json_name = "FriendChatRemoved";
    static constexpr std::string_view json_expecting = "struct variant Event::FriendChatRemoved";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &FriendChatRemoved::sessionId)};
    }
    friend bool operator==(const FriendChatRemoved&, const FriendChatRemoved&) = default;
};

// Kept apart from JournalAppended although the record is the same, so that a receiver can choose
// the right journal by kind alone.
struct FriendJournalAppended {
    domain::JournalItem item;
    static constexpr auto payload = &FriendJournalAppended::item;
    friend bool operator==(const FriendJournalAppended&, const FriendJournalAppended&) = default;
};

} // namespace events

// The 33 kinds; the variant's index is the kind's fixed index.
using Event = std::variant<
    events::AgentsChanged,
    events::ProjectChanged,
    events::ProjectRemoved,
    events::WorkspaceChanged,
    events::WorkspaceRemoved,
    events::FolderChanged,
    events::FolderRemoved,
    events::SessionChanged,
    events::SessionRemoved,
    events::SessionCommandsChanged,
    events::JournalAppended,
    events::TerminalChanged,
    events::TerminalRemoved,
    events::LayoutChanged,
    events::PanelChanged,
    events::PanelRemoved,
    events::ScheduleChanged,
    events::ScheduleRemoved,
    events::InboxMessageChanged,
    events::InboxMessageRemoved,
    events::ViewsChanged,
    events::PreferencesChanged,
    events::BrowserControlChanged,
    events::HostSettingsChanged,
    events::HostUpdateChanged,
    events::UnityChanged,
    events::RateLimitsChanged,
    events::ClaudeAccountsChanged,
    events::LiveActivityChanged,
    events::FriendsChanged,
    events::FriendChatChanged,
    events::FriendChatRemoved,
    events::FriendJournalAppended>;

// Must follow the order of the variant's alternatives: index 2 is ProjectRemoved and
// "projectRemoved", index 32 is FriendJournalAppended and "friendJournalAppended". The size comes
// from the variant, so one name too many does not compile, but a forgotten name compiles, shifts
// those after it and leaves the last one empty. Two swapped names compile as well.
inline constexpr std::array<std::string_view, std::variant_size_v<Event>> event_names{
    "agentsChanged", "projectChanged", "projectRemoved", "workspaceChanged", "workspaceRemoved", "folderChanged",
    "folderRemoved", "sessionChanged", "sessionRemoved", "sessionCommandsChanged", "journalAppended",
    "terminalChanged", "terminalRemoved", "layoutChanged", "panelChanged", "panelRemoved", "scheduleChanged",
    "scheduleRemoved", "inboxMessageChanged", "inboxMessageRemoved", "viewsChanged", "preferencesChanged",
    "browserControlChanged", "hostSettingsChanged", "hostUpdateChanged", "unityChanged", "rateLimitsChanged",
    "claudeAccountsChanged", "liveActivityChanged", "friendsChanged", "friendChatChanged", "friendChatRemoved",
    "friendJournalAppended"};

// The view points at a string literal, so it outlives the event it was asked for.
inline std::string_view event_name(const Event& e) noexcept { return event_names[e.index()]; }

// These three do the work for the Codec below and are declared first so that its inline bodies can
// call them.
void append_event(std::string& out, const Event& e);
json::Value event_value(const Event& e);
// Fills an Event the caller already has, the form Codec::read expects, instead of returning a new
// one.
void read_event(const json::Value& v, const json::ReadContext& ctx, Event& out);

} // namespace mg_proto::messages

// Adjacently tagged: "name" and "data" in any order, other keys skipped; also the array
// [name or index, data].
template <>
struct mg_proto::json::Codec<mg_proto::messages::Event> {
    // The specialisation must be visible before any code uses the codec of an Event, as the
    // "event" field of HostEvent does; keeping it beside the type ensures that.
    static std::string_view expecting() { return "adjacently tagged enum Event"; }
    static void read(const Value& v, const ReadContext& ctx, mg_proto::messages::Event& out) {
        mg_proto::messages::read_event(v, ctx, out);
    }
    // Writes text straight into the caller's buffer, while to_value builds a json::Value; both
    // must give the same shape.
    static void write(std::string& out, const mg_proto::messages::Event& e) { mg_proto::messages::append_event(out, e); }
    static Value to_value(const mg_proto::messages::Event& e) { return mg_proto::messages::event_value(e); }
};
