/*
 * Keeps a snapshot of one host terminal and its opener, from which the displayed properties are
 * derived. A new host, a new id or a signal from the host leads to the same refresh, which
 * announces a change only when the snapshot differs.
 */
#include "MGKit/Terminal/TerminalPanelModel.hpp"

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Records/AgentTerminalText.hpp"
#include "MGKit/Records/Coding.hpp"

namespace mgkit {

TerminalTabIcon terminalTabIcon(const std::optional<TerminalInfo>& terminal) {
    if (!terminal) return {TerminalTabIcon::plain, QString::fromLatin1(AgentTerminalText::symbol), {}};
    // An exit code outranks the typing and running flags, so a finished terminal shows as exited
    // even if either is still set.
    if (terminal->exitCode) return {TerminalTabIcon::exited, QStringLiteral("terminal.fill"), {}};
    if (terminal->agentTyping)
        return {TerminalTabIcon::typing, QString::fromLatin1(AgentTerminalText::typingSymbol),
                QString::fromLatin1(AgentTerminalText::typing)};
    if (terminal->running) return {TerminalTabIcon::running, {}, QString::fromLatin1(AgentTerminalText::running)};
    return {TerminalTabIcon::plain, QString::fromLatin1(AgentTerminalText::symbol), {}};
}

QString terminalStatusLine(const std::optional<QString>& opener, const TerminalActivity& activity) {
    QStringList parts;
    if (opener) parts << *opener;
    parts << qs(label(activity));
    return parts.join(QStringLiteral(" \u00b7 "));
}

TerminalPanelModel::TerminalPanelModel(QObject* parent) : QObject(parent) {}

void TerminalPanelModel::setHost(HostModel* host) {
    if (host_ == host) return;
    // The old host's signals are cut before the switch, or they would go on refreshing this model.
    disconnect(terminalsWatch_);
    disconnect(sessionsWatch_);
    host_ = host;
    if (host_) {
        terminalsWatch_ = connect(host_, &HostModel::terminalsChanged, this, &TerminalPanelModel::refresh);
        sessionsWatch_ = connect(host_, &HostModel::sessionsChanged, this, &TerminalPanelModel::refresh);
    }
    // Listeners to this signal still read the old snapshot; `changed` follows if the refresh finds
    // a difference.
    emit inputsChanged();
    refresh();
}

void TerminalPanelModel::setTerminalId(int id) {
    if (terminalId_ == id) return;
    terminalId_ = id;
    emit inputsChanged();
    refresh();
}

void TerminalPanelModel::refresh() {
    std::optional<TerminalInfo> terminal;
    QString opener;
    // The id is checked before the cast, which would turn -1 into 4294967295.
    if (host_ && terminalId_ >= 0) {
        const auto& all = host_->terminals();
        if (auto it = all.find(std::uint32_t(terminalId_)); it != all.end()) terminal = it->second;
        opener = host_->terminalOpenerLabel(std::uint32_t(terminalId_)).value_or(QString());
    }
    if (terminal == terminal_ && opener == opener_) return;
    // Stored before the signal, so that its listeners read the new values.
    terminal_ = std::move(terminal);
    opener_ = std::move(opener);
    emit changed();
}

QString TerminalPanelModel::agentCommand() const {
    return terminal_ && terminal_->agentCommand ? qs(*terminal_->agentCommand) : QString();
}

QString TerminalPanelModel::statusLine() const {
    if (!terminal_) return {};
    // An empty opener means none and is passed as absent, which keeps a stray separator off the
    // line.
    return terminalStatusLine(opener_.isEmpty() ? std::nullopt : std::optional(opener_), activity(*terminal_));
}

// The qualified name is needed: inside the class, plain `tabTitle` finds this method and hides the
// free function.
QString TerminalPanelModel::tabTitle() const { return terminal_ ? mgkit::tabTitle(*terminal_) : QString(); }

} // namespace mgkit
