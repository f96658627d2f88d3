#pragma once
// The host list as QML sees it: a type the app model hands out, never made in QML.

#include <QObject>
#include <QtQml/qqml.h>

#include "MGDesktop/Hosts/HostList.hpp"

namespace mgdesktop {

struct HostListForeign {
    Q_GADGET
    QML_FOREIGN(mgdesktop::HostList)
    QML_NAMED_ELEMENT(HostList)
    QML_UNCREATABLE("The app model owns it.")
};

} // namespace mgdesktop
