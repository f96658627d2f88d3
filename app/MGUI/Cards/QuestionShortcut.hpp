#pragma once
// Which open question card of a window Ctrl+Return submits. Two cards may be open at once (two
// panes, or two questions of one chat), and two enabled shortcuts of one key are ambiguous, so
// that neither fires: each card asks this object whether it is the one. The card holding the
// focus is; else the card nearest the focus (in the pane or chat being worked in), the lowest
// of those on screen (the newest question); without focus, the lowest card of the window.

#include <vector>

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace mgui {

// The card among `cards` that Ctrl+Return submits while `focus` has the keyboard focus (none
// when no item has it); none when `cards` is empty.
QQuickItem* questionShortcutTarget(const std::vector<QQuickItem*>& cards, const QQuickItem* focus);

class QuestionShortcut : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The card this stands for, and whether it takes an answer now (open and shown).
    Q_PROPERTY(QQuickItem* card READ card WRITE setCard NOTIFY cardChanged)
    Q_PROPERTY(bool open READ isOpen WRITE setOpen NOTIFY openChanged)
    // This card's shortcut is the window's.
    Q_PROPERTY(bool active READ isActive NOTIFY activeChanged)

public:
    explicit QuestionShortcut(QObject* parent = nullptr);
    ~QuestionShortcut() override;

    QQuickItem* card() const { return card_; }
    void setCard(QQuickItem* card);
    bool isOpen() const noexcept { return open_; }
    void setOpen(bool open);
    bool isActive() const noexcept { return active_; }

signals:
    void cardChanged();
    void openChanged();
    void activeChanged();

private:
    void watchWindow();
    void setActive(bool active);
    // Every card's `active` worked out again.
    static void updateAll();

    QPointer<QQuickItem> card_;
    QPointer<QQuickWindow> window_;
    bool open_ = false;
    bool active_ = false;
    QMetaObject::Connection windowWatch_, focusWatch_;
};

} // namespace mgui
