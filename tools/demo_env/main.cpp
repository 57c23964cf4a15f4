// demo_env FOLDER [--site N] [--days N] [--force]
//
// Builds a demo environment in FOLDER (see demo_env.h); run the program with FOLDER as its
// working directory.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/demo_env/demo_env.h"

// An option that takes a value only consumes the next argument when one exists; "--site" given as
// the last argument fails this test and reaches the usage branch below, because it starts with
// "-".
int main(int argc, char** argv) {
    demo::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if ((a == "--site" || a == "--days") && i + 1 < argc) {
            // atoi yields 0 for text that is not a number, and build receives the value as it
            // stands.
            const int v = std::atoi(argv[++i]);
            (a == "--site" ? options.site : options.days) = v;
        } else if (a == "--force") {
            options.force = true;
        } else if (a == "--help" || a == "-h" || !options.folder.empty() || a.starts_with("-")) {
            std::fprintf(stderr,
                         "usage: demo_env FOLDER [--site 1|2|3] [--days N] [--force]\n"
                         "  builds the settings, databases, payroll files and clock files of a demo\n"
                         "  installation in FOLDER; --site is the workstation's site (1 = supervisor),\n"
                         "  --days the days of stored punches before today (default 5), --force\n"
                         "  replaces an earlier demo environment in FOLDER.\n");
            // Asking for help is a success (0); any other usage error returns 2.
            return a == "--help" || a == "-h" ? 0 : 2;
        } else {
            options.folder = std::string(a);
        }
    }
    if (options.folder.empty()) {
        std::fprintf(stderr, "usage: demo_env FOLDER [--site 1|2|3] [--days N] [--force]\n");
        return 2;
    }
    demo::Summary s;
    std::string error;
    // A build failure exits with 1, and error holds the reason build gave.
    if (!demo::build(options, s, error)) {
        std::fprintf(stderr, "demo_env: %s\n", error.c_str());
        return 1;
    }
    // The launch code printed is the one build wrote to Tarvo.INI, so it is shown even when it was
    // chosen at random.
    std::printf("demo environment in %s\n"
                "  %d sites, %d places, %d employees, %d stored punches, %d hours-returned rows\n"
                "  workstation site %d; its clock file %s holds %d new punches\n"
                "  start the program there: tarvo %ld (the launch code of its Tarvo.INI)\n",
                options.folder.c_str(), s.sites, s.places, s.employees, s.storedPunches, s.hoursReturned,
                options.site, s.clockFile.c_str(), s.newPunches, s.launchCode);
    return 0;
}
