#pragma once
// The two sheets of the chats outside workspaces. The new-chat sheet starts a chat (with a chosen
// agent and Claude login) or a terminal on a connected host and lands on it in the Chats section;
// the move sheet moves one free chat into a workspace of its host, found by a search. Each sends
// one request at a time, keeps its choices and shows the failure on a failed attempt, and asks to
// close (`finished`) once the host accepted.

#include <optional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "MGDesktop/App/Selections.hpp"
#include "MGDesktop/Hosts/HostsWatch.hpp"
#include "MGKit/Directory/CrossHostItems.hpp"
#include "MGKit/Records/RowList.hpp"

namespace mgdesktop {

class AppModel;

class NewFreeChatSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgdesktop::AppModel* appModel READ appModel WRITE setAppModel NOTIFY changed)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY changed)          // "chat" or "terminal"
    Q_PROPERTY(QVariantList kinds READ kinds CONSTANT)                       // {id, title, symbol}
    Q_PROPERTY(QVariantList hosts READ hosts NOTIFY changed)                 // {id, title}
    Q_PROPERTY(QString hostId READ hostId WRITE setHostId NOTIFY changed)
    Q_PROPERTY(QVariantList agents READ agents NOTIFY changed)               // {id, title}
    Q_PROPERTY(QString agentId READ agentId WRITE setAgentId NOTIFY changed)
    Q_PROPERTY(bool showsAgentPicker READ showsAgentPicker NOTIFY changed)
    Q_PROPERTY(QVariantList accounts READ accounts NOTIFY changed)           // {id (the tag), title}
    Q_PROPERTY(QString accountTag READ accountTag WRITE setAccountTag NOTIFY changed)
    Q_PROPERTY(bool showsAccountPicker READ showsAccountPicker NOTIFY changed)
    Q_PROPERTY(bool isStarting READ isStarting NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed)
    Q_PROPERTY(QString startTitle READ startTitle NOTIFY changed)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString kindLabel READ kindLabel CONSTANT)
    Q_PROPERTY(QString hostLabel READ hostLabel CONSTANT)
    Q_PROPERTY(QString agentLabel READ agentLabel CONSTANT)
    Q_PROPERTY(QString accountLabel READ accountLabel CONSTANT)

public:
    explicit NewFreeChatSheetModel(QObject* parent = nullptr);
    AppModel* appModel() const { return app_; }
    void setAppModel(AppModel* app);

    QString kind() const { return mgkit::rawValue(kind_); }
    void setKind(const QString& raw);
    QVariantList kinds() const;
    QVariantList hosts() const;
    QString hostId() const { return hostId_ ? QString::fromStdString(*hostId_) : QString(); }
    // Another host brings its first agent and its default login.
    void setHostId(const QString& id);
    QVariantList agents() const;
    QString agentId() const { return agentId_ ? QString::fromStdString(*agentId_) : QString(); }
    void setAgentId(const QString& id);
    bool showsAgentPicker() const { return kind_ == mgkit::FreeChatKind::chat; }
    QVariantList accounts() const;
    QString accountTag() const { return accountTag_; }
    void setAccountTag(const QString& tag);
    // A chat on a host with added logins.
    bool showsAccountPicker() const;
    bool isStarting() const noexcept { return starting_; }
    QString error() const { return error_; }
    bool canStart() const;
    QString startTitle() const;
    QString title() const { return mgkit::FreeChatText::newChat; }
    QString kindLabel() const { return mgkit::FreeChatText::kind; }
    QString hostLabel() const { return mgkit::FreeChatText::host; }
    QString agentLabel() const { return mgkit::FreeChatText::agent; }
    QString accountLabel() const;

    // The sheet came up: the preferred host and its defaults.
    Q_INVOKABLE void shown();
    QCoro::Task<void> start();
    Q_INVOKABLE void startLater() { start(); }

signals:
    void changed();
    void finished();

private:
    mgkit::HostModel* host() const;

    QPointer<AppModel> app_;
    mgkit::FreeChatKind kind_ = mgkit::FreeChatKind::chat;
    std::optional<std::string> hostId_, agentId_;
    QString accountTag_;
    bool starting_ = false;
    QString error_;
    HostsWatch watch_;
};

class MoveToWorkspaceSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgdesktop::AppModel* appModel READ appModel WRITE setAppModel NOTIFY changed)
    Q_PROPERTY(QString hostId READ hostId WRITE setHostId NOTIFY changed)
    Q_PROPERTY(QString sessionId READ sessionId WRITE setSessionId NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    // {workspaceId, title, identifier}
    Q_PROPERTY(QAbstractListModel* targets READ targets CONSTANT)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
    Q_PROPERTY(QString workspaceId READ workspaceId WRITE setWorkspaceId NOTIFY changed)
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY changed)
    Q_PROPERTY(bool isMoving READ isMoving NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool canMove READ canMove NOTIFY changed)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString searchPrompt READ searchPrompt CONSTANT)
    Q_PROPERTY(QString emptyTitle READ emptyTitle CONSTANT)
    Q_PROPERTY(QString moveTitle READ moveTitle CONSTANT)

public:
    explicit MoveToWorkspaceSheetModel(QObject* parent = nullptr);
    AppModel* appModel() const { return app_; }
    void setAppModel(AppModel* app);
    QString hostId() const { return QString::fromStdString(chat_.hostId); }
    void setHostId(const QString& id);
    QString sessionId() const { return QString::fromStdString(chat_.sessionId); }
    void setSessionId(const QString& id);
    QString query() const { return query_; }
    void setQuery(const QString& q);
    QAbstractListModel* targets() const { return targets_; }
    bool isEmpty() const { return targets_->count() == 0; }
    QString workspaceId() const { return workspaceId_ ? QString::fromStdString(*workspaceId_) : QString(); }
    void setWorkspaceId(const QString& id);
    int selectedRow() const { return workspaceId_ ? targets_->indexOf(QString::fromStdString(*workspaceId_)) : -1; }
    bool isMoving() const noexcept { return moving_; }
    QString error() const { return error_; }
    bool canMove() const { return workspaceId_ && !moving_; }
    QString title() const { return mgkit::FreeChatText::moveToWorkspace; }
    QString searchPrompt() const { return mgkit::FreeChatText::searchWorkspaces; }
    QString emptyTitle() const { return mgkit::FreeChatText::noWorkspaces; }
    QString moveTitle() const { return mgkit::FreeChatText::move; }

    // Each opening starts with an empty search, no selection and no message.
    Q_INVOKABLE void shown();
    // Return in the search field: the first listed target, or none.
    Q_INVOKABLE void submitQuery();
    Q_INVOKABLE void select(int row);
    // Moves into the selected workspace as the host knows it now; a workspace the host no longer
    // has is refused here and nothing is sent.
    QCoro::Task<void> move();
    Q_INVOKABLE void moveLater() { move(); }

signals:
    void changed();
    void finished();

private:
    void refresh();

    QPointer<AppModel> app_;
    FreeChatSelection chat_;
    QString query_;
    std::optional<std::string> workspaceId_;
    bool moving_ = false;
    QString error_;
    mgkit::RowList* targets_;
    HostsWatch watch_;
};

} // namespace mgdesktop
