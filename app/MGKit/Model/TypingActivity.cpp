#include "MGKit/Model/TypingActivity.hpp"

#include <QPointer>

namespace mgkit {

void TypingActivity::note() {
    set(true);
    QPointer<TypingActivity> self(this);
    // Replacing the handle cancels the previous timer, so a stream of notes never flickers.
    idle_ = clock_.after(idleDelay, [self] {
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

} // namespace mgkit
