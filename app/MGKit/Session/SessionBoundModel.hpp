#pragma once
// The base of the small models that show one chat record beside its transcript or composer: the
// `host` and `sessionId` inputs, the record as the host last reported it, and the chat's actions
// as fire-and-forget host requests. An action either leaves its failure's text in `error` (the
// chat's composer's error line, when the view gives its composer) or drops it, fixed per action;
// nothing on screen changes until the host's changed record arrives.

#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "MGKit/Chat/ComposerModel.hpp"
#include "MGKit/Client/Clock.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Records/Sessions.hpp"

namespace mgkit {


class SessionBoundModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(mgkit::HostModel* host READ host WRITE setHost NOTIFY inputsChanged)
    Q_PROPERTY(QString sessionId READ sessionIdText WRITE setSessionId NOTIFY inputsChanged)
    Q_PROPERTY(QString error READ error WRITE setError NOTIFY errorChanged)
    // Where a reported failure shows instead of `error`: the composer the view stands in.
    Q_PROPERTY(mgkit::ComposerModel* composer READ composer WRITE setComposer NOTIFY inputsChanged)

public:
    explicit SessionBoundModel(QObject* parent = nullptr);

    HostModel* host() const { return host_; }
    void setHost(HostModel* host);
    const std::string& sessionId() const noexcept { return sessionId_; }
    QString sessionIdText() const { return QString::fromStdString(sessionId_); }
    void setSessionId(const QString& id);
    // The chat record, none while the host has no such chat.
    const std::optional<AgentSession>& session() const noexcept { return session_; }

    const QString& error() const noexcept { return error_; }
    void setError(const QString& text);
    ComposerModel* composer() const { return composer_; }
    void setComposer(ComposerModel* composer);
    // A failed action's text: into the composer's error line when there is one, else `error`.
    void report(const QString& failure);

    // For tests: the clock of the models' refresh timers and the wall clock of their times
    // (milliseconds since 1970).
    void setClock(Clock* clock);
    std::function<std::int64_t()> wallClock;

signals:
    void inputsChanged();
    void errorChanged();

protected:
    // Called whenever the record may have changed (it has when `session()` differs).
    virtual void refresh() = 0;
    // Starts the host request `make` builds (with the host and the chat id); a failure's text
    // goes to `error` when `reports`, else it is dropped.
    void perform(std::function<QCoro::Task<void>(HostModel&, std::string)> make, bool reports);
    Clock& clock() const noexcept { return *clock_; }
    std::int64_t nowMs() const;

private:
    void reload();

    QPointer<HostModel> host_;
    QPointer<ComposerModel> composer_;
    std::string sessionId_;
    std::optional<AgentSession> session_;
    QString error_;
    QMetaObject::Connection watch_;
    Clock* clock_ = &Clock::system();
};

} // namespace mgkit
