#pragma once
// The transcript of one chat as the view draws it: which entries are built (the page window and,
// while a long chat opens, its last screenfuls), which of them the pacer has revealed, which are
// parked, where the viewport is held (pinned to the bottom, kept on a row while earlier rows are
// inserted above it, centred on a revealed row), and when earlier journal pages are loaded.
//
// The view sets `host` and `sessionId`, reports its scroll phase, geometry and row heights, and
// scrolls when `scrollRequested` asks; the rows are updated in place. All on the GUI thread;
// every delay runs on the clock given at construction.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "MGKit/Chat/ChatTranscriptFolding.hpp"
#include "MGKit/Client/Clock.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Transcript/EntryRoute.hpp"
#include "MGKit/Transcript/MediaGallery.hpp"
#include "MGKit/Transcript/PromptCards.hpp"
#include "MGKit/Transcript/TranscriptPacer.hpp"
#include "MGKit/Transcript/TranscriptParking.hpp"
#include "MGKit/Transcript/TranscriptReveal.hpp"
#include "MGKit/Transcript/TranscriptScrolling.hpp"
#include "MGKit/Transcript/TranscriptMediaGate.hpp"
#include "MGKit/Transcript/TranscriptMediaPreload.hpp"
#include "MGKit/Transcript/TranscriptRowState.hpp"
#include "MGKit/Transcript/TranscriptStack.hpp"

