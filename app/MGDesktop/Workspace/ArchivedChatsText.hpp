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

public:
    using QObject::QObject;
    static QString listTitle();
    static QString hint();
    static QString removeMessage();
    static QString removeConfirmation();
    static QString remove();
    // "Remove “Title”?"
    Q_INVOKABLE static QString removeQuestion(const QString& chatTitle);
};

} // namespace mgdesktop
