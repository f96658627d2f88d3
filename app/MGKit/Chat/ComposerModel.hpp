#pragma once
// The state behind one message composer: the text and its selection, the staged uploads and the
// files still being read, the quoted replies and the reply being written, the sending flag, the
// last error, focus, the suggestion list's highlight, and the link between the unsent draft and
// the copy the host keeps. One type serves a chat's composer (draft kept on the host), a new chat's
// and a schedule's (uploads, no draft), a friend chat's (nothing uploaded) and a reply draft's.
//
// Everything lives on the GUI thread. Writing an equal value notifies nobody; `replyDraft`
// notifies on every write. The draft is saved 0.4 s after its last change on the injectable clock.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QUrl>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include "MGKit/Chat/ComposerContent.hpp"
#include "MGKit/Chat/ComposerQueries.hpp"
#include "MGKit/Client/Async.hpp"
#include "MGKit/Client/Clock.hpp"
#include "MGKit/Records/ChatParts.hpp"
#include "mg_proto/friends/friend.hpp"

namespace mgkit {

class HostModel;
class ReplyDraft;

// Where a composer's uploads and draft go; no chat id for a chat that does not exist yet. A reply's
// composer uploads to its chat but keeps no draft there: the chat's composer does.
struct UploadDestination {
    QPointer<HostModel> host;
    std::optional<std::string> sessionId;
    bool keepsDraft = true;
};

// A placeholder for a dropped or pasted item whose file is still being written.
struct PreparingAttachment {
    QUuid id = QUuid::createUuid();
    QString type; // the MIME type being delivered
    friend bool operator==(const PreparingAttachment&, const PreparingAttachment&) = default;
};

// A dropped or pasted item: a file where it lies, or typed representations in the item's order.
struct ItemProvider {
    std::optional<QString> filePath;
    std::vector<std::pair<QString, QByteArray>> representations; // MIME type, bytes
    QString suggestedName;
};

// The keys that steer the suggestion list.
enum class ComposerKey : std::uint8_t { up, down, complete, escape };

namespace ComposerMetrics {
inline constexpr double controlHeight = 24;
inline constexpr double ringSize = 14;
inline constexpr double ringWidth = 2.5;
inline constexpr int maxLines = 12;
inline constexpr double maxHeightShare = 0.4;
// The largest height of the composer's text: 12 lines, or 40 % of what is available if less.
double maxTextHeight(double lineHeight, double available);
} // namespace ComposerMetrics

class ComposerModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool isTextEmpty READ isTextEmpty NOTIFY textChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(int selectionStart READ selectionStart NOTIFY selectionChanged)
    Q_PROPERTY(int selectionEnd READ selectionEnd NOTIFY selectionChanged)
    Q_PROPERTY(QString error READ errorText WRITE setErrorText NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(bool isSending READ isSending WRITE setSending NOTIFY isSendingChanged)
    Q_PROPERTY(bool isFocused READ isFocused WRITE setFocused NOTIFY isFocusedChanged)
    Q_PROPERTY(bool hasDraft READ hasDraft NOTIFY stateChanged)
    Q_PROPERTY(bool isReady READ isReady NOTIFY stateChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY stateChanged)
    Q_PROPERTY(bool hasDestination READ hasDestination CONSTANT)
    Q_PROPERTY(int suggestionHighlight READ suggestionHighlight NOTIFY suggestionsChanged)
    Q_PROPERTY(mgkit::ReplyDraft* replyDraft READ replyDraftObject NOTIFY replyDraftChanged)
    Q_PROPERTY(int stagedCount READ stagedCount NOTIFY stagedChanged)

public:
    using Uploads = ComposerContent::Uploads;

    explicit ComposerModel(std::optional<UploadDestination> destination = std::nullopt,
                           Clock& clock = Clock::system(), QObject* parent = nullptr);
    ~ComposerModel() override;

    const std::optional<UploadDestination>& destination() const noexcept { return destination_; }
    bool hasDestination() const noexcept { return destination_.has_value(); }
    HostModel* host() const { return destination_ ? destination_->host.data() : nullptr; }
    ComposerContent& content() noexcept { return *content_; }
    const ComposerContent& content() const noexcept { return *content_; }
    Clock& clock() const noexcept { return clock_; }

    // ---- text and selection (UTF-16 positions, as the text field reports them) ----
    const QString& text() const { return content_->text(); }
    // A different text moves the suggestion highlight back to the top.
    void setText(const QString& text);
    bool isTextEmpty() const { return text().isEmpty(); }
    const std::optional<TextRange>& selection() const noexcept { return selection_; }
    void setSelection(std::optional<TextRange> selection);
    Q_INVOKABLE void select(int start, int end) { setSelection(TextRange{start, end}); }
    Q_INVOKABLE void clearSelection() { setSelection(std::nullopt); }
    bool hasSelection() const { return selection_.has_value(); }
    int selectionStart() const { return selection_ ? int(selection_->start) : -1; }
    int selectionEnd() const { return selection_ ? int(selection_->end) : -1; }
    // The insertion point the suggestions use: the selection's end; none without a selection.
    std::optional<qsizetype> cursor() const;
    // Replaces the selection (or, without one, the end of the text) by a line break.
    Q_INVOKABLE void insertNewline();

    const Uploads& attachments() const { return content_->attachments(); }
    void setAttachments(Uploads uploads);

    // ---- sending state ----
    bool hasDraft() const;
    bool isReady() const;
    bool canSend() const { return isReady() && hasDraft(); }
    // Empties the composer after a send; the reply draft, the files being read, the error and the
    // sending flag stay. The uploads are not cancelled: the prompt takes them.
    void clear();

    const std::optional<QString>& error() const noexcept { return error_; }
    void setError(std::optional<QString> error);
    QString errorText() const { return error_.value_or(QString()); }
    void setErrorText(const QString& text) { setError(text.isEmpty() ? std::nullopt : std::optional(text)); }
    Q_INVOKABLE void clearError() { setError(std::nullopt); }
    bool hasError() const { return error_.has_value(); }
    bool isSending() const noexcept { return isSending_; }
    void setSending(bool sending);
    bool isFocused() const noexcept { return isFocused_; }
    void setFocused(bool focused);
    // One of the text fields showing this composer got or lost the keyboard focus. A chat can
    // show in several panes and windows at once: the composer is focused while any field is.
    void fieldFocusChanged(const QObject* field, bool focused);

    // ---- selection replies ----
    const std::vector<SelectionReply>& replies() const noexcept { return replies_; }
    void setReplies(std::vector<SelectionReply> replies);
    ReplyDraft* replyDraftObject() const { return replyDraft_.get(); }
    const std::shared_ptr<ReplyDraft>& replyDraft() const noexcept { return replyDraft_; }
    void setReplyDraft(std::shared_ptr<ReplyDraft> draft);
    // Opens a reply draft for the passage, trimmed; an open one is dropped with its uploads.
    Q_INVOKABLE void startReply(const QString& quote);
    void editReply(const SelectionReply& reply);
    Q_INVOKABLE void editReply(const QString& replyId);
    void removeReply(const QUuid& id);
    Q_INVOKABLE void removeReply(const QString& replyId) { removeReply(QUuid::fromString(replyId)); }
    // Turns the open reply draft into a reply, in place of the one it edits; nothing while its
    // composer is sending, holds an unfinished upload or nothing at all.
    Q_INVOKABLE void saveReplyDraft();
    // Closes the reply draft; its unfinished uploads are cancelled on the host.
    Q_INVOKABLE void cancelReplyDraft();

    // ---- staging ----
    void stage(const QStringList& filePaths);
    Q_INVOKABLE void stageFiles(const QStringList& filePaths) { stage(filePaths); }
    // Local file URLs (file://); other schemes are skipped.
    Q_INVOKABLE void stageUrls(const QList<QUrl>& urls);
    Q_INVOKABLE void stageData(const QByteArray& data, const QString& name);
    // True when at least one item was taken; items with neither a file nor data are not.
    bool stage(std::vector<ItemProvider> providers);
    const std::vector<PreparingAttachment>& preparing() const noexcept { return preparing_; }
    void removeAttachment(const std::shared_ptr<AttachmentUpload>& upload);
    Q_INVOKABLE void removeAttachment(const QString& uploadId);
    // The staged uploads' ids, then the placeholders'.
    std::vector<QUuid> stagedIds() const;
    int stagedCount() const { return int(attachments().size() + preparing_.size()); }
    // Chooses the type a provider is staged as: the first image, else the first of any type.
    static std::optional<std::pair<QString, QByteArray>> stagingRepresentation(const ItemProvider& provider);
    // The name a provider's data is written under: its suggested name ("pasted" without one) with
    // the type's extension unless it already ends with it (compared with case).
    static QString stagingName(const QString& suggestedName, const QString& mimeType);

    // ---- suggestions ----
    // "/" and the command word, or "@" and the handle being typed; none otherwise.
    std::optional<QString> suggestionWord() const;
    QString suggestionPrefix() const;
    std::vector<AvailableCommand> suggestions(const std::vector<AvailableCommand>& commands) const;
    int suggestionHighlight() const noexcept { return suggestionHighlight_; }
    void moveSuggestionHighlight(int step, const std::vector<AvailableCommand>& shown);
    AvailableCommand highlightedSuggestion(const std::vector<AvailableCommand>& shown) const;
    void completeSuggestion(const AvailableCommand& entry);
    Q_INVOKABLE void completeSuggestion(const QString& name);
    Q_INVOKABLE void dismissSuggestions();
    bool steerSuggestions(ComposerKey key, const std::vector<AvailableCommand>& commands);
    // One entry per friend of the destination's host: handle and presence.
    std::vector<AvailableCommand> friendSuggestions() const;

    // ---- draft and its sync with the host ----
    // What the content stands for: finished uploads only; none when there is nothing.
    std::optional<ChatDraft> draft() const;
    bool isDirty() const;
    // After each change of the draft: notes typing and schedules a save after saveDelay.
    void draftChanged();
    QCoro::Task<void> saveDraft();
    QCoro::Task<void> flushDraft();
    // Waits for the save started last, if any.
    QCoro::Task<void> draftSaved();
    // The chat's draft as the host holds it. A chat's composer hears every change of it itself,
    // shown or not, so a prompt given back while no view shows the chat joins its typing.
    void receive(const std::optional<ChatDraft>& draft);
    // The host is connected again: the error goes, and a draft whose save failed is saved again.
    void hostReconnected();
    // Whether this composer keeps its chat's draft on the host (a chat's, not a reply's).
    bool keepsDraft() const;
    const std::optional<ChatDraft>& syncedDraft() const noexcept { return syncedDraft_; }
    bool hasPendingSave() const noexcept { return pendingSave_ != nullptr; }
    static constexpr Clock::Duration saveDelay{400};

    // A failed send hands its prompt back: text in front of anything typed since, lists joined;
    // a text that already begins with it (the host gave it back first) keeps it once. The cursor
    // stays in what was typed, moved along by the prompt in front of it; with nothing typed it
    // follows the prompt.
    void restore(const QString& text, const Uploads& attachments, const std::vector<SelectionReply>& replies);

signals:
    void textChanged();
    void selectionChanged();
    void errorChanged();
    void isSendingChanged();
    void isFocusedChanged();
    // hasDraft, isReady or canSend may have changed.
    void stateChanged();
    void attachmentsChanged();
    // A staged upload's state or record changed.
    void uploadsChanged();
    void repliesChanged();
    void preparingChanged();
    void stagedChanged();
    void replyDraftChanged();
    void suggestionsChanged();
    // A save reached the host (tests and the views may wait for it).
    void draftSynced();

private:
    struct SaveRun {
        bool done = false;
        std::vector<OneShot<bool>> waiters;
        void finish();
    };
    static QCoro::Task<void> waitFor(std::shared_ptr<SaveRun> run);
    QCoro::Task<void> runSave(std::shared_ptr<SaveRun> previous, std::shared_ptr<SaveRun> mine);
    void contentChanged();
    void stageUpload(const std::function<std::shared_ptr<AttachmentUpload>()>& make);
    void startUpload(const std::shared_ptr<AttachmentUpload>& upload);
    Uploads uploadsFor(const std::vector<Attachment>& attachments) const;
    std::vector<SelectionReply> repliesFor(const std::vector<DraftReply>& replies) const;
    void takeIn(const ChatDraft& incoming);
    void mergeRestored(const ChatDraft& incoming);
    void putInFront(const QString& given);
    // Sets the selection and tells the fields even when it did not change: a field whose text was
    // replaced has lost its cursor.
    void placeSelection(std::optional<TextRange> selection);
    // The host showed this draft as ours: the saves up to the one that wrote it have arrived.
    // A draft of none only matches the oldest save still travelling.
    bool confirmSave(const std::optional<ChatDraft>& shown);
    void watchHost();
    // The chat's record changed: its draft goes to receive() when it is not the one heard last.
    void hearChat();
    void setHighlight(int highlight);
    std::optional<SlashCommandQuery> slashQuery() const;
    // The mention being typed and where its "@" stands in the text.
    std::optional<std::pair<FriendMentionQuery, qsizetype>> mentionQuery() const;

    std::optional<UploadDestination> destination_;
    Clock& clock_;
    ComposerContent* content_;
    std::optional<TextRange> selection_;
    std::vector<PreparingAttachment> preparing_;
    std::vector<SelectionReply> replies_;
    std::shared_ptr<ReplyDraft> replyDraft_;
    bool isSending_ = false;
    std::optional<QString> error_;
    bool isFocused_ = false;
    std::vector<QPointer<QObject>> focusedFields_;
    std::optional<ChatDraft> syncedDraft_; // message form
    std::shared_ptr<void> pendingSave_;
    std::shared_ptr<SaveRun> save_;
    bool saveFailed_ = false;
    // Saves sent whose draft the host has not shown back yet, oldest first (message form). A
    // draft of another writer that comes meanwhile was written before the last of them arrived.
    struct SentSave {
        std::uint64_t serial;
        std::optional<ChatDraft> draft;
    };
    std::deque<SentSave> travelling_;
    std::uint64_t saves_ = 0;
    std::optional<ChatDraft> hostHeld_; // the draft last seen held by the host, message form
    std::optional<std::optional<ChatDraft>> heard_; // the chat record's draft last received
    bool wasConnected_ = false;
    std::optional<ChatDraft> seenDraft_; // the draft last reported to draftChanged()
    int suggestionHighlight_ = 0;
    std::optional<QString> dismissedSuggestionWord_;
    bool applying_ = false; // taking in a draft: no save of its own
    bool lastHasDraft_ = false, lastIsReady_ = true;
};

// The reply being written about a quoted passage, with a composer of its own that uploads to the
// same place as the chat's.
class ReplyDraft : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString id READ idText CONSTANT)
    Q_PROPERTY(QString quote READ quote CONSTANT)
    Q_PROPERTY(mgkit::ComposerModel* composer READ composer CONSTANT)
