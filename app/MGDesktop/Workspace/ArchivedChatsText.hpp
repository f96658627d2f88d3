#pragma once
// The archived chats button's fixed texts, for QML: the workspace's tab bar and the free chats
// list show the same button over their own chats.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace mgdesktop {

class ArchivedChatsText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString listTitle READ listTitle CONSTANT)
    Q_PROPERTY(QString hint READ hint CONSTANT)
    Q_PROPERTY(QString removeMessage READ removeMessage CONSTANT)
    Q_PROPERTY(QString removeConfirmation READ removeConfirmation CONSTANT)
    Q_PROPERTY(QString remove READ remove CONSTANT)
    Q_PROPERTY(QString symbol READ symbol CONSTANT)
    Q_PROPERTY(QString removeSymbol READ removeSymbol CONSTANT)

public:
    using QObject::QObject;
    static QString listTitle();
    static QString hint();
    static QString removeMessage();
    static QString removeConfirmation();
    static QString remove();
    static QString symbol() { return QStringLiteral("archivebox"); }
    static QString removeSymbol() { return QStringLiteral("trash"); }
    // "Remove “Title”?"
    Q_INVOKABLE static QString removeQuestion(const QString& chatTitle);
    // The list's height for `count` rows of 28 points 2 apart, within the room the window has
    // for the popover (less its title, hint and padding); the rows' full height before the room
    // is known (infinite).
    Q_INVOKABLE static double listHeight(int count, double room);
};

} // namespace mgdesktop
