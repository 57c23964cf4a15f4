// Under LeakSanitizer: libraries that keep caches for the life of the process and drop them
// without freeing at exit. That is the libraries', not ours.
//  - the font configuration library;
//  - the office's UNO runtime (type descriptions, the environments and bridges it loads from
//    the office's program folder), held until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libuno_cppu.so\n"
           "leak:libuno_cppuhelpergcc3.so\n"
           "leak:libuno_sal.so\n"
           "leak:libuno_salhelpergcc3.so\n"
           "leak:libgcc3_uno.so\n"
           "leak:libbinaryurplo.so\n"
           "leak:libreflectionlo.so\n"
           "leak:libbootstraplo.so\n"
           "leak:libinvocationlo.so\n"
           "leak:libintrospectionlo.so\n"
           "leak:libstocserviceslo.so\n"
           "leak:libconnectorlo.so\n"
           "leak:libuno_purpenvhelpergcc3.so\n"
           "leak:libunoidllo.so\n"
           "leak:libreglo.so\n"
           "leak:libstorelo.so\n"
           "leak:libuno_cppuhelpergcc3.so.3\n";
}
