#pragma once
// The strip of tabs above a chat outside a workspace's panes (a free chat, a scheduled run's
// chat): the chat itself, the terminals it drives and the agent panels of the chat and its
// workspace, as chips. The model holds no selection: the screen owns it and passes the selected
// tab's text form in; a chip is selected when its tab equals that one.

#include <string>
#include <vector>

#include <QVariantList>

#include "MGKit/Layout/WorkspaceLayout.hpp"
#include "MGKit/Records/ViewRows.hpp"
#include "MGKit/Session/SessionBoundModel.hpp"

namespace mgkit {

struct ChatTabChip {
    enum Kind { chat, terminal, divider, panel };
    Kind kind = chat;
    std::string tab; // the tab's text form; empty for the divider
    QString title;
    QString identifier; // "chat-tab-" + the title
    QString stateLabel;
    // The chat: "sparkles" while idle alone, else empty and `stateIcons` holds the stack; a panel:
    // its symbol; a terminal: its tab icon's symbol (empty while running).
    QString symbol;
    QStringList stateIcons;
    int terminalIcon = 0; // TerminalTabIcon::Kind for a terminal
    friend bool operator==(const ChatTabChip&, const ChatTabChip&) = default;
};

// A panel's symbol, "rectangle.3.group" when it has none.
QString panelSymbol(const std::optional<std::string>& symbol);
// The names of a stack's icons ("doing", "monitoring", …).
QStringList stateIconNames(const StateStack& stack);
// A chat's chip icons: its state stack by name while it is more than idle, none while idle
// (the chip then shows the idle chat symbol).
QStringList busyStateIcons(const AgentSession& session);
std::vector<ChatTabChip> chatTabChips(const HostModel& host, const AgentSession& session);
// A chat shown on its own gets a tab bar once it has a second tab (a terminal, a panel).
bool showsChatTabs(const HostModel& host, const AgentSession& session);
// What a chat's chosen tab shows when it is still one of the chat's tabs and the host holds
// it: the terminal's id, or the agent panel's id; none for the chat itself or a tab gone.
std::optional<std::uint32_t> chatTabTerminal(const HostModel& host, const AgentSession& session, const std::string& tab);
std::optional<std::string> chatTabPanel(const HostModel& host, const AgentSession& session, const std::string& tab);

class ChatTabBarModel : public mgkit::SessionBoundModel {
    Q_OBJECT
    Q_PROPERTY(mgkit::RecordListModel* chips READ chipRows CONSTANT)
    Q_PROPERTY(QString selected READ selected WRITE setSelected NOTIFY selectedChanged)

public:
    explicit ChatTabBarModel(QObject* parent = nullptr);

    RecordListModel* chipRows() const { return rows_; }
    const std::vector<ChatTabChip>& chips() const noexcept { return chips_; }
    const QString& selected() const noexcept { return selected_; }
    void setSelected(const QString& tab);

    // Selecting writes the binding the screen owns.
    Q_INVOKABLE void select(const QString& tab) { setSelected(tab); }
    // "Close Terminal": a failure's text goes to `error`; the chip stays until the host drops
    // the terminal.
    Q_INVOKABLE void closeTerminal(int terminalId);
    Q_INVOKABLE QString closeTitle() const;
    // A chip's context menu by its tab, and the entry chosen in it: "Close Terminal" for a
    // terminal, the panel menu for a panel, nothing for the chat.
    Q_INVOKABLE QVariantList chipMenu(const QString& tab) const;
    Q_INVOKABLE void chipMenuAction(const QString& tab, const QString& action);
    // A panel chip's context menu, as the context-menu view takes it: "Show for" the chat, its
    // workspace or its project, pin to the dashboard, show at a glance. Empty for a panel the
    // host no longer has.
    Q_INVOKABLE QVariantList panelMenu(const QString& panelId) const;
    // Runs the chosen entry on the host; a failure's text goes to `error` and `actionFailed`, a
    // success clears `error`.
    Q_INVOKABLE void panelMenuAction(const QString& panelId, const QString& action);

signals:
    void selectedChanged();
    // Every failed action, also one that repeats the text `error` holds already.
    void actionFailed(const QString& message);

protected:
    void refresh() override;

private:
    void report(QCoro::Task<void> request);
    static QCoro::Task<void> reporting(QPointer<ChatTabBarModel> self, QCoro::Task<void> request);

    ViewRows* rows_;
    std::vector<ChatTabChip> chips_;
    QString selected_;
};

} // namespace mgkit
