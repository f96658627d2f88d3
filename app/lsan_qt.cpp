// Linked into the app's programs. Qt keeps caches of its own past the end of the tests (the scene graph's image and texture data,
// shared-pointer blocks); those leaks are Qt's, not ours. Read by LeakSanitizer at start.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6Gui.so\n"
           "leak:libQt6Quick.so\n"
           "leak:libQt6Qml.so\n"
           "leak:libQt6Core.so\n";
}
