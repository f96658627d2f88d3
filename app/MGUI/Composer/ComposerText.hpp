/*
 * Gives QML the composer's labels, symbol names and the file chooser's first folder as read-only
 * properties of a singleton. Each property reads a static getter, so C++ can take the same values
 * without an object. Most getters return a literal, while a few pass on texts from mgkit, which
 * keeps those the same in both layers. No state is held, and the properties are CONSTANT: bindings
 * are never told of a change, so a getter must not start to return varying values.
 */
#pragma once
// The words and symbol names of the composer's views, in one place for QML.

#include <QDir>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Chat/ComposerChipsModel.hpp"
#include "MGKit/Chat/WorkingIndicator.hpp"

namespace mgui {

class ComposerText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString send READ send CONSTANT)
    Q_PROPERTY(QString stop READ stop CONSTANT)
    Q_PROPERTY(QString sendSymbol READ sendSymbol CONSTANT)
    Q_PROPERTY(QString stopSymbol READ stopSymbol CONSTANT)
    Q_PROPERTY(QString attach READ attach CONSTANT)
    Q_PROPERTY(QString attachSymbol READ attachSymbol CONSTANT)
    // Where the file chooser starts: the person's home folder, not the app's working folder.
    Q_PROPERTY(QUrl chooserFolder READ chooserFolder CONSTANT)
    Q_PROPERTY(QString newChatAttachSymbol READ newChatAttachSymbol CONSTANT)
    Q_PROPERTY(QString remove READ remove CONSTANT)
    Q_PROPERTY(QString removeSymbol READ removeSymbol CONSTANT)
    Q_PROPERTY(QString chevronSymbol READ chevronSymbol CONSTANT)
    Q_PROPERTY(QString replyTitle READ replyTitle CONSTANT)
    Q_PROPERTY(QString replyPlaceholder READ replyPlaceholder CONSTANT)
    Q_PROPERTY(QString cancel READ cancel CONSTANT)
    Q_PROPERTY(QString save READ save CONSTANT)
    Q_PROPERTY(QString account READ account CONSTANT)
    Q_PROPERTY(QString newTerminal READ newTerminal CONSTANT)
    Q_PROPERTY(QString newTerminalSymbol READ newTerminalSymbol CONSTANT)
    Q_PROPERTY(QString working READ working CONSTANT)
    Q_PROPERTY(QString replySymbol READ replySymbol CONSTANT)
    Q_PROPERTY(QString preparing READ preparing CONSTANT)
    Q_PROPERTY(QString paperclipSymbol READ paperclipSymbol CONSTANT)

public:
    explicit ComposerText(QObject* parent = nullptr) : QObject(parent) {}
    static QString send() { return QStringLiteral("Send"); }
    static QString stop() { return QStringLiteral("Stop"); }
    // The symbol getters return names to look a picture up by, not text to show, so they are not
    // to be translated or reworded like the labels.
    static QString sendSymbol() { return QStringLiteral("arrow.up.circle.fill"); }
    static QString stopSymbol() { return QStringLiteral("stop.circle.fill"); }
    static QString attach() { return QStringLiteral("Attach"); }
    static QString attachSymbol() { return QStringLiteral("paperclip"); }
    static QUrl chooserFolder() { return QUrl::fromLocalFile(QDir::homePath()); }
    // Differs from attachSymbol on purpose of use: a new chat's attach button has its own
    // property, so either symbol can change alone.
    static QString newChatAttachSymbol() { return QStringLiteral("plus"); }
    // Taken from the chip texts rather than written again, so a new wording there reaches QML as
    // well.
    static QString remove() { return mgkit::ComposerChipText::remove; }
    static QString removeSymbol() { return mgkit::ComposerChipText::removeSymbol; }
    static QString chevronSymbol() { return QStringLiteral("chevron.down"); }
    static QString replyTitle() { return QStringLiteral("Reply"); }
    // The escape is the single ellipsis character, not three dots, and keeps the source plain
    // ASCII.
    static QString replyPlaceholder() { return QStringLiteral("Reply\u2026"); }
    static QString cancel() { return QStringLiteral("Cancel"); }
    static QString save() { return QStringLiteral("Save"); }
    static QString account() { return QStringLiteral("Account"); }
    static QString newTerminal() { return QStringLiteral("New Terminal"); }
    static QString newTerminalSymbol() { return QStringLiteral("terminal"); }
    static QString working() { return mgkit::WorkingIndicatorText::working; }
    // The same name as attachSymbol today, but a separate property; changing one leaves the other
    // as it is.
    static QString paperclipSymbol() { return QStringLiteral("paperclip"); }
    static QString preparing() { return mgkit::ComposerChipText::preparing; }
    static QString replySymbol() { return QStringLiteral("arrowshape.turn.up.left"); }
};

} // namespace mgui
