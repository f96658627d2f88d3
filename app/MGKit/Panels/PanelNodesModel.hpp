#pragma once
// An agent panel's node tree as the flat list of rows its view draws: one row per drawn node
// (a row node's simple children and a list item's actions ride in their row), each with its
// depth in section and list cards and the gap above it. A new record of the panel changes the
// rows in place: rows whose node is unchanged keep their delegates and their cached drawing, a
// changed control row only changes its data. The model holds its own copy of the tree and
// brings it to a new record subtree by subtree, so a patch costs what it changes: unchanged
// subtrees are skipped, and a changed one is laid out again over its own rows alone. The live state of controls (sending, waiting, the
// value just sent, the text typed) is read from the panel's controller on every read.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <QAbstractListModel>
#include <QPointer>
#include <QVariantMap>

#include "MGKit/Panels/AgentPanelController.hpp"

namespace mgkit {

// A link as the panel rows carry it ("kind" and its fields) back into the record it came from;
// none for a map no row could have made.
std::optional<mg_proto::panel::PanelLink> panelLinkFrom(const QVariantMap& link);

class PanelNodesModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(mgkit::AgentPanelController* controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool isWebRoot READ isWebRoot NOTIFY rootChanged)
    Q_PROPERTY(QVariantMap rootWeb READ rootWeb NOTIFY rootChanged)
    Q_PROPERTY(QString panelTitle READ panelTitle NOTIFY rootChanged)

public:
    enum Roles { KeyRole = Qt::UserRole + 1, KindRole, DepthRole, OpensRole, ClosesRole, GapRole, FieldsRole };

    // A drawn row: the node (or list item) it shows and where it stands.
    struct Row {
        std::string key;
        std::string kind;
        int depth = 0;
        int opens = 0;  // cards that begin with this row
        int closes = 0; // cards that end with this row
        int gap = 0;
        // The node the row draws (a section's header row: the section, its children aside); a
        // list item's row points at the item instead. Both point into the body the model holds,
        // so a new record costs one copy of the tree, not one a row.
        const PanelNode* node = nullptr;
        const mg_proto::panel::PanelListItem* item = nullptr;
        bool first = false; // a list's first item: no divider above
        bool expanded = true; // a section header
        QVariantMap drawing;  // what does not change with the controller's state
        std::vector<std::string> controls; // ids of the controls it holds
        // Positions from the root down to the node (and item): rows stand in the order of their
        // paths, so a subtree's rows are found by a search.
        std::vector<std::uint32_t> path;
    };

    explicit PanelNodesModel(QObject* parent = nullptr);

    AgentPanelController* controller() const { return controller_; }
    void setController(AgentPanelController* controller);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(rows_.size()); }
    const std::vector<Row>& rows() const { return rows_; }
    bool isWebRoot() const;
    QVariantMap rootWeb() const;
    QString panelTitle() const;
    Q_INVOKABLE QVariantMap get(int row) const;
    Q_INVOKABLE int indexOf(const QString& key) const;

    // A collapsible section's header was pressed.
    Q_INVOKABLE void toggleSection(const QString& key);
    // A link node or a list item's link was clicked; the embedder decides where it leads.
    Q_INVOKABLE void openLink(const QVariantMap& link) { emit linkOpened(link); }
    // Shown when the host has no such panel (any more).
    Q_INVOKABLE static QString missingText() { return QStringLiteral("This panel is no longer on its host."); }
    // Lays the rows out again from a tree; the panel's own record is read when none is given.
    void rebuild();
    void rebuild(const PanelNode& body);

    // Sibling keys: a node's id, or "#" and its position.
    static std::vector<std::pair<std::string, const PanelNode*>> identified(const std::vector<PanelNode>& nodes);

signals:
    void controllerChanged();
    void countChanged();
    void rootChanged();
    void linkOpened(const QVariantMap& link);

private:
    // Where a node stands in the layout: what its rows are keyed and placed by.
    struct Place {
        std::string key;
        int depth = 0;
        int gap = 0;
    };
    void rebuildAll(const PanelNode& body);
    bool patch(PanelNode& mine, const PanelNode& theirs, const Place& at, std::vector<std::uint32_t>& path);
    bool relayout(PanelNode& mine, const PanelNode& theirs, const Place& at, std::vector<std::uint32_t>& path);
    std::pair<std::size_t, std::size_t> rangeOf(const std::vector<std::uint32_t>& path) const;
    void apply(std::size_t from, std::size_t count, std::vector<Row> next);
    void indexControls();
    void markWaiting();
    void nodeChanged(const QString& nodeId);
    QVariantMap fields(const Row& row) const;

    QPointer<AgentPanelController> controller_;
    std::vector<QMetaObject::Connection> connections_;
    std::vector<Row> rows_;
    std::unordered_map<std::string, std::vector<int>> rowsByControl_;
    bool controlsMoved_ = false;
    std::set<std::string> collapsed_;
    // The model's own copy of the tree, which the rows point into.
    std::unique_ptr<PanelNode> body_;
    // Controls whose event the host held at the last record, to redraw those whose mark changes.
    std::set<std::string> waiting_;
    QString title_;
    bool webRoot_ = false;
};

} // namespace mgkit
