#pragma once
// Where a window's keys go home: the one place that gives them back after a move or a close.
// Screens offer the field typing is expected in as it comes on screen (the shown chat's
// composer, a screen's first field); the newest offer still shown is home. Whenever the keys come
// to rest, after a click, a popup or sheet closed, or a screen shown, they go home when they
// are nowhere, on text the person is no longer selecting, or on a control clicked only to move
// (`givesKeysHome`); a field that takes typing, a place reached by the keyboard's own moves and
// every other control keep them. A list that moves by its own keys (`typesHome`) keeps them
// after a click too, and the letters typed there go on home. Nothing moves the keys while a
// mouse button is held: a control losing them mid-press drops its click.

#include <vector>

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QKeyEvent;
class QQuickWindow;

namespace mgui {

// The rules, apart from the window, so they are tested without one.
struct KeysRest {
    enum class Input { none, mouse, navigationKey, otherKey };
    bool popupOpen = false;
    bool focusShown = false;      // the keys are on an item that shows
    bool focusTakesTyping = false;
    bool focusHoldsSelection = false; // read-only text, or a message's selection
    bool focusGivesKeysHome = false;  // a place clicked only to move (a sidebar list)
    Input last = Input::none;
    bool pressInPopup = false;    // the last mouse press went to a popup
    // A popup or sheet opened by a click has just closed, and the keys went back to the control
    // clicked to open it, which was only the way to it. One opened by a key leaves them there.
    bool popupClosedFromPointer = false;
    // Whether the keys stay where they are.
    bool stays() const;
    static Input inputOf(int key);
};

class WindowKeys : public QObject {
    Q_OBJECT
public:
    explicit WindowKeys(QQuickWindow* window);
    static WindowKeys* of(QQuickWindow* window);

    void offer(QQuickItem* field);
    QQuickItem* home() const;
    void settleLater();
    // The field the keys are in is done with (a search opened its hit): they go home.
    void leave(QQuickItem* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void settle();
    bool popupOpen();
    bool typesHome(const QKeyEvent& key) const;

    QQuickWindow* window_;
    std::vector<QPointer<QQuickItem>> offers_;
    // A field just shown takes the keys at the next rest, wherever they are.
    QPointer<QQuickItem> claim_;
    KeysRest::Input last_ = KeysRest::Input::none;
    bool pressInPopup_ = false;
    bool held_ = false;
    QPointer<QQuickItem> leaving_;
    bool popupWasOpen_ = false;
    // Where the keys were last outside every popup, and so when a popup opened by a click did.
    QPointer<QQuickItem> outside_;
    QPointer<QQuickItem> opener_;
    QPointer<QQuickItem> overlay_;
    bool scheduled_ = false;
};

class KeysHome : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // The field comes on screen: it takes the keys, and is home while it shows.
    Q_INVOKABLE void offer(QQuickItem* field) const;
    // Something closed or moved near `item`: the keys settle in its window.
    Q_INVOKABLE void settle(QQuickItem* item) const;
    // The field is done with: the keys go home from it.
    Q_INVOKABLE void leave(QQuickItem* field) const;
    Q_INVOKABLE QQuickItem* homeOf(QQuickItem* item) const;
};

// Whether an item takes the person's typing: an editable text, a terminal, a web page.
bool takesTyping(const QQuickItem* item);

} // namespace mgui
