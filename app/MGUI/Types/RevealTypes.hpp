#pragma once
// The window's reveal requests as a QML type, for the transcripts that take them.

#include <QObject>
#include <QtQml/qqml.h>

#include "MGKit/Transcript/TranscriptReveal.hpp"

namespace mgui {

struct TranscriptRevealForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::TranscriptReveal)
    QML_NAMED_ELEMENT(TranscriptReveal)
    QML_UNCREATABLE("The app model holds the window's one.")
};

} // namespace mgui
