#pragma once
// What the transcript's views ask of the platform and of the rules below them, in one place:
// the clipboard, links (opened only on a click, only web and mail addresses), duration texts,
// the reduce-motion setting and the fixed texts of the transcript screen.

#include <QColor>
#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace mgui {

class TranscriptUi : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool reduceMotion READ reduceMotion CONSTANT)
    Q_PROPERTY(bool screenReader READ screenReader NOTIFY screenReaderChanged)
    Q_PROPERTY(QString loadingText READ loadingText CONSTANT)
    Q_PROPERTY(QString jumpText READ jumpText CONSTANT)
    Q_PROPERTY(QString jumpSymbol READ jumpSymbol CONSTANT)
    Q_PROPERTY(QString queuedHelp READ queuedHelp CONSTANT)
    Q_PROPERTY(QString replyText READ replyText CONSTANT)
    Q_PROPERTY(QString forkText READ forkText CONSTANT)
    Q_PROPERTY(QString copyText READ copyText CONSTANT)

public:
    explicit TranscriptUi(QObject* parent = nullptr);

    // MG_REDUCE_MOTION set to anything but "0" or empty.
    bool reduceMotion() const noexcept { return reduceMotion_; }
    // An assistive technology reads the app (Qt's accessibility is active).
    bool screenReader() const;
    static QString loadingText();
    static QString jumpText();
    static QString jumpSymbol();
    static QString queuedHelp();
    static QString replyText();
    static QString forkText();
    static QString copyText();
    static QVariantMap texts();
    // A label of the media views and the viewer by name ("declined", "close", ...).
    Q_INVOKABLE QString text(const QString& name) const { return texts().value(name).toString(); }

    // Puts the text on the clipboard as it is.
    Q_INVOKABLE void copy(const QString& text) const;
    // A selection's copy: one line loses its list marker.
    Q_INVOKABLE void copySelection(const QString& selection) const;
    Q_INVOKABLE QString plainSelection(const QString& selection) const;
    // A text outside a message selected something: every other shown selection goes.
    Q_INVOKABLE void textSelected(QQuickItem* text) const;
    // Where the keys were before a press on `pressed`: the window's focus, or, when a selection
    // made by a press there holds them (its `keysBeforeSelection`), where they were before that.
    Q_INVOKABLE QQuickItem* keysBeforePress(QQuickItem* pressed) const;
    // Opens a link of agent or host text after a click; false (and nothing opened) for any link
    // that is not http, https or mailto.
    Q_INVOKABLE bool openLink(const QString& link) const;
    Q_INVOKABLE QString linkShown(const QString& link) const;
    Q_INVOKABLE QString duration(double seconds) const;
    // A video's time label ("0:04", "1:02:03").
    Q_INVOKABLE QString clock(double seconds) const;
    // The running time from a start in epoch milliseconds to now.
    Q_INVOKABLE QString elapsed(double startedAtMs, double nowMs) const;
    Q_INVOKABLE double nowMs() const;
    // Whether any of a span of content (its top and height) lies inside a viewport: an endless
    // motion scrolled out of it draws frames for nobody.
    Q_INVOKABLE bool inViewport(double top, double height, double viewTop, double viewHeight) const {
        return height > 0 && viewHeight > 0 && top < viewTop + viewHeight && top + height > viewTop;
    }
    // A question option's mark: a box for several choices, a circle for one.
    Q_INVOKABLE QString optionSymbol(bool isSelected, bool isMultiple) const;
    // The colour the item stands on, tints of its row included; `fallback` under them.
    Q_INVOKABLE QColor backgroundOf(QQuickItem* item, const QColor& fallback) const;

signals:
    void screenReaderChanged();

private:
    bool reduceMotion_ = false;
};

} // namespace mgui
