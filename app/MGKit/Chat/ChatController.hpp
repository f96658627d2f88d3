#pragma once
// One chat of one host bound to its composer: every action of the chat screen becomes one host
// model request here. The chat record is read from the host on each use, so a changed value shows
// only once the host's record comes back. Actions run as tasks on the GUI thread; an action that
// reports puts the failure's text into the composer's error, the others drop it.
//
// The view sets `host`, `sessionId` and, in a window, `drafts` (the window's composers); without
// drafts the controller keeps a directory of its own, dropped once the window's come (a chat's
// typing has one composer: a stand-in would hear the chat and save too). The chat's stored draft, the saves and the
// error cleared on reconnection are the composer's own business: they go on with no view bound.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include "MGKit/Chat/ComposerChipsModel.hpp"
#include "MGKit/Chat/ComposerDrafts.hpp"
#include "MGKit/Chat/ComposerModel.hpp"
#include "MGKit/Chat/SuggestionListModel.hpp"
#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

// What transcript entries do to their chat.
class ChatActions {
public:
    virtual ~ChatActions() = default;
    virtual void answer(const std::string& promptId, PromptAnswer answer) = 0;
    virtual void cancelSubagent(const std::string& id) = 0;
    virtual void fork(std::int64_t upToSeq) = 0;
    virtual void openTerminal(std::uint32_t id) = 0;
};

class ChatController : public QObject, public ChatActions {
    Q_OBJECT
    Q_PROPERTY(mgkit::HostModel* host READ host WRITE setHost NOTIFY inputsChanged)
    Q_PROPERTY(QString sessionId READ sessionIdText WRITE setSessionId NOTIFY inputsChanged)
    Q_PROPERTY(mgkit::ComposerDrafts* drafts READ drafts WRITE setDrafts NOTIFY inputsChanged)
    Q_PROPERTY(mgkit::ComposerModel* composer READ composer NOTIFY inputsChanged)
    Q_PROPERTY(mgkit::SuggestionListModel* suggestions READ suggestions CONSTANT)
    Q_PROPERTY(mgkit::ComposerChipsModel* chips READ chips CONSTANT)
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY stateChanged)
    Q_PROPERTY(bool isFriendChat READ isFriendChat NOTIFY stateChanged)
    Q_PROPERTY(QString friendComposerPrompt READ friendComposerPrompt NOTIFY stateChanged)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY stateChanged)
    Q_PROPERTY(bool canFork READ canFork NOTIFY stateChanged)
    Q_PROPERTY(bool isTurnActive READ isTurnActive NOTIFY stateChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY stateChanged)
    Q_PROPERTY(bool showsStop READ showsStop NOTIFY stateChanged)
    Q_PROPERTY(QString sendHint READ sendHint NOTIFY stateChanged)
    Q_PROPERTY(bool showsKeepInReview READ showsKeepInReview NOTIFY stateChanged)
    Q_PROPERTY(bool showsUsage READ showsUsage NOTIFY stateChanged)
    // {used, size, model, hasCost, costUsd} of the chat's context; empty without usage.
    Q_PROPERTY(QVariantMap usage READ usage NOTIFY stateChanged)
    Q_PROPERTY(QString workspaceId READ workspaceIdText NOTIFY stateChanged)

