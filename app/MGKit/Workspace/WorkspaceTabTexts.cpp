/*
 * Works out what a tab shows by looking up its target in the host model at each call, so nothing
 * is cached and a chat or panel that is gone gets a fallback. Most functions switch on the tab's
 * kind, with chat() and agentPanel() as their shared lookups by the tab's name. chatTabs() goes
 * the other way and builds the tabs from a chat's record.
 */
#include "MGKit/Workspace/WorkspaceTabTexts.hpp"

#include "MGKit/Model/Orchestration.hpp"
#include "MGKit/Panels/PanelRow.hpp"
#include "MGKit/Records/Sessions.hpp"

namespace mgkit {

namespace {

// Null when the host has no such chat. The pointer leads into the host's own table, so use it at
// once and do not keep it past a change of the model.
const AgentSession* chat(const HostModel& host, const WorkspaceTab& tab) {
    auto it = host.sessions().find(tab.name());
    return it == host.sessions().end() ? nullptr : &it->second;
}

// The same kind of borrowed pointer as from chat(), here into the table of agent panels.
const AgentPanel* agentPanel(const HostModel& host, const WorkspaceTab& tab) {
    auto it = host.panels().find(tab.name());
    return it == host.panels().end() ? nullptr : &it->second;
}

} // namespace

QString title(const HostModel& host, const WorkspaceTab& tab) {
    switch (tab.kind()) {
    case WorkspaceTab::Kind::session:
        if (const auto* s = chat(host, tab)) return QString::fromStdString(s->title);
        return QStringLiteral("Chat");
    case WorkspaceTab::Kind::terminal: return host.terminalTitle(tab.terminalId());
    case WorkspaceTab::Kind::panel: return QString::fromUtf8(mgkit::title(tab.panelKind()));
    case WorkspaceTab::Kind::agentPanel:
        if (const auto* p = agentPanel(host, tab)) return QString::fromStdString(p->title);
        return QStringLiteral("Panel");
    }
    // Each case above returns, so this is reached only by a kind the switch does not list.
    return {};
}

bool hasTab(const HostModel& host, const WorkspaceTab& tab) {
    switch (tab.kind()) {
    case WorkspaceTab::Kind::session: return chat(host, tab) != nullptr;
    case WorkspaceTab::Kind::terminal: return host.terminals().contains(tab.terminalId());
    case WorkspaceTab::Kind::panel: return true;
    case WorkspaceTab::Kind::agentPanel: return agentPanel(host, tab) != nullptr;
    }
    return false;
}

// Takes the record itself, so the chat need not be in the host's table, and the result holds at
// least the chat's own tab. The parameter hides the chat() lookup in here.
std::vector<WorkspaceTab> chatTabs(const HostModel& host, const AgentSession& chat) {
    std::vector<WorkspaceTab> out{WorkspaceTab::session(chat.id)};
    for (const auto& t : host.chatTerminals(chat.id)) out.push_back(WorkspaceTab::terminal(t.id));
    for (auto& tab : panelRow(host, chat.id, chat.workspaceId).tabs()) out.push_back(std::move(tab));
    return out;
}

// Empty for a chat the host does not have and for both kinds of panel.
QString stateLabel(const HostModel& host, const WorkspaceTab& tab) {
    switch (tab.kind()) {
    case WorkspaceTab::Kind::session:
        if (const auto* s = chat(host, tab)) return QString::fromStdString(chatTabStateLabel(host, *s));
        return {};
    case WorkspaceTab::Kind::terminal: return host.terminalStateLabel(tab.terminalId());
    case WorkspaceTab::Kind::panel:
    case WorkspaceTab::Kind::agentPanel: break;
    }
    return {};
}

std::optional<QString> openerLabel(const HostModel& host, const WorkspaceTab& tab) {
    if (tab.kind() != WorkspaceTab::Kind::terminal) return std::nullopt;
    return host.terminalOpenerLabel(tab.terminalId());
}

std::string tabSymbol(const HostModel& host, const WorkspaceTab& tab) {
    switch (tab.kind()) {
    case WorkspaceTab::Kind::session:
        if (const auto* s = chat(host, tab)) {
            const auto stack = stateStack(*s);
            // An idle icon in front counts as no state at all. That case, an empty stack and an
            // unknown chat all go on to the idle symbol, which needs only the tab's name.
            if (!stack.icons().empty() && stack.icons().front() != StateIcon::idle) return std::string(mgkit::symbol(stack.icons().front()));
        }
        return idleChatSymbol(host, tab.name());
    case WorkspaceTab::Kind::terminal: return "terminal";
    case WorkspaceTab::Kind::panel: return std::string(mgkit::symbol(tab.panelKind()));
    case WorkspaceTab::Kind::agentPanel: {
        const auto* p = agentPanel(host, tab);
        // A missing panel, a missing symbol and an empty symbol all end in the same default.
        return p && p->symbol && !p->symbol->empty() ? *p->symbol : std::string("rectangle.3.group");
    }
    }
    return {};
}

// Makes the same split as closeHelp(); change both together, or the icon and its help text will
// disagree.
std::string closeSymbol(const WorkspaceTab& tab) {
    return tab.kind() == WorkspaceTab::Kind::session ? "archivebox" : "xmark";
}

QString closeHelp(const WorkspaceTab& tab) {
    return tab.kind() == WorkspaceTab::Kind::session ? QStringLiteral("Archive Chat") : QStringLiteral("Close Tab");
}

} // namespace mgkit
