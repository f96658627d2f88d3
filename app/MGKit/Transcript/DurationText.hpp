#pragma once
// The short elapsed-time text of tool rows, thoughts and the working indicator.

#include <QString>

namespace mgkit::DurationText {

// "3.1s" under 10 s, "43s" under a minute, "2m 05s" under an hour, else "1h 02m". Input that is
// not finite or out of range reads as 0.
QString format(double seconds);

} // namespace mgkit::DurationText
