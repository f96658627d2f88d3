#pragma once
// A project folder addressed by the names of its chain, top level first. The sidebar treats the
// project folders of all hosts as one tree by these paths.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

namespace mgkit {

struct FolderPath {
    std::vector<std::string> names;

    FolderPath() = default;
    explicit FolderPath(std::vector<std::string> n) : names(std::move(n)) {}

    std::size_t depth() const noexcept { return names.size(); }
    bool empty() const noexcept { return names.empty(); }
    // The folder's own name; empty for the empty path.
    std::string name() const { return names.empty() ? std::string() : names.back(); }
    std::optional<FolderPath> parent() const {
        if (names.size() < 2) return std::nullopt;
        return FolderPath(std::vector<std::string>(names.begin(), names.end() - 1));
    }
    FolderPath appending(std::string name) const {
        auto n = names;
        n.push_back(std::move(name));
        return FolderPath(std::move(n));
    }
    // This path itself or one below it.
    bool contains(const FolderPath& other) const {
        if (other.names.size() < names.size()) return false;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] != other.names[i]) return false;
        return true;
    }
    QString title() const {
        QStringList parts;
        for (const auto& n : names) parts << QString::fromStdString(n);
        return parts.join(QStringLiteral(" \u203A "));
    }

    friend bool operator==(const FolderPath&, const FolderPath&) = default;
    friend auto operator<=>(const FolderPath&, const FolderPath&) = default;
};

} // namespace mgkit
