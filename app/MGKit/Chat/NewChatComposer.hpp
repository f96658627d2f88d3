#pragma once
// The first prompt of a workspace that has no chat yet: the composer, the agent and the Claude
// account the chat will start with, and the start that creates the chat and sends the prompt.
// A start whose prompt failed keeps the chat it made, and the next start only sends the prompt.

#include <optional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include "MGKit/Chat/ComposerModel.hpp"
#include "MGKit/Chat/SuggestionListModel.hpp"
#include "MGKit/Chat/ComposerChipsModel.hpp"
#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

namespace NewChatComposerMetrics {
inline constexpr double maxWidth = 640;
inline constexpr double spacing = 12;
} // namespace NewChatComposerMetrics

class NewChatComposerModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(mgkit::HostModel* host READ host WRITE setHost NOTIFY inputsChanged)
    Q_PROPERTY(QString workspaceId READ workspaceIdText WRITE setWorkspaceId NOTIFY inputsChanged)
    Q_PROPERTY(mgkit::ComposerModel* composer READ composer NOTIFY inputsChanged)
    Q_PROPERTY(mgkit::ComposerChipsModel* chips READ chips CONSTANT)
    Q_PROPERTY(mgkit::SuggestionListModel* suggestions READ suggestions CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString placeholder READ placeholder CONSTANT)
    Q_PROPERTY(QString agentId READ agentIdText WRITE setAgentId NOTIFY choiceChanged)
    Q_PROPERTY(QString accountTag READ accountTag WRITE setAccountTag NOTIFY choiceChanged)
    Q_PROPERTY(QString agentName READ agentName NOTIFY choiceChanged)
    Q_PROPERTY(QVariantList agents READ agentList NOTIFY stateChanged)
    Q_PROPERTY(bool offersAccounts READ offersAccounts NOTIFY stateChanged)
    Q_PROPERTY(QVariantList accountChoices READ accountChoices NOTIFY stateChanged)
    Q_PROPERTY(int accountIndex READ accountIndex NOTIFY choiceChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY stateChanged)
    Q_PROPERTY(QString actionError READ actionError WRITE setActionError NOTIFY actionErrorChanged)

public:
    static inline const QString placeholderText = QStringLiteral("Ask anything or describe a task\u2026");

    explicit NewChatComposerModel(QObject* parent = nullptr);
    NewChatComposerModel(HostModel* host, Workspace workspace, Clock& clock = Clock::system(), QObject* parent = nullptr);
    ~NewChatComposerModel() override;

    HostModel* host() const { return host_.data(); }
    void setHost(HostModel* host);
    QString workspaceIdText() const { return QString::fromStdString(workspaceId_); }
    void setWorkspaceId(const QString& id);
    std::optional<Workspace> workspace() const;
    ComposerModel* composer() const { return composer_.get(); }
    ComposerChipsModel* chips() const noexcept { return chips_; }
    SuggestionListModel* suggestions() const noexcept { return suggestions_; }

    // "What should we do in " and the branch, or the worktree's last folder, and "?".
    static QString title(const Workspace& workspace);
    QString title() const;
    QString placeholder() const { return placeholderText; }
    const std::string& agentId() const noexcept { return agentId_; }
    QString agentIdText() const { return QString::fromStdString(agentId_); }
    void setAgentId(const QString& id);
    QString accountTag() const { return accountTag_; }
    void setAccountTag(const QString& tag);
    QString agentName() const;
    std::vector<AgentDefinition> agents() const;
    QVariantList agentList() const;
    bool offersAccounts() const;
    // The picker's options: {tag, title}, the main login at its place in the user's order.
    QVariantList accountChoices() const;
    int accountIndex() const;
    // None without accounts; else the chosen account (no id for the main login).
    std::optional<ChatAccount> account() const;
    bool canSend() const { return composer_ && composer_->canSend(); }
    QString actionError() const { return actionError_; }
    void setActionError(const QString& text);

    // Creates the chat (once) and sends the first prompt; then empties what was sent. Fails with
    // the host's error; the composer keeps its content then.
    QCoro::Task<AgentSession> start();
    // start() for the view: `started` with the new chat's id, or the failure in `actionError`.
    Q_INVOKABLE void send();

signals:
    void inputsChanged();
    void stateChanged();
    void choiceChanged();
    void actionErrorChanged();
    void started(const QString& sessionId);
    void failed(const QString& message);

private:
    void rebuild();
    void applyDefaults();
    void followDefaultAgent();

    QPointer<HostModel> host_;
    std::string workspaceId_;
    std::optional<Workspace> fixedWorkspace_;
    Clock& clock_;
    std::unique_ptr<ComposerModel> composer_;
    ComposerChipsModel* chips_;
    SuggestionListModel* suggestions_;
    std::string agentId_;
    // The person picked the agent: the host's default no longer moves it.
    bool agentChosen_ = false;
    QString accountTag_;
    QString actionError_;
    // A chat made by a start whose prompt then failed: the next start sends into it.
    std::optional<AgentSession> made_;
    std::vector<QMetaObject::Connection> watches_;
};

} // namespace mgkit
