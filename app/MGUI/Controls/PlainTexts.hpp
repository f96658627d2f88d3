#pragma once
// Outside titles made safe to lay out, for the plain-text components: control and bidirectional
// characters shown, a title longer than a screen cut. One instance for the engine.

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Records/SafeTitle.hpp"

namespace mgui {

class PlainTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // A headline's lines shown before it is elided.
    Q_PROPERTY(int headlineLines READ headlineLines CONSTANT)

public:
    using QObject::QObject;
    Q_INVOKABLE QString title(const QString& text) const { return mgkit::safeTitle(text); }
    Q_INVOKABLE QString headline(const QString& text) const { return mgkit::safeHeadline(text); }
    Q_INVOKABLE QString message(const QString& text) const { return mgkit::safeMessage(text); }
    int headlineLines() const { return mgkit::safeHeadlineLines; }
    // The placeholder texts among the field's own items, made plain: the styles draw a field's
    // hint with a Text left to read tags as rich text.
    Q_INVOKABLE void plainHints(QQuickItem* field) const {
        if (!field) return;
        for (auto* child : field->childItems())
            if (child->inherits("QQuickPlaceholderText")) child->setProperty("textFormat", 0); // Text.PlainText
    }
};

} // namespace mgui