namespace mgkit {


class ChatTranscriptModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(mgkit::HostModel* host READ host WRITE setHost NOTIFY inputsChanged)
    Q_PROPERTY(QString sessionId READ sessionIdText WRITE setSessionId NOTIFY inputsChanged)
    Q_PROPERTY(mgkit::TranscriptReveal* reveal READ reveal WRITE setReveal NOTIFY inputsChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY inputsChanged)
    Q_PROPERTY(bool screenReader READ screenReader WRITE setScreenReader NOTIFY inputsChanged)
    // Whether a reply to selected text has a composer to go to (not in a chat the person only
    // reads); the selection's menus offer Reply only then.
    Q_PROPERTY(bool canReply READ canReply WRITE setCanReply NOTIFY inputsChanged)
    Q_PROPERTY(int count READ count NOTIFY stateChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(bool isAtBottom READ isAtBottom NOTIFY stateChanged)
    Q_PROPERTY(bool isPinnedToBottom READ isPinnedToBottom NOTIFY stateChanged)
    Q_PROPERTY(bool showsJumpToLatest READ showsJumpToLatest NOTIFY stateChanged)
    Q_PROPERTY(bool hasEarlier READ hasEarlier NOTIFY stateChanged)
    Q_PROPERTY(bool showsWorking READ showsWorking NOTIFY stateChanged)
    Q_PROPERTY(bool keepsHeight READ keepsHeight NOTIFY stateChanged)
    Q_PROPERTY(bool fadesStreamedText READ fadesStreamedText NOTIFY stateChanged)
    // Rows move (open, rise, fade in, grow) over the pacer's step while the transcript paces its
    // steps and the person is not scrolling: a drag or the fling after it stops every motion,
    // so nothing moves under the pointer. Every row binds
    // to these two, so they notify only when they change: on every state change, each scroll
    // step of a long chat re-evaluated a binding per row.
    Q_PROPERTY(bool isPacing READ isPacing NOTIFY motionChanged)
    Q_PROPERTY(double stepDuration READ stepDuration NOTIFY motionChanged)
    Q_PROPERTY(QString revealedRowId READ revealedRowIdText NOTIFY stateChanged)
    Q_PROPERTY(bool showsAsleepBadge READ showsAsleepBadge NOTIFY stateChanged)
    Q_PROPERTY(int queuedPromptCount READ queuedPromptCount NOTIFY stateChanged)
    // The prompts waiting in the chat's queue: id, parts (as a user message shows them) and
    // identifier.
    Q_PROPERTY(QVariantList queuedPrompts READ queuedPrompts NOTIFY stateChanged)
    Q_PROPERTY(bool hasBackgroundTasks READ hasBackgroundTasks NOTIFY stateChanged)
    Q_PROPERTY(bool hasAlarms READ hasAlarms NOTIFY stateChanged)
    Q_PROPERTY(QVariantList workingActivities READ workingActivities NOTIFY stateChanged)
    // The media sources opened in the viewer, so a binding follows each opening.
    Q_PROPERTY(QStringList openedMediaSources READ openedMediaSources NOTIFY stateChanged)
    Q_PROPERTY(qreal naturalHeight READ naturalHeight WRITE setNaturalHeight NOTIFY stateChanged)
    // Where the first row stands in the scrolled content (what the view puts above the rows).
    Q_PROPERTY(qreal rowsTop READ rowsTop WRITE setRowsTop NOTIFY rowsTopChanged)
    // How many rows the view's last layout placed; below 0 while the view does not tell.
    Q_PROPERTY(int rowsLaidOut READ rowsLaidOut WRITE setRowsLaidOut NOTIFY rowsLaidOutChanged)
    Q_PROPERTY(qreal stackHeight READ stackHeight NOTIFY stateChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY stateChanged)

public:
    enum Role {
        RowIdRole = Qt::UserRole + 1,
        EntryIdRole,
        ViewRole,
        IsLatestRole,
        IsWorkingRole,
        CanForkRole,
        IsGroupOpenRole,
        IsGroupSpacedRole,
        IsStreamingRole,
        IsThinkingRole,
        ForkSeqRole,
        AppearsRole,
        IsRevealedRole,
        DetailsRole,
        EstimatedHeightRole,
        // The row's parking and media reach as an object that notifies by itself.
        RowStateRole,
    };
    enum ScrollAnchor { AnchorTop, AnchorCenter, AnchorBottom };
    Q_ENUM(ScrollAnchor)
    enum Phase { PhaseIdle, PhaseInteracting, PhaseDecelerating };
    Q_ENUM(Phase)

    static constexpr const char* bottomId = "transcript-bottom";
    static constexpr const char* loadingText = "Loading chat…";
    static constexpr const char* jumpText = "Jump to Latest";
    static constexpr const char* jumpSymbol = "arrow.down";
    static constexpr const char* jumpIdentifier = "jump-to-latest";
    static constexpr const char* queuedHelp = "Waiting for the agent to take this in";
    static constexpr double settleDuration = 1.5;
    static constexpr double revealSettleDuration = 1.5;
    static constexpr double revealHighlightDuration = 2.5;
    static constexpr double journalPoll = 0.1;
    static constexpr double buildStep = 0.016;
    static constexpr double earlierRetry = 2.0;
    static constexpr double anchorHold = 0.5;

    struct Row {
        explicit Row(ChatEntry e) : entry(std::move(e)) {}
        ChatEntry entry;
        EntryRoute route;
        bool isLatest = false;
        bool isWorking = false;
        bool canFork = false;
        bool isGroupOpen = false;
        bool isGroupSpaced = false;
        bool isParked = false;
        double parkedHeight = 0;
        std::optional<double> heldHeight;
        bool appears = false;
        bool isRevealed = false;
        bool fadesStreamedText = false;
        // A row inserted above the reader's place (an earlier page) is built over the next
        // frames and stands at this height until then; -1 for a row built at once.
        double estimatedHeight = -1;
        MediaReach mediaReach = MediaReach::none;
        // The folding's number of the entry; 0 for a paced copy, which is compared instead.
        std::uint64_t version = 0;
        // The row's state object once its view asked for it (owned by the model's map): a long
        // chat's every build wrote each row's state through a lookup by its id.
        mutable TranscriptRowState* state = nullptr;
        friend bool operator==(const Row&, const Row&) = default;
    };

    explicit ChatTranscriptModel(QObject* parent = nullptr);
    explicit ChatTranscriptModel(Clock& clock, QObject* parent = nullptr);
    ~ChatTranscriptModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    HostModel* host() const { return host_; }
    void setHost(HostModel* host);
    const std::string& sessionId() const noexcept { return sessionId_; }
    QString sessionIdText() const { return QString::fromStdString(sessionId_); }
    void setSessionId(const QString& id);
    TranscriptReveal* reveal() const { return reveal_; }
    void setReveal(TranscriptReveal* reveal);
    bool reduceMotion() const noexcept { return state_.reduceMotion; }
    void setReduceMotion(bool on);
    bool screenReader() const noexcept { return state_.screenReader; }
    void setScreenReader(bool on);

    int count() const { return static_cast<int>(rows_.size()); }
    const std::vector<Row>& rows() const noexcept { return rows_; }
    bool isLoading() const;
    bool isAtBottom() const noexcept { return state_.isAtBottom; }
    bool isPinnedToBottom() const { return state_.isPinnedToBottom(); }
    bool showsJumpToLatest() const noexcept { return !state_.isAtBottom; }
    bool hasEarlier() const noexcept { return hasEarlier_; }
    bool loadsEarlier() const { return state_.loadsEarlier(hasEarlier_); }
    bool showsWorking() const noexcept { return showsWorking_; }
    bool keepsHeight() const;
    bool fadesStreamedText() const { return state_.fadesStreamedText(); }
    bool isPacing() const;
    double stepDuration() const;
    QString revealedRowIdText() const { return QString::fromStdString(state_.revealedRowId.value_or("")); }
    bool showsAsleepBadge() const;
    int queuedPromptCount() const;
    QVariantList queuedPrompts() const;
    bool hasBackgroundTasks() const;
    bool hasAlarms() const;
    // The tool calls and subagents still running among the shown rows: id, title, startedAt.
    QVariantList workingActivities() const;
    qreal naturalHeight() const noexcept { return naturalHeight_; }
    void setNaturalHeight(qreal height);
    qreal rowsTop() const noexcept { return parking_.rowsTop(); }
    void setRowsTop(qreal top);
    int rowsLaidOut() const noexcept { return rowsLaidOut_; }
    void setRowsLaidOut(int rows);
    qreal stackHeight() const noexcept { return stackHeight_; }

    const TranscriptScrollState& scrollState() const noexcept { return state_; }
    TranscriptPacer& pacer() noexcept { return *pacer_; }
    const TranscriptParking& parking() const noexcept { return parking_; }
    const TranscriptMediaGate& mediaGate() const noexcept { return mediaGate_; }
    bool showsWork() const;
    TranscriptParking::Mode parkingMode() const;
    // All folded entries of the shown journal, and how many of them are built.
    std::size_t entryCount() const noexcept { return allCount_; }

    // ---- what the view reports ----
    Q_INVOKABLE void setScrollPhase(int phase);
    // Content offset, visible height, content height and insets, on every scroll or resize.
    Q_INVOKABLE void scrollGeometry(qreal contentY, qreal viewportHeight, qreal contentHeight, qreal topInset = 0,
                                    qreal bottomInset = 0);
    Q_INVOKABLE void setViewportWidth(qreal width);
    // A row's view tells it through the row's state (`measuredHeight`).
    void rowMeasured(const QString& rowId, qreal height);
    Q_INVOKABLE void jumpToLatest();
    Q_INVOKABLE void unpin();
    Q_INVOKABLE void mediaOpened(const QString& sourceId);
    Q_INVOKABLE bool isMediaOpened(const QString& sourceId) const;
    QStringList openedMediaSources() const;
    Q_INVOKABLE void setToolCallExpanded(const QString& callId, bool expanded);
    Q_INVOKABLE void toolGroupCollapsed(const QStringList& callIds);
    // A call the person expanded stays expanded when its card is made again.
    Q_INVOKABLE bool isToolCallExpanded(const QString& callId) const { return userExpandedCalls_.contains(callId.toStdString()); }
    // The thought row's header at a moment: the view asks once a second while it thinks.
    Q_INVOKABLE QString thoughtLabel(const QString& rowId, qint64 nowMs) const;
    // Reveals the entry holding a journal position, loading earlier pages first when needed.
    void show(std::int64_t seq);
    // The place of a row by its id; -1 when it is not built.
    Q_INVOKABLE int indexOfRow(const QString& rowId) const;
    // The values of an open question card, kept per prompt while the model lives.
    Q_INVOKABLE mgkit::QuestionCardModel* questionCard(const QString& promptId);
    // The viewer over the chat's images and videos, opened at the clicked one; owned by the model
    // until the next one opens.
    Q_INVOKABLE mgkit::MediaViewerModel* openViewer(const QString& attachmentId, bool isVideo);
    // The chat's media in gallery order.
    std::vector<ChatMediaItem> chatMedia() const;
    // Forks the chat up to a journal position; the new chat comes back through `forked`.
    Q_INVOKABLE void fork(qint64 upToSeq);
    // A reply quoting text selected in the transcript: the composer beside the view takes it.
    Q_INVOKABLE void reply(const QString& selection);
    bool canReply() const noexcept { return canReply_; }
    void setCanReply(bool canReply) {
        if (canReply_ == canReply) return;
        canReply_ = canReply;
        emit inputsChanged();
    }
    // A terminal-ask card asks to see its terminal: the screen around the view shows it.
    Q_INVOKABLE void openTerminal(qint64 terminalId) { emit openTerminalRequested(terminalId); }
    // A sub-agent's row was clicked: the tray shows it, expanded.
    Q_INVOKABLE void openSubagent(const QString& subagentId) { emit openSubagentRequested(subagentId); }
    // A recognised `mg` call's Open link: the workspace, chat or panel it points to.
    Q_INVOKABLE void openTarget(const QString& kind, const QString& id) { emit openTargetRequested(kind, id); }

    // ---- the cards' answers, sent to the chat; a failure is kept in `lastError` ----
    Q_INVOKABLE void choosePermission(const QString& promptId, const QString& optionId);
    Q_INVOKABLE void answerTerminal(const QString& promptId, bool done);
    Q_INVOKABLE void answerQuestion(const QString& promptId, mgkit::QuestionCardModel* card, bool submits);
    QCoro::Task<void> answer(std::string promptId, PromptAnswer answer);
    QCoro::Task<void> forkTask(std::int64_t upToSeq);
    const QString& lastError() const noexcept { return lastError_; }

signals:
    void inputsChanged();
    void stateChanged();
    void motionChanged();
    void rowsTopChanged();
    void rowsLaidOutChanged();
    // `offset`: how far below the viewport's top the row's top stands (for `AnchorTop`).
    void scrollRequested(const QString& rowId, int anchor, qreal offset);
    void openSubagentRequested(const QString& subagentId);
    void forked(const QString& sessionId);
    void replyRequested(const QString& quote);
    void openTerminalRequested(qint64 terminalId);
    void openTargetRequested(const QString& kind, const QString& id);

private:
    struct PacingInput {
        std::string sessionId;
        std::size_t count = 0;
        std::optional<std::int64_t> firstSeq;
        std::optional<std::int64_t> lastSeq;
        int pages = 1;
        bool isPaced = false;
        int connection = 0;
        bool isWorking = false;
        friend bool operator==(const PacingInput&, const PacingInput&) = default;
    };

    double now() const;
    std::shared_ptr<void> after(double seconds, std::function<void()> fire);
    const AgentSession* session() const;
    std::span<const JournalItem> journal() const;
    std::span<const JournalItem> hostJournal() const;
    // The stamp of what journal() gives (JournalVersion.hpp).
    JournalStamp journalStamp() const;

    // ---- session lifetime ----
    void begin();
    void end();
    void attachHost();

    // ---- building ----
    void refresh();
    void build();
    void pacingChanged();
    // What a row shows besides its entry, worked out for each row on every build.
    struct RowFlags {
        bool isLatest = false, isWorking = false, canFork = false, isGroupOpen = false, isGroupSpaced = false;
        bool isParked = false, appears = false, isRevealed = false, fadesStreamedText = false;
        double parkedHeight = 0;
        std::optional<double> heldHeight;
        MediaReach mediaReach = MediaReach::none;
        friend bool operator==(const RowFlags&, const RowFlags&) = default;
    };
    // What every row's flags depend on besides its own entry and its parking.
    struct RowInputs {
        std::optional<std::string> latestId;
        bool working = false, canFork = false, fades = false;
        std::optional<std::string> revealedRowId;
        std::set<std::string> openGroups, spacedGroups;
        // The paced rows only grow between two clears, which come with other entries.
        std::size_t stepped = 0;
        friend bool operator==(const RowInputs&, const RowInputs&) = default;
    };
    // Brings the rows to the entries in place: rows keep their place by row id, only the rows
    // whose entry (by the folding's number where there is one) or flags changed are touched.
    // With `estimatesInserted`, rows inserted above the others stand at the median height of the
    // rows of their kind until they are built.
    void applyRows(std::span<const ChatEntry> entries, const std::uint64_t* versions,
                   const std::function<RowFlags(const ChatEntry&, std::size_t)>& flagsOf, bool estimatesInserted = false);
    // Inserts rows for `count` entries from `from`, standing at `estimates` when given.
    void insertRows(std::span<const ChatEntry> entries, std::size_t from, std::size_t count,
                    const std::uint64_t* versions, const std::function<RowFlags(const ChatEntry&, std::size_t)>& flagsOf,
                    const std::optional<std::map<EntryView, double>>& estimates);
    // The median measured height of the rows of each view kind, and of all under `EntryView::nothing`.
    // With `placedFrom`, row i stands at place `placedFrom + i` of parking's rows, which gives its
    // height without a look-up by id.
    std::map<EntryView, double> rowHeightEstimates(std::optional<std::size_t> placedFrom = std::nullopt) const;
    // The roles that show something else now; none when the row is unchanged.
    QList<int> updateRow(Row& row, const ChatEntry& entry, std::uint64_t version, const RowFlags& flags);
    static void writeState(TranscriptRowState& state, const Row& row);
    void dropState(const std::string& rowId);
    void evaluateEarlierLoad();
    std::optional<std::vector<std::size_t>> placeMedia(std::span<const ChatEntry> entries);
    void noteParkingChange();
    void restartRelease();
    // Parking judges the rows again a moment after what it judges by last moved.
    void settleParkingLater();
    // The view goes to the end and stays pinned there, whatever held it (a prompt, the jump).
    void pinToEnd();
    // What parking may not park while an earlier page comes in.
    void holdParking();

    // ---- journal take-up, page build, settling, reveal, earlier pages ----
    void journalChanged();
    void takeUpJournal();
    void showHostJournal();
    void buildStepDone();
    void consumeReveal();
    void showIn(std::int64_t seq, std::span<const ChatEntry> entries);
    QCoro::Task<void> loadThrough(std::int64_t seq);
    void showEarlier();
    QCoro::Task<void> loadEarlier(int generation);
    void continueEarlier(std::size_t oldCount, std::optional<std::string> oldFirstId);

    Clock& clock_;
    QPointer<HostModel> host_;
    QPointer<TranscriptReveal> reveal_;
    // The position a taken request is bringing into view, until it settled: a view that goes
    // away before then hands the request back for the view that replaces it.
    std::optional<std::int64_t> revealingSeq_;
    // A request taken before the chat's newest page arrived waits for it: judged against no
    // journal at all, the position read as held and not shown, and the request was dropped.
    bool revealWaitsForJournal_ = false;
    std::string sessionId_;
    std::vector<QMetaObject::Connection> hostConnections_;
    bool begun_ = false;
    bool showing_ = false;
    bool canReply_ = true;

    TranscriptScrollState state_;
    std::optional<std::vector<JournalItem>> shownJournal_;
    JournalStamp shownStamp_; // the host's stamp when the shown journal was taken
    std::unique_ptr<ChatTranscriptFolding> folding_;
    TranscriptPacer* pacer_;
    TranscriptParking parking_;
    TranscriptStack stack_;
    TranscriptCatchUp catchUp_;
    TranscriptMediaPreload mediaPreload_;
    TranscriptMediaGate mediaGate_;
    // Parking forgot every height (a new width): the gate takes the rows and heights again.
    bool gateHeightsStale_ = false;
    std::set<std::string> userExpandedCalls_;
    std::set<std::string> openedMediaSources_;
    std::optional<PacingInput> pacingInput_;
    // The journal's version when the pacer was last updated: comparing the last item instead
    // would compare a reply of megabytes at each refresh.
    std::optional<std::uint64_t> pacedVersion_;

    std::vector<Row> rows_;
    // By row id, made when a row's view first asks; parented to the model.
    mutable std::unordered_map<std::string, TranscriptRowState*> rowStates_;
    std::optional<RowInputs> lastInputs_;
    // The pacer's last copies of the shown entries, for the pacer's revision and the entries'
    // folding numbers they were made at.
    struct PacedCache {
        bool valid = false;
        std::uint64_t revision = 0;
        std::uint64_t laterRevision = 0;
        std::string key;
        std::vector<std::uint64_t> numbers;
        PacedTranscript paced;
    };
    PacedCache pacedCache_;
    const PacedTranscript& pacedShown(std::span<const ChatEntry> shown, std::span<const ChatEntry> all);
    std::size_t allCount_ = 0;
    std::size_t shownCount_ = 0;
    std::optional<std::string> shownFirstId_;
    bool hasEarlier_ = false;
    bool showsWorking_ = false;
    qreal naturalHeight_ = 0;
    qreal stackHeight_ = 0;
    std::optional<ScrollSpot> spot_;
    std::optional<double> visibleTop_;
    // The content height the view had when an earlier page's rows came, until the view has
    // reported the page laid out and then its place after it (`layOut` once the first is seen).
    std::optional<double> heightBeforePage_;
    bool pageLaidOut_ = false;
    int rowsLaidOut_ = -1;
    std::optional<double> contentHeight_;
    std::optional<double> viewportWidth_;
    int parkingChanges_ = 0;
    std::optional<std::pair<TranscriptParking::Mode, int>> releaseKey_;
    std::optional<std::pair<std::optional<std::string>, int>> earlierKey_;
    int earlierGeneration_ = 0;
    int revealGeneration_ = 0;
    std::optional<std::pair<bool, double>> motion_;
    bool refreshing_ = false;
    bool dirty_ = false;
    bool takeUpWaiting_ = false;
    std::optional<int> queuedCount_;
    QString lastError_;
    std::map<std::string, QuestionCardModel*> questionCards_;
    QPointer<MediaViewerModel> viewer_;

    std::shared_ptr<void> takeUpTimer_;
    std::shared_ptr<void> buildTimer_;
    std::shared_ptr<void> settleTimer_;
    std::shared_ptr<void> revealTimer_;
    std::shared_ptr<void> releaseTimer_;
    std::shared_ptr<void> parkingSettleTimer_;
    std::shared_ptr<void> anchorTimer_;
    std::shared_ptr<void> retryTimer_;
};

} // namespace mgkit
