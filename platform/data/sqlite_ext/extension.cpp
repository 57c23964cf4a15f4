// Entry point of the loadable extension: registers the TARVO_NOCASE collation and the keyed
// file functions on the loading connection.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include <mutex>

#include "platform/data/sqlite_functions.h"

extern "C" __attribute__((visibility("default"))) int sqlite3_extension_init(sqlite3* db, char**,
                                                                             const sqlite3_api_routines* api) {
    // Connections on several threads load the extension at once, and each load hands over the
    // same routines: the shared pointer to them is set once, not written by every thread.
    static std::once_flag apiSet;
    std::call_once(apiSet, [api] { SQLITE_EXTENSION_INIT2(api); });
    return data::sqlitefn::registerAll(db);
}

extern "C" __attribute__((visibility("default"))) int sqlite3_tarvosqlite_init(sqlite3* db, char** err,
                                                                              const sqlite3_api_routines* api) {
    return sqlite3_extension_init(db, err, api);
}
