#pragma once
// Reveals new transcript rows step by step at a readable pace. The steps and their durations are
// the pacing state's rules; the pacer drives that state in time on an injectable clock, holds
// still while the user scrolls, waits briefly for media rows still loading, and counts the steps
// that make rows shorter so that the stack can keep its height across them.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <QObject>

#include "MGKit/Chat/TranscriptPacing.hpp"
#include "MGKit/Client/Clock.hpp"

namespace mgkit {

class TranscriptPacer : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isStepping READ isStepping NOTIFY isSteppingChanged)
    Q_PROPERTY(int shrinkStep READ shrinkStep NOTIFY shrinkStepChanged)
    Q_PROPERTY(double stepDuration READ stepDuration NOTIFY stepped)

public:
    static constexpr double pausedPoll = 0.05;
    static constexpr double mediaPoll = 0.016;
    static constexpr double mediaWaitLimit = 0.5;
    static constexpr double afterStep = 1.0 / 30.0;

    explicit TranscriptPacer(Clock& clock = Clock::system(), QObject* parent = nullptr);

    const TranscriptPacing& pacing() const noexcept { return pacing_; }
    // A number that changes whenever the pacing state may have.
    std::uint64_t revision() const noexcept { return revision_; }
    // The same, left as it was by updates that only put entries in front of the last ones: the
    // pacing of the entries after those is what it was at this number.
    std::uint64_t laterRevision() const noexcept { return laterRevision_; }
    bool isStepping() const noexcept { return isStepping_; }
    int shrinkStep() const noexcept { return shrinkStep_; }
    double stepDuration() const noexcept { return stepDuration_; }
    const std::set<std::string>& steppedRows() const noexcept { return steppedRows_; }

    bool isPaused() const noexcept { return isPaused_; }
    void setPaused(bool paused) { isPaused_ = paused; }
    // Media rows whose picture is still being prepared; their reveal waits a little.
    void setLoading(const std::string& rowId, bool loading);
    const std::set<std::string>& loadingRows() const noexcept { return loadingRows_; }

    // Paces the chat from its first row on: nothing is shown yet.
    void start(const std::string& key);
    // Animated updates of the current key are paced; any other update shows everything at once.
    void update(std::vector<ChatEntry> entries, const std::string& key, bool animated, bool isWorking);
    // The same with the caller's numbers of the entries (the same number, the same entry; 0 for
    // one not numbered). The last update's entries again, or with entries put in front of them,
    // are taken without looking at every one again: scrolling back through a long chat brought
    // a page of earlier rows that way each time.
    void update(std::span<const ChatEntry> entries, std::span<const std::uint64_t> numbers, const std::string& key,
                bool animated, bool isWorking);
    void setUserExpanded(std::set<std::string> ids);

signals:
    void pacingChanged();
    void isSteppingChanged();
    void shrinkStepChanged();
    void stepped();

private:
    double now() const;
    void pass();
    void wait(double seconds);
    void setStepping(bool stepping);
    void take(const std::string& key, bool animated, bool isWorking);
    void changed();
    // The entries in front of the last update's ones when these are them; none otherwise.
    std::optional<std::size_t> earlierOf(std::span<const std::uint64_t> numbers) const;

    Clock& clock_;
    TranscriptPacing pacing_;
    std::vector<ChatEntry> target_;
    // The caller's numbers of the target, when it gave all of them.
    std::vector<std::uint64_t> targetNumbers_;
    // Whether the pacing is what showing the target all at once made it, and whether observing
    // the target again would change nothing (nothing pending).
    bool shownAll_ = false;
    bool settled_ = false;
    std::set<std::string> steppedRows_;
    std::set<std::string> loadingRows_;
    std::optional<double> mediaWaitStart_;
    std::shared_ptr<void> wake_;
    double stepDuration_ = TranscriptPacing::stepDuration;
    int shrinkStep_ = 0;
    bool isPaused_ = false;
    bool isStepping_ = false;
    bool isAnimated_ = false;
    std::uint64_t revision_ = 0;
    std::uint64_t laterRevision_ = 0;
};

} // namespace mgkit
