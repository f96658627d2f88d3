#pragma once
// What the chat view does for the chat it shows: it loads the chat's journal and, unless the
// chat runs on a friend's host, its slash commands; and it marks the chat read whenever it is
// unread while shown, unless its screen marks it itself (a schedule's run, once per showing).

#include <string>

#include <QObject>
#include <QPointer>
#include <QString>

#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

class ChatViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(mgkit::HostModel* host READ host WRITE setHost NOTIFY inputsChanged)
    Q_PROPERTY(QString sessionId READ sessionId WRITE setSessionId NOTIFY inputsChanged)
    Q_PROPERTY(bool marksRead READ marksRead WRITE setMarksRead NOTIFY inputsChanged)
    Q_PROPERTY(QString title READ title NOTIFY sessionChanged)
    Q_PROPERTY(bool exists READ exists NOTIFY sessionChanged)

public:
    explicit ChatViewModel(QObject* parent = nullptr) : QObject(parent) {}

    HostModel* host() const { return host_; }
    void setHost(HostModel* host);
    QString sessionId() const { return QString::fromStdString(sessionId_); }
    void setSessionId(const QString& id);
    bool marksRead() const noexcept { return marksRead_; }
    void setMarksRead(bool on);
    QString title() const;
    bool exists() const;
    // How many mark-read requests this view sent; for tests.
    int markedRead() const noexcept { return markedRead_; }

signals:
    void inputsChanged();
    void sessionChanged();

private:
    void restart();
    QCoro::Task<void> load(unsigned generation);
    void checkUnread();

    QPointer<HostModel> host_;
    std::string sessionId_;
    QMetaObject::Connection watch_;
    unsigned generation_ = 0;
    bool marking_ = false;
    bool marksRead_ = true;
    int markedRead_ = 0;
};

} // namespace mgkit
