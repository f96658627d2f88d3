/*
 * Registers the composer's classes with QML from outside, so their own headers need no QML macros.
 * Types marked uncreatable can still be named in QML, for instance as a property's type, but an
 * attempt to create one fails with the given message. The others can be written as elements in a
 * view, which then makes its own instance.
 */
#pragma once
// The composer's MGKit models as QML types.

#include <QObject>
#include <QtQml/qqml.h>

#include "MGKit/Chat/ChatController.hpp"
#include "MGKit/Chat/NewChatComposer.hpp"
#include "MGKit/Chat/WorkingIndicator.hpp"

namespace mgui {

struct ChatControllerForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::ChatController)
    QML_NAMED_ELEMENT(ChatController)
};

struct NewChatComposerModelForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::NewChatComposerModel)
    QML_NAMED_ELEMENT(NewChatComposerModel)
};

// QML receives a composer from C++ and binds to it; the name is there for typed properties and
// enums.
struct ComposerModelForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::ComposerModel)
    QML_NAMED_ELEMENT(ComposerModel)
    QML_UNCREATABLE("Composers come from their chat or screen.")
};

struct ReplyDraftForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::ReplyDraft)
    QML_NAMED_ELEMENT(ReplyDraft)
    QML_UNCREATABLE("A composer opens its reply drafts.")
};

struct ComposerDraftsForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::ComposerDrafts)
    QML_NAMED_ELEMENT(ComposerDrafts)
    QML_UNCREATABLE("The window keeps one.")
};

// Views get the list ready-made, so its lifetime is not tied to the element that shows it.
struct SuggestionListModelForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::SuggestionListModel)
    QML_NAMED_ELEMENT(SuggestionListModel)
    QML_UNCREATABLE("A composer's controller hands it out.")
};

// Creatable: a reply sheet shows its own composer's chips.
struct ComposerChipsModelForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::ComposerChipsModel)
    QML_NAMED_ELEMENT(ComposerChipsModel)
};

struct WorkingIndicatorModelForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::WorkingIndicatorModel)
    QML_NAMED_ELEMENT(WorkingIndicatorModel)
};

} // namespace mgui
