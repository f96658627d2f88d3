#pragma once
// Every setting of the app that search can find: its id, title, keywords, where it lives and its
// symbol, and the pane of the settings window that shows it (none for the sidebar's view
// options). SettingFlash marks the setting the user jumped to for 2.5 seconds.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace mgdesktop {

struct SearchableSetting {
    QString id, title, location;
    QStringList keywords;
    QString symbol;
    friend bool operator==(const SearchableSetting&, const SearchableSetting&) = default;
};

class MacSetting {
public:
    // The 29 settings, in the catalogue's order.
    static const std::vector<MacSetting>& all();
    static const std::vector<SearchableSetting>& searchable();
    // The setting of a catalogue id; none for any other text.
    static std::optional<MacSetting> fromId(std::string_view id);

    const QString& id() const;
    const QString& title() const;
    const QStringList& keywords() const;
    const QString& location() const;
    const QString& symbol() const;
    // "hosts", "chats", "permissions" or "updates"; none for the sidebar's view options.
    std::optional<QString> pane() const;

    // Settings whose title or a keyword holds the query (case ignored), in catalogue order.
    static std::vector<MacSetting> matching(const QString& query);

    friend bool operator==(const MacSetting&, const MacSetting&) = default;

private:
    explicit MacSetting(std::size_t row) : row_(row) {}
    std::size_t row_;
};

// The setting the user jumped to, cleared 2.5 s later unless another took its place.
class SettingFlash : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app model owns it.")
    Q_PROPERTY(QString current READ current NOTIFY currentChanged)

public:
    static constexpr std::chrono::milliseconds duration{2500};
    explicit SettingFlash(QObject* parent = nullptr) : QObject(parent) {}

    QString current() const { return current_; }
    void flash(const QString& settingId);
    // Tests end the pause at once instead of waiting for it.
    std::function<void(std::chrono::milliseconds, std::function<void()>)> after;

signals:
    void currentChanged();

private:
    QString current_;
    unsigned generation_ = 0;
};

} // namespace mgdesktop
