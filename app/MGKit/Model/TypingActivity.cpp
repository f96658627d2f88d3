/*
 * Turns single keystrokes into a lasting typing state: note() raises it and restarts an idle timer
 * that lowers it, and end() lowers it at once.
 */
#include "MGKit/Model/TypingActivity.hpp"

#include <QPointer>

#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

void TypingActivity::note() {
    set(true);
    QPointer<TypingActivity> self(this);
    // Replacing the handle cancels the previous timer, so a stream of notes never flickers.
    idle_ = clock_->after(idleDelay, [self] {
        if (self) self->set(false);
    });
}

void TypingActivity::end() {
    idle_.reset();
    set(false);
}

void TypingActivity::set(bool typing) {
    if (isTyping_ == typing) return;
    isTyping_ = typing;
    emit isTypingChanged();
}

TypingActivity& typingOf(HostModel& host) {
    static const QString name = QStringLiteral("host-typing");
    // Found by name among the host's direct children, so later calls return the same object and
    // onTyping is set just once, on creation.
    auto* typing = host.findChild<TypingActivity*>(name, Qt::FindDirectChildrenOnly);
    if (typing) return *typing;
    typing = new TypingActivity(Clock::system(), &host);
    typing->setObjectName(name);
    host.onTyping = [typing = QPointer<TypingActivity>(typing)] {
        if (typing) typing->note();
    };
    return *typing;
}

} // namespace mgkit
