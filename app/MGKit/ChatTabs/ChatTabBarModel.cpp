/*
 * Turns what the host holds for one chat into an ordered list of chips and mirrors that list into
 * rows for the view. `chatTabChips` is the single source: the model's refresh, the test for
 * showing the bar and the lookup of a chosen tab each build it anew, so they agree on which tabs
 * exist. A tab's text form is the key throughout; menus and actions parse it back into a tab.
 * Requests to the host run as detached coroutines whose outcome comes back through `setError` and
 * `actionFailed`, while the chips follow the host's own change signals.
 */
#include "MGKit/ChatTabs/ChatTabBarModel.hpp"

#include <algorithm>

#include "MGKit/Client/RequestFailure.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Model/Orchestration.hpp"
#include "MGKit/Panels/PanelMenu.hpp"
#include "MGKit/Panels/PanelRecords.hpp"
#include "MGKit/Panels/PanelRow.hpp"
#include "MGKit/Records/AgentTerminalText.hpp"
#include "MGKit/Records/Coding.hpp"
#include "MGKit/Terminal/TerminalPanelModel.hpp"

namespace mgkit {

QString panelSymbol(const std::optional<std::string>& symbol) {
    // Any name stands here; the view draws the panels' symbol for one it has no drawing of.
    return qs(PanelSymbol::name(symbol, [](const std::string&) { return true; }));
}

QStringList stateIconNames(const StateStack& stack) {
    // Indexed by the numeric value of StateIcon, so the order must match that enum and a new icon
    // needs its name here.
    static constexpr std::array<const char*, 12> names{"doing", "monitoring", "needsInput", "review", "done", "failed",
                                                       "scheduledRun", "merged", "removed", "idle", "sleeping", "orchestrator"};
    QStringList out;
    for (auto icon : stack.icons()) out << QString::fromLatin1(names[static_cast<std::size_t>(icon)]);
    return out;
}

QStringList busyStateIcons(const AgentSession& session) {
    const auto stack = stateStack(session);
    // Only a stack equal to idle alone gives an empty list, which the chat chip takes as its cue
    // to show a symbol instead.
    return stack == StateStack{StateIcon::idle} ? QStringList() : stateIconNames(stack);
}

std::vector<ChatTabChip> chatTabChips(const HostModel& host, const AgentSession& session) {
    std::vector<ChatTabChip> out;
    const QString chatTitle = QStringLiteral("Chat");
    const auto states = busyStateIcons(session);
    const auto chatTab = WorkspaceTab::session(session.id);
    out.push_back({ChatTabChip::chat, chatTab.id(), chatTitle, QStringLiteral("chat-tab-") + chatTitle, qs(chatTabStateLabel(host, session)),
                   states.isEmpty() ? QStringLiteral("sparkles") : QString(), states, 0});
    for (const auto& t : host.chatTerminals(session.id)) {
        const auto icon = terminalTabIcon(t);
        const auto title = tabTitle(t);
        out.push_back({ChatTabChip::terminal, WorkspaceTab::terminal(t.id).id(), title, QStringLiteral("chat-tab-") + title,
                       host.terminalStateLabel(t.id), icon.symbol, {}, int(icon.kind)});
    }
    // The chat's own panels, then its workspace's and project's, each group after a divider.
    const auto row = panelRow(host, session.id, session.workspaceId);
    for (auto group : row.groups()) {
        out.push_back({ChatTabChip::divider, {}, {}, {}, {}, {}, {}, 0});
        for (const auto& p : row.panels(group)) {
            const auto title = qs(p.title);
            out.push_back({ChatTabChip::panel, WorkspaceTab::agentPanel(p.id).id(), title, QStringLiteral("chat-tab-") + title,
                           QString(), panelSymbol(p.symbol), {}, 0});
        }
    }
    return out;
}

bool showsChatTabs(const HostModel& host, const AgentSession& session) {
    const auto chips = chatTabChips(host, session);
    // A chat, a divider and one panel are three chips but two tabs, so the bar shows; the chat
    // alone gives one and it does not.
    return std::count_if(chips.begin(), chips.end(), [](const auto& c) { return c.kind != ChatTabChip::divider; }) >= 2;
}

namespace {

// The chosen tab, when it is one of the chat's tabs.
std::optional<WorkspaceTab> standingTab(const HostModel& host, const AgentSession& session, const std::string& tab) {
    // Parsing alone is not enough: a well-formed tab of another chat, or of a terminal since
    // closed, parses but matches no chip.
    auto parsed = WorkspaceTab::fromId(tab);
    if (!parsed) return std::nullopt;
    for (const auto& c : chatTabChips(host, session))
        if (c.tab == tab) return parsed;
    return std::nullopt;
}

} // namespace

std::optional<std::uint32_t> chatTabTerminal(const HostModel& host, const AgentSession& session, const std::string& tab) {
    auto t = standingTab(host, session, tab);
    if (!t || t->kind() != WorkspaceTab::Kind::terminal || !host.terminals().contains(t->terminalId())) return std::nullopt;
    return t->terminalId();
}

std::optional<std::string> chatTabPanel(const HostModel& host, const AgentSession& session, const std::string& tab) {
    auto t = standingTab(host, session, tab);
    if (!t || !t->isAgentPanel() || !host.panels().contains(t->name())) return std::nullopt;
    return t->name();
}


ChatTabBarModel::ChatTabBarModel(QObject* parent)
    : SessionBoundModel(parent),
      rows_(new ViewRows({QStringLiteral("kind"), QStringLiteral("tab"), QStringLiteral("title"), QStringLiteral("identifier"),
                          QStringLiteral("stateLabel"), QStringLiteral("symbol"), QStringLiteral("stateIcons"),
                          QStringLiteral("terminalIcon"), QStringLiteral("terminalId")},
                         this)) {
    connect(this, &SessionBoundModel::inputsChanged, this, [this] {
        if (!host()) return;
        // `inputsChanged` may repeat for one host, and without unique connections each repeat
        // would add another refresh per signal.
        connect(host(), &HostModel::terminalsChanged, this, &ChatTabBarModel::refresh, Qt::UniqueConnection);
        connect(host(), &HostModel::panelsChanged, this, &ChatTabBarModel::refresh, Qt::UniqueConnection);
    });
}

void ChatTabBarModel::setSelected(const QString& tab) {
    // Stops a two-way binding from echoing the same value back and forth. Whether the tab exists
    // is not checked here; `chatTabTerminal` and `chatTabPanel` do that when it is used.
    if (selected_ == tab) return;
    selected_ = tab;
    emit selectedChanged();
}

void ChatTabBarModel::refresh() {
    chips_ = session() && host() ? chatTabChips(*host(), *session()) : std::vector<ChatTabChip>{};
    std::vector<ViewRows::Item> items;
    // Dividers share the empty tab text, so they get ids by position, `divider-0`, `divider-1`, to
    // stay distinct rows.
    int dividers = 0;
    for (const auto& c : chips_) {
        // Two terminals may share a title; the tab keeps the rows apart.
        const auto id = c.kind == ChatTabChip::divider ? QStringLiteral("divider-%1").arg(dividers++) : qs(c.tab);
        const auto tab = WorkspaceTab::fromId(c.tab);
        // -1 marks a chip that is no terminal; `closeTerminal` turns negative ids away.
        const int terminalId = tab && tab->kind() == WorkspaceTab::Kind::terminal ? int(tab->terminalId()) : -1;
        // The values must keep the order of the role names given to ViewRows in the constructor.
        items.push_back({id, {int(c.kind), qs(c.tab), c.title, c.identifier, c.stateLabel, c.symbol, c.stateIcons,
                              c.terminalIcon, terminalId}});
    }
    rows_->sync(std::move(items));
}

QString ChatTabBarModel::closeTitle() const { return QString::fromLatin1(AgentTerminalText::close); }

void ChatTabBarModel::closeTerminal(int terminalId) {
    if (terminalId < 0 || !host()) return;
    report(host()->closeTerminal(std::uint32_t(terminalId)));
}

QVariantList ChatTabBarModel::chipMenu(const QString& tab) const {
    const auto parsed = WorkspaceTab::fromId(tab.toStdString());
    if (!parsed) return {};
    if (parsed->kind() == WorkspaceTab::Kind::terminal)
        return {QVariantMap{{QStringLiteral("id"), QStringLiteral("closeTerminal")}, {QStringLiteral("title"), closeTitle()},
                            {QStringLiteral("symbol"), QString::fromLatin1(AgentTerminalText::closeSymbol)},
                            {QStringLiteral("objectName"), QStringLiteral("chat-tab-close-terminal")}}};
    if (parsed->isAgentPanel()) return panelMenu(qs(parsed->name()));
    return {};
}

void ChatTabBarModel::chipMenuAction(const QString& tab, const QString& action) {
    const auto parsed = WorkspaceTab::fromId(tab.toStdString());
    if (!parsed) return;
    // The literal must equal the `id` that `chipMenu` puts in its entry.
    if (parsed->kind() == WorkspaceTab::Kind::terminal && action == QLatin1String("closeTerminal"))
        closeTerminal(int(parsed->terminalId()));
    else if (parsed->isAgentPanel())
        panelMenuAction(qs(parsed->name()), action);
}

QVariantList ChatTabBarModel::panelMenu(const QString& panelId) const {
    if (!host() || !session()) return {};
    const auto p = host()->panels().find(panelId.toStdString());
    if (p == host()->panels().end()) return {};
    const auto targets = panelScopeTargets(*host(), session()->id, session()->workspaceId);
    return panelContextMenu(panelMenuEntries(p->second, targets, false, false));
}

void ChatTabBarModel::panelMenuAction(const QString& panelId, const QString& action) {
    if (!host() || !session()) return;
    // Panel and targets are looked up again rather than kept from when the menu opened, so the
    // choice acts on the host's present state and does nothing for a panel gone meanwhile.
    const auto p = host()->panels().find(panelId.toStdString());
    if (p == host()->panels().end()) return;
    const auto targets = panelScopeTargets(*host(), session()->id, session()->workspaceId);
    // An action that yields no request sends nothing and leaves `error` as it was.
    if (auto request = panelMenuRequest(*host(), p->second, targets, action.toStdString())) report(std::move(*request));
}

// Dropping the returned task does not cancel it: QCoro runs the coroutine on to its end.
void ChatTabBarModel::report(QCoro::Task<void> request) { reporting(this, std::move(request)); }

// Static, with the model as a guarded pointer, because the model may be destroyed while the
// request is awaited; a member coroutine would resume on a dangling `this`.
QCoro::Task<void> ChatTabBarModel::reporting(QPointer<ChatTabBarModel> self, QCoro::Task<void> request) {
    const QString failure = co_await failureOf(std::move(request));
    if (!self) co_return;
    // Set before the signal, so a slot of `actionFailed` already reads the new text in `error`.
    self->setError(failure);
    if (!failure.isEmpty()) emit self->actionFailed(failure);
}

} // namespace mgkit
