#pragma once
// The schedule editor's draft as a QML type: the sections make one, the form edits it.

#include <QObject>
#include <QtQml/qqml.h>

#include "MGKit/Schedules/ScheduleEditorModel.hpp"

namespace mgui {

struct ScheduleEditorModelForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::ScheduleEditorModel)
    QML_NAMED_ELEMENT(ScheduleEditorModel)
    QML_UNCREATABLE("The schedules section opens the editor.")
};

} // namespace mgui
