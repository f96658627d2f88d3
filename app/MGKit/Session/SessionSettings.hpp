#pragma once
// A chat's settings as the composer's settings button and its panel show them: the button's
// title, and one menu per setting (the Claude account, the agent's mode, each configuration
// option), each with its entries and the entry the chat record holds. A choice is sent to the
// host; the menus show it once the host's changed record comes back.

#include <vector>

#include <QString>

#include "MGKit/Records/ClaudeAccounts.hpp"
#include "MGKit/Records/ChatParts.hpp"
#include "MGKit/Records/Sessions.hpp"
#include "MGKit/Records/ViewRows.hpp"
#include "MGKit/Session/SessionBoundModel.hpp"

namespace mgkit {

// A mode menu of its own: the chat has modes and no configuration option of category "mode".
bool showsModes(const AgentSession& session);
// The name of the current mode; empty when there is none or it names no mode.
QString modeName(const AgentSession& session);
// The model option's current name, else the first option's, else the mode's name, else
// "Settings".
QString settingsTitle(const AgentSession& session);
// Whether the chat has anything to set (else no button is shown).
bool hasSettings(const AgentSession& session);

struct SettingsMenu {
    enum Kind { account, mode, config };
    struct Entry {
        QString text;
        QString tag;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    Kind kind = config;
    QString identifier; // "account-menu", "mode-menu", "config-" + the option's id
    QString title;
    std::string configId; // for a configuration option
    std::vector<Entry> entries;
    QString current; // the tag the record holds
    friend bool operator==(const SettingsMenu&, const SettingsMenu&) = default;
};
std::vector<SettingsMenu> settingsMenus(const AgentSession& session, const ClaudeAccounts& accounts);

class SessionSettingsModel : public mgkit::SessionBoundModel {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(mgkit::RecordListModel* menus READ menuRows CONSTANT)

public:
    explicit SessionSettingsModel(QObject* parent = nullptr);

    bool visible() const { return session() && hasSettings(*session()); }
    QString title() const { return session() ? settingsTitle(*session()) : QStringLiteral("Settings"); }
    RecordListModel* menuRows() const { return rows_; }
    const std::vector<SettingsMenu>& menus() const noexcept { return menus_; }

    // A choice in the menu with that identifier: the account (its failure shows in `error`), the
    // mode or an option's value (failures dropped).
    Q_INVOKABLE void choose(const QString& identifier, const QString& tag);

signals:
    void changed();

protected:
    void refresh() override;

private:
    ViewRows* rows_;
    std::vector<SettingsMenu> menus_;
    QMetaObject::Connection accountsWatch_;
};

} // namespace mgkit
