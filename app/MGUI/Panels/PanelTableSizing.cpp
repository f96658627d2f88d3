/*
 * Measures the texts of each column and places the columns from left to right. A setter that
 * changes its input runs resize(), which measures every column again through columnWidths() and
 * stores widths, offsets and total width before sized() is emitted. styledBaseline() stands apart:
 * it lays out one cell's HTML in a temporary document using the current cell font.
 */
#include "MGUI/Panels/PanelTableSizing.hpp"

#include <algorithm>
#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace mgui {

namespace {

// The font a styled cell's code span draws in, as the rich text's own layout picks it.
QFont tableCodeFont(const QFont& cellFont) {
    QTextDocument doc;
    doc.setDefaultFont(cellFont);
    doc.setHtml(QStringLiteral("<code>x</code>"));
    // The first valid fragment is the sample letter; resolving against the cell font fills in
    // whatever the code format leaves unset.
    for (auto it = doc.firstBlock().begin(); !it.atEnd(); ++it)
        if (it.fragment().isValid()) return it.fragment().charFormat().font().resolve(cellFont);
    return cellFont;
}

} // namespace

std::vector<double> PanelTableSizing::columnWidths(const QStringList& titles, const QVariantList& cells,
                                                   const QVariantList& styledCells, int count, const QFont& titleFont,
                                                   const QFont& cellFont) {
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF cellMetrics(cellFont);
    QFont bold = cellFont;
    bold.setWeight(QFont::Bold);
    const QFontMetricsF boldMetrics(bold);
    const QFontMetricsF codeMetrics(tableCodeFont(cellFont));
    const auto widest = [](const QFontMetricsF& metrics, const QVariant& texts) {
        double w = 0;
        for (const auto& t : texts.toStringList()) w = std::max(w, metrics.horizontalAdvance(t));
        return w;
    };
    std::vector<double> out;
    // A negative count is clamped before the cast, which would otherwise turn it into a huge size;
    // the loop then yields no columns.
    out.reserve(static_cast<std::size_t>(std::max(0, count)));
    for (int c = 0; c < count; ++c) {
        // A column without texts ends at 14, the minimum of 12 plus 2. A widest text of 100.3
        // gives 103, and one of 479.5 would give 482 but is capped at 480.
        double w = narrowestColumn;
        if (c < titles.size()) w = std::max(w, titleMetrics.horizontalAdvance(titles[c]));
        if (c < cells.size()) w = std::max(w, widest(cellMetrics, cells[c]));
        if (c < styledCells.size()) w = std::max({w, widest(boldMetrics, styledCells[c]), widest(codeMetrics, styledCells[c])});
        // Rounded up, and a little over: a layout that rounds down wraps a text that fits.
        out.push_back(std::min(widestColumn, std::ceil(w) + 2));
    }
    return out;
}

// An equal value is dropped without a signal; setting several inputs in a row measures again for
// each one that changed.
void PanelTableSizing::setTitles(const QStringList& v) { change(titles_, v); }
void PanelTableSizing::setCells(const QVariantList& v) { change(cells_, v); }
void PanelTableSizing::setStyledCells(const QVariantList& v) { change(styledCells_, v); }
void PanelTableSizing::setCount(int v) { change(count_, v); }
void PanelTableSizing::setTitleFont(const QFont& v) { change(titleFont_, v); }
void PanelTableSizing::setCellFont(const QFont& v) { change(cellFont_, v); }
void PanelTableSizing::setSpacing(double v) { change(spacing_, v); }

double PanelTableSizing::styledBaseline(const QString& html, double width) const {
    QTextDocument doc;
    // The document's default margin would otherwise shift the baseline down.
    doc.setDocumentMargin(0);
    doc.setDefaultFont(cellFont_);
    doc.setHtml(html);
    if (width > 0) doc.setTextWidth(width);
    const QTextBlock first = doc.firstBlock();
    // Asking for the rectangle makes the document lay itself out, so this comes before the lines
    // are read.
    const QRectF block = doc.documentLayout()->blockBoundingRect(first);
    const QTextLayout* layout = first.layout();
    if (!layout || layout->lineCount() == 0) return QFontMetricsF(cellFont_).ascent();
    const QTextLine line = layout->lineAt(0);
    return block.top() + line.y() + line.ascent();
}

void PanelTableSizing::resize() {
    // Emitted before measuring, so a directly connected handler still reads the previous widths
    // here.
    emit inputsChanged();
    const auto widths = columnWidths(titles_, cells_, styledCells_, count_, titleFont_, cellFont_);
    QVariantList w, at;
    double x = 0;
    for (double width : widths) {
        w.push_back(width);
        at.push_back(x);
        x += width + spacing_;
    }
    widths_ = w;
    offsets_ = at;
    // Takes off the gap after the last column: widths 100 and 50 with spacing 16 give offsets 0
    // and 116 and a total of 166. Without columns it is 0, not -16.
    gridWidth_ = widths.empty() ? 0 : x - spacing_;
    emit sized();
}

} // namespace mgui
