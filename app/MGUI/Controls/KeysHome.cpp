#include "MGUI/Controls/KeysHome.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QTimer>

namespace mgui {

bool KeysRest::stays() const {
    // A popup or sheet holds the keys while it shows; they settle once it closed.
    if (popupOpen) return true;
    if (!focusShown) return false;
    if (focusTakesTyping) return true;
    if (popupClosedFromPointer) return false;
    // Walked to by Tab or the arrows: the keyboard's own way round the window.
    if (last == Input::navigationKey) return true;
    // A press that selects text gives it the keys, for the copy; a press inside a popup (its
    // Cancel, its entry) is not such a press.
    if (focusHoldsSelection) return last == Input::mouse && !pressInPopup;
    return !focusGivesKeysHome;
}

KeysRest::Input KeysRest::inputOf(int key) {
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Space:
    case Qt::Key_Menu:
    case Qt::Key_F10:
        return Input::navigationKey;
    default:
        return Input::otherKey;
    }
}

namespace {

bool holdsSelection(const QQuickItem* item) {
    if (item->property("keysBeforeSelection").isValid()) return true;
    const auto readOnly = item->property("readOnly");
    return readOnly.isValid() && readOnly.toBool() && (item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput"));
}

bool givesKeysHome(const QQuickItem* item) {
    for (auto* i = item; i; i = i->parentItem())
        if (i->property("givesKeysHome").toBool()) return true;
    return false;
}

// A list that moves by its own keys, whose letters go on home.
bool inTypesHome(const QQuickItem* item) {
    for (auto* i = item; i; i = i->parentItem())
        if (i->property("typesHome").toBool()) return true;
    return false;
}

bool shown(const QQuickItem* item) { return item && item->window() && item->isVisible() && item->isEnabled(); }

bool inPopup(const QQuickItem* item) {
    for (auto* i = item; i; i = i->parentItem())
        if (i->inherits("QQuickPopupItem")) return true;
    return false;
}

} // namespace

bool takesTyping(const QQuickItem* item) {
    if (!item) return false;
    if (item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput")) return !item->property("readOnly").toBool();
    if (item->property("takesKeys").toBool()) return true;
    for (auto* i = item; i; i = i->parentItem())
        if (i->inherits("mgui::TerminalView") || i->inherits("QQuickWebEngineView")) return true;
    return false;
}

WindowKeys::WindowKeys(QQuickWindow* window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("window-keys"));
    window->installEventFilter(this);
    connect(window, &QQuickWindow::activeFocusItemChanged, this, [this] {
        if (auto* focus = window_->activeFocusItem(); focus && !inPopup(focus)) outside_ = focus;
        settleLater();
    });
}

WindowKeys* WindowKeys::of(QQuickWindow* window) {
    if (!window) return nullptr;
    if (auto* keys = window->findChild<WindowKeys*>(QString(), Qt::FindDirectChildrenOnly)) return keys;
    return new WindowKeys(window);
}

void WindowKeys::offer(QQuickItem* field) {
    if (!field) return;
    std::erase_if(offers_, [field](const auto& o) { return !o || o == field; });
    offers_.emplace_back(field);
    // Shown by the keyboard's own walk (the sidebar's arrows), or by a click on a list that
    // keeps its arrows, the keys stay where they are; the field takes what is typed there.
    const bool listClicked = last_ == KeysRest::Input::mouse && inTypesHome(window_->activeFocusItem());
    if (last_ != KeysRest::Input::navigationKey && !listClicked) {
        claim_ = field;
        // At once as well: what comes in the same event (the click's own focus) is set right
        // when the keys settle.
        if (shown(field) && !popupOpen() && !held_) field->forceActiveFocus(Qt::OtherFocusReason);
    }
    settleLater();
}

QQuickItem* WindowKeys::home() const {
    for (auto it = offers_.rbegin(); it != offers_.rend(); ++it)
        if (shown(*it)) return *it;
    return nullptr;
}

void WindowKeys::leave(QQuickItem* field) {
    leaving_ = field;
    settleLater();
}

void WindowKeys::settleLater() {
    if (scheduled_) return;
    scheduled_ = true;
    // After the event that moved them is done with: its own focus changes come first.
    QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        settle();
    });
}

