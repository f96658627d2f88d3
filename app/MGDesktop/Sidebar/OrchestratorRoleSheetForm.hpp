#pragma once
// The shared role form of the orchestrator role sheet: made with the sheet, over the sheet's own
// editor (which the sheet saves), so the form's fields are there from the sheet's first frame.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "MGDesktop/Sidebar/OrchestratorRoleSheetModel.hpp"
#include "MGUI/Settings/OrchestratorRoleViews.hpp"

namespace mgdesktop {

class OrchestratorRoleSheetForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    // A new sheet over `host`'s workspace, its form made with it.
    static OrchestratorRoleSheetModel* makeSheet(mgkit::HostModel& host, const mgkit::Workspace& workspace);
    // The form of a sheet made by makeSheet(); none for anything else.
    static mgui::OrchestratorRoleFormModel* formOf(const QObject* sheet);
    Q_INVOKABLE mgui::OrchestratorRoleFormModel* of(QObject* sheet) const { return formOf(sheet); }
};

} // namespace mgdesktop
