#pragma once
// The short elapsed-time text of tool rows, thoughts and the working indicator, and the clock
// of a video's controls.

#include <QString>

namespace mgkit::DurationText {

// "3.1s" under 10 s, "43s" under a minute, "2m 05s" under an hour, else "1h 02m". Input that is
// not finite or out of range reads as 0.
QString format(double seconds);

// The video controls' clock: "4:07" under an hour, "1:02:09" from an hour on, whole seconds.
// Input that is not finite or below 0 reads as 0.
QString clock(double seconds);

} // namespace mgkit::DurationText
