/*
 * Gathers the limits of the directory's hosts into one row per login and a session limit for the
 * badge. Host signals, a new context, a changed display setting and the minute tick all lead to
 * refresh(), which computes everything again and emits changed() only when a badge value moved.
 * rewatch() renews the signal connections whenever the directory or its host list changes, then
 * refreshes.
 */
#include "MGKit/Directory/RateLimitsModel.hpp"

#include <tuple>

#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Records/RateLimits.hpp"

namespace mgkit {

namespace {

const QStringList rateLimitSourceRoles{"title", "limitReached", "windows"};

// The host id is part of the key, so one account used on two hosts gives two rows. Without an
// account id the key ends in the slash, as in "h1/".
QString loginKey(const ClaudeLoginRef& login) {
    return QString::fromStdString(login.hostId) + QLatin1Char('/') + QString::fromStdString(login.accountId.value_or(""));
}

// Only the values the badge shows are compared. The leading bool keeps "no limit" apart from a
// limit at zero.
auto shownState(const std::optional<SessionLimit>& l) {
    return l ? std::tuple(true, l->fraction, l->warns, l->percent, l->resetText) : std::tuple(false, 0.0, false, QString(), QString());
}

} // namespace

QVariantList rateLimitWindowRows(const RateLimitSource& source, const QDateTime& now) {
    QVariantList out;
    for (const auto& w : source.limits.windows) {
        const double fraction = utilization(w, now);
        // From the moment of the reset on, a window neither warns nor has a reset text, however
        // high its stored utilization is.
        const bool before = now < resetDate(w);
        out << QVariantMap{{"kind", QString::fromStdString(w.kind)},
                           {"name", UsageText::windowName(w.kind)},
                           {"percent", UsageText::percent(fraction)},
                           {"fraction", fraction},
                           {"warns", before && mgkit::warns(w.utilization)},
                           {"resetText", before ? QStringLiteral("Resets ") + UsageText::resetTime(resetDate(w), now) : QString()}};
    }
    return out;
}

RateLimitsModel::RateLimitsModel(Clock& clock, std::function<QDateTime()> now, QObject* parent)
    : QObject(parent), clock_(clock), now_(std::move(now)), sources_(new RowList(rateLimitSourceRoles, this)) {
    scheduleTick();
}

RateLimitsModel::RateLimitsModel(QObject* parent)
    : RateLimitsModel(Clock::system(), [] { return QDateTime::currentDateTime(); }, parent) {}

RateLimitsModel::~RateLimitsModel() {
    // Cut here, because the base class would drop the connections only after the members that
    // refresh() uses are gone.
    for (auto& c : watches_) disconnect(c);
}

void RateLimitsModel::setDirectory(HostDirectory* directory) {
    if (directory == directory_) return;
    directory_ = directory;
    rewatch();
}

HostDirectory* RateLimitsModel::directory() const { return directory_; }

void RateLimitsModel::setContext(const LoginContext& context) {
    if (context == context_) return;
    context_ = context;
    refresh();
}

void RateLimitsModel::setShowsResetTime(bool shows) {
    if (shows == showsResetTime_) return;
    showsResetTime_ = shows;
    refresh();
    // Needed besides any signal from refresh(), which does not compare showsResetTime_ itself.
    emit changed();
}

QString RateLimitsModel::resetText() const {
    return limit_ && !limit_->resetText.isEmpty() ? QStringLiteral("resets ") + limit_->resetText : QString();
}

void RateLimitsModel::rewatch() {
    // The old connections go first; a host that stays in the list would otherwise trigger
    // refresh() twice per signal.
    for (auto& c : watches_) disconnect(c);
    watches_.clear();
    if (directory_) {
        watches_.push_back(connect(directory_, &HostDirectory::hostsChanged, this, &RateLimitsModel::rewatch));
        // The login in use follows the chat or workspace in front: its chats, tabs and project.
        for (auto* h : directory_->hosts())
            for (auto signal : {&HostModel::infoChanged, &HostModel::claudeAccountsChanged, &HostModel::sessionsChanged,
                                &HostModel::workspacesChanged, &HostModel::projectsChanged, &HostModel::layoutsChanged,
                                &HostModel::recordChanged})
                watches_.push_back(connect(h, signal, this, &RateLimitsModel::refresh));
    }
    refresh();
}

void RateLimitsModel::refresh() {
    const auto now = now_();
    std::vector<RateLimitSource> list;
    // directory_ is a QPointer, so a destroyed directory reads as null and leaves the list empty.
    if (directory_) list = directory_->rateLimitSources(directory_->currentLogin(context_));
    auto limit = sessionLimit(list, now, showsResetTime_);
    bool current = false;
    std::vector<RowList::Row> rows;
    for (const auto& s : list) {
        current = current || s.isCurrent;
        rows.push_back({loginKey(s.login), {s.title(), s.limits.status == "rejected", rateLimitWindowRows(s, now)}});
    }
    sources_->sync(std::move(rows));
    // Compared before the members are replaced, but emitted after, so that slots read the new
    // values.
    const bool moved = current != hasCurrent_ || shownState(limit) != shownState(limit_);
    list_ = std::move(list);
    hasCurrent_ = current;
    limit_ = std::move(limit);
    if (moved) emit changed();
}

void RateLimitsModel::scheduleTick() {
    // At the start of the next minute of the wall clock.
    const auto now = now_();
    // At 45.250 seconds past the minute this is 45250, giving a wait of 14750 ms; exactly on the
    // minute the wait is a full 60000, not zero.
    const auto intoMinute = now.toMSecsSinceEpoch() % 60000;
    tick_ = clock_.after(Clock::Duration(60000 - intoMinute), [this] {
        refresh();
        // Each wait is measured from the wall clock again, so a late tick does not shift the
        // following ones.
        scheduleTick();
    });
}

} // namespace mgkit
