// Under ThreadSanitizer: the races it reports inside libraries that are not built with it.
// Those libraries order their threads with primitives of their own (futex-based mutexes,
// atomics, GLib's GMutex and GOnce, Qt's QMutex and QSemaphore) that ThreadSanitizer does not
// see, so every access they order looks unordered to it. Our own code is never suppressed: a
// pattern names a library, never a function or file of ours.
extern "C" const char* __tsan_default_suppressions() {
    return
        // Pango starts a thread of its own ("[pango] FcInit") that initialises fontconfig
        // while the first report lays out text; the two meet under GLib's GOnce and
        // fontconfig's atomics.
        "race:libfontconfig.so\n"
        "race:libglib-2.0.so\n"
        "race:libpangoft2-1.0.so\n"
        "race:libpango-1.0.so\n"
        "race:libpangocairo-1.0.so\n"
        "race:libcairo.so\n"
        // HarfBuzz keeps its language tags in a list that Qt's text on the GUI thread and a
        // report's text on a program thread both extend and read, ordered by its own atomics.
        "race:libharfbuzz.so\n"
        // Qt hands work between the GUI thread and the program threads through its event
        // queue and QSemaphore (a blocking queued call), and between its own threads (D-Bus,
        // XCB); ThreadSanitizer sees neither, so the functor run on the GUI thread seems to
        // race with the thread that posted and waited for it.
        "race:libQt6Core.so\n"
        "race:libQt6Gui.so\n"
        "race:libQt6Widgets.so\n"
        "race:libQt6XcbQpa.so\n"
        "race:libQt6DBus.so\n"
        // The office suite's UNO runtime and the services it loads from the office's program
        // folder (the remote bridge's reader and writer threads, the invocation adapter's
        // caches) order their threads with their own mutexes and conditions.
        "race:libuno_cppu.so\n"
        "race:libuno_sal.so\n"
        "race:libuno_cppuhelpergcc3.so\n"
        "race:libuno_salhelpergcc3.so\n"
        "race:libgcc3_uno.so\n"
        "race:libbinaryurplo.so\n"
        "race:libinvocationlo.so\n"
        "race:libintrospectionlo.so\n"
        "race:libreflectionlo.so\n"
        "race:libstocserviceslo.so\n"
        "race:libconnectorlo.so\n"
        "race:libbootstraplo.so\n";
}
