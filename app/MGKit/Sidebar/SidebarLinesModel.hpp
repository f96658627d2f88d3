#pragma once
// The sidebar's lines as one list model: every host's workspaces grouped by the definition,
// flattened into lines and made rows (SidebarRow). Changes of a host, of the definition, the
// appearance, the lane order or the fold state rebuild the lines, and the model becomes the new
// rows in place: rows that went are removed, new ones inserted, moved ones moved, changed ones
// told which roles changed. It is never reset after the first build.
//
// A host's items are read again only after that host changed. State stacks of several marks
// cycle on the injectable clock; `tick()` tells the rows whose shown mark moved.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QPointer>
#include <QTimer>

#include "MGKit/Sidebar/SidebarInputs.hpp"
#include "MGKit/Sidebar/SidebarLaneReorder.hpp"
#include "MGKit/Sidebar/SidebarLine.hpp"
#include "MGKit/Sidebar/SidebarRow.hpp"

namespace mgkit {

class HostDirectory;
class HostModel;

class SidebarLinesModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY countChanged)
    Q_PROPERTY(QString selectedItemId READ selectedItemId WRITE setSelectedItemId NOTIFY selectedItemIdChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle CONSTANT)
    Q_PROPERTY(QString emptyDescription READ emptyDescription CONSTANT)
    Q_PROPERTY(QString emptySymbol READ emptySymbol CONSTANT)

public:
    enum Role {
        LineIdRole = Qt::UserRole + 1,
        KindRole,
        TitleRole,
        BoldRole,
        IdentifierRole,
        EmojiRole,
        SymbolRole,
        SymbolColorRole,
        TitleColorRole,
        StateSymbolRole,
        StateColorRole,
        StateLabelRole,
        StateAnimatedRole,
        DetailProjectRole,
        DetailHostRole,
        DetailPinnedRole,
        PinnedRole,
        HostBadgeRole,
        CrownCountRole,
        CrownLabelRole,
        RoleBadgeRole,
        TrackedLabelRole,
        PullRequestShownRole,
        PullRequestLabelRole,
        PullRequestColorRole,
        PullRequestUrlRole,
        AccessibleValueRole,
        FoldableRole,
        FoldedRole,
        FoldLabelRole,
        TopGapRole,
        RowHeightRole,
        BottomPadRole,
        LineXRole,
        ContentXRole,
        GuideXRole,
        HasGuideRole,
        GuideIsLastRole,
        GuideAncestorsRole,
        HasStemRole,
        InBlockRole,
        BlockStartRole,
        BlockEndRole,
        LaneRole,
        BlockTintRole,
        BlockOpacityRole,
        SelectedRole,
        LiftRole,
        LiftedRole,
        RaisedRole,
        HostIdRole,
        WorkspaceIdRole,
        SessionIdRole,
        PanelIdRole,
        GroupIdRole,
        ItemIdRole,
        UpdateLabelRole,
    };
    Q_ENUM(Role)

    explicit SidebarLinesModel(QObject* parent = nullptr);
    ~SidebarLinesModel() override;

    // Follows the directory's hosts and sidebar values; null shows nothing.
    void setDirectory(HostDirectory* directory);
    HostDirectory* directory() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }
    const std::vector<SidebarRow>& rows() const { return rows_; }
    // The lines the rows were made from, in the shown order (a lane drag reorders them).
    const std::vector<SidebarLine>& lines() const { return lines_; }
    // The row of the line with this id, or -1.
    Q_INVOKABLE int indexOf(const QString& lineId) const;
    // One row's roles by name, for tests and menus.
    Q_INVOKABLE QVariantMap get(int row) const;

    QString selectedItemId() const { return selectedItemId_; }
    void setSelectedItemId(const QString& id);
    bool dark() const { return dark_; }
    void setDark(bool dark);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduce);
    QString emptyTitle() const { return SidebarRowText::emptyTitle; }
    QString emptyDescription() const { return SidebarRowText::emptyDescription; }
    QString emptySymbol() const { return SidebarRowText::emptySymbol; }

    // Builds now instead of on the next turn of the event loop.
    Q_INVOKABLE void refresh();
    // Tells the rows whose cycling stack shows another mark now.
    void tick();
    // Milliseconds since the Unix epoch; tests set their own.
    void setClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }
    // How many times the lines were built; refreshes that found the inputs unchanged don't count.
    int builds() const { return builds_; }

    // ---- a lane drag: the rows show the dragged order and the lane's rows are lifted ----
    const std::optional<SidebarLaneReorder>& reorder() const { return reorder_; }
    void setReorder(std::optional<SidebarLaneReorder> reorder);
    // The lane blocks' frames as the rows lay them out (top and height, in points).
    std::vector<SidebarLaneReorder::Block> laneBlocks() const;

signals:
    void countChanged();
    void selectedItemIdChanged();
    void darkChanged();
    void reduceMotionChanged();
    void rowsRebuilt();

private:
    void watchHosts();
    void hostChanged(const std::string& hostId);
    void schedule();
    void sync(std::vector<SidebarRow> next);
    void showLines();
    // One item whose chats' marks changed and nothing else.
    struct MarkChange {
        std::string hostId, workspaceId;
        mg_proto::domain::AgentActivity activity = mg_proto::domain::AgentActivity::Idle;
        bool unread = false;
    };
    static bool markChanges(const std::vector<SidebarItem>& before, const std::vector<SidebarItem>& now,
                            std::vector<MarkChange>& marks);
    void patch(const std::vector<MarkChange>& marks, const std::set<std::string>& reread);
    QVariant color(const std::optional<PaletteColor>& color) const;
    StateIcon shownState(const SidebarRow& row) const;
    void rowsChanged(const std::vector<int>& rows, const QList<int>& roles);

    QPointer<HostDirectory> directory_;
    std::vector<QMetaObject::Connection> connections_;
    std::map<std::string, std::vector<SidebarItem>> itemsByHost_; // host id: the items last read
    std::set<std::string> stale_;                                 // hosts changed since they were read
    std::map<std::string, std::uint64_t> chatsReadAt_;            // host id: its workspace chats when read
    std::optional<SidebarInputs> settings_;                       // the last build's inputs but the items
    std::vector<std::string> hostOrder_;
    std::vector<SidebarLine> built_; // the lines of the last build
    std::vector<SidebarLine> lines_; // what the rows show
    std::vector<SidebarRow> rows_;
    std::optional<SidebarLaneReorder> reorder_;
    QString selectedItemId_;
    bool dark_ = false;
    bool reduceMotion_ = false;
    bool scheduled_ = false;
    bool tabs_ = false;
    bool hostsShown_ = false;
    int builds_ = 0;
    std::function<std::int64_t()> clock_;
    QTimer cycle_;
};

} // namespace mgkit
