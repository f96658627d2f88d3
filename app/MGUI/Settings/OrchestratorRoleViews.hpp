#pragma once
// The form of a workspace's orchestrator role over the kit's editor model: responsibility and
// instructions, where requests go, and what happens when the orchestrator chat's context fills.
// Nothing reaches the host before save().

#include <memory>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Model/OrchestratorRoleEditorModel.hpp"

namespace mgui {

namespace OrchestratorRoleText {
inline const QString make = QStringLiteral("Make Orchestrator\u2026");
inline const QString edit = QStringLiteral("Edit Orchestrator\u2026");
inline const QString remove = QStringLiteral("Remove Orchestrator Role");
inline const QString newTitle = QStringLiteral("Make Orchestrator");
inline const QString editTitle = QStringLiteral("Edit Orchestrator");
inline const QString save = QStringLiteral("Save");
inline const QString responsibility = QStringLiteral("Responsibility");
inline const QString responsibilityPrompt =
    QStringLiteral("mossy.gecko features: plans, delegates to branches, merges, tests, deploys");
inline const QString intake = QStringLiteral("Requests go to");
inline const QString inboxChat = QStringLiteral("Inbox chat");
inline const QString inboxHint = QStringLiteral("The chat titled \u201cInbox\u201d, created on the first request");
inline const QString mostRecentChat = QStringLiteral("Most recent chat");
inline const QString mostRecentHint = QStringLiteral("Whichever chat of the workspace was active last");
inline const QString workspaceChats = QStringLiteral("Chats in this workspace");
inline const QString rollover = QStringLiteral("Context rollover");
inline const QString rolloverMode = QStringLiteral("When full");
inline const QString archivePrevious = QStringLiteral("Archive the previous chat");
inline const QString footnote = QStringLiteral(
    "Requests other agents delegate to the project go to the intake chat. Without a responsibility, the workspace is a "
    "general orchestrator.");
inline const QString instructions = QStringLiteral("Instructions");
inline const QString instructionsPrompt = QStringLiteral("Merge only after the UI tests pass");
inline const QString instructionsFootnote = QStringLiteral(
    "How this orchestrator works, added to the system prompt of the workspace's chats when they start.");
inline const QString rolloverFootnote = QStringLiteral(
    "Before a request or report, an orchestrator chat with this much context continues in a new chat (\u201cInbox 2\u201d) "
    "with its \u201cOrchestrator notes\u201d, or compacts.");
QString title(bool isNew);
// "At 150k tokens".
QString rolloverThreshold(std::int64_t tokens);
} // namespace OrchestratorRoleText

class OrchestratorRoleFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgkit::HostModel* host READ host WRITE setHost NOTIFY editorChanged)
    Q_PROPERTY(QString workspaceId READ workspaceId WRITE setWorkspaceId NOTIFY editorChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY editorChanged)
    Q_PROPERTY(QString title READ title NOTIFY editorChanged)
    Q_PROPERTY(QString responsibility READ responsibility WRITE setResponsibility NOTIFY changed)
    Q_PROPERTY(QString instructions READ instructions WRITE setInstructions NOTIFY changed)
    // "inbox", "mostRecent" or "chat:" and the chat's id.
    Q_PROPERTY(QString intake READ intake NOTIFY changed)
    // {id, title, intake, states, statesLabel}: the workspace's chats by title.
    Q_PROPERTY(QVariantList chats READ chats NOTIFY changed)
    Q_PROPERTY(QString thresholdText READ thresholdText NOTIFY changed)
    Q_PROPERTY(bool canLower READ canLower NOTIFY changed)
    Q_PROPERTY(bool canRaise READ canRaise NOTIFY changed)
    Q_PROPERTY(QStringList modes READ modes CONSTANT)
    Q_PROPERTY(int modeIndex READ modeIndex WRITE setModeIndex NOTIFY changed)
    Q_PROPERTY(bool archivesPreviousChat READ archivesPreviousChat WRITE setArchivesPreviousChat NOTIFY changed)
    // The archive toggle is hidden, not cleared, while the chat compacts.
    Q_PROPERTY(bool showsArchive READ showsArchive NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    // The form's fixed words, by their names in OrchestratorRoleText.
    Q_PROPERTY(QVariant texts READ textsValue CONSTANT)

public:
    using QObject::QObject;
    // Over an editor another model owns (a sheet's, which saves it): the form edits that one and
    // never makes its own.
    OrchestratorRoleFormModel(mgkit::OrchestratorRoleEditorModel& editor, mgkit::HostModel* host, QObject* parent = nullptr);
    mgkit::HostModel* host() const { return host_; }
    void setHost(mgkit::HostModel* host);
    QString workspaceId() const { return workspaceId_; }
    void setWorkspaceId(const QString& id);
    bool ready() const { return editor_ != nullptr; }
    mgkit::OrchestratorRoleEditorModel* editor() const { return editor_; }
    QString title() const;
    QString responsibility() const;
    void setResponsibility(const QString& v);
    QString instructions() const;
    void setInstructions(const QString& v);
    QString intake() const;
    QVariantList chats() const;
    QString thresholdText() const;
    bool canLower() const;
    bool canRaise() const;
    QStringList modes() const;
    int modeIndex() const;
    void setModeIndex(int i);
    bool archivesPreviousChat() const;
    void setArchivesPreviousChat(bool on);
    bool showsArchive() const;
    QString error() const;
    bool canSave() const;
    static QVariantMap texts();
    QVariant textsValue() const { return texts(); }
    // "inbox", "mostRecent" or "chat:" and an id.
    Q_INVOKABLE void choose(const QString& intake);
    // One step of 10000 tokens, up or down, within 20000 to 800000.
    Q_INVOKABLE void step(int by);
    Q_INVOKABLE void save();

signals:
    void editorChanged();
    void changed();
    void saved();

private:
    void rebuild();
    void follow(mgkit::HostModel* host);
    QPointer<mgkit::HostModel> host_;
    QString workspaceId_;
    std::unique_ptr<mgkit::OrchestratorRoleEditorModel> owned_;
    QPointer<mgkit::OrchestratorRoleEditorModel> editor_;
    bool adopted_ = false;
};

} // namespace mgui
