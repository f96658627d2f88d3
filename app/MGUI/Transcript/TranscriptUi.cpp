/*
 * Serves the transcript's UI with fixed labels, formatted durations and link text, and carries out
 * its clipboard, link and focus requests. Most calls are thin passes to the mgkit helpers, so
 * wording and parsing rules live there and not here. The one piece of shared state is a
 * process-wide accessibility observer: each TranscriptUi enters itself there when constructed, and
 * a change in activation reaches all live ones as a signal, after which screenReader() gives the
 * new answer.
 */
#include "MGUI/Transcript/TranscriptUi.hpp"

#include <QAccessible>
#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>

#include "MGKit/Transcript/ChatTranscriptModel.hpp"
#include "MGKit/Transcript/DurationText.hpp"
#include "MGKit/Model/ReduceMotion.hpp"
#include "MGKit/Transcript/PromptCards.hpp"
#include "MGKit/Transcript/SelectionCopy.hpp"
#include "MGKit/Transcript/TranscriptLinks.hpp"
#include "MGUI/Controls/BackgroundBehind.hpp"
#include "MGUI/Transcript/MessageSelection.hpp"

namespace mgui {

namespace {

// Tells every TranscriptUi when a screen reader comes or goes.
class ScreenReaderWatch : public QAccessible::ActivationObserver {
public:
    // Built on the first call, which the first TranscriptUi makes, so the observer is installed
    // once however many are constructed.
    static ScreenReaderWatch& shared() {
        static ScreenReaderWatch watch;
        return watch;
    }
    // Weak pointers: a destroyed TranscriptUi reads as null here and is skipped, so its destructor
    // need not unregister.
    QList<QPointer<TranscriptUi>> listeners;

private:
    ScreenReaderWatch() { QAccessible::installActivationObserver(this); }
    // The new state is not passed on: listeners are only told to ask again, and screenReader()
    // reads it from QAccessible.
    void accessibilityActiveChanged(bool) override {
        for (const auto& l : listeners)
            if (l) emit l->screenReaderChanged();
    }
};

} // namespace

// The motion preference is read here, at construction, whereas the screen reader's state is asked
// afresh on each call.
TranscriptUi::TranscriptUi(QObject* parent) : QObject(parent), reduceMotion_(mgkit::reduceMotionRequested()) {
    ScreenReaderWatch::shared().listeners << QPointer<TranscriptUi>(this);
}

bool TranscriptUi::screenReader() const { return QAccessible::isActive(); }

// This text is decoded as UTF-8, the ones below as Latin-1, one character per byte: a multi-byte
// character put in one of those would show as several wrong ones.
QString TranscriptUi::loadingText() { return QString::fromUtf8(mgkit::ChatTranscriptModel::loadingText); }
QString TranscriptUi::jumpText() { return QString::fromLatin1(mgkit::ChatTranscriptModel::jumpText); }
QString TranscriptUi::jumpSymbol() { return QString::fromLatin1(mgkit::ChatTranscriptModel::jumpSymbol); }
QString TranscriptUi::queuedHelp() { return QString::fromLatin1(mgkit::ChatTranscriptModel::queuedHelp); }
QString TranscriptUi::replyText() { return QString::fromLatin1(mgkit::SelectionCopy::replyText); }
QString TranscriptUi::forkText() { return QString::fromLatin1(mgkit::SelectionCopy::forkText); }
QString TranscriptUi::copyText() { return QString::fromLatin1(mgkit::SelectionCopy::copyText); }

// The keys are looked up as plain strings, so renaming one here breaks its readers without a
// compile error.
QVariantMap TranscriptUi::texts() {
    return {
        {QStringLiteral("declined"), QStringLiteral("Declined")},
        {QStringLiteral("attachedFile"), QStringLiteral("Attached file")},
        {QStringLiteral("showInFolder"), QStringLiteral("Show in Folder")},
        {QStringLiteral("close"), QStringLiteral("Close")},
        {QStringLiteral("previous"), QStringLiteral("Previous")},
        {QStringLiteral("next"), QStringLiteral("Next")},
        {QStringLiteral("zoomIn"), QStringLiteral("Zoom In")},
        {QStringLiteral("zoomOut"), QStringLiteral("Zoom Out")},
        {QStringLiteral("zoomToFit"), QStringLiteral("Zoom to Fit")},
        {QStringLiteral("fit"), QStringLiteral("Fit")},
        {QStringLiteral("play"), QStringLiteral("Play")},
        {QStringLiteral("pause"), QStringLiteral("Pause")},
        {QStringLiteral("position"), QStringLiteral("Position")},
        {QStringLiteral("image"), QStringLiteral("Image")},
        {QStringLiteral("video"), QStringLiteral("Video")},
        {QStringLiteral("videoCannotPlay"), QStringLiteral("This video can't be played here")},
        {QStringLiteral("zoom"), QStringLiteral("Zoom")},
        {QStringLiteral("mute"), QStringLiteral("Mute")},
        {QStringLiteral("unmute"), QStringLiteral("Unmute")},
        {QStringLiteral("volume"), QStringLiteral("Volume")},
    };
}

void TranscriptUi::copy(const QString& text) const {
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

void TranscriptUi::textSelected(QQuickItem* text) const { MessageSelection::textSelected(text); }

// Finds the item to give the keys back to after a selection. With the focus in a field, a press in
// text A returns the field; if A then holds the focus with `keysBeforeSelection` set to the field,
// a press in text B returns the field too, not A.
QQuickItem* TranscriptUi::keysBeforePress(QQuickItem* pressed) const {
    auto* window = pressed ? pressed->window() : nullptr;
    auto* focus = window ? window->activeFocusItem() : nullptr;
    if (!focus) return nullptr;
    // An unset or null property converts to a null pointer and falls through to the focus item
    // itself.
    if (auto* before = focus->property("keysBeforeSelection").value<QQuickItem*>()) return before;
    // A second drag in the text that holds them keeps where they were before the first.
    return focus == pressed ? nullptr : focus;
}

// An empty selection leaves the clipboard as it was instead of clearing it.
void TranscriptUi::copySelection(const QString& selection) const {
    if (selection.isEmpty()) return;
    copy(mgkit::SelectionCopy::plainText(selection));
}

QString TranscriptUi::plainSelection(const QString& selection) const { return mgkit::SelectionCopy::plainText(selection); }

// A link that `openable` turns down never reaches the desktop; true means that the desktop also
// accepted the URL.
bool TranscriptUi::openLink(const QString& link) const {
    const auto url = mgkit::TranscriptLinks::openable(link);
    return url && QDesktopServices::openUrl(*url);
}

QColor TranscriptUi::backgroundOf(QQuickItem* item, const QColor& fallback) const { return backgroundBehind(item, fallback); }

QString TranscriptUi::linkShown(const QString& link) const { return mgkit::TranscriptLinks::shown(link); }

QString TranscriptUi::duration(double seconds) const { return mgkit::DurationText::format(seconds); }

QString TranscriptUi::clock(double seconds) const { return mgkit::DurationText::clock(seconds); }

// Both times are milliseconds on the same clock, as nowMs() gives them: 10000 to 12500 is
// formatted as 2.5 seconds.
QString TranscriptUi::elapsed(double startedAtMs, double nowMs) const {
    return mgkit::DurationText::format((nowMs - startedAtMs) / 1000.0);
}

QString TranscriptUi::optionSymbol(bool isSelected, bool isMultiple) const {
    return mgkit::PromptCards::optionSymbol(isSelected, isMultiple);
}

// A double holds present-day epoch milliseconds exactly, so nothing is lost in the conversion.
double TranscriptUi::nowMs() const { return double(QDateTime::currentMSecsSinceEpoch()); }

} // namespace mgui