bool WindowKeys::popupOpen() {
    auto* content = window_->contentItem();
    if (!content) return false;
    // The overlay stands in the window's content item.
    for (auto* child : content->childItems()) {
        if (!child->inherits("QQuickOverlay")) continue;
        // A popup that shows or hides without moving the keys still makes them settle.
        if (overlay_ != child) {
            overlay_ = child;
            connect(child, &QQuickItem::visibleChildrenChanged, this, &WindowKeys::settleLater);
        }
        if (!child->isVisible()) continue;
        for (auto* item : child->childItems()) {
            if (!item->isVisible()) continue;
            // Tool tips show beside the keys; they never hold them.
            auto* popup = item->parent();
            if (popup && popup->inherits("QQuickToolTip")) continue;
            if (item->inherits("QQuickPopupItem")) return true;
        }
    }
    return false;
}

void WindowKeys::settle() {
    // The release settles them: a button that loses the keys mid-press drops its click.
    if (held_) return;
    auto* focus = window_->activeFocusItem();
    if (focus == window_->contentItem()) focus = nullptr;
    const bool popup = popupOpen();
    const bool closed = popupWasOpen_ && !popup;
    // Opened by a click on what had the keys, which Qt gives them back to at the close.
    if (popup && !popupWasOpen_) opener_ = last_ == KeysRest::Input::mouse ? outside_ : nullptr;
    popupWasOpen_ = popup;
    if (!popup && claim_) {
        auto claim = std::exchange(claim_, nullptr);
        // A list clicked into keeps its arrows; the field takes its letters.
        const bool listClicked = last_ == KeysRest::Input::mouse && inTypesHome(focus);
        if (shown(claim) && !listClicked) {
            leaving_ = nullptr;
            if (focus != claim) claim->forceActiveFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (!popup && leaving_) {
        const bool left = std::exchange(leaving_, nullptr) == focus;
        if (auto* to = home(); left && to && to != focus) {
            to->forceActiveFocus(Qt::OtherFocusReason);
            return;
        }
    }
    KeysRest rest;
    rest.popupOpen = popup;
    rest.focusShown = shown(focus);
    rest.focusTakesTyping = takesTyping(focus);
    rest.focusHoldsSelection = focus && holdsSelection(focus);
    rest.focusGivesKeysHome = givesKeysHome(focus);
    rest.last = last_;
    rest.pressInPopup = pressInPopup_;
    rest.popupClosedFromPointer = closed && opener_ && focus == opener_;
    if (rest.stays()) return;
    if (auto* to = home(); to && to != focus) to->forceActiveFocus(Qt::OtherFocusReason);
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            last_ = KeysRest::Input::mouse;
            pressInPopup_ = popupOpen();
            held_ = true;
            break;
        case QEvent::MouseButtonRelease:
            last_ = KeysRest::Input::mouse;
            held_ = static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
            // A click that took no keys may still have moved the screen under them.
            settleLater();
            break;
        case QEvent::FocusOut:
            // The window left mid-press gets no release.
            held_ = false;
            break;
        case QEvent::KeyPress: {
            const auto& key = *static_cast<QKeyEvent*>(event);
            last_ = KeysRest::inputOf(key.key());
            // Delivered to whatever has the keys once this returns: home, when the letter was
            // typed on a list that keeps only its arrows.
            if (typesHome(key)) {
                last_ = KeysRest::Input::otherKey;
                if (auto* to = home(); to && !popupOpen()) to->forceActiveFocus(Qt::OtherFocusReason);
            }
            break;
        }
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool WindowKeys::typesHome(const QKeyEvent& key) const {
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const auto text = key.text();
    if (text.isEmpty() || !text.at(0).isPrint()) return false;
    auto* focus = window_->activeFocusItem();
    return focus && inTypesHome(focus) && !takesTyping(focus);
}

void KeysHome::offer(QQuickItem* field) const {
    if (auto* keys = field ? WindowKeys::of(field->window()) : nullptr) keys->offer(field);
}

void KeysHome::settle(QQuickItem* item) const {
    if (auto* keys = item ? WindowKeys::of(item->window()) : nullptr) keys->settleLater();
}

void KeysHome::leave(QQuickItem* field) const {
    if (auto* keys = field ? WindowKeys::of(field->window()) : nullptr) keys->leave(field);
}

QQuickItem* KeysHome::homeOf(QQuickItem* item) const {
    auto* keys = item ? WindowKeys::of(item->window()) : nullptr;
    return keys ? keys->home() : nullptr;
}

} // namespace mgui
