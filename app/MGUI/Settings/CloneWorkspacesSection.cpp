/*
 * Runs a host's disk space reclaim and keeps its outcome: a summary with the skipped items, or an
 * error text. One run is allowed at a time, and reset() abandons a waiting one.
 */
#include "MGUI/Settings/CloneWorkspacesSection.hpp"

#include "MGKit/Client/HostConnectionError.hpp"
#include "MGKit/Records/Coding.hpp"
#include "MGKit/Records/Reports.hpp"

namespace mgui {

void CloneWorkspacesModel::reset() {
    reclaiming_ = false;
    // Makes a waiting run's number stale: if it started as 4, the count is now 5 and its answer is
    // dropped.
    ++reclaims_;
    summary_.clear();
    outcomeError_.clear();
    skipped_.clear();
    emit outcomeChanged();
}

void CloneWorkspacesModel::reclaim() {
    if (reclaiming_ || !host()) return;
    reclaiming_ = true;
    emit outcomeChanged();
    auto task = [](QPointer<CloneWorkspacesModel> self, QPointer<mgkit::HostModel> host, unsigned reclaim) -> QCoro::Task<void> {
        std::optional<mgkit::ReclaimReport> report;
        QString failure;
        try {
            if (!host) throw mgkit::HostConnectionError::closed();
            report = co_await host->reclaimDiskSpace();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        // A stale run leaves even reclaiming_ alone, since the flag may by now belong to a newer
        // run.
        if (!self || self->reclaims_ != reclaim) co_return;
        self->reclaiming_ = false;
        self->summary_.clear();
        self->skipped_.clear();
        self->outcomeError_ = failure;
        // After a failure there is no report, so the summary and skipped list stay empty beside
        // the error.
        if (report) {
            self->summary_ = mgkit::summary(*report);
            for (const auto& s : report->skipped) self->skipped_ << mgkit::qs(s);
        }
        emit self->outcomeChanged();
    };
    task(this, host(), reclaims_);
}

void CloneWorkspacesModel::follow(mgkit::HostModel* h) {
    connect(h, &mgkit::HostModel::hostSettingsChanged, this, &HostSectionModel::valueChanged);
}

} // namespace mgui
