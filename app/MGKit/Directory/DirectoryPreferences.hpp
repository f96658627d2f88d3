#pragma once
// The directory's user defaults: JSON values under the profile's key prefix in a settings file
// that only the user can read. A value that is missing or does not read is none; nothing here
// throws.

#include <optional>
#include <string>

#include <QString>

#include "mg_proto/json.hpp"

namespace mgkit {

class DirectoryPreferences {
public:
    // `file` empty: the app's standard settings file.
    explicit DirectoryPreferences(QString file = {}, QString prefix = {});

    std::optional<mg_proto::json::Value> decode(const QString& key) const;
    void encode(const QString& key, const mg_proto::json::Value& value);
    void remove(const QString& key);

    const QString& file() const noexcept { return file_; }
    const QString& prefix() const noexcept { return prefix_; }

private:
    QString file_;
    QString prefix_;
};

} // namespace mgkit
