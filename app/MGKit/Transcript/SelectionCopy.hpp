#pragma once
// What a copy of selected transcript text puts on the clipboard: a single line loses its leading
// list marker (a bullet, or a number with a full stop, then one space), so that copying one list
// item gives just its text; a copy across lines keeps every marker.

#include <QString>

namespace mgkit::SelectionCopy {

QString plainText(const QString& text);

// The items of a selection's context menu in the transcript.
inline constexpr const char* replyText = "Reply";
inline constexpr const char* replySymbol = "arrowshape.turn.up.left";
inline constexpr const char* forkText = "Fork from here";
inline constexpr const char* forkSymbol = "arrow.triangle.branch";
inline constexpr const char* copyText = "Copy";

} // namespace mgkit::SelectionCopy
