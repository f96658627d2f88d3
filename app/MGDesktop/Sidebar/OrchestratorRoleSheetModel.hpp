#pragma once
// The orchestrator role sheet of one workspace: the role editor's fields as properties the
// sheet binds to, its title, and the save that closes the sheet only when the host took
// the role.

#include <memory>

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Model/OrchestratorRoleEditorModel.hpp"
#include "MGUI/Settings/OrchestratorRoleViews.hpp"

namespace mgdesktop {

class OrchestratorRoleSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The workspace menu makes it.")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString saveTitle READ saveTitle CONSTANT)
    Q_PROPERTY(QString responsibility READ responsibility WRITE setResponsibility NOTIFY changed)
    Q_PROPERTY(QString instructions READ instructions WRITE setInstructions NOTIFY changed)
    // "Inbox", "Most Recent Chat", then the workspace's chats by title.
    Q_PROPERTY(QStringList intakeChoices READ intakeChoices NOTIFY changed)
    Q_PROPERTY(int intakeIndex READ intakeIndex WRITE setIntakeIndex NOTIFY changed)
    Q_PROPERTY(int rolloverAtTokens READ rolloverAtTokens WRITE setRolloverAtTokens NOTIFY changed)
    Q_PROPERTY(QStringList rolloverModes READ rolloverModes CONSTANT)
    Q_PROPERTY(int rolloverModeIndex READ rolloverModeIndex WRITE setRolloverModeIndex NOTIFY changed)
    Q_PROPERTY(bool archivesPreviousChat READ archivesPreviousChat WRITE setArchivesPreviousChat NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString cancelLabel READ cancelLabel CONSTANT)

public:
    OrchestratorRoleSheetModel(std::unique_ptr<mgkit::OrchestratorRoleEditorModel> editor, QObject* parent = nullptr);
    ~OrchestratorRoleSheetModel() override;

    mgkit::OrchestratorRoleEditorModel& editor() const { return *editor_; }
    QString title() const {
        return editor_->isNew() ? mgui::OrchestratorRoleText::newTitle : mgui::OrchestratorRoleText::editTitle;
    }
    QString saveTitle() const { return mgui::OrchestratorRoleText::save; }
    QString responsibility() const;
    void setResponsibility(const QString& v) { editor_->setResponsibility(v.toStdString()); }
    QString instructions() const;
    void setInstructions(const QString& v) { editor_->setInstructions(v.toStdString()); }
    QStringList intakeChoices() const;
    int intakeIndex() const;
    void setIntakeIndex(int index);
    int rolloverAtTokens() const { return static_cast<int>(editor_->rolloverAtTokens()); }
    void setRolloverAtTokens(int tokens) { editor_->setRolloverAtTokens(static_cast<std::uint64_t>(std::max(0, tokens))); }
    QStringList rolloverModes() const;
    int rolloverModeIndex() const;
    void setRolloverModeIndex(int index);
    bool archivesPreviousChat() const { return editor_->archivesPreviousChat(); }
    void setArchivesPreviousChat(bool v) { editor_->setArchivesPreviousChat(v); }
    bool canSave() const { return editor_->canSave(); }
    QString error() const;
    QString cancelLabel() const { return QStringLiteral("Cancel"); }

    Q_INVOKABLE void save();
    Q_INVOKABLE void cancel() { emit closed(); }

signals:
    void changed();
    void closed();

private:
    std::unique_ptr<mgkit::OrchestratorRoleEditorModel> editor_;
};

} // namespace mgdesktop