public:
    ReplyDraft(QUuid id, QString quote, std::optional<UploadDestination> destination, Clock& clock);
    // A draft that edits the reply: its id and quote, its text and attachments in the composer.
    static std::shared_ptr<ReplyDraft> editing(const SelectionReply& reply, std::optional<UploadDestination> destination,
                                               Clock& clock);

    const QUuid& id() const noexcept { return id_; }
    QString idText() const { return id_.toString(QUuid::WithoutBraces).toUpper(); }
    const QString& quote() const noexcept { return quote_; }
    ComposerModel* composer() const noexcept { return composer_.get(); }

private:
    QUuid id_;
    QString quote_;
    std::unique_ptr<ComposerModel> composer_;
};

// The reply as a record of the chat draft: its id as upper-case UUID text, the attachments' records.
DraftReply draftReply(const SelectionReply& reply);
// Whether `text` already begins with the prompt `given` back, as either give-back leaves it.
bool holdsGivenBack(const QString& text, const QString& given);
// Where a range of `before` lies once the text became `after`: the same place in the unchanged
// start, moved along in the unchanged end (text put in right at it goes before it), at the end
// of a changed middle it stood in.
TextRange followEdit(const QString& before, const QString& after, TextRange range);
// "Offline", or "Online on " and the friend's hosts joined with ", ".
QString presence(const mg_proto::friends::Friend& f);

} // namespace mgkit
