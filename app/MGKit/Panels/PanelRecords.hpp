#pragma once
// The app's side of the agent panel records declared in mg_proto: ordering, waiting controls,
// the one-line summary of an event, the symbol to draw, the fixed texts of the panel controls,
// and the app's own texts for a panel the host sent that cannot be read.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "mg_proto/domain/workspace.hpp"
#include "mg_proto/panel/panel.hpp"

namespace mgkit {

using mg_proto::panel::AgentPanel;
using mg_proto::panel::PanelEvent;
using mg_proto::panel::PanelLink;
using mg_proto::panel::PanelNode;
using mg_proto::panel::PanelScope;

// Oldest first: creation time, then id.
bool isOlder(const AgentPanel& a, const AgentPanel& b);
// The host holds an event of this node for the owner chat.
bool isWaiting(const AgentPanel& panel, std::string_view nodeId);
// Workspace scopes cover their workspace, project scopes every workspace of the project.
bool covers(const PanelScope& scope, const mg_proto::domain::Workspace& workspace);
// "Title · Label", then ": on"/": off" for a flag or ": text" for a text.
std::string summary(const PanelEvent& event);

// The symbol name to draw for a panel: its own when we can draw it, else the panel default.
namespace PanelSymbol {
inline constexpr std::string_view fallback = "rectangle.3.group";
std::string name(const std::optional<std::string>& symbol, const std::function<bool(const std::string&)>& isKnown);
} // namespace PanelSymbol

// The symbol a link shows, by where it leads.
std::string linkSymbol(const PanelLink& link);

namespace GlanceText {
inline constexpr std::string_view show = "Show at a glance";
inline constexpr std::string_view title = "At a glance";
inline constexpr std::string_view symbol = "lock.iphone";
inline std::string_view accessibilityValue(bool isGlance) { return isGlance ? title : std::string_view{}; }
} // namespace GlanceText

namespace PanelScopeText {
inline constexpr std::string_view showFor = "Show for";
inline constexpr std::string_view showForSymbol = "rectangle.stack";
inline constexpr std::string_view thisChat = "This chat";
inline constexpr std::string_view thisWorkspace = "This workspace";
inline constexpr std::string_view wholeProject = "Whole project";
inline constexpr std::string_view projectGroup = "Project";
} // namespace PanelScopeText

namespace PanelWaitingText {
inline constexpr std::string_view caption = "Waiting for your next message";
inline constexpr std::string_view sendNow = "Send now";
// "1 answer will be sent with your next message to Refactor", "2 answers wait for an agent…".
std::string summary(std::size_t count, const std::optional<std::string>& ownerTitle);
} // namespace PanelWaitingText

// A panel as the app reads it from a reply or an event; throws mgkit::Error with the app's text
// for a node, link or scope kind it does not know ("Unknown panel node Text").
AgentPanel readPanel(const mg_proto::json::Value& value);
// The app's text for a reader's failure on a panel record, or the text unchanged.
std::string panelReadErrorText(const std::string& readerText);

} // namespace mgkit
