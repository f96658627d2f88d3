#pragma once
// The order a file browser uses for names: runs of digits compare by their value, the rest by
// the user's collation with case ignored. Done by hand because the collator's numeric mode is
// missing in the C locale the tests and some hosts run in.

#include <QString>

namespace mgkit {

int standardCompare(const QString& a, const QString& b);

} // namespace mgkit
