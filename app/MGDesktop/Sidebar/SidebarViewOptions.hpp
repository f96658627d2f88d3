#pragma once
// The sidebar's view options: the grouping levels with their keys and orders, the order of
// workspaces, pinned first, the filters, chats and panels in the tree, the row details and
// folder kinds shown, and the saved views of the primary host. Every edit is stored at once
// through the host directory; a saved view's name stays in the field until the host took it,
// and failed requests reach the app model's commandError.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "MGKit/Records/Interface.hpp"

#include "MGKit/Sidebar/SidebarAppearance.hpp"
#include "MGKit/Sidebar/SidebarDefinition.hpp"

namespace mgdesktop {

class AppModel;

class SidebarViewOptions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgdesktop::AppModel* appModel READ appModel WRITE setAppModel NOTIFY changed)
    // {id, key, keyIndex, keyTitle, order, orderIndex, orderTitle, canMoveUp, canMoveDown, dragged},
    // outermost first; the indexes are places in `keys` and `orders`.
    Q_PROPERTY(QVariantList levels READ levels NOTIFY changed)
    // {id, title} of the keys, the group orders and the item orders.
    Q_PROPERTY(QVariantList keys READ keys CONSTANT)
    Q_PROPERTY(QVariantList orders READ orders CONSTANT)
    Q_PROPERTY(QVariantList itemOrders READ itemOrders CONSTANT)
    Q_PROPERTY(QString itemOrder READ itemOrder WRITE setItemOrder NOTIFY changed)
    Q_PROPERTY(int itemOrderIndex READ itemOrderIndex NOTIFY changed)
    // {id, title, on} of the switches: pinned first, main checkouts, tabs in tree, the three
    // lanes, the row details and the folder kinds.
    Q_PROPERTY(QVariantList switches READ switches NOTIFY changed)
    // The switches by the editor's sections, in its order: {title, setting (flashed on the
    // header, or empty), sortPicker (the section opens with the order of workspaces), switches}.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    // {id, name} of the primary host's saved views.
    Q_PROPERTY(QVariantList savedViews READ savedViews NOTIFY changed)
    Q_PROPERTY(QString newViewName READ newViewName WRITE setNewViewName NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    // The level whose handle is being dragged, or empty.
    Q_PROPERTY(QString draggedLevel READ draggedLevel NOTIFY changed)

public:
    explicit SidebarViewOptions(QObject* parent = nullptr) : QObject(parent) {}

    AppModel* appModel() const { return app_; }
    void setAppModel(AppModel* app);
    QVariantList levels() const;
    QVariantList keys() const;
    QVariantList orders() const;
    QVariantList itemOrders() const;
    QString itemOrder() const;
    void setItemOrder(const QString& order);
    int itemOrderIndex() const;
    QVariantList switches() const;
    QVariantList sections() const;
    QVariantList savedViews() const;
    QString newViewName() const { return newViewName_; }
    void setNewViewName(const QString& name);
    bool saving() const { return saving_; }
    bool canSave() const { return !saving_ && !newViewName_.trimmed().isEmpty(); }

    Q_INVOKABLE void addLevel();
    Q_INVOKABLE void removeLevel(const QString& id);
    Q_INVOKABLE void setLevelKey(const QString& id, const QString& key);
    Q_INVOKABLE void setLevelOrder(const QString& id, const QString& order);
    Q_INVOKABLE void moveLevel(const QString& id, int offset);
    // A level row's menu ({id, title, symbol, objectName, enabled}: Move Up, Move Down, Remove
    // Level) and running one of its entries.
    Q_INVOKABLE QVariantList levelMenu(const QString& id) const;
    Q_INVOKABLE void performOnLevel(const QString& id, const QString& action);
    // A level's handle dragged to height `y`, with the centres of the level rows (outermost
    // first, in the same coordinates): the level moves to the row whose centre is nearest, so it
    // follows the pointer row by row. The drag's end only lets go of it.
    Q_INVOKABLE void dragLevel(const QString& id, double y, const QVariantList& rowCentres);
    Q_INVOKABLE void endLevelDrag();
    QString draggedLevel() const { return draggedLevel_; }
    // The row whose centre is nearest to `y`; on a tie the upper one. -1 when there are none.
    static int nearestRow(const std::vector<double>& centres, double y);
    Q_INVOKABLE void setSwitch(const QString& id, bool on);
    // The standard grouping, order, filters and tabs in the tree; the row details, folder kinds
    // and saved views stay as they are.
    Q_INVOKABLE void resetToDefault() { store(mgkit::SidebarDefinition::standard()); }
    Q_INVOKABLE void saveView();
    Q_INVOKABLE void applyView(const QString& id);
    Q_INVOKABLE void removeView(const QString& id);

signals:
    void changed();

private:
    mgkit::SidebarDefinition definition() const;
    void store(const mgkit::SidebarDefinition& definition);
    void store(const mgkit::SidebarAppearance& appearance);
    QCoro::Task<void> save(QString name);
    QCoro::Task<void> remove(mgkit::SidebarViewRecord view);

    QPointer<AppModel> app_;
    std::vector<QMetaObject::Connection> connections_;
    QString newViewName_;
    QString draggedLevel_;
    bool saving_ = false;
};

} // namespace mgdesktop
