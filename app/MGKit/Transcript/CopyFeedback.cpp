#include "MGKit/Transcript/CopyFeedback.hpp"

namespace mgkit {

void CopyFeedback::copied() {
    const auto stamp = ++stamps_;
    copiedAt_ = stamp;
    emit changed();
    // An earlier click's reset leaves a later click's feedback alone.
    reset_ = clock_.after(feedbackDuration, [this, stamp] {
        if (copiedAt_ != stamp) return;
        copiedAt_ = 0;
        emit changed();
    });
}

} // namespace mgkit
