#pragma once
// One chat's sub-agent tray for the views: the chips of the sub-agents the tray model shows, and
// the detail of the expanded one (its header and its own transcript's rows, for the transcript's
// entry views: each row its view, details and flags as a transcript row that is not the latest,
// not working, not forkable and in no open group). It follows the
// chat's journal itself: a new user prompt starts a turn, another chat resets the choices. The
// detail asks the host for the chat's earlier journal pages back to where the sub-agent started;
// a failed load stops the spinner and offers a retry.

#include <memory>
#include <span>

#include "MGKit/Chat/ChatTranscriptFolding.hpp"
#include "MGKit/Client/Clock.hpp"
#include "MGKit/Records/ViewRows.hpp"
#include "MGKit/Session/SessionBoundModel.hpp"
#include "MGKit/Subagents/SubagentTrayModel.hpp"

namespace mgkit {

class SubagentTray : public mgkit::SessionBoundModel {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(mgkit::RecordListModel* chips READ chipRows CONSTANT)
    Q_PROPERTY(QString expandedId READ expandedIdText NOTIFY changed)
    Q_PROPERTY(bool hasDetail READ hasDetail NOTIFY changed)
    Q_PROPERTY(QString detailTitle READ detailTitle NOTIFY changed)
    Q_PROPERTY(QString detailDescription READ detailDescription NOTIFY changed)
    Q_PROPERTY(bool detailRunning READ detailRunning NOTIFY changed)
    Q_PROPERTY(QString detailStateText READ detailStateText NOTIFY changed)
    Q_PROPERTY(QString detailElapsed READ detailElapsed NOTIFY changed)
    Q_PROPERTY(QString detailEmptyText READ detailEmptyText NOTIFY changed)
    Q_PROPERTY(mgkit::RecordListModel* detailRows READ detailRowList CONSTANT)
    Q_PROPERTY(bool showsEarlier READ showsEarlier NOTIFY changed)
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)

public:
    explicit SubagentTray(QObject* parent = nullptr);

    bool visible() const { return !shown_.empty(); }
    RecordListModel* chipRows() const { return chips_; }
    RecordListModel* detailRowList() const { return detailRows_; }
    QString expandedIdText() const;
    bool hasDetail() const { return detail_ != nullptr; }
    QString detailTitle() const;
    QString detailDescription() const;
    bool detailRunning() const { return detail_ && detail_->isRunning(); }
    QString detailStateText() const { return detail_ ? stateText(*detail_) : QString(); }
    QString detailElapsed() const { return detail_ ? elapsedText(*detail_, nowMs()) : QString(); }
    QString detailEmptyText() const;
    bool showsEarlier() const;
    bool loadFailed() const noexcept { return loadFailed_; }
    const std::vector<SubagentEntry>& shown() const noexcept { return shown_; }
    const SubagentTrayModel& model() const noexcept { return tray_; }

    Q_INVOKABLE void toggle(const QString& id);
    Q_INVOKABLE void dismiss(const QString& id);
    // From a reveal request or a click on a sub-agent's row in the transcript.
    Q_INVOKABLE void open(const QString& id);
    Q_INVOKABLE void collapse();
    // Stops the expanded sub-agent (one request per call; failures dropped).
    Q_INVOKABLE void stopExpanded();
    Q_INVOKABLE void retryLoad();

signals:
    void changed();

protected:
    void refresh() override;

private:
    void rebuild();
    void loadStart();
    static QCoro::Task<void> finishLoad(QPointer<SubagentTray> self, QCoro::Task<void> load, std::uint64_t generation);

    SubagentTrayModel tray_;
    // Kept between refreshes: a chunk streamed into the chat extends the last entry instead of
    // folding the whole journal again.
    ChatTranscriptFolding folding_;
    std::span<const ChatEntry> entries_; // into folding_
    std::vector<SubagentEntry> shown_;
    const SubagentEntry* detail_ = nullptr; // into shown_
    std::optional<std::string> lastUserId_;
    std::string trayChat_;
    const HostModel* trayHost_ = nullptr;
    std::optional<std::string> loadingFor_;
    bool loadFailed_ = false;
    std::uint64_t loadGeneration_ = 0;
    ViewRows* chips_;
    ViewRows* detailRows_;
    std::shared_ptr<void> timer_;
    QMetaObject::Connection journalWatch_;
};

} // namespace mgkit
