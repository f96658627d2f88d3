/*
 * Turns one sidebar line into the flat row the list shows. sidebarRow first sets the id and the
 * geometry, which depend only on the line, then fills in the rest by what the line holds. Groups
 * and items also draw on the context: the directory for host names and details, the set of
 * collapsed ids and the current time. Directory and set may be null; the values they would supply
 * then keep their defaults. Nothing is kept between calls, so a row reflects just its line and
 * context.
 */
#include "MGKit/Sidebar/SidebarRow.hpp"

#include <QUrl>

#include "MGKit/ChatTabs/ChatTabBarModel.hpp"
#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Model/Orchestration.hpp"
#include "MGKit/Records/Host.hpp"
#include "MGKit/Records/Sessions.hpp"
#include "MGKit/Records/StatusBadgeText.hpp"
#include "MGKit/Sidebar/SidebarMetrics.hpp"

namespace mgkit {

namespace M = SidebarMetrics;

bool isWebAddress(const std::string& url) {
    const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    return u.isValid() && !u.host().isEmpty() && (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https"));
}

namespace {

QString groupSymbol(const SidebarGroup& g, const HostDirectory* d) {
    // A status group whose value names no lane falls through to the switch and gets an empty
    // symbol, as activity groups do.
    if (auto lane = g.lane()) return qs(laneSymbol(stateIcon(*lane)));
    switch (g.key) {
    case GroupKey::project: return QStringLiteral("folder");
    case GroupKey::host: return d ? d->hostSymbol(g.value) : QStringLiteral("server.rack");
    case GroupKey::tag: return QStringLiteral("tag");
    case GroupKey::folder: return QStringLiteral("folder.fill");
    case GroupKey::status:
    case GroupKey::activity: break;
    }
    return {};
}

void place(SidebarRow& r, const SidebarLine& line) {
    // M::gap gives 0 for a block, so its full space is added here: 0 + 18 + 4 = 22 points. A
    // project gap stays at 10.
    r.topGap = M::gap(line.gap) + (line.gap == SidebarGap::block ? M::blockGap + M::blockPadding : 0);
    r.inBlock = line.blockId.has_value();
    // Both edge flags need a block id, so a line outside a block never gets an edge or the bottom
    // padding.
    r.blockStart = line.isBlockStart && r.inBlock;
    r.blockEnd = line.isBlockEnd && r.inBlock;
    r.bottomPad = r.blockEnd ? M::blockPadding : 0;
    r.lane = line.lane;
    r.lineX = M::blockIndentWidth(line) + M::blockInset;
    r.contentX = M::contentInset + M::indent.content(line);
    r.guideX = M::contentInset + M::indent.guide(line);
    r.hasGuide = line.tree.has_value();
    if (line.tree) {
        r.guideAncestors = line.tree->ancestors;
        r.guideIsLast = line.tree->isLast;
    }
    r.hasStem = line.hasStem;
}

void group(SidebarRow& r, const SidebarGroup& g, const SidebarLine& line, const SidebarRowContext& c) {
    r.kind = g.isSection() ? SidebarRow::Kind::section : SidebarRow::Kind::group;
    r.title = g.title;
    r.identifier = QStringLiteral("sidebar-group-") + g.title;
    r.groupId = g.id;
    // A host group may lack a hostId, since its value is the host's id; other groups without one
    // get an empty string.
    r.hostId = g.hostId.value_or(g.key == GroupKey::host ? g.value : std::string());
    r.foldable = true;
    r.folded = c.collapsed && c.collapsed->contains(g.id);
    r.height = r.kind == SidebarRow::Kind::section ? M::sectionRowHeight : M::groupRowHeight;
    r.symbol = groupSymbol(g, c.directory);
    if (r.kind == SidebarRow::Kind::section) {
        if (c.directory)
            if (auto update = c.directory->updateAvailable(g.value)) r.updateLabel = HostUpdateText::available(*update);
        // Sections stop here, so emoji, lane colour, bold, pin and host badge stay at their
        // defaults.
        return;
    }
    if (g.emoji && !g.emoji->empty()) r.emoji = qs(*g.emoji);
    if (auto lane = g.lane()) r.symbolColor = r.titleColor = strongColor(*lane);
    r.bold = line.isBlockStart;
    r.pinned = g.projectPinned;
    if (c.directory)
        if (auto label = c.directory->hostLabel(g, c.shown, c.showsHosts)) r.hostBadge = *label;
}

void item(SidebarRow& r, const SidebarItem& i, const SidebarRowContext& c) {
    const auto& w = i.workspace;
    r.kind = SidebarRow::Kind::item;
    r.title = title(w);
    r.bold = i.unread;
    r.identifier = QStringLiteral("workspace-row-") + r.title;
    r.hasStates = true;
    // An item condenses activity and unread into a single mark, so its stack has nothing to cycle;
    // chat rows carry a whole stack.
    r.states = StateStack{stateIcon(i.activity, i.unread)};
    r.hostId = i.hostId;
    r.workspaceId = w.id;
    r.itemId = i.id();
    if (c.directory) {
        const auto d = c.directory->detail(i, c.shown, c.showsHosts);
        r.detailProject = d.project;
        r.detailHost = d.host;
        r.detailPinned = d.projectPinned;
        if (auto* h = c.directory->host(i.hostId)) r.accessibleValue = qs(orchestrationSummary(*h, w));
        // Items fold by treeId(), not by the id stored in itemId; groups fold by their plain id.
        r.folded = c.collapsed && c.collapsed->contains(i.treeId());
    }
    // A role of its own wins over the crown: a workspace that has one shows the badge and no
    // count, even if it delegates.
    if (w.orchestratorRole)
        r.roleBadge = summary(*w.orchestratorRole);
    else if (i.isOrchestrator())
        r.crownCount = static_cast<int>(i.delegated.size());
    if (i.isTracked) r.trackedLabel = SidebarRowText::trackedSummary(qs(i.projectName));
    if (w.pullRequest) {
        r.pullRequestShown = true;
        r.pullRequestLabel = qs(StatusBadgeText::pullRequest(*w.pullRequest, c.nowMs));
        r.pullRequestColor = badgeColor(w.pullRequest->state);
        // Any other address leaves the URL empty, while the label and colour still show.
        if (isWebAddress(w.pullRequest->url)) r.pullRequestUrl = qs(w.pullRequest->url);
    }
    r.foldable = i.hasTree();
    // Reads the details set above, so it must come after them: 44 points with a project or host
    // detail, otherwise 30.
    r.height = r.detailProject || r.detailHost ? M::itemRowWithDetailHeight : M::itemRowHeight;
}

} // namespace

// If the line holds none of the kinds tested, the row keeps just its id and placement.
SidebarRow sidebarRow(const SidebarLine& line, const SidebarRowContext& c) {
    SidebarRow r;
    r.id = line.id;
    place(r, line);
    if (const auto* g = line.group()) {
        group(r, *g, line, c);
    } else if (const auto* i = line.item()) {
        item(r, *i, c);
    } else if (const auto* s = line.subagent()) {
        r.kind = SidebarRow::Kind::subagent;
        r.title = qs(s->title);
        r.identifier = QStringLiteral("subagent-node-") + r.title;
        r.hasStates = true;
        // A subagent line's own state isn't consulted: its row is always marked as doing.
        r.states = StateStack{StateIcon::doing};
        r.hostId = s->hostId;
        r.workspaceId = s->workspaceId;
        r.sessionId = s->sessionId;
        r.subagentId = s->subagentId;
        r.height = M::nodeRowHeight;
    } else if (const auto* ch = line.chat()) {
        r.kind = SidebarRow::Kind::chat;
        r.title = qs(ch->title);
        r.identifier = QStringLiteral("chat-node-") + r.title;
        r.hasStates = true;
        r.states = ch->states;
        r.hostId = ch->hostId;
        r.workspaceId = ch->workspaceId;
        r.sessionId = ch->sessionId;
        r.height = M::nodeRowHeight;
    } else if (const auto* p = line.panel()) {
        r.kind = SidebarRow::Kind::panel;
        r.title = qs(p->title);
        r.identifier = QStringLiteral("panel-node-") + r.title;
        // The view draws the fallback in place of a name it has no symbol for, as the chips do.
        r.symbol = panelSymbol(p->symbol);
        r.hostId = p->hostId;
        r.workspaceId = p->workspaceId;
        r.panelId = p->panelId;
        r.height = M::nodeRowHeight;
    }
    return r;
}

} // namespace mgkit
