/*
 * Orders agent panels, words their events and waiting answers, and turns a reader's failure on a
 * panel into a text the app can show. Reading runs through readPanel, which decodes the record and
 * throws a failure again as Error, its message first put through panelReadErrorText. The other
 * functions depend on their arguments alone, so they can be called in any order.
 */
#include "MGKit/Panels/PanelRecords.hpp"

#include "MGKit/Protocol/Error.hpp"
#include "MGKit/Records/Coding.hpp"
#include "mg_proto/json/error.hpp"

namespace mgkit {

namespace pnl = mg_proto::panel;

// The id breaks a tie in creation time, so panels made at the same moment still sort the same way
// each time.
bool isOlder(const AgentPanel& a, const AgentPanel& b) {
    return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.id < b.id;
}

bool isWaiting(const AgentPanel& panel, std::string_view nodeId) {
    for (const auto& e : panel.pendingEvents)
        if (e.nodeId == nodeId) return true;
    return false;
}

bool covers(const PanelScope& scope, const mg_proto::domain::Workspace& workspace) {
    if (const auto* w = std::get_if<pnl::WorkspaceScope>(&scope)) return w->workspaceId == workspace.id;
    if (const auto* p = std::get_if<pnl::ProjectScope>(&scope)) return p->projectId == workspace.projectId;
    // A chat scope ends here: it covers no workspace.
    return false;
}

std::string summary(const PanelEvent& event) {
    std::string out = event.panelTitle + std::string(labelSeparator) + event.label;
    // A value that is neither a flag nor a text adds nothing after the label.
    if (event.value.is_bool()) out += event.value.as_bool() ? ": on" : ": off";
    else if (event.value.is_string()) out += ": " + event.value.as_string();
    return out;
}

std::string PanelSymbol::name(const std::optional<std::string>& symbol,
                              const std::function<bool(const std::string&)>& isKnown) {
    if (symbol && !symbol->empty() && isKnown && isKnown(*symbol)) return *symbol;
    return std::string(fallback);
}

std::string linkSymbol(const PanelLink& link) {
    // The cases follow the order of the alternatives in PanelLink, so a change of that order
    // changes the symbols without a compile error.
    switch (link.index()) {
    case 0: return "doc.text";
    case 1: return "bubble.left";
    case 2: return "arrow.triangle.branch";
    default: return "arrow.up.right.square";
    }
}

std::string PanelWaitingText::summary(std::size_t count, const std::optional<std::string>& ownerTitle) {
    const std::string part = count == 1 ? std::string("1 answer") : std::to_string(count) + " answers";
    if (ownerTitle) return part + " will be sent with your next message to " + *ownerTitle;
    return part + " wait for an agent to adopt this panel";
}

namespace {

// What follows the unknown name in the reader's message. The list of expected names differs by
// union, which is how the failing union is told.
template <class V>
std::string unknownTail() {
    return "`, expected " + mg_proto::json::expected_names(mg_proto::json::UnionTraits<V>::names);
}

} // namespace

std::string panelReadErrorText(const std::string& readerText) {
    static const std::string head = "unknown variant `";
    const auto at = readerText.find(head);
    if (at == std::string::npos) return readerText;
    const auto start = at + head.size();
    struct Kind {
        std::string tail;
        const char* name;
    };
    static const Kind kinds[] = {{unknownTail<pnl::PanelNode::Variant>(), "Unknown panel node "},
                                 {unknownTail<pnl::PanelLink>(), "Unknown panel link "},
                                 {unknownTail<pnl::PanelScope>(), "Unknown panel scope "}};
    // With "unknown variant `Text`, expected " and the node names, the text between head and tail
    // is "Text", giving "Unknown panel node Text". A message with the head but none of these tails
    // is returned whole.
    for (const auto& k : kinds) {
        const auto end = readerText.find(k.tail, start);
        if (end != std::string::npos) return k.name + readerText.substr(start, end - start);
    }
    return readerText;
}

AgentPanel readPanel(const mg_proto::json::Value& value) {
    try {
        return decodeRecord<AgentPanel>(value);
    } catch (const std::exception& e) {
        throw Error(panelReadErrorText(e.what()));
    }
}

} // namespace mgkit
