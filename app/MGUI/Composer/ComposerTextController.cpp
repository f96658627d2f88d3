/*
 * Stands between a QML text field and the composer, suggestion list and chat it works on. Key
 * presses pass through classify, which only decides, and keyPressed, which turns the outcome into
 * a signal or a return value. Pasted and dropped files or images are staged in the composer. The
 * three objects are held by QPointer and may vanish at any time, so they are tested before use.
 * Focus is reported to the composer in pairs: whoever was told that the field has focus is also
 * told when it loses it.
 */
#include "ComposerTextController.hpp"

#include <algorithm>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace mgui {

using mgkit::ComposerKey;

ComposerTextController::ComposerTextController(QObject* parent) : QObject(parent) {}

// The composer outlives its fields (the window keeps it per chat): a field that goes takes its
// focus with it.
ComposerTextController::~ComposerTextController() {
    if (composer_ && focused_) composer_->fieldFocusChanged(this, false);
}

void ComposerTextController::setComposer(mgkit::ComposerModel* composer) {
    if (composer_ == composer) return;
    // The old composer must hear of the loss before the pointer is replaced; otherwise it would go
    // on counting this field as focused.
    if (composer_ && focused_) composer_->fieldFocusChanged(this, false);
    composer_ = composer;
    if (composer_ && focused_) composer_->fieldFocusChanged(this, true);
    emit inputsChanged();
}

void ComposerTextController::setFocused(bool focused) {
    if (focused_ == focused) return;
    focused_ = focused;
    if (composer_) composer_->fieldFocusChanged(this, focused_);
    emit inputsChanged();
}

void ComposerTextController::selectionMoved(int start, int end) {
    if (!composer_ || !focused_) return;
    // A selection the composer already has is not written again, so a field that mirrors the
    // composer does not send its own update back.
    if (composer_->selectionStart() != start || composer_->selectionEnd() != end) composer_->select(start, end);
}

void ComposerTextController::setSuggestions(mgkit::SuggestionListModel* suggestions) {
    if (suggestions_ == suggestions) return;
    suggestions_ = suggestions;
    emit inputsChanged();
}

void ComposerTextController::setChat(mgkit::ChatController* chat) {
    if (chat_ == chat) return;
    chat_ = chat;
    emit inputsChanged();
}

// Works on its arguments alone, and either callback may be empty. Order matters: Return completes
// a suggestion if steer takes it and sends only if steer declines. Shift+Return that steer
// declines ends as unhandled, which leaves the line break to the field.
ComposerTextController::Outcome ComposerTextController::classify(int key, Qt::KeyboardModifiers modifiers,
                                                                 const std::function<bool(ComposerKey)>& steer,
                                                                 const std::function<bool()>& escape) {
    // The suggestion keys go to the list first, whatever modifiers are held.
    std::optional<ComposerKey> steering;
    switch (key) {
    case Qt::Key_Up: steering = ComposerKey::up; break;
    case Qt::Key_Down: steering = ComposerKey::down; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    // Qt usually reports Shift+Tab as Key_Backtab, so both keys are listed.
    case Qt::Key_Backtab: steering = ComposerKey::complete; break;
    case Qt::Key_Escape: steering = ComposerKey::escape; break;
    default: break;
    }
    if (steering && steer && steer(*steering)) return Outcome::steered;
    // Shift alone holds back sending; Ctrl+Return, for one, sends too.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(modifiers & Qt::ShiftModifier)) return Outcome::send;
    // Tab never inserts a tab: it moves the focus.
    if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && (modifiers & Qt::ShiftModifier))) return Outcome::focusPrevious;
    if (key == Qt::Key_Tab) return Outcome::focusNext;
    // Calling escape does the work as well as asking, so it runs only after the suggestion list
    // has declined the key.
    if (key == Qt::Key_Escape && escape && escape()) return Outcome::escape;
    return Outcome::unhandled;
}

bool ComposerTextController::keyPressed(int key, int modifiers) {
    auto steer = [this](ComposerKey k) { return suggestions_ && suggestions_->steer(int(k)); };
    auto escape = [this] { return chat_ && chat_->escape(); };
    switch (classify(key, Qt::KeyboardModifiers(modifiers), steer, escape)) {
    case Outcome::unhandled: return false;
    case Outcome::send: emit sendRequested(); return true;
    case Outcome::focusNext: emit focusNextRequested(false); return true;
    case Outcome::focusPrevious: emit focusNextRequested(true); return true;
    case Outcome::steered:
    case Outcome::escape: return true;
    }
    return false;
}

bool ComposerTextController::stage(const QMimeData& data, mgkit::ComposerModel& composer) {
    QStringList files;
    // Web addresses are passed over. Data with one https link and an image leaves files empty, and
    // the image is staged instead.
    for (const auto& url : data.urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    if (!files.isEmpty()) {
        composer.stage(files);
        return true;
    }
    if (!data.hasImage()) return false;
    const auto image = qvariant_cast<QImage>(data.imageData());
    if (image.isNull()) return false;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The image is encoded again as PNG whatever its source format, so the bytes agree with the
    // name given below. A failed encoding stages nothing.
    if (!image.save(&buffer, "PNG") || png.isEmpty()) return false;
    composer.stageData(png, QStringLiteral("pasted.png"));
    return true;
}

bool ComposerTextController::paste() {
    const auto* data = QGuiApplication::clipboard()->mimeData();
    // False leaves the paste to the field, which can then insert text.
    return composer_ && data && stage(*data, *composer_);
}

bool ComposerTextController::accepts(const QStringList& formats, bool hasUrls) {
    return hasUrls || std::any_of(formats.begin(), formats.end(), [](const QString& f) { return f.startsWith(QLatin1String("image/")); });
}

bool ComposerTextController::drop(const QList<QUrl>& urls, const QVariantMap& data) {
    if (!composer_) return false;
    std::vector<mgkit::ItemProvider> items;
    for (const auto& url : urls)
        if (url.isLocalFile()) items.push_back(mgkit::ItemProvider{url.toLocalFile(), {}, {}});
    if (items.empty()) {
        mgkit::ItemProvider image;
        // All image formats of a drop go into one item, as forms of the same picture: image/jpeg
        // and image/png together make one item with two representations, not two attachments.
        for (auto it = data.begin(); it != data.end(); ++it)
            if (it.key().startsWith(QLatin1String("image/"))) image.representations.emplace_back(it.key(), it.value().toByteArray());
        if (!image.representations.empty()) items.push_back(std::move(image));
    }
    return composer_->stage(std::move(items));
}

qreal ComposerTextController::fieldHeight(qreal contentHeight, qreal lineHeight, qreal windowHeight) {
    // A window height of 0 or less gives no share to reckon with, so the line limit alone sets the
    // cap.
    const qreal cap = windowHeight > 0 ? mgkit::ComposerMetrics::maxTextHeight(lineHeight, windowHeight)
                                       : lineHeight * mgkit::ComposerMetrics::maxLines;
    // std::clamp needs its lower bound not above its upper, hence the max for very low windows.
    // With a line of 20 and a cap of 240, content of 300 gives 240 and content of 0 gives 20.
    return std::clamp(contentHeight, lineHeight, std::max(cap, lineHeight));
}

} // namespace mgui
