/*
 * Passes the editor's change signal and error on to the sheet, and starts a save only while the
 * editor allows one. The sheet emits closed once the save succeeded, so a refused change leaves it
 * open with its error.
 */
#include "MGDesktop/Sidebar/OrchestratorRoleSheetModel.hpp"

#include "MGDesktop/Sidebar/EditorSheet.hpp"
#include "MGKit/Records/Coding.hpp"

namespace mgdesktop {

OrchestratorRoleSheetModel::OrchestratorRoleSheetModel(std::unique_ptr<mgkit::OrchestratorRoleEditorModel> editor, QObject* parent)
    : QObject(parent), editor_(std::move(editor)) {
    connect(editor_.get(), &mgkit::OrchestratorRoleEditorModel::changed, this, &OrchestratorRoleSheetModel::changed);
}

OrchestratorRoleSheetModel::~OrchestratorRoleSheetModel() = default;

QString OrchestratorRoleSheetModel::error() const { return editor_->error() ? mgkit::qs(*editor_->error()) : QString(); }

void OrchestratorRoleSheetModel::save() {
    if (!editor_->canSave()) return;
    saveAndClose(this);
}

} // namespace mgdesktop
