// Under ThreadSanitizer: the races it reports inside libraries that are not built with it.
// Those libraries order their threads with primitives of their own (futex-based mutexes,
// atomics, GLib's GMutex and GOnce, Qt's QMutex and QSemaphore) that ThreadSanitizer does not
// see, so every access they order looks unordered to it. Our own code is never suppressed: a
// pattern names a library, never a function or file of ours.
//
// A library is named with "called_from_lib:" wherever it can be: ThreadSanitizer then leaves
// unchecked only the C library calls that library makes itself (the memory it allocates,
// copies, compares and frees, the descriptors it receives and closes), while every access of our
// code stays checked, also when the library runs our code (the GUI thread runs all of it under
// GLib's and Qt's event dispatch, cairo calls our stream writer). A "race:" pattern instead
// matches a frame anywhere on either stack, on the stack that started either thread or on the
// one that allocated the memory, so one naming such a library would hide any race our code
// takes part in; "race:" names only a function of a library that never runs our code.
extern "C" const char* __tsan_default_suppressions() {
    return
        // GLib and GObject: the GUI thread's event loop, and Pango's thread of its own
        // ("[pango] FcInit") that initialises fontconfig while the first report lays out text;
        // its threads meet under GLib's GOnce and GMutex and fontconfig's atomics.
        "called_from_lib:libglib-2.0.so\n"
        "called_from_lib:libgobject-2.0.so\n"
        "called_from_lib:libfontconfig.so\n"
        "called_from_lib:libpangoft2-1.0.so\n"
        "called_from_lib:libpango-1.0.so\n"
        "called_from_lib:libpangocairo-1.0.so\n"
        "called_from_lib:libcairo.so\n"
        // HarfBuzz keeps its language tags in a list that Qt's text on the GUI thread and a
        // report's text on a program thread both extend and read, ordered by its own atomics.
        "called_from_lib:libharfbuzz.so\n"
        // Qt's libraries order their own threads (the event queue between threads, the thread
        // pool that paints large pictures in strips, the D-Bus and XCB reader threads) with
        // QMutex, QSemaphore and atomics. Our own hand-over to the GUI thread
        // (platform/qt/qt_gui_calls.cpp) orders the threads with std::mutex and
        // std::condition_variable, which ThreadSanitizer sees.
        "called_from_lib:libQt6Core.so\n"
        "called_from_lib:libQt6Gui.so\n"
        "called_from_lib:libQt6Widgets.so\n"
        "called_from_lib:libQt6XcbQpa.so\n"
        "called_from_lib:libQt6DBus.so\n"
        // libxcb's reader (Qt's XCB event thread) receives descriptors from the X server with
        // recvmsg under the connection's own lock; Qt closes them later. At the disconnect libxcb
        // destroys a mutex of its connection that ThreadSanitizer still takes as held, and it
        // takes two locks of its own connection in either order (the extension cache's and the
        // request lock's) when Qt asks for an extension while it sends; both are libxcb's, held
        // only inside its calls. libxcb never calls back into our code.
        "called_from_lib:libxcb.so\n"
        "mutex:libxcb.so\n"
        "deadlock:libxcb.so\n"
        "mutex:libX11.so\n"
        // glibc's tzset keeps its zone state under a lock of glibc's own, which ThreadSanitizer
        // does not see; a time formatted on one thread while another starts up looks like a race
        // on memory the other thread's libraries had before. tzset never runs our code.
        "race:tzset_internal\n"
        // The help window's search engine indexes on a thread of Qt Help's own and locks its
        // SQLite index with the SQL plug-in's mutexes, handed between the two threads; Qt SQL's
        // own list of connections is locked and unlocked inside Qt SQL alone.
        "called_from_lib:libQt6Help.so\n"
        "mutex:libQt6Help.so\n"
        "mutex:libQt6Sql.so\n"
        // The office suite's UNO runtime and the services it loads from the office's program
        // folder (the remote bridge's reader and writer threads, the invocation adapter's
        // caches) order their threads with their own mutexes and conditions.
        "called_from_lib:libuno_cppu.so\n"
        "called_from_lib:libuno_cppuhelpergcc3.so\n"
        "called_from_lib:libuno_sal.so\n"
        "called_from_lib:libuno_salhelpergcc3.so\n"
        "called_from_lib:libgcc3_uno.so\n"
        "called_from_lib:libbinaryurplo.so\n"
        "called_from_lib:libinvocationlo.so\n"
        "called_from_lib:libintrospectionlo.so\n"
        "called_from_lib:libreflectionlo.so\n"
        "called_from_lib:libstocserviceslo.so\n"
        "called_from_lib:libconnectorlo.so\n"
        "called_from_lib:libbootstraplo.so\n"
        // At the process's end an exit handler of the runtime gives back a global mutex of its own,
        // taken inside the runtime where its calls are left unchecked; the handler passes the
        // unlock straight on, so the only frames on the stack are the C library's exit handlers
        // and ThreadSanitizer sees an unlock of a mutex it never saw locked. (The mutex is a
        // global the checker cannot name, so a pattern of the runtime's library does not match.)
        "mutex:__run_exit_handlers\n";
}
