/*
 * Drives one pacing state over time: an update becomes the target, which is either shown at once
 * or, when animated under the key already held, observed and stepped through by timed passes. A
 * pass takes at most one step and schedules the next, until nothing is left to advance. The two
 * flags about the target (shown at once, nothing pending) are kept in line with the pacing,
 * because they decide whether a later numbered update may skip the full work.
 */
#include "MGKit/Transcript/TranscriptPacer.hpp"

#include <algorithm>
#include <cmath>

#include "MGKit/Chat/ChatTranscript.hpp"

namespace mgkit {

TranscriptPacer::TranscriptPacer(Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

double TranscriptPacer::now() const { return static_cast<double>(clock_.now().count()) / 1000.0; }

void TranscriptPacer::setLoading(const std::string& rowId, bool loading) {
    if (loading)
        loadingRows_.insert(rowId);
    else
        loadingRows_.erase(rowId);
}

void TranscriptPacer::setStepping(bool stepping) {
    if (isStepping_ == stepping) return;
    isStepping_ = stepping;
    emit isSteppingChanged();
}

void TranscriptPacer::changed() {
    // Both numbers move together here; only the short path for earlier entries advances
    // `revision_` alone.
    laterRevision_ = ++revision_;
    emit pacingChanged();
}

void TranscriptPacer::start(const std::string& key) {
    steppedRows_.clear();
    pacing_.showAll(std::vector<ChatEntry>{}, key);
    targetNumbers_.clear();
    shownAll_ = settled_ = false;
    changed();
}

void TranscriptPacer::update(std::vector<ChatEntry> entries, const std::string& key, bool animated, bool isWorking) {
    target_ = std::move(entries);
    // Numbers left from an earlier target would describe other entries; with none, the next
    // numbered update takes the full path.
    targetNumbers_.clear();
    take(key, animated, isWorking);
}

std::optional<std::size_t> TranscriptPacer::earlierOf(std::span<const std::uint64_t> numbers) const {
    const auto& last = targetNumbers_;
    if (last.empty() || last.size() != target_.size() || numbers.size() < last.size()) return std::nullopt;
    // Two entries without a number both carry 0, so equal zeros would not prove the same entry.
    if (std::find(numbers.begin(), numbers.end(), std::uint64_t(0)) != numbers.end()) return std::nullopt;
    if (!std::equal(last.begin(), last.end(), numbers.end() - std::ptrdiff_t(last.size()))) return std::nullopt;
    // With last numbers {7, 8}, {5, 6, 7, 8} gives 2 and {7, 8} gives 0, while {7, 8, 9} gives
    // none because its tail is {8, 9}.
    return numbers.size() - last.size();
}

void TranscriptPacer::update(std::span<const ChatEntry> entries, std::span<const std::uint64_t> numbers,
                             const std::string& key, bool animated, bool isWorking) {
    const auto added = numbers.size() == entries.size() ? earlierOf(numbers) : std::nullopt;
    // Taking the new entries alone gives what taking them all would: the pacing is the one
    // these calls leave (shown all at once, or observed with nothing pending), and the latest
    // entry, which showing all treats apart, is among the old ones.
    const bool quiet = added && pacing_.key() == key && pacing_.isWorking == isWorking &&
                       (animated ? settled_ : shownAll_) &&
                       ChatTranscript::latestId(entries) == ChatTranscript::latestId(target_) &&
                       (*added == 0 || ChatTranscript::latestId(target_).has_value());
    if (!quiet) {
        target_.assign(entries.begin(), entries.end());
        if (numbers.size() == entries.size())
            targetNumbers_.assign(numbers.begin(), numbers.end());
        else
            targetNumbers_.clear();
        take(key, animated, isWorking);
        return;
    }
    // Kept even when no entry was added, since `setUserExpanded` takes the target again with this
    // value.
    isAnimated_ = animated;
    if (*added == 0) return;
    const auto earlier = entries.first(*added);
    target_.insert(target_.begin(), earlier.begin(), earlier.end());
    targetNumbers_.insert(targetNumbers_.begin(), numbers.begin(), numbers.begin() + std::ptrdiff_t(*added));
    if (animated) {
        pacing_.observeBefore(earlier);
        // `settled_` stays true from the check above, so a further earlier page can be taken this
        // way too.
        shownAll_ = false;
    } else {
        pacing_.showAllBefore(earlier);
    }
    ++revision_;
    emit pacingChanged();
}

void TranscriptPacer::take(const std::string& key, bool animated, bool isWorking) {
    isAnimated_ = animated;
    pacing_.isWorking = isWorking;
    if (animated && pacing_.key() == key) {
        const bool pending = pacing_.observe(target_, now());
        shownAll_ = false;
        settled_ = !pending;
        changed();
        // Nothing to step through (a page of earlier rows, shown whole): no pass, which would
        // only find that out again over every entry and have the rows built once more.
        if (!isStepping_ && pending) {
            // When already stepping, the pass that is due reads the new target itself, so no
            // second one is started.
            setStepping(true);
            wait(0);
        }
        return;
    }
    // The pending pass is dropped first, as everything is about to be shown without steps.
    wake_.reset();
    setStepping(false);
    if (pacing_.key() != key) steppedRows_.clear();
    pacing_.showAll(target_, key);
    shownAll_ = settled_ = true;
    changed();
}

void TranscriptPacer::setUserExpanded(std::set<std::string> ids) {
    pacing_.userExpanded = std::move(ids);
    // Cleared so that a numbered update cannot take the short path on a pacing made with the old
    // expanded ids.
    shownAll_ = settled_ = false;
    laterRevision_ = ++revision_;
    if (auto key = pacing_.key()) take(*key, isAnimated_, pacing_.isWorking);
}

void TranscriptPacer::wait(double seconds) {
    // Rounds up to whole milliseconds, so a pass never comes early: 1/30 s becomes 34 ms. The
    // small subtraction keeps a product a hair above a whole number from gaining a millisecond.
    const auto ms = static_cast<Clock::Duration::rep>(std::ceil(std::max(0.0, seconds) * 1000.0 - 1e-6));
    wake_ = clock_.after(Clock::Duration(ms), [this] { pass(); });
}

void TranscriptPacer::pass() {
    wake_.reset();
    if (isPaused_) return wait(pausedPoll);
    const double t = now();
    // Look ahead on a copy: advancing is a pure function of the state, the target and the time,
    // so the copy becomes the real state once the step is taken.
    auto ahead = pacing_;
    auto look = ahead.advance(target_, t);
    if (!look) {
        pacing_ = std::move(ahead);
        shownAll_ = false;
        settled_ = true;
        setStepping(false);
        changed();
        return;
    }
    const bool waitsOnMedia = std::any_of(look->steps.begin(), look->steps.end(), [&](const TranscriptStep& s) {
        return s.kind == TranscriptStep::Kind::reveal && loadingRows_.contains(s.id);
    });
    if (waitsOnMedia) {
        // The first blocked pass fixes the start: blocked from 10.0 s, the step is polled until
        // 10.5 s and then taken although the row is still loading. While waiting, the advanced
        // copy is discarded and `pacing_` stays as it was.
        const double since = mediaWaitStart_.value_or(t);
        mediaWaitStart_ = since;
        if (t - since < mediaWaitLimit) return wait(mediaPoll);
    } else {
        mediaWaitStart_.reset();
    }
    for (const auto& s : look->steps)
        if (s.kind == TranscriptStep::Kind::reveal) steppedRows_.insert(s.id);
    const bool shrinks = std::any_of(look->steps.begin(), look->steps.end(),
                                     [](const TranscriptStep& s) { return s.shrinksRows(); });
    if (shrinks) {
        ++shrinkStep_;
        // Emitted before the pacing is replaced, so a directly connected listener still finds the
        // old state.
        emit shrinkStepChanged();
    }
    pacing_ = std::move(ahead);
    shownAll_ = settled_ = false;
    stepDuration_ = look->duration;
    changed();
    emit stepped();
    // A step of 0.2 s brings the next pass after 234 ms, leaving a short rest between steps.
    wait(look->duration + afterStep);
}

} // namespace mgkit
