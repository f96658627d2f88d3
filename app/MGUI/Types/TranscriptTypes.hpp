/*
 * Exposes the transcript's models to QML in two groups. Some can be declared by a view itself; row
 * states, question cards and media viewers are marked uncreatable and reach the view from C++.
 * Making one of those creatable would let a view hold an instance that its transcript does not
 * know.
 */
#pragma once
// The transcript models of MGKit as QML types.

#include <QObject>
#include <QtQml/qqml.h>

#include "MGKit/Markdown/MarkdownDocument.hpp"
#include "MGKit/Transcript/ChatTranscriptModel.hpp"
#include "MGKit/Transcript/CopyFeedback.hpp"
#include "MGKit/Transcript/DiffModel.hpp"
#include "MGKit/Transcript/MediaGallery.hpp"
#include "MGKit/Transcript/PromptCards.hpp"
#include "MGKit/Transcript/ToolRowWarmUp.hpp"
#include "MGKit/Transcript/TranscriptLinks.hpp"
#include "MGKit/Transcript/TranscriptRowState.hpp"
#include "MGKit/Transcript/WorkingRowState.hpp"

namespace mgui {

struct ChatTranscriptModelForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::ChatTranscriptModel)
    QML_NAMED_ELEMENT(ChatTranscriptModel)
};

// A view takes the state it is given for a row and does not declare its own.
struct TranscriptRowStateForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::TranscriptRowState)
    QML_NAMED_ELEMENT(TranscriptRowState)
    QML_UNCREATABLE("The transcript model hands them out.")
};

// Creatable, so a view can declare a document of its own wherever it shows Markdown.
struct MarkdownDocumentForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::MarkdownDocument)
    QML_NAMED_ELEMENT(MarkdownDocument)
};

struct DiffModelForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::DiffModel)
    QML_NAMED_ELEMENT(DiffModel)
};

struct CopyFeedbackForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::CopyFeedback)
    QML_NAMED_ELEMENT(CopyFeedback)
};

struct WorkingRowStateForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::WorkingRowState)
    QML_NAMED_ELEMENT(WorkingRowState)
};

// The QML name follows the class, ToolRowWarmUpState, and not the header, which is called
// ToolRowWarmUp.
struct ToolRowWarmUpStateForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::ToolRowWarmUpState)
    QML_NAMED_ELEMENT(ToolRowWarmUpState)
};

struct LinkPolicyForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::LinkPolicy)
    QML_NAMED_ELEMENT(LinkPolicy)
};

// The class comes from PromptCards.hpp, so that include has to stay although no name here points
// to it.
struct QuestionCardModelForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::QuestionCardModel)
    QML_NAMED_ELEMENT(QuestionCardModel)
    QML_UNCREATABLE("The transcript hands them out.")
};

struct MediaViewerModelForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::MediaViewerModel)
    QML_NAMED_ELEMENT(MediaViewerModel)
    QML_UNCREATABLE("The transcript opens them.")
};

} // namespace mgui
