// Under LeakSanitizer: the font configuration library keeps its caches for the life of the
// process and drops some of them without freeing at exit. That is the library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
