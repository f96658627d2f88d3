/*
 * Gathers a host's records into one plain struct and describes its JSON form through a table of
 * keys and members. Attachments are raw bytes, for which a base64 codec is defined and registered
 * with the JSON library first. The order matters: codec, then registration, then the struct that
 * relies on it.
 */
#pragma once
// The whole state of one host as one value, as the built-in sample data builds it and a host
// model restores it. It never travels and is never stored; its JSON form serves tests and tools.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>

#include "MGKit/Records/ChatParts.hpp"
#include "MGKit/Records/Coding.hpp"
#include "MGKit/Records/Host.hpp"
#include "MGKit/Records/Interface.hpp"
#include "MGKit/Records/Projects.hpp"
#include "MGKit/Records/Prompts.hpp"
#include "MGKit/Records/Sessions.hpp"
#include "MGKit/Records/Terminals.hpp"
#include "mg_proto/friends/state.hpp"
#include "mg_proto/panel/panel.hpp"
#include "mg_proto/schedule/schedule.hpp"

namespace mgkit {

using mg_proto::friends::FriendsState;
using mg_proto::panel::AgentPanel;
using mg_proto::schedule::Schedule;

// Bytes as standard base64 text.
struct Base64Codec {
    // Both errors raised by read use this text to say what was wanted.
    static std::string_view expecting() { return "base64 text"; }
    static void read(const mg_proto::json::Value& v, const mg_proto::json::ReadContext& ctx, QByteArray& out);
    static void write(std::string& out, const QByteArray& bytes);
    static mg_proto::json::Value to_value(const QByteArray& bytes);
};

} // namespace mgkit

// This must be visible before anything makes the JSON library use a codec for QByteArray, as a
// specialisation declared after such a use is ill-formed. It belongs to the library's namespace,
// which is why mgkit is closed above and reopened below.
template <>
struct mg_proto::json::Codec<QByteArray> : mgkit::Base64Codec {};

namespace mgkit {

struct HostSnapshot {
    HostInfo info;
    std::vector<Project> projects;
    std::vector<Workspace> workspaces;
    std::vector<Folder> folders;
    std::vector<AgentSession> sessions;
    std::vector<TerminalInfo> terminals;
    // std::map iterates in key order, so walking the journals gives the same sequence whatever
    // order they were inserted in.
    std::map<std::string, std::vector<JournalItem>> journals;
    std::map<std::string, std::vector<AvailableCommand>> sessionCommands;
    std::vector<LayoutDocument> layouts;
    std::vector<AgentPanel> panels;
    std::vector<Schedule> schedules;
    std::vector<InboxMessage> inbox;
    std::vector<SidebarViewRecord> views;
    UserPreferences preferences;
    std::vector<UnityState> unityStates;
    // The one part that may be missing as a whole; an empty optional stands for no friends state,
    // which differs from a state that is present but empty.
    std::optional<FriendsState> friends;
    // The values go through the base64 codec above.
    std::map<std::string, QByteArray> attachments;

    static constexpr std::string_view json_name = "HostSnapshot";
    static constexpr bool json_positional = false;
    // A member takes part in the JSON form only if it is listed here, so a new member needs its
    // own entry. The member pointers can be formed because a member function's body sees the
    // complete class.
    static auto json_fields() {
        using namespace mg_proto::json::fields;
        using S = HostSnapshot;
        // A required key has to be present on reading, even when its list or map is empty;
        // "friends" is the exception and is left out when it holds none.
        return std::tuple{required("info", &S::info),
                          required("projects", &S::projects),
                          required("workspaces", &S::workspaces),
                          required("folders", &S::folders),
                          required("sessions", &S::sessions),
                          required("terminals", &S::terminals),
                          required("journals", &S::journals),
                          required("sessionCommands", &S::sessionCommands),
                          required("layouts", &S::layouts),
                          required("panels", &S::panels),
                          required("schedules", &S::schedules),
                          required("inbox", &S::inbox),
                          required("views", &S::views),
                          required("preferences", &S::preferences),
                          required("unityStates", &S::unityStates),
                          omitted("friends", &S::friends),
                          required("attachments", &S::attachments)};
    }
};

} // namespace mgkit
