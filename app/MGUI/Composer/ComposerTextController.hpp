#pragma once
// The rules of a composer's text field that QML's TextEdit cannot state: the keys (the suggestion
// list first, Return sends, Shift+Return breaks the line, Tab moves focus, Escape stops a turn),
// paste (files, then an image as "pasted.png", then text), drops, and the height (one line at
// least, twelve or 40 % of the window at most).

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Chat/ChatController.hpp"

class QMimeData;

namespace mgui {

class ComposerTextController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgkit::ComposerModel* composer READ composer WRITE setComposer NOTIFY inputsChanged)
    Q_PROPERTY(mgkit::SuggestionListModel* suggestions READ suggestions WRITE setSuggestions NOTIFY inputsChanged)
    // The chat whose turn Escape stops; none for composers of no chat.
    Q_PROPERTY(mgkit::ChatController* chat READ chat WRITE setChat NOTIFY inputsChanged)
    // The field has the keyboard focus. The composer hears of it, and only the focused field
    // reports its selection: another field showing the same chat must not move the cursor.
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY inputsChanged)

public:
    enum class Outcome : std::uint8_t { unhandled, steered, send, escape, focusNext, focusPrevious };

    explicit ComposerTextController(QObject* parent = nullptr);
    ~ComposerTextController() override;

    mgkit::ComposerModel* composer() const { return composer_.data(); }
    void setComposer(mgkit::ComposerModel* composer);
    mgkit::SuggestionListModel* suggestions() const { return suggestions_.data(); }
    void setSuggestions(mgkit::SuggestionListModel* suggestions);
    mgkit::ChatController* chat() const { return chat_.data(); }
    void setChat(mgkit::ChatController* chat);
    bool focused() const noexcept { return focused_; }
    void setFocused(bool focused);
    // The field's selection moved (UTF-16 positions); written to the composer while focused.
    Q_INVOKABLE void selectionMoved(int start, int end);

    // What a key does; `steer` is asked first for the suggestion keys.
    static Outcome classify(int key, Qt::KeyboardModifiers modifiers, const std::function<bool(mgkit::ComposerKey)>& steer,
                            const std::function<bool()>& escape);
    // The key as the text field sees it: true when it was used (the field must not handle it).
    Q_INVOKABLE bool keyPressed(int key, int modifiers);
    // Paste: true when the clipboard's files or image were staged (no text is pasted then).
    Q_INVOKABLE bool paste();
    static bool stage(const QMimeData& data, mgkit::ComposerModel& composer);
    // A drop of files or image data (MIME type → bytes); true when something was taken.
    Q_INVOKABLE bool drop(const QList<QUrl>& urls, const QVariantMap& data);
    // Whether a drag carries something a drop would take.
    Q_INVOKABLE static bool accepts(const QStringList& formats, bool hasUrls);
    Q_INVOKABLE static qreal fieldHeight(qreal contentHeight, qreal lineHeight, qreal windowHeight);

signals:
    void inputsChanged();
    void sendRequested();
    void focusNextRequested(bool backward);

private:
    QPointer<mgkit::ComposerModel> composer_;
    QPointer<mgkit::SuggestionListModel> suggestions_;
    QPointer<mgkit::ChatController> chat_;
    bool focused_ = false;
};

} // namespace mgui
