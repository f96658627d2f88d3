/*
 * Holds the catalogue of searchable settings as one static table and hands out MacSetting values
 * that are just row numbers into it. Accessors look the row up and return references into static
 * data, so those stay valid while the program runs normally. Search, id lookup and the pane of a
 * setting are all worked out from the table's texts. SettingFlash is independent of the table: it
 * holds one setting id and clears it after a delay.
 */
#include "MGDesktop/Settings/MacSetting.hpp"

#include <QCoreApplication>
#include <QTimer>

#include "MGKit/Records/Host.hpp"
#include "MGUI/Settings/AgentSleepSection.hpp"
#include "MGUI/Settings/BrowserControlSection.hpp"
#include "MGUI/Settings/ImportProjectsSection.hpp"
#include "MGUI/Settings/PairedDevicesSection.hpp"
#include "MGUI/Settings/ProvidersSetting.hpp"

namespace mgdesktop {

namespace {

// One catalogue entry. The location is more than display text, since pane() derives the settings
// pane from it.
struct Row {
    QString id;
    QString title;
    QStringList keywords;
    QString location;
    QString symbol;
};

// These strings are set during this file's static initialisation, and the table copies them once.
// A call to rows() from another file's static initialiser could come earlier and keep empty texts
// for good.
const QString viewOptions = QStringLiteral("Sidebar \u203a View Options");
const QString sidebar = viewOptions;
const QString hostsPane = QStringLiteral("Settings \u203a Hosts");
const QString viewSymbol = QStringLiteral("line.3.horizontal.decrease");
const QString hostSymbol = QStringLiteral("server.rack");
const QString updateSymbol = QStringLiteral("arrow.down.circle");

// Built on the first call and unchanged afterwards. Row order matters: it is the order of all()
// and of search results, and a MacSetting is a position in it.
const std::vector<Row>& rows() {
    static const QStringList rowInfo{"show", "workspace", "row"};
    static const QStringList folders{"folder", "show", "hide", "flat", "group"};
    static const QStringList updates{"update", "manifest"};
    const auto& resume = mgui::HostSettingToggle::resumeChats();
    const auto& emojis = mgui::HostSettingToggle::pickProjectEmojis();
    const auto& clone = mgui::HostSettingToggle::cloneWorkspaces();
    // Only the keywords of this toggle are used below; the title of that row comes from
    // HostUpdateText.
    const auto& checkUpdates = mgui::HostSettingToggle::checkForUpdates();
    static const std::vector<Row> table{
        {"rowInfo.host", "Host", rowInfo, sidebar, viewSymbol},
        {"rowInfo.unity", "Unity status", rowInfo, sidebar, viewSymbol},
        {"savedViews", "Saved views", {"view", "save"}, sidebar, viewSymbol},
        {"groupBy", "Group by", {"grouping", "lane", "status", "project", "host", "activity", "tag", "level"}, sidebar, viewSymbol},
        {"sortBy", "Sort workspaces by", {"order", "recent", "name", "created", "manual"}, sidebar, viewSymbol},
        {"pinnedFirst", "Pinned first", {"pin"}, sidebar, viewSymbol},
        {"hideMainCheckouts", "Hide main checkouts", {"main"}, sidebar, viewSymbol},
        {"tabsInTree", "Show chats and panels in tree", {"chat", "panel", "tab", "tree", "hierarchy", "node"}, sidebar, viewSymbol},
        {"showStatuses", "Show statuses", {"doing", "review", "done", "lane", "hide"}, sidebar, viewSymbol},
        {"folders.project", "Project folders", folders, sidebar, viewSymbol},
        {"folders.workspace", "Workspace folders", folders, sidebar, viewSymbol},
        {"hosts", "Hosts", {"server", "connection", "remove"}, hostsPane, hostSymbol},
        {"addHost", "Add a host", {"pair", "link", "remote", "relay"}, hostsPane, hostSymbol},
        {"pairPhone", "Pair a phone with this computer", {"iphone", "ios", "android", "qr", "code", "invite", "pair"}, hostsPane, hostSymbol},
        {"pairDevice", "Pair a device",
         {"iphone", "ios", "android", "phone", "qr", "code", "invite", "pair", "link", "host", "server", "relay"}, hostsPane, hostSymbol},
        // The shared host sections, under their own texts.
        {"pairedDevices", mgui::PairedDevicesSetting::title, mgui::PairedDevicesSetting::keywords, hostsPane, hostSymbol},
        {"importProjects", mgui::ImportProjectsSetting::title, mgui::ImportProjectsSetting::keywords, hostsPane, hostSymbol},
        {"browserControl", mgui::BrowserControlSetting::title, mgui::BrowserControlSetting::keywords, hostsPane, hostSymbol},
        {"resumeChats", resume.title, resume.keywords, hostsPane, hostSymbol},
        {"pickProjectEmojis", emojis.title, emojis.keywords, hostsPane, hostSymbol},
        {"agentSleep", mgui::AgentSleepSetting::title, mgui::AgentSleepSetting::keywords, hostsPane, hostSymbol},
        {"cloneWorkspaces", clone.title, clone.keywords, hostsPane, hostSymbol},
        {"hostUpdates", mgkit::HostUpdateText::searchTitle, checkUpdates.keywords, hostsPane, hostSymbol},
        {"providers", mgui::ProvidersSetting::title, mgui::ProvidersSetting::keywords, hostsPane, hostSymbol},
        {"archiveAfter", "Archive idle chats", {"archive", "archived", "idle", "chat", "tab", "days", "week"},
         "Settings \u203a Chats", "archivebox"},
        {"permissions", "Permissions",
         {"full disk access", "automation", "notifications", "local network", "privacy", "access", "prompt"},
         "Settings \u203a Permissions", "lock.shield"},
        {"version", "Version", {"about"}, "Settings \u203a Updates", updateSymbol},
        {"automaticUpdates", "Check for updates automatically", updates, "Settings \u203a Updates", updateSymbol},
        {"checkForUpdates", "Check for Updates", updates, "Settings \u203a Updates", updateSymbol},
    };
    return table;
}

} // namespace

const std::vector<MacSetting>& MacSetting::all() {
    static const std::vector<MacSetting> list = [] {
        std::vector<MacSetting> out;
        // The constructor is private, so the value is made here, inside a member's lambda;
        // emplace_back(i) would have the vector call the constructor and not compile.
        for (std::size_t i = 0; i < rows().size(); ++i) out.push_back(MacSetting(i));
        return out;
    }();
    return list;
}

const std::vector<SearchableSetting>& MacSetting::searchable() {
    static const std::vector<SearchableSetting> list = [] {
        std::vector<SearchableSetting> out;
        // Copies the texts into plain values, which can be used without going back to the table.
        for (const auto& s : all()) out.push_back({s.id(), s.title(), s.location(), s.keywords(), s.symbol()});
        return out;
    }();
    return list;
}

// Compares ids exactly, case included, and the first match in catalogue order wins.
std::optional<MacSetting> MacSetting::fromId(std::string_view id) {
    for (const auto& s : all())
        if (s.id().toStdString() == id) return s;
    return std::nullopt;
}

namespace {
// The table's texts as QStrings, made once.
struct Entry {
    QString id, title, location, symbol;
};
// There is no bounds check: row has to come from a MacSetting, and all() makes those only for rows
// that exist.
const Entry& entry(std::size_t row) {
    static const std::vector<Entry> entries = [] {
        std::vector<Entry> out;
        for (const auto& r : rows())
            out.push_back({r.id, r.title, r.location, r.symbol});
        return out;
    }();
    return entries[row];
}
} // namespace

const QString& MacSetting::id() const { return entry(row_).id; }
const QString& MacSetting::title() const { return entry(row_).title; }
const QStringList& MacSetting::keywords() const { return rows()[row_].keywords; }
const QString& MacSetting::location() const { return entry(row_).location; }
const QString& MacSetting::symbol() const { return entry(row_).symbol; }

// The result is meant to equal a pane id from settingsPanes(), so changing the wording after the
// separator in a location also changes which pane is found.
std::optional<QString> MacSetting::pane() const {
    const QString& where = location();
    // Without this case the sidebar's location would yield "view options", which is no pane's id.
    if (where == viewOptions) return std::nullopt;
    // "Settings › Hosts" → "hosts".
    return where.section(QStringLiteral(" \u203a "), 1).toLower();
}

std::vector<MacSetting> MacSetting::matching(const QString& query) {
    const QString q = query.trimmed();
    std::vector<MacSetting> out;
    // Every string contains the empty string, so a blank query would otherwise match the whole
    // catalogue.
    if (q.isEmpty()) return out;
    for (const auto& s : all()) {
        // The query is matched as one piece and may fall inside a word. " PIN " is trimmed to
        // "PIN" and finds "Pinned first" by its title and "Group by" through its keyword
        // "grouping", while "phone pair" does not match the title "Pair a phone with this
        // computer".
        bool hit = s.title().contains(q, Qt::CaseInsensitive);
        for (const auto& k : s.keywords()) hit = hit || k.contains(q, Qt::CaseInsensitive);
        if (hit) out.push_back(s);
    }
    return out;
}

void SettingFlash::flash(const QString& settingId) {
    // Each call takes a new number, even for the setting already marked, which restarts its time.
    // With A flashed at 0 ms and B at 1000 ms, A's clear at 2500 ms finds a newer number and does
    // nothing; B's clears at 3500 ms.
    const unsigned generation = ++generation_;
    if (settingId != current_) {
        current_ = settingId;
        emit currentChanged();
    }
    auto clear = [this, generation] {
        // An empty current_ means there is nothing to clear, so no signal is sent for a change
        // that did not happen.
        if (generation != generation_ || current_.isEmpty()) return;
        current_.clear();
        emit currentChanged();
    };
    // Passing this as the timer's context keeps Qt from running the callback once the object is
    // gone.
    if (after) after(duration, clear);
    else QTimer::singleShot(duration, this, clear);
}

} // namespace mgdesktop
