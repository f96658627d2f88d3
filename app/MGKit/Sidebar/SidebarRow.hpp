#pragma once
// What one sidebar line shows, decided once per build: its kind, texts, glyph, badges, fold
// state, accessibility identifier and its place (gap above, indents, tree guide, block slice).
// The lines model turns rows into roles; the views only draw them.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QString>

#include "MGKit/Records/Projects.hpp"
#include "MGKit/Sidebar/SidebarDefinition.hpp"
#include "MGKit/Sidebar/SidebarLine.hpp"

namespace mgkit {

class HostDirectory;

struct SidebarRow {
    enum class Kind : std::uint8_t { group, section, item, subagent, chat, panel };

    std::string id; // the line's id
    Kind kind = Kind::group;
    QString title;
    bool bold = false;
    QString identifier; // the accessibility identifier, also the view's object name
    // The glyph: an emoji, else a symbol (in a palette colour; none: the secondary colour), else
    // the state stack (items, chats and sub-agents).
    QString emoji;
    QString symbol;
    std::optional<PaletteColor> symbolColor;
    std::optional<PaletteColor> titleColor; // none: the row's usual colour
    bool hasStates = false;
    StateStack states;
    // Item rows: the detail line and badges.
    std::optional<QString> detailProject, detailHost;
    bool detailPinned = false;
    bool pinned = false; // a project group's pin glyph
    QString hostBadge;   // a group's host label
    QString updateLabel; // a host header's available update: "Update available: 1.2.0"
    int crownCount = 0;
    QString roleBadge;    // the orchestrator role's summary
    QString trackedLabel; // "Tracked, lives in …"
    QString pullRequestLabel, pullRequestUrl; // the address only when it is http or https
    std::optional<PaletteColor> pullRequestColor;
    bool pullRequestShown = false;
    QString accessibleValue; // an item's orchestration summary
    // Folding: a group's fold, an item's tree.
    bool foldable = false, folded = false;
    // Placement, in points.
    double topGap = 0, height = 0, bottomPad = 0;
    double lineX = 0;    // the line's frame within the sidebar
    double contentX = 0; // the content within the line's frame
    double guideX = 0;   // the tree guide within the line's frame
    bool hasGuide = false, guideIsLast = false, hasStem = false;
    std::vector<bool> guideAncestors;
    bool inBlock = false, blockStart = false, blockEnd = false;
    std::optional<WorkspaceStatus> lane;
    // What the row acts on.
    std::string hostId, workspaceId, sessionId, panelId, subagentId, groupId;
    std::string itemId; // an item's "host/workspace"

    friend bool operator==(const SidebarRow&, const SidebarRow&) = default;
};

// Everything a row reads besides its line, taken once per build.
struct SidebarRowContext {
    const HostDirectory* directory = nullptr;
    SidebarDefinition shown;
    bool showsHosts = false;
    std::int64_t nowMs = 0;
    const std::set<std::string>* collapsed = nullptr;
};

SidebarRow sidebarRow(const SidebarLine& line, const SidebarRowContext& context);

// Texts of the rows' badges.
struct SidebarRowText {
    static QString delegatedSummary(int count) { return QString::number(count) + QStringLiteral(" delegated"); }
    static QString trackedSummary(const QString& project) { return QStringLiteral("Tracked, lives in ") + project; }
    static inline const QString emptyTitle = QStringLiteral("No workspaces");
    static inline const QString emptyDescription = QStringLiteral("Add a project to get started.");
    static inline const QString emptySymbol = QStringLiteral("tray");
    static QString fold(bool isFolded) { return isFolded ? QStringLiteral("Unfold") : QStringLiteral("Fold"); }
};

// An address a row may open: http and https only.
bool isWebAddress(const std::string& url);

} // namespace mgkit
