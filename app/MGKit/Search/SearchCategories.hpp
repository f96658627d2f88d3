#pragma once
// The three categories of the app's search, in the order the sections show: the sidebar's
// workspaces (at once), chats on every connected host (pages of 20 hits a host, asked of the
// hosts), and the app's settings (at once, from the index the app gives).

#include <QPointer>

#include "MGKit/Search/SearchResult.hpp"

namespace mgkit {

class HostDirectory;

struct SearchableSetting {
    QString id, title, location;
    std::vector<QString> keywords;
    QString symbol;
};

class WorkspaceSearchCategory : public SearchCategory {
public:
    explicit WorkspaceSearchCategory(HostDirectory* directory) : directory_(directory) {}
    QString id() const override { return QStringLiteral("workspaces"); }
    QString title() const override { return QStringLiteral("Workspaces"); }
    QString symbol() const override { return QStringLiteral("arrow.triangle.branch"); }
    SearchResults search(const QString& query) const override;

private:
    QPointer<HostDirectory> directory_;
};

class ChatSearchCategory : public SearchCategory {
public:
    static constexpr std::uint32_t pageSize = 20;
    explicit ChatSearchCategory(HostDirectory* directory) : directory_(directory) {}
    QString id() const override { return QStringLiteral("chats"); }
    QString title() const override { return QStringLiteral("Chats"); }
    QString symbol() const override { return QStringLiteral("bubble.left.and.text.bubble.right"); }
    SearchResults search(const QString& query) const override;

private:
    QPointer<HostDirectory> directory_;
};

class SettingsSearchCategory : public SearchCategory {
public:
    explicit SettingsSearchCategory(std::vector<SearchableSetting> settings) : settings_(std::move(settings)) {}
    QString id() const override { return QStringLiteral("settings"); }
    QString title() const override { return QStringLiteral("Settings"); }
    QString symbol() const override { return QStringLiteral("gearshape"); }
    SearchResults search(const QString& query) const override;

private:
    std::vector<SearchableSetting> settings_;
};

} // namespace mgkit
