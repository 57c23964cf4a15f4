// A demo environment: a folder the program can run in, with settings, databases, payroll
// files and a clock punch file, filled with a small organisation's data.
//
//   <folder>/Tarvo.INI            drive map (C and G), SQLite databases, short date and time forms,
//                                 [Program] LaunchCode and DeveloperWord, new for each environment
//   <folder>/Tarvo.app            the file whose presence lets the full program start
//   <folder>/c/windows/Reloj.ini  [General] Sede=<site>: the workstation's site
//   <folder>/c/windows/win.ini    [Mail] MAPI=1: mail is on; Tarvo.INI's [Mail] names the local
//                                 server that make run starts in <folder>/mail (its maildir
//                                 receives the sheets sent)
//   <folder>/c/reloj/MARCASn.TXT  each site's clock punch file (28-character lines)
//   <folder>/g/pers/emplea.dat    the payroll employee file, relojes.dat its punch file
//   <folder>/db/*.sqlite          the personnel and general databases
//
// Three sites (site 1 is the supervisor site, clock 1), places with entry and exit hours and
// mail addresses, settings rows with rights, employees in the payroll file and in EMPLEADOS,
// card codes, staff assignments, the punches of the last days in HISRELOJ and the payroll
// punch file with a clock-read log row per clock and day, and hours-returned rows. Each clock
// file holds yesterday's punches again (an import skips them as already stored) and today's
// morning punches, which are new.
#pragma once

#include <filesystem>
#include <string>

namespace demo {

struct Options {
    std::filesystem::path folder;
    int site = 1;     // the workstation's site in Reloj.ini
    int days = 5;     // days of stored punches before today
    bool force = false;  // replace what an earlier run made in the folder
    // The program's launch code and developer word; 0 and empty: chosen at random.
    long launchCode = 0;
    std::string developerWord;
};

struct Summary {
    int sites = 0;
    int places = 0;
    int employees = 0;
    int storedPunches = 0;
    int newPunches = 0;
    int hoursReturned = 0;
    std::filesystem::path clockFile;  // the workstation's site's punch file (host path)
    long launchCode = 0;              // as written to [Program] LaunchCode
    std::string developerWord;        // as written to [Program] DeveloperWord
};

// Builds the environment. The calling thread's settings manager is bound to the folder's
// Tarvo.INI and its tables are used and closed again. Returns false with the reason.
bool build(const Options& options, Summary& summary, std::string& error);

}  // namespace demo