public:
    explicit ChatController(QObject* parent = nullptr);
    ChatController(HostModel* host, std::string sessionId, ComposerModel* composer, QObject* parent = nullptr);
    ~ChatController() override;

    HostModel* host() const { return host_.data(); }
    void setHost(HostModel* host);
    const std::string& sessionId() const noexcept { return sessionId_; }
    QString sessionIdText() const { return QString::fromStdString(sessionId_); }
    void setSessionId(const QString& id);
    ComposerDrafts* drafts() const { return drafts_.data(); }
    void setDrafts(ComposerDrafts* drafts);
    ComposerModel* composer() const { return composer_.data(); }
    SuggestionListModel* suggestions() const noexcept { return suggestions_; }
    ComposerChipsModel* chips() const noexcept { return chips_; }

    // The chat record as the host holds it now (a friend chat's from the friends state).
    std::optional<AgentSession> session() const;
    bool hasSession() const { return session().has_value(); }
    bool isFriendChat() const;
    QString friendComposerPrompt() const;
    // "Ask Claude…" for a chat still titled "New chat", else "Ask a follow-up…".
    QString placeholder() const;
    std::vector<AvailableCommand> commands() const;
    bool canFork() const;
    bool isTurnActive() const;
    bool canSend() const;
    bool showsStop() const;
    // Why a friend chat cannot send what the composer holds; empty otherwise.
    QString sendHint() const;
    bool showsKeepInReview() const;
    bool showsUsage() const;
    QVariantMap usage() const;
    QString workspaceIdText() const;
    std::vector<PanelEvent> pendingPanelEvents() const;

    // ---- actions ----
    QCoro::Task<void> load();
    Q_INVOKABLE void loadLater() { load(); }
    Q_INVOKABLE void send();
    Q_INVOKABLE void reply(const QString& quote);
    Q_INVOKABLE void stop();
    // Escape in the text field: stops a running turn; false when there was none, and always in a
    // friend's chat, whose turn only its Stop button ends.
    Q_INVOKABLE bool escape();
    Q_INVOKABLE void setMode(const QString& modeId);
    Q_INVOKABLE void setConfig(const QString& configId, const QString& value);
    void setAccount(std::optional<std::string> accountId);
    Q_INVOKABLE void setAccountTag(const QString& tag);
    Q_INVOKABLE void setLimitRetry(bool enabled);
    void cancelSubagent(const std::string& id) override;
    Q_INVOKABLE void cancelSubagent(const QString& id) { cancelSubagent(id.toStdString()); }
    Q_INVOKABLE void stopBackgroundTask(const QString& id);
    Q_INVOKABLE void cancelAlarm(const QString& id);
    void fork(std::int64_t upToSeq) override;
    Q_INVOKABLE void forkUpTo(qint64 upToSeq) { fork(upToSeq); }
    Q_INVOKABLE void clearFork();
    void discardPanelEvent(PanelEvent event);
    Q_INVOKABLE void discardPanelEvent(int index);
    void answer(const std::string& promptId, PromptAnswer answer) override;
    void openTerminal(std::uint32_t id) override { emit terminalRequested(id); }

    // A friend's chat is driven through its owner's host ("friendChatSend", "friendChatCancel");
    // without these two the host's own requests are sent.
    std::function<QCoro::Task<void>(std::string sessionId, std::string text)> sendToFriendChat;
    std::function<QCoro::Task<void>(std::string sessionId)> cancelFriendChat;
    static inline const QString noFriendRoute = QStringLiteral("This chat runs on a friend's host, which cannot be reached from here.");

signals:
    void inputsChanged();
    void stateChanged();
    // A fork opened this chat: the screen shows it.
    void openSessionRequested(const QString& sessionId);
    void terminalRequested(quint32 terminalId);
    // A send reached the host or came back with its failure.
    void sendFinished(bool ok);

private:
    void rebind();
    void sendToFriend();
    QCoro::Task<void> runSend(QString text, ComposerModel::Uploads attachments, std::vector<SelectionReply> replies);
    QCoro::Task<void> runFriendSend(QString text);
    // Runs the request; a failure goes to the composer's error when `reports`.
    void perform(QCoro::Task<void> task, bool reports);
    static QCoro::Task<void> performing(QCoro::Task<void> task, QPointer<ComposerModel> composer, bool reports);
    bool hasForkFromElsewhere(const AgentSession& s) const;

    QPointer<HostModel> host_;
    std::string sessionId_;
    QPointer<ComposerDrafts> drafts_;
    std::unique_ptr<ComposerDrafts> ownDrafts_;
    QPointer<ComposerModel> composer_;
    bool fixedComposer_ = false;
    SuggestionListModel* suggestions_;
    ComposerChipsModel* chips_;
    std::vector<QMetaObject::Connection> watches_;
};

} // namespace mgkit
