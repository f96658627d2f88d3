// Linked into the app's programs. Qt keeps caches of its own past the end of the tests (the scene graph's image and texture data,
// shared-pointer blocks); those leaks are Qt's, not ours. So are the PulseAudio state that Qt Multimedia
// opens for a video's sound and the D-Bus library's own state of the session bus that the X11 platform opens: both are kept
// to the end (libdbus frees its state only in dbus_shutdown, which Qt never calls). Qt's FFmpeg media plugin leaves
// the options dictionary of each decoder it opens to libavutil (a few dozen bytes a video). Read by LeakSanitizer at start.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6Gui.so\n"
           "leak:libQt6Quick.so\n"
           "leak:libQt6Qml.so\n"
           "leak:libQt6Core.so\n"
           "leak:libpulse.so\n"
           "leak:libdbus-1.so\n"
           "leak:libavutil.so\n";
}
