#pragma once
// What the chrome around one host terminal shows: whether an agent's header stands above the
// screen, the command the agent put in, the status line ("Opened by Fix the tests · Running")
// and the activity icon that also marks the terminal's tabs.

#include <cstdint>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Records/Terminals.hpp"

namespace mgkit {


// The tab icon of a terminal, checked in this order: none, exited, the agent typing, running,
// idle at its prompt.
struct TerminalTabIcon {
    enum Kind { plain, exited, typing, running };
    Kind kind = plain;
    QString symbol; // the image for plain and exited; the typing symbol while typing; empty while running
    QString label;  // the accessibility label of the animated icons
    friend bool operator==(const TerminalTabIcon&, const TerminalTabIcon&) = default;
};
TerminalTabIcon terminalTabIcon(const std::optional<TerminalInfo>& terminal);

// The opener and the activity that are present, joined with " · ".
QString terminalStatusLine(const std::optional<QString>& opener, const TerminalActivity& activity);

class TerminalPanelModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(mgkit::HostModel* host READ host WRITE setHost NOTIFY inputsChanged)
    Q_PROPERTY(int terminalId READ terminalId WRITE setTerminalId NOTIFY inputsChanged)
    Q_PROPERTY(bool exists READ exists NOTIFY changed)
    Q_PROPERTY(bool hasHeader READ hasHeader NOTIFY changed)
    Q_PROPERTY(QString agentCommand READ agentCommand NOTIFY changed)
    Q_PROPERTY(bool hasAgentCommand READ hasAgentCommand NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(QString tabTitle READ tabTitle NOTIFY changed)
    Q_PROPERTY(int iconKind READ iconKind NOTIFY changed)
    Q_PROPERTY(QString iconSymbol READ iconSymbol NOTIFY changed)
    Q_PROPERTY(QString iconLabel READ iconLabel NOTIFY changed)

public:
    explicit TerminalPanelModel(QObject* parent = nullptr);

    HostModel* host() const { return host_; }
    void setHost(HostModel* host);
    int terminalId() const noexcept { return terminalId_; }
    void setTerminalId(int id);

    bool exists() const { return terminal_.has_value(); }
    bool hasHeader() const { return terminal_ && terminal_->drivenBy.has_value(); }
    bool hasAgentCommand() const { return terminal_ && terminal_->agentCommand.has_value(); }
    QString agentCommand() const;
    QString statusLine() const;
    QString tabTitle() const;
    int iconKind() const { return terminalTabIcon(terminal_).kind; }
    QString iconSymbol() const { return terminalTabIcon(terminal_).symbol; }
    QString iconLabel() const { return terminalTabIcon(terminal_).label; }

signals:
    void inputsChanged();
    void changed();

private:
    void refresh();

    QPointer<HostModel> host_;
    int terminalId_ = -1;
    std::optional<TerminalInfo> terminal_;
    QString opener_;
    QMetaObject::Connection terminalsWatch_;
    QMetaObject::Connection sessionsWatch_;
};

} // namespace mgkit
