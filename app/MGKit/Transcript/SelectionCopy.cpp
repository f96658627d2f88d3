/*
 * Looks for line breaks first and strips a list marker only when there are none.
 */
#include "MGKit/Transcript/SelectionCopy.hpp"

#include <QRegularExpression>

namespace mgkit::SelectionCopy {

QString plainText(const QString& text) {
    static const QString breaks = QStringLiteral("\n\v\f\r\u0085\u2028\u2029");
    for (QChar c : text)
        if (breaks.contains(c)) return text;
    // The space is required: "12. tea" becomes "tea", but "1.5 l" stays whole.
    static const QRegularExpression listPrefix(QStringLiteral("^\\s*(?:\u2022|\\d+\\.) "));
    QString out = text;
    const auto m = listPrefix.match(out);
    if (m.hasMatch()) out.remove(m.capturedStart(), m.capturedLength());
    return out;
}

} // namespace mgkit::SelectionCopy
