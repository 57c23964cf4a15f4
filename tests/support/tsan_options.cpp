// Under ThreadSanitizer: the races it reports inside libraries that are not built with it.
// Those libraries order their threads with primitives of their own (futex-based mutexes,
// atomics, GLib's GMutex and GOnce, Qt's QMutex and QSemaphore) that ThreadSanitizer does not
// see, so every access they order looks unordered to it. Our own code is never suppressed: a
// pattern names a library, never a function or file of ours. A "race:" pattern matches a frame
// anywhere on either stack, so it is kept off libraries that run our code on their stack.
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
        // Qt's libraries order their own threads (the event queue between threads, the thread
        // pool that paints large pictures in strips, the D-Bus and XCB reader threads) with
        // QMutex, QSemaphore and atomics. A "race:" pattern would hide every report with a Qt
        // frame on either stack, and Qt runs all our GUI-thread code, so only the C library calls
        // Qt makes itself are left unchecked ("called_from_lib:": the memory it allocates,
        // copies, compares and frees, the descriptors it closes). Our code stays checked wherever
        // it runs; our own hand-over to the GUI thread (platform/qt/qt_gui_calls.cpp) orders the
        // threads with std::mutex and std::condition_variable, which ThreadSanitizer sees.
        "called_from_lib:libQt6Core.so\n"
        "called_from_lib:libQt6Gui.so\n"
        "called_from_lib:libQt6Widgets.so\n"
        "called_from_lib:libQt6XcbQpa.so\n"
        "called_from_lib:libQt6DBus.so\n"
        // libxcb's reader (Qt's XCB event thread) receives descriptors from the X server with
        // recvmsg under the connection's own lock; they are closed later inside Qt, a close left
        // unchecked above, so a file our code opens under the same number seems to race with that
        // recvmsg. At the disconnect libxcb destroys a mutex of its connection that
        // ThreadSanitizer still takes as held. libxcb never calls back into our code.
        "race:libxcb.so\n"
        "mutex:libxcb.so\n"
        // libxcb takes two locks of its own connection in either order (the extension cache's and
        // the request lock's) when Qt asks for an extension while it sends; both are libxcb's,
        // held only inside its calls. Seen once a window manager serves the test's screen.
        "deadlock:libxcb.so\n"
        // glibc's tzset keeps its zone state under a lock of glibc's own, which ThreadSanitizer
        // does not see; a time formatted on one thread while another starts up looks like a race
        // on memory the other thread's libraries had before.
        "race:tzset_internal\n"
        // The help window's search engine indexes on a thread of Qt Help's own and locks its
        // SQLite index with the SQL plug-in's mutexes, handed between the two threads.
        "called_from_lib:libQt6Help.so\n"
        "mutex:libQt6Help.so\n"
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
