/*
 * Hands the texts of mgkit::PanelWaiting to QML through a singleton that keeps no state of its
 * own.
 */
#pragma once
// The waiting banner's and caption's texts for QML.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Records/PanelWaiting.hpp"

namespace mgui {

class PanelWaitingTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString caption READ caption CONSTANT)
    Q_PROPERTY(QString sendNow READ sendNow CONSTANT)

public:
    using QObject::QObject;
    QString caption() const { return mgkit::PanelWaiting::caption; }
    QString sendNow() const { return mgkit::PanelWaiting::sendNow; }
    // A method and not a property, since the text depends on its arguments; a QML binding calls it
    // again when the count or title it passes changes.
    Q_INVOKABLE QString summary(int count, const QString& ownerTitle) const { return mgkit::PanelWaiting::summary(count, ownerTitle); }
};

} // namespace mgui
