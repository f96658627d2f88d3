/*
 * Offers a button per import source the host reports, runs one import at a time and keeps its
 * report or failure for display. It has its own task instead of using run, so an import leaves the
 * section's busy and error untouched.
 */
#include "MGUI/Settings/ImportProjectsSection.hpp"

#include <QVariantMap>

#include "MGKit/Client/HostConnectionError.hpp"
#include "MGKit/Records/Coding.hpp"
#include "MGKit/Records/Host.hpp"

namespace mgui {

namespace {
// Any source but Orca becomes "paseo". A new source needs its own name here, or importFrom, which
// searches by this name, would take the last source that shares it.
QString wireName(mgkit::ImportSource s) {
    return s == mgkit::ImportSource::Orca ? QStringLiteral("orca") : QStringLiteral("paseo");
}
} // namespace

QString ImportProjectsModel::buttonTitle(mgkit::ImportSource source) {
    return QStringLiteral("Import from ") + mgkit::title(source);
}

QVariantList ImportProjectsModel::buttons() const {
    QVariantList out;
    if (host() && host()->info())
        for (auto s : host()->info()->importSources)
            out << QVariantMap{{"source", wireName(s)}, {"title", buttonTitle(s)}};
    return out;
}

void ImportProjectsModel::reset() {
    // A running import is disowned by the new number and will not clear the flag itself, so it is
    // cleared here.
    importing_ = false;
    ++imports_;
    summary_.clear();
    outcomeError_.clear();
    failures_.clear();
    emit outcomeChanged();
}

void ImportProjectsModel::importFrom(const QString& source) {
    if (importing_ || !host()) return;
    std::optional<mgkit::ImportSource> from;
    for (auto s : mgkit::allImportSources)
        if (wireName(s) == source) from = s;
    if (!from) return;
    // Set before the task starts, so a second call is turned away from this point on.
    importing_ = true;
    emit outcomeChanged();
    auto task = [](QPointer<ImportProjectsModel> self, QPointer<mgkit::HostModel> host, mgkit::ImportSource from,
                   unsigned run) -> QCoro::Task<void> {
        std::optional<mgkit::ImportReport> report;
        QString failure;
        try {
            if (!host) throw mgkit::HostConnectionError::closed();
            report = co_await host->importProjects(from);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        if (!self || self->imports_ != run) co_return;
        self->importing_ = false;
        // The old outcome is replaced in one go once the answer is in, leaving either a report or
        // an error text, not both.
        self->summary_.clear();
        self->failures_.clear();
        self->outcomeError_ = failure;
        if (report) {
            self->summary_ = mgkit::summary(*report);
            for (const auto& f : report->failed) self->failures_ << mgkit::qs(f.path) + QStringLiteral(": ") + mgkit::qs(f.error);
        }
        emit self->outcomeChanged();
    };
    task(this, host(), *from, imports_);
}

} // namespace mgui
