#pragma once
// The Chats pane: how long an idle chat stays among its workspace's tabs before the host
// archives it. The value is the newest copy of the user preferences among the hosts; a choice is
// stamped newer than every copy and sent to each connected host that holds an older one.

#include <cstdint>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Records/Interface.hpp"

namespace mgkit {
class HostModel;
}

namespace mgdesktop {

class AppModel;

struct ArchiveAfter {
    using Value = std::optional<std::uint64_t>; // none: never
    // One day, three days, one week, never.
    static std::vector<Value> options();
    // The options, with a value set elsewhere first so it still shows.
    static std::vector<Value> options(Value including);
    static QString title(Value value);
    static inline const QString footer = QStringLiteral(
        "A chat without activity for this long moves from its workspace's tabs into Archived. Sending it a message brings it back.");
};

// The newest preferences among the hosts (the first host's on a tie); the defaults with none.
mgkit::UserPreferences newestPreferences(const std::vector<mgkit::HostModel*>& hosts);
// The edit time: now in milliseconds, and always after the newest copy.
std::int64_t nextPreferencesTime(const mgkit::UserPreferences& current, std::int64_t nowMs);
// Sends the preferences to each connected host whose copy is older; failures are dropped.
void spreadPreferences(const std::vector<mgkit::HostModel*>& hosts, const mgkit::UserPreferences& preferences);

class ChatsSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgdesktop::AppModel* app READ app WRITE setApp NOTIFY changed)
    // {title, seconds (-1: never)}
    Q_PROPERTY(QVariantList options READ optionRows NOTIFY changed)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
    Q_PROPERTY(QString footer READ footer CONSTANT)

public:
    explicit ChatsSettingsModel(QObject* parent = nullptr) : QObject(parent) {}
    AppModel* app() const { return app_; }
    void setApp(AppModel* app);

    ArchiveAfter::Value current() const;
    QVariantList optionRows() const;
    int currentIndex() const;
    QString footer() const { return ArchiveAfter::footer; }
    void setArchiveAfter(ArchiveAfter::Value value);
    Q_INVOKABLE void choose(int index);

signals:
    void changed();

private:
    QPointer<AppModel> app_;
};

} // namespace mgdesktop
