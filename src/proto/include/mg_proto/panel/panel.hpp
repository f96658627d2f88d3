/*
 * Puts a node tree into the record around it and defines the forms that record takes. NewPanel
 * carries the choices made at creation, AgentPanel is the full record with its events, version and
 * times, and PanelUpdate holds replacements for some of its fields. PanelScope says where the
 * panel belongs and is told apart by "kind". Fields that these structs share use the same wire
 * name in each, so a rename has to be made in all of them.
 */
#pragma once
// An agent panel as stored and sent, what a caller sends to create or change one, and the
// chat, workspace or project it belongs to.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "mg_proto/json.hpp"
#include "mg_proto/panel/event.hpp"
#include "mg_proto/panel/glance.hpp"
#include "mg_proto/panel/node.hpp"

namespace mg_proto::panel {

// Written as {"kind":"chat","sessionId":"s1"}, the same form as a PanelChatLink without its seq;
// only the C++ type tells the two apart.
struct ChatScope {
    std::string sessionId;
    static constexpr std::string_view json_name = "Chat";
    static constexpr std::string_view json_expecting = "struct variant PanelScope::Chat";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &ChatScope::sessionId)};
    }
    friend bool operator==(const ChatScope&, const ChatScope&) = default;
};

struct WorkspaceScope {
    std::string workspaceId;
    static constexpr std::string_view json_name = "Workspace";
    static constexpr std::string_view json_expecting = "struct variant PanelScope::Workspace";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("workspaceId", &WorkspaceScope::workspaceId)};
    }
    friend bool operator==(const WorkspaceScope&, const WorkspaceScope&) = default;
};

struct ProjectScope {
    std::string projectId;
    static constexpr std::string_view json_name = "Project";
    static constexpr std::string_view json_expecting = "struct variant PanelScope::Project";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("projectId", &ProjectScope::projectId)};
    }
    friend bool operator==(const ProjectScope&, const ProjectScope&) = default;
};

// Tagged by "kind". Readers do not check that the id names anything.
using PanelScope = std::variant<ChatScope, WorkspaceScope, ProjectScope>;

} // namespace mg_proto::panel

// Lists the kinds in the order of the variant: "project" is third, as ProjectScope is. It stands
// before the structs below so that the mapping is known by the time they are read or written.
MG_JSON_UNION(mg_proto::panel::PanelScope, "PanelScope", "kind", "chat", "workspace", "project");

namespace mg_proto::panel {

struct AgentPanel {
    std::string id;
    // Starts as a ChatScope with an empty sessionId, the first alternative, so code that builds a
    // panel has to set it.
    PanelScope scope;
    std::string title;
    std::optional<std::string> symbol;
    std::string purpose;
    // Separate from the scope: a panel in a workspace scope can still name a chat as its owner,
    // and none means that no owner is recorded.
    std::optional<std::string> ownerSessionId;
    PanelNode body;
    std::vector<PanelEvent> pendingEvents;
    bool pinned = false;
    bool glance = false;
    std::optional<GlanceSummary> glanceSummary;
    std::uint64_t version = 0;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;

    static constexpr std::string_view json_name = "AgentPanel";
    static auto json_fields() {
        using namespace json::fields;
        // pinned and glance are required here, although NewPanel lets a caller leave them out, and
        // pendingEvents must be present even when it is []. Panels already stored lack a field
        // that is added later, so make such a field optional or defaulted: one unreadable panel
        // fails every read of all panels.
        return std::tuple{required("id", &AgentPanel::id),
                          required("scope", &AgentPanel::scope),
                          required("title", &AgentPanel::title),
                          optional("symbol", &AgentPanel::symbol),
                          required("purpose", &AgentPanel::purpose),
                          optional("ownerSessionId", &AgentPanel::ownerSessionId),
                          required("body", &AgentPanel::body),
                          required("pendingEvents", &AgentPanel::pendingEvents),
                          required("pinned", &AgentPanel::pinned),
                          required("glance", &AgentPanel::glance),
                          optional("glanceSummary", &AgentPanel::glanceSummary),
                          required("version", &AgentPanel::version),
                          required("createdAt", &AgentPanel::createdAt),
                          required("updatedAt", &AgentPanel::updatedAt)};
    }
    friend bool operator==(const AgentPanel&, const AgentPanel&) = default;
};

// What a caller gives to create a panel; the daemon adds id, events, version and times.
struct NewPanel {
    PanelScope scope;
    std::string title;
    std::optional<std::string> symbol;
    std::string purpose;
    std::optional<std::string> ownerSessionId;
    PanelNode body;
    bool pinned = false;
    bool glance = false;
    std::optional<GlanceSummary> glanceSummary;

    static constexpr std::string_view json_name = "NewPanel";
    static auto json_fields() {
        using namespace json::fields;
        // A caller must give scope, title, purpose and body; leaving out pinned or glance means
        // false.
        return std::tuple{required("scope", &NewPanel::scope),
                          required("title", &NewPanel::title),
                          optional("symbol", &NewPanel::symbol),
                          required("purpose", &NewPanel::purpose),
                          optional("ownerSessionId", &NewPanel::ownerSessionId),
                          required("body", &NewPanel::body),
                          defaulted("pinned", &NewPanel::pinned, false),
                          defaulted("glance", &NewPanel::glance, false),
                          optional("glanceSummary", &NewPanel::glanceSummary)};
    }
    friend bool operator==(const NewPanel&, const NewPanel&) = default;
};

// Each field present replaces the panel's whole; none (absent or null) keeps it. So an update
// can set the symbol or the glance summary but never clear them.
struct PanelUpdate {
    // Empty text still counts as present, so "title":"" replaces the title with empty text, while
    // leaving the key out keeps the old one.
    std::optional<std::string> title;
    std::optional<std::string> symbol;
    std::optional<std::string> purpose;
    // Replaces the whole tree, including nodes the caller did not mean to touch; PanelPatchOp is
    // the form for changing single nodes by id.
    std::optional<PanelNode> body;
    std::optional<GlanceSummary> glanceSummary;

    static constexpr std::string_view json_name = "PanelUpdate";
    static auto json_fields() {
        using namespace json::fields;
        // There is no entry for scope, ownerSessionId, pinned or glance, so an update in this form
        // cannot carry a change to them.
        return std::tuple{optional("title", &PanelUpdate::title), optional("symbol", &PanelUpdate::symbol),
                          optional("purpose", &PanelUpdate::purpose), optional("body", &PanelUpdate::body),
                          optional("glanceSummary", &PanelUpdate::glanceSummary)};
    }
    friend bool operator==(const PanelUpdate&, const PanelUpdate&) = default;
};

} // namespace mg_proto::panel
