#pragma once
// The columns of a panel table, each as wide as the widest of its texts as drawn (titles in
// their font, cells in theirs, styled cells in bold or in code's font, whichever is wider, as the
// most they can take), up to a bound past which its cells wrap; and where each column begins.
// Measured with the fonts' metrics, not by counting characters: "Thyme" is wider than "iiiiii".

#include <vector>

#include <QFont>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace mgui {

class PanelTableSizing : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList titles READ titles WRITE setTitles NOTIFY inputsChanged)
    // Per column, the plain texts of its cells; and of its styled cells.
    Q_PROPERTY(QVariantList cells READ cells WRITE setCells NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList styledCells READ styledCells WRITE setStyledCells NOTIFY inputsChanged)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY inputsChanged)
    Q_PROPERTY(QFont titleFont READ titleFont WRITE setTitleFont NOTIFY inputsChanged)
    Q_PROPERTY(QFont cellFont READ cellFont WRITE setCellFont NOTIFY inputsChanged)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList widths READ widths NOTIFY sized)
    Q_PROPERTY(QVariantList offsets READ offsets NOTIFY sized)
    Q_PROPERTY(double gridWidth READ gridWidth NOTIFY sized)

public:
    // The widest a column grows before its cells wrap, and the least it takes.
    static constexpr double widestColumn = 480;
    static constexpr double narrowestColumn = 12;

    explicit PanelTableSizing(QObject* parent = nullptr) : QObject(parent) {}

    static std::vector<double> columnWidths(const QStringList& titles, const QVariantList& cells, const QVariantList& styledCells,
                                            int count, const QFont& titleFont, const QFont& cellFont);

    QStringList titles() const { return titles_; }
    void setTitles(const QStringList& v);
    QVariantList cells() const { return cells_; }
    void setCells(const QVariantList& v);
    QVariantList styledCells() const { return styledCells_; }
    void setStyledCells(const QVariantList& v);
    int count() const { return count_; }
    void setCount(int v);
    QFont titleFont() const { return titleFont_; }
    void setTitleFont(const QFont& v);
    QFont cellFont() const { return cellFont_; }
    void setCellFont(const QFont& v);
    double spacing() const { return spacing_; }
    void setSpacing(double v);
    // Where a styled cell of that width draws its first baseline, as a Text item lays it out: a
    // code span's font or a fallback font can raise its first line above the cell font's, which
    // the item's own baselineOffset does not tell.
    Q_INVOKABLE double styledBaseline(const QString& html, double width) const;
    QVariantList widths() const { return widths_; }
    QVariantList offsets() const { return offsets_; }
    double gridWidth() const { return gridWidth_; }

signals:
    void inputsChanged();
    void sized();

private:
    // Every input sizes the columns again when it changes.
    template <class T>
    void change(T& input, const T& value) {
        if (input == value) return;
        input = value;
        resize();
    }
    void resize();

    QStringList titles_;
    QVariantList cells_, styledCells_;
    int count_ = 0;
    QFont titleFont_, cellFont_;
    double spacing_ = 16;
    QVariantList widths_, offsets_;
    double gridWidth_ = 0;
};

} // namespace mgui
