/*
 * Words the results of project imports and disk-space reclaims as single lines, with one helper
 * choosing between singular and plural.
 */
#include "MGKit/Records/Reports.hpp"

#include <QLocale>
#include <QStringList>

#include "MGKit/Records/Host.hpp"

namespace mgkit {

QString title(ImportSource source) { return source == ImportSource::Orca ? QStringLiteral("Orca") : QStringLiteral("Paseo"); }

namespace {
// The number comes as text, so each caller picks its format, while n alone picks the word: 1 gives
// "1 file", 0 gives "0 files".
QString counted(std::uint64_t n, const QString& number, const char* one, const char* many) {
    return number + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}
} // namespace

QString summary(const ImportReport& report) {
    QStringList parts;
    const auto n = report.imported.size();
    // This part is there even at zero, the other two only when they count something: "Imported 0
    // workspaces, 2 failed".
    parts << QStringLiteral("Imported ") + counted(n, QString::number(n), "workspace", "workspaces");
    if (!report.existing.empty()) parts << QString::number(report.existing.size()) + QStringLiteral(" already in mossy.gecko");
    if (!report.failed.empty()) parts << QString::number(report.failed.size()) + QStringLiteral(" failed");
    return parts.join(QStringLiteral(", "));
}

QString summary(const ReclaimReport& report) {
    // Only the file count is grouped by the locale, as it can run to thousands.
    return QStringLiteral("Reclaimed ") + fileSize(report.bytes) + QStringLiteral(" in ") +
           counted(report.files, QLocale().toString(static_cast<qulonglong>(report.files)), "file", "files") +
           QStringLiteral(" across ") + counted(report.workspaces, QString::number(report.workspaces), "workspace", "workspaces");
}

} // namespace mgkit
