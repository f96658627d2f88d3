/*
 * Turns a chat record and the host's Claude accounts into a button title and a list of menus, and
 * sends a choice back. refresh() runs on a changed record, changed inputs or changed accounts and
 * keeps its result in menus_, where choose() looks up which request a pick needs. A choice alters
 * nothing locally.
 */
#include "MGKit/Session/SessionSettings.hpp"

#include <algorithm>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Records/Coding.hpp"

namespace mgkit {

namespace {
const QString settingsWord = QStringLiteral("Settings");
}

// With an option of category "mode" the mode already has a menu among the options, so a second one
// is held back.
bool showsModes(const AgentSession& session) {
    return !session.modes.empty() &&
           std::none_of(session.configOptions.begin(), session.configOptions.end(),
                        [](const ConfigOption& o) { return o.category == "mode"; });
}

QString modeName(const AgentSession& session) {
    if (!session.modeId) return {};
    for (const auto& m : session.modes)
        if (m.id == *session.modeId) return qs(m.name);
    return {};
}

// Accounts do not count: a chat with accounts to pick from, but no modes and no options, has no
// settings by this test.
bool hasSettings(const AgentSession& session) { return !session.configOptions.empty() || !session.modes.empty(); }

QString settingsTitle(const AgentSession& session) {
    if (!session.configOptions.empty()) {
        const auto& options = session.configOptions;
        auto model = std::find_if(options.begin(), options.end(), [](const ConfigOption& o) { return o.category == "model"; });
        return currentName(model != options.end() ? *model : options.front());
    }
    if (!session.modes.empty()) {
        auto name = modeName(session);
        return name.isEmpty() ? settingsWord : name;
    }
    return settingsWord;
}

// The order is account, mode, then the options as the record lists them. Each entry pairs the
// shown text with a tag, and `current` must use the same tag form, because refresh() finds the
// current entry by comparing the two.
std::vector<SettingsMenu> settingsMenus(const AgentSession& session, const ClaudeAccounts& accounts) {
    std::vector<SettingsMenu> out;
    if (!accounts.accounts.empty()) {
        SettingsMenu m{SettingsMenu::account, QStringLiteral("account-menu"), QStringLiteral("Account"), {}, {}, {}};
        // The tag made here is what choose() gets back and turns into an account id with
        // ClaudeAccountText::accountId().
        for (const auto& c : choices(accounts)) m.entries.push_back({c.title, ClaudeAccountText::tag(c.accountId)});
        m.current = ClaudeAccountText::tag(session.accountId);
        out.push_back(std::move(m));
    }
    if (showsModes(session)) {
        SettingsMenu m{SettingsMenu::mode, QStringLiteral("mode-menu"), QStringLiteral("Mode"), {}, {}, {}};
        for (const auto& mode : session.modes) m.entries.push_back({qs(mode.name), qs(mode.id)});
        // A record without a mode gives an empty tag, and refresh() leaves the index at -1 when no
        // entry has that tag.
        m.current = session.modeId ? qs(*session.modeId) : QString();
        out.push_back(std::move(m));
    }
    for (const auto& option : session.configOptions) {
        SettingsMenu m{SettingsMenu::config, QStringLiteral("config-") + qs(option.id), qs(option.name), option.id, {}, {}};
        for (const auto& v : choices(option)) m.entries.push_back({qs(v.name), qs(v.value)});
        m.current = qs(option.currentValue);
        out.push_back(std::move(m));
    }
    return out;
}

SessionSettingsModel::SessionSettingsModel(QObject* parent)
    : SessionBoundModel(parent),
      rows_(new ViewRows({QStringLiteral("identifier"), QStringLiteral("title"), QStringLiteral("kind"),
                          QStringLiteral("entries"), QStringLiteral("current"), QStringLiteral("currentIndex")},
                         this)) {
    // reload() skips refresh() when a new host holds an equal record, yet that host's accounts may
    // differ, so each input change refreshes here too. The old accounts connection is dropped
    // first, or the previous host would go on triggering refreshes.
    connect(this, &SessionBoundModel::inputsChanged, this, [this] {
        disconnect(accountsWatch_);
        if (host()) accountsWatch_ = connect(host(), &HostModel::claudeAccountsChanged, this, &SessionSettingsModel::refresh);
        refresh();
    });
}

void SessionSettingsModel::refresh() {
    auto menus = session() && host() ? settingsMenus(*session(), host()->claudeAccounts()) : std::vector<SettingsMenu>{};
    std::vector<ViewRows::Item> items;
    for (const auto& m : menus) {
        QVariantList entries;
        int currentIndex = -1;
        for (std::size_t i = 0; i < m.entries.size(); ++i) {
            entries << QVariantMap{{QStringLiteral("text"), m.entries[i].text}, {QStringLiteral("tag"), m.entries[i].tag}};
            // The first match wins: with tags a, b, b and current b the index is 1. It stays -1
            // when no entry has the current tag.
            if (m.entries[i].tag == m.current && currentIndex < 0) currentIndex = int(i);
        }
        items.push_back({m.identifier, {m.identifier, m.title, int(m.kind), entries, m.current, currentIndex}});
    }
    rows_->sync(std::move(items));
    // Moved only after the rows are built from it, and before changed(), so that listeners find
    // the new menus.
    menus_ = std::move(menus);
    emit changed();
}

void SessionSettingsModel::choose(const QString& identifier, const QString& tag) {
    auto it = std::find_if(menus_.begin(), menus_.end(), [&](const SettingsMenu& m) { return m.identifier == identifier; });
    // The menus can change between showing and picking; a pick in one that is no longer there is
    // ignored.
    if (it == menus_.end()) return;
    switch (it->kind) {
    case SettingsMenu::account:
        perform([id = ClaudeAccountText::accountId(tag)](HostModel& h, std::string s) { return h.setAccount(std::move(s), id); },
                true);
        break;
    case SettingsMenu::mode:
        perform([id = tag.toStdString()](HostModel& h, std::string s) { return h.setMode(std::move(s), id); }, false);
        break;
    case SettingsMenu::config:
        perform([config = it->configId, value = tag.toStdString()](HostModel& h, std::string s) {
            return h.setConfig(std::move(s), config, value);
        },
                false);
        break;
    }
}

} // namespace mgkit
