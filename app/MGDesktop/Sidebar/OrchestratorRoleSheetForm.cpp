#include "MGDesktop/Sidebar/OrchestratorRoleSheetForm.hpp"

#include <memory>

namespace mgdesktop {

OrchestratorRoleSheetModel* OrchestratorRoleSheetForm::makeSheet(mgkit::HostModel& host, const mgkit::Workspace& workspace) {
    auto* sheet = new OrchestratorRoleSheetModel(std::make_unique<mgkit::OrchestratorRoleEditorModel>(host, workspace));
    // A child of the sheet: it goes with the sheet, before the editor it edits.
    new mgui::OrchestratorRoleFormModel(sheet->editor(), &host, sheet);
    return sheet;
}

mgui::OrchestratorRoleFormModel* OrchestratorRoleSheetForm::formOf(const QObject* sheet) {
    return sheet ? sheet->findChild<mgui::OrchestratorRoleFormModel*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace mgdesktop
