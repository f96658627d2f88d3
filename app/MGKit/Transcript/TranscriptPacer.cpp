#include "MGKit/Transcript/TranscriptPacer.hpp"

#include <algorithm>
#include <cmath>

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

void TranscriptPacer::start(const std::string& key) {
    steppedRows_.clear();
    pacing_.showAll(std::vector<ChatEntry>{}, key);
    ++revision_;
    emit pacingChanged();
}

void TranscriptPacer::update(std::vector<ChatEntry> entries, const std::string& key, bool animated, bool isWorking) {
    target_ = std::move(entries);
    isAnimated_ = animated;
    pacing_.isWorking = isWorking;
    if (animated && pacing_.key() == key) {
        const bool pending = pacing_.observe(target_, now());
        ++revision_;
        emit pacingChanged();
        // Nothing to step through (a page of earlier rows, shown whole): no pass, which would
        // only find that out again over every entry and have the rows built once more.
        if (!isStepping_ && pending) {
            setStepping(true);
            wait(0);
        }
        return;
    }
    wake_.reset();
    setStepping(false);
    if (pacing_.key() != key) steppedRows_.clear();
    pacing_.showAll(target_, key);
    ++revision_;
    emit pacingChanged();
}

void TranscriptPacer::setUserExpanded(std::set<std::string> ids) {
    pacing_.userExpanded = std::move(ids);
    ++revision_;
    if (auto key = pacing_.key()) update(target_, *key, isAnimated_, pacing_.isWorking);
}

void TranscriptPacer::wait(double seconds) {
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
        setStepping(false);
        ++revision_;
        emit pacingChanged();
        return;
    }
    const bool waitsOnMedia = std::any_of(look->steps.begin(), look->steps.end(), [&](const TranscriptStep& s) {
        return s.kind == TranscriptStep::Kind::reveal && loadingRows_.contains(s.id);
    });
    if (waitsOnMedia) {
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
        emit shrinkStepChanged();
    }
    pacing_ = std::move(ahead);
    stepDuration_ = look->duration;
    ++revision_;
    emit pacingChanged();
    emit stepped();
    wait(look->duration + afterStep);
}

} // namespace mgkit
