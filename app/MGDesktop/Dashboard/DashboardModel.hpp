/*
 * Keeps two independent optional selections and an error text, and flattens each selection into a
 * flag and two id strings that QML can bind to. The invokables and the C++ callers end in the same
 * setters, and a selection's one signal refreshes all three of its properties together. Nothing
 * here checks that a selected panel exists; that is left to the code that sets or reads the
 * selection.
 */
#pragma once
// The Dashboard's shared state: which pinned panel the sidebar's popover shows, which one the
// window's side panel keeps open, and the last failed menu action. The app model owns the one
// instance; assigning a value equal to the current one notifies nobody.

#include <optional>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Directory/CrossHostItems.hpp"

namespace mgdesktop {

class DashboardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app model owns it.")
    Q_PROPERTY(bool hasPopover READ hasPopover NOTIFY popoverChanged)
    Q_PROPERTY(QString popoverHostId READ popoverHostId NOTIFY popoverChanged)
    Q_PROPERTY(QString popoverPanelId READ popoverPanelId NOTIFY popoverChanged)
    Q_PROPERTY(bool hasSidePanel READ hasSidePanel NOTIFY sidePanelChanged)
    Q_PROPERTY(QString sidePanelHostId READ sidePanelHostId NOTIFY sidePanelChanged)
    Q_PROPERTY(QString sidePanelPanelId READ sidePanelPanelId NOTIFY sidePanelChanged)
    Q_PROPERTY(QString actionError READ actionError WRITE setActionError NOTIFY actionErrorChanged)

public:
    using QObject::QObject;

    const std::optional<mgkit::DashboardSelection>& popover() const noexcept { return popover_; }
    void setPopover(std::optional<mgkit::DashboardSelection> s);
    const std::optional<mgkit::DashboardSelection>& sidePanel() const noexcept { return sidePanel_; }
    void setSidePanel(std::optional<mgkit::DashboardSelection> s);
    QString actionError() const { return actionError_; }
    void setActionError(const QString& e);

    // The id getters below give an empty string when nothing is selected, so this flag is what
    // tells open from closed.
    bool hasPopover() const { return popover_.has_value(); }
    QString popoverHostId() const { return popover_ ? QString::fromStdString(popover_->hostId) : QString(); }
    QString popoverPanelId() const { return popover_ ? QString::fromStdString(popover_->panelId) : QString(); }
    bool hasSidePanel() const { return sidePanel_.has_value(); }
    QString sidePanelHostId() const { return sidePanel_ ? QString::fromStdString(sidePanel_->hostId) : QString(); }
    QString sidePanelPanelId() const { return sidePanel_ ? QString::fromStdString(sidePanel_->panelId) : QString(); }

    // Replaces what the popover showed. With h1/p1 open, asking for h1/p2 emits popoverChanged
    // once, and asking for h1/p2 again emits nothing.
    Q_INVOKABLE void showInPopover(const QString& hostId, const QString& panelId) {
        setPopover(mgkit::DashboardSelection{hostId.toStdString(), panelId.toStdString()});
    }
    Q_INVOKABLE void closePopover() { setPopover(std::nullopt); }
    Q_INVOKABLE void closeSidePanel() { setSidePanel(std::nullopt); }

signals:
    void popoverChanged();
    void sidePanelChanged();
    void actionErrorChanged();

private:
    // nullopt means closed. The two are set separately, so setting one never closes the other.
    std::optional<mgkit::DashboardSelection> popover_, sidePanel_;
    QString actionError_;
};

} // namespace mgdesktop
