/*
 * Names the sidebar and search models for QML without letting it create any. Views reach them
 * through the objects that own them, so all views given the same model see the same state.
 */
#pragma once
// The sidebar and search models as QML types.

#include <QObject>
#include <QtQml/qqml.h>

#include "MGKit/Search/SearchModel.hpp"
#include "MGKit/Sidebar/SidebarLinesModel.hpp"

namespace mgui {

struct SidebarLinesModelForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::SidebarLinesModel)
    QML_NAMED_ELEMENT(SidebarLinesModel)
    QML_UNCREATABLE("The sidebar model owns it.")
};

struct SearchModelForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::SearchModel)
    QML_NAMED_ELEMENT(SearchModel)
    QML_UNCREATABLE("The sidebar model owns it.")
};

struct SearchRowsModelForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::SearchRowsModel)
    QML_NAMED_ELEMENT(SearchRowsModel)
    QML_UNCREATABLE("The search model owns it.")
};

} // namespace mgui
