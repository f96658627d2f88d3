/*
 * Keeps no values in memory: each call opens the INI file anew and reads or writes one JSON text
 * under prefix plus key. Writes narrow the file's rights before and after, removals after.
 */
#include "MGKit/Directory/DirectoryPreferences.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "MGKit/Crypto/DeviceIdentity.hpp"

namespace mgkit {

namespace json = mg_proto::json;

namespace {

constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The file exists with owner-only rights before the first value lands in it.
void prepare(const QString& file) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    // WriteOnly truncates, so only a file that does not exist yet may be opened here; otherwise
    // the values under all other keys would be lost.
    if (!QFileInfo::exists(file)) {
        QFile f(file);
        if (f.open(QIODevice::WriteOnly)) f.close();
    }
    QFile::setPermissions(file, ownerOnly);
}

} // namespace

DirectoryPreferences::DirectoryPreferences(QString file, QString prefix)
    : file_(file.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                                 QStringLiteral("/preferences.ini")
                           : std::move(file)),
      prefix_(prefix.isEmpty() ? DeviceProfile::defaultsPrefix() : std::move(prefix)) {}

std::optional<json::Value> DirectoryPreferences::decode(const QString& key) const {
    QSettings s(file_, QSettings::IniFormat);
    auto v = s.value(prefix_ + key);
    if (!v.isValid()) return std::nullopt;
    try {
        return json::parse(v.toString().toStdString());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void DirectoryPreferences::encode(const QString& key, const json::Value& value) {
    prepare(file_);
    {
        QSettings s(file_, QSettings::IniFormat);
        s.setValue(prefix_ + key, QString::fromStdString(json::to_text(value)));
        s.sync();
    }
    // QSettings may put a new file in place of the old one when it syncs, so the rights are set
    // again after its scope has ended.
    QFile::setPermissions(file_, ownerOnly);
}

void DirectoryPreferences::remove(const QString& key) {
    // Without a file there is no value to remove.
    if (!QFileInfo::exists(file_)) return;
    {
        QSettings s(file_, QSettings::IniFormat);
        s.remove(prefix_ + key);
        s.sync();
    }
    QFile::setPermissions(file_, ownerOnly);
}

} // namespace mgkit
