#pragma once
// The orchestrator role sheet of one workspace: its title and buttons, the last save's
// failure, and the save that closes the sheet only when the host took the role. The fields are
// the shared role form's, over the same editor.

#include <memory>

#include <QObject>
#include <QString>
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
