/*
 * Compares two names by walking both in step, one run of digits or of other characters at a time,
 * and returns at the first run that differs. The result is negative, zero or positive.
 */
#include "MGKit/Records/StandardCompare.hpp"

#include <QCollator>

namespace mgkit {

int standardCompare(const QString& a, const QString& b) {
    // Built once, on the first call, and then shared, as setting up a collator for each comparison
    // would slow down sorting.
    static const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            auto si = i, sj = j;
            while (i < a.size() && a[i].isDigit()) ++i;
            while (j < b.size() && b[j].isDigit()) ++j;
            auto da = QStringView(a).mid(si, i - si), db = QStringView(b).mid(sj, j - sj);
            while (da.size() > 1 && da.front() == u'0') da = da.mid(1);
            while (db.size() > 1 && db.front() == u'0') db = db.mid(1);
            // With leading zeros gone, the longer run is the larger number, so runs of any length
            // compare without overflow: "10" beats "9" by length, "12" beats "10" by its
            // characters. "007" and "7" count as equal.
            if (da.size() != db.size()) return da.size() < db.size() ? -1 : 1;
            if (int c = da.compare(db); c != 0) return c;
            continue;
        }
        // At least one side is not at a digit here. If the other is, its run is empty and is
        // compared as empty text; the loop still advances.
        auto si = i, sj = j;
        while (i < a.size() && !a[i].isDigit()) ++i;
        while (j < b.size() && !b[j].isDigit()) ++j;
        if (int c = collator.compare(QStringView(a).mid(si, i - si), QStringView(b).mid(sj, j - sj)); c != 0) return c;
    }
    // One name has run out: the one with characters left sorts after, and 0 means both ended
    // together.
    return (a.size() - i > 0) - (b.size() - j > 0);
}

} // namespace mgkit
