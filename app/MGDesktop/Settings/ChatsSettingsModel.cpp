/*
 * Keeps no copy of the setting: current() reads it from the hosts each time, and the rows and the
 * selected index are both built from that reading. choose() turns a row back into a value and
 * setArchiveAfter() stamps and spreads it. The shown value therefore follows what the hosts hold,
 * and changed() only tells the view to read again.
 */
#include "MGDesktop/Settings/ChatsSettingsModel.hpp"

#include <algorithm>

#include <QDateTime>
#include <QVariantMap>

#include "MGDesktop/App/AppModel.hpp"
#include "MGKit/Model/HostModel.hpp"

namespace mgdesktop {

std::vector<ArchiveAfter::Value> ArchiveAfter::options() { return {86400, 259200, 604800, std::nullopt}; }

std::vector<ArchiveAfter::Value> ArchiveAfter::options(Value including) {
    auto out = options();
    // A delay stored from elsewhere still shows as the current choice, after the standard four.
    if (std::find(out.begin(), out.end(), including) == out.end()) out.push_back(including);
    return out;
}

// Whole weeks are tested first, so 604800 reads "1 week" while 864000 falls through to "10 days".
// The later units round down: 90000 seconds reads "1 day".
QString ArchiveAfter::title(Value value) {
    if (!value) return QStringLiteral("Never");
    const std::uint64_t s = *value;
    auto unit = [](std::uint64_t n, const char* one, const char* many) {
        return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
    };
    if (s % 604800 == 0) return unit(s / 604800, "week", "weeks");
    if (s >= 86400) return unit(s / 86400, "day", "days");
    if (s >= 3600) return unit(s / 3600, "hour", "hours");
    if (s >= 60) return unit(s / 60, "minute", "minutes");
    return unit(s, "second", "seconds");
}

// Hosts that are not connected count too, so an edit builds on the latest copy known even if its
// host is away.
mgkit::UserPreferences newestPreferences(const std::vector<mgkit::HostModel*>& hosts) {
    const mgkit::HostModel* newest = nullptr;
    for (auto* h : hosts)
        if (!newest || h->preferences().updatedAt > newest->preferences().updatedAt) newest = h;
    if (newest) return newest->preferences();
    mgkit::UserPreferences defaults;
    defaults.archiveAfterSecs = mgkit::defaultArchiveAfterSecs;
    return defaults;
}

// With a copy stamped 5000 and a clock at 4000 the result is 5001; at 9000 it is 9000. Without the
// +1, a clock running behind would give a stamp that spreadPreferences() skips as not newer.
std::int64_t nextPreferencesTime(const mgkit::UserPreferences& current, std::int64_t nowMs) {
    return std::max(nowMs, current.updatedAt + 1);
}

void spreadPreferences(const std::vector<mgkit::HostModel*>& hosts, const mgkit::UserPreferences& preferences) {
    for (auto* h : hosts) {
        if (!h->isConnected() || h->preferences().updatedAt >= preferences.updatedAt) continue;
        // Captures nothing: the lambda object ends with this loop pass while its coroutine may
        // still be waiting, so host and preferences travel as parameters, which the coroutine
        // keeps.
        auto run = [](QPointer<mgkit::HostModel> host, mgkit::UserPreferences p) -> QCoro::Task<void> {
            try {
                if (host) co_await host->savePreferences(std::move(p));
            } catch (...) {
                // Dropped: the next save, or the host's next connection, brings it in step.
            }
        };
        run(h, preferences);
    }
}

void ChatsSettingsModel::setApp(AppModel* app) {
    if (app == app_) return;
    if (app_) disconnect(app_, nullptr, this, nullptr);
    app_ = app;
    if (app_) connect(app_, &AppModel::preferencesChanged, this, &ChatsSettingsModel::changed);
    emit changed();
}

ArchiveAfter::Value ChatsSettingsModel::current() const {
    return app_ ? newestPreferences(app_->hosts()->hosts()).archiveAfterSecs : ArchiveAfter::Value(mgkit::defaultArchiveAfterSecs);
}

QVariantList ChatsSettingsModel::optionRows() const {
    QVariantList out;
    for (auto v : ArchiveAfter::options(current()))
        out << QVariantMap{{"title", ArchiveAfter::title(v)}, {"seconds", v ? qint64(*v) : qint64(-1)}};
    return out;
}

// The search always succeeds, because options() appends the current value when it is not a
// standard one: a stored 3600 gives index 4, after the four standard rows.
int ChatsSettingsModel::currentIndex() const {
    auto list = ArchiveAfter::options(current());
    return int(std::find(list.begin(), list.end(), current()) - list.begin());
}

void ChatsSettingsModel::setArchiveAfter(ArchiveAfter::Value value) {
    if (!app_) return;
    const auto& hosts = app_->hosts()->hosts();
    auto p = newestPreferences(hosts);
    // Only this field changes; the rest of the newest copy goes along, since the whole record is
    // sent.
    p.archiveAfterSecs = value;
    p.updatedAt = nextPreferencesTime(p, QDateTime::currentMSecsSinceEpoch());
    spreadPreferences(hosts, p);
    emit changed();
}

void ChatsSettingsModel::choose(int index) {
    // Rebuilds the list that optionRows() showed, so the index means the same row.
    auto list = ArchiveAfter::options(current());
    if (index < 0 || index >= int(list.size())) return;
    setArchiveAfter(list[std::size_t(index)]);
}

} // namespace mgdesktop
