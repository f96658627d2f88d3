#pragma once
// Which of Qt's media backends plays the app's videos.

namespace mgui {

// Prefers Qt's FFmpeg backend (Qt's own default from 6.5 on) where it is installed and nobody
// chose a backend in QT_MEDIA_BACKEND. Qt 6.4's GStreamer video sink never starts on a display
// whose GL is Mesa's software renderer (Xvfb, remote desktops): the video stays black at 0:00.
// Call before the first player or video sink is made.
void preferMediaBackend();

} // namespace mgui
