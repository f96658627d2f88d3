#pragma once
// Links in terminal output: a program's text is outside input, so only http and https addresses
// are offered, and only after the person clicked one and then confirmed it.

#include <optional>

#include <QString>

namespace mgkit::TerminalLinks {

// The http or https address that covers column `col` of a row's text; none elsewhere. Closing
// punctuation that ends a sentence is not part of the address.
std::optional<QString> linkAt(const QString& rowText, int col);
// Whether a link from terminal output may be opened at all.
bool isOpenable(const QString& link);

} // namespace mgkit::TerminalLinks
