#pragma once
// A host terminal's screen: the cells of its emulator painted in a monospace font in the terminal
// theme's colours, keys and pastes sent back as input, a click that first takes the terminal over
// and then selects (or reports to a program that asked for the mouse), copy of the selection,
// the scrollback under the wheel, and the item's size as the terminal's columns and rows.
//
// A link in the output (an address in the text, or a hyperlink the program wrote, drawn
// underlined) is never opened by the click alone: Ctrl+click offers it (`pendingLink`), showing
// the address first, and only http and https addresses are offered.
//
// Input the terminal could not take is told in words (`inputRefusal`) until dismissed. Dismissing
// either bar gives the keys back to the terminal.

#include <memory>
#include <optional>
#include <utility>

#include <QFont>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Terminal/TerminalBridge.hpp"

namespace mgui {

class TerminalView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgkit::HostModel* host READ host WRITE setHost NOTIFY inputsChanged)
    Q_PROPERTY(int terminalId READ terminalId WRITE setTerminalId NOTIFY inputsChanged)
    Q_PROPERTY(int fontPixelSize READ fontPixelSize WRITE setFontPixelSize NOTIFY fontChanged)
    Q_PROPERTY(int columns READ columns NOTIFY gridChanged)
    Q_PROPERTY(int rows READ rows NOTIFY gridChanged)
    Q_PROPERTY(QString screenText READ screenText NOTIFY screenChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY selectionChanged)
    Q_PROPERTY(QString pendingLink READ pendingLink NOTIFY pendingLinkChanged)
    Q_PROPERTY(int scrolledBack READ scrolledBack NOTIFY screenChanged)
    Q_PROPERTY(QString inputRefusal READ inputRefusal NOTIFY inputRefusalChanged)

public:
    explicit TerminalView(QQuickItem* parent = nullptr);
    ~TerminalView() override;

    mgkit::HostModel* host() const { return host_; }
    void setHost(mgkit::HostModel* host);
    int terminalId() const noexcept { return terminalId_; }
    void setTerminalId(int id);
    int fontPixelSize() const noexcept { return fontPixelSize_; }
    void setFontPixelSize(int size);
    int columns() const;
    int rows() const;
    QString screenText() const;
    bool hasSelection() const noexcept { return selecting_ || hasSelection_; }
    QString selectedText() const;
    const QString& pendingLink() const noexcept { return pendingLink_; }
    int scrolledBack() const noexcept { return scrollOffset_; }
    QString inputRefusal() const;
    mgkit::TerminalBridge* bridge() const { return bridge_.get(); }
    QSizeF cellSize() const noexcept { return cell_; }

    Q_INVOKABLE void copySelection();
    Q_INVOKABLE void paste();
    Q_INVOKABLE void openPendingLink();
    Q_INVOKABLE void dismissPendingLink();
    Q_INVOKABLE void dismissInputRefusal();

    void paint(QPainter* painter) override;

signals:
    void inputsChanged();
    void fontChanged();
    void gridChanged();
    void screenChanged();
    void selectionChanged();
    void pendingLinkChanged();
    void inputRefusalChanged();
    // The program rang the bell (the panel flashes; there is no system beep without widgets).
    void bell();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    void rebuild();
    void repaintAll();
    void takeKeysBack();
    void screenMoved();
    void announceScreen();
    void fitGrid();
    void measureFont();
    mgkit::TerminalScreen::Pos cellAt(QPointF p) const;
    void setPendingLink(QString link);
    void clearSelection();
    // The selected columns [first, last] of a row, if any.
    std::optional<std::pair<int, int>> selectedColumns(int row, int cols) const;

    QPointer<mgkit::HostModel> host_;
    int terminalId_ = -1;
    int fontPixelSize_ = 13;
    QFont font_;
    QSizeF cell_{8, 16};
    qreal ascent_ = 12;
    std::unique_ptr<mgkit::TerminalBridge> bridge_;
    bool complete_ = false;
    int scrollOffset_ = 0;
    bool selecting_ = false;
    bool hasSelection_ = false;
    mgkit::TerminalScreen::Pos selFrom_;
    mgkit::TerminalScreen::Pos selTo_;
    bool reportingPress_ = false;
    QString pendingLink_;
    bool announcing_ = false;
    QMetaObject::Connection frameConnection_;
};

} // namespace mgui
