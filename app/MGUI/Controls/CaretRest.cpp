/*
 * Filters the whole application's input and sets the shared cursor flash time to 0 after a quiet
 * spell, then back to the remembered rate at the next input. The timer measures the quiet, and
 * resting_ tells whether the 0 is in force.
 */
#include "MGUI/Controls/CaretRest.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

namespace mgui {

CaretRest::CaretRest(std::chrono::milliseconds after, QObject* parent)
    : QObject(parent), flashTime_(QGuiApplication::styleHints()->cursorFlashTime()) {
    timer_.setSingleShot(true);
    timer_.setInterval(after);
    connect(&timer_, &QTimer::timeout, this, &CaretRest::rest);
    connect(QGuiApplication::styleHints(), &QStyleHints::cursorFlashTimeChanged, this, [this](int ms) {
        // Changes made through setHint raise this signal too; without the guard, the 0 set by rest
        // would be stored as the rate to bring back.
        if (setting_) return;
        flashTime_ = ms;
        resting_ = false;
        timer_.start();
    });
    qApp->installEventFilter(this);
    timer_.start();
}

CaretRest::~CaretRest() {
    qApp->removeEventFilter(this);
    if (resting_) setHint(flashTime_);
}

void CaretRest::setRestAfter(std::chrono::milliseconds after) {
    timer_.setInterval(after);
    if (!resting_) timer_.start();
}

bool CaretRest::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::FocusIn:
        wake();
        break;
    default:
        break;
    }
    return false;
}

void CaretRest::wake() {
    timer_.start();
    if (!resting_) return;
    resting_ = false;
    setHint(flashTime_);
}

void CaretRest::rest() {
    // At 0 or below the caret is steady already, with nothing to stop or bring back.
    if (resting_ || flashTime_ <= 0) return;
    resting_ = true;
    // A rate of nought shows the caret steadily.
    setHint(0);
}

void CaretRest::setHint(int ms) {
    setting_ = true;
    QGuiApplication::styleHints()->setCursorFlashTime(ms);
    setting_ = false;
}

} // namespace mgui
