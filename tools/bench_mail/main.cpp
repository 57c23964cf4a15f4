// bench_mail [FOLDER] [--places N] [--staff N] [--runs N]
//
// The cost of mailing the daily sheets. Builds a demo installation in FOLDER (default: a new
// folder under the system's temporary folder) with N places (50) of M assigned employees (30),
// four punches each on the sheet's date, every place with an address (the demo's own places
// without one), and starts the tests' local mail server (STARTTLS and AUTH). Then times
//   (a) RelojArmarPartesPDF for every place, one after another, on one thread;
//   (b) the e-mail dialog's general send of the same places (confirmation answered, until
//       the dialog has closed): the same sheets rendered and each mailed;
// the two in turn over the rounds, each round starting with the other, and prints each time
// and the round-by-round (b)/(a) as minimum, median and maximum beside its target (at most
// 1.5), the SMTP connections that one general send opened (target 1) and the messages that
// arrived.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "attendance/common/globals.h"
#include "attendance/dictionary/dictionary.h"
#include "attendance/sheets/enviar_emails.h"
#include "attendance/sheets/parte_diario.h"
#include "platform/core/datetime.h"
#include "platform/core/errors.h"
#include "platform/core/runtime_settings.h"
#include "platform/data/sqlite_functions.h"
#include "platform/mail/mapi_session.h"
#include "platform/ui/headless.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "tools/bench_support/bare_sqlite.h"
#include "tools/bench_support/demo_folder.h"
#include "tools/bench_support/compare.h"
#include "tools/bench_support/measure.h"

namespace fs = std::filesystem;
using namespace attendance;
using bench::Clock;
using bench::die;
using bench::exec;
using bench::seconds;

namespace {

constexpr int kSite = 4;
constexpr int kFirstPlace = 101;
// The sheets, the punches written by fill and the date typed into the e-mail dialog must all refer
// to this one day, or the sheets come out empty.
const core::Date kDate = core::makeDate(3, 5, 2011);

// Writes straight to the database, bypassing the application, inside one transaction. It registers
// the application's SQL functions and its lock wait first, so that SQLite can run the statements
// against this database while other connections hold it.
void fill(const fs::path& db, int places, int staff) {
    sqlite3* c = nullptr;
    if (sqlite3_open(db.c_str(), &c) != SQLITE_OK) die("cannot open " + db.string());
    data::sqlitefn::registerAll(c);
    sqlite3_busy_timeout(c, data::kLockWaitMs);
    exec(c, "BEGIN");
    // Blanks every existing place's address, so only the places added below are mailed and the
    // count of arrived messages can equal the places option.
    exec(c, "UPDATE LUGAR SET LUG_EMAIL = ''");
    exec(c, "INSERT INTO SEDE_RELOJ (SED_Codigo, SED_Descripcion, SED_Reloj) VALUES (" + std::to_string(kSite) +
                ", 'Sede de Pruebas', " + std::to_string(kSite) + ")");
    // A recursive counter: the caller appends the last value N-1, so it yields i = 0 to N-1.
    const std::string n = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ";
    // Places kFirstPlace to kFirstPlace + places - 1, each under the test site and each with its
    // own address; with 50 places they run from 101 to 150.
    exec(c, n + std::to_string(places - 1) +
                ") INSERT INTO LUGAR (LUG_Codigo, LUG_Descripcion, LUG_SEDE, LUG_EMAIL) SELECT " +
                std::to_string(kFirstPlace) + " + i, 'PLANTA NUMERO ' || (" + std::to_string(kFirstPlace) +
                " + i), " + std::to_string(kSite) + ", 'planta' || (" + std::to_string(kFirstPlace) +
                " + i) || '@tarvo.example' FROM n");
    // Employee p * 1000 + k (service p, number k) of place p; four punches each.
    exec(c, n + std::to_string(places * staff - 1) +
                ") INSERT INTO EMPLEADOS (EMP_Servicio, EMP_Legajo, EMP_Nombre, EMP_ACTIVO) SELECT " +
                std::to_string(kFirstPlace) + " + i / " + std::to_string(staff) + ", 1 + i % " +
                std::to_string(staff) + ", 'EMPLEADO ' || i || ', DE LA PLANTA', 'S' FROM n");
    // Each employee's number in the site is place * 1000 + k. With staff 30, i = 31 gives place
    // 102, k = 2, so 102002. This only stays unique because main keeps staff at 999 or below.
    exec(c, n + std::to_string(places * staff - 1) + ") INSERT INTO SEDE_RELOJ_EMP (SRL_Sede, SRL_Lugar, SRL_Legajo) SELECT " +
                std::to_string(kSite) + ", " + std::to_string(kFirstPlace) + " + i / " + std::to_string(staff) + ", (" +
                std::to_string(kFirstPlace) + " + i / " + std::to_string(staff) + ") * 1000 + 1 + i % " +
                std::to_string(staff) + " FROM n");
    // Four punches per employee: i / 4 picks the employee and i % 4 picks the punch.
    const std::string legajo = "((" + std::to_string(kFirstPlace) + " + (i / 4) / " + std::to_string(staff) +
                               ") * 1000 + 1 + (i / 4) % " + std::to_string(staff) + ")";
    // Punch hours are 7, 12, 13 and 17, with minutes (i * 7) % 60. For example, i = 125 is
    // employee 31 (102002), punch 1, at 12:35.
    const std::string hour = "printf('%02d:%02d', CASE i % 4 WHEN 0 THEN 7 WHEN 1 THEN 12 WHEN 2 THEN 13 ELSE 17 END, "
                             "(i * 7) % 60)";
    exec(c, n + std::to_string(4 * places * staff - 1) +
                ") INSERT INTO HISRELOJ (HIS_id, HIS_Reloj, HIS_Tarjeta, HIS_Fecha, HIS_Hora, HIS_Reloj1, HIS_Reloj2, "
                "HIS_Legajo, HIS_Fecha_Date) SELECT 3000000 + i, " + std::to_string(kSite) + ", " + legajo +
                ", '05/03/2011', " + hour + ", '', '', " + legajo + ", '2011-03-05 ' || " + hour + " || ':00.000' FROM n");
    exec(c, "COMMIT");
    // Run after the commit so the query planner has statistics on the new rows.
    exec(c, "ANALYZE");
    sqlite3_close(c);
}

// Parses KEY=VALUE lines, splitting at the first '='; a repeated key keeps its last value. A
// missing file gives an empty map, and the .at lookups in main then throw.
std::map<std::string, std::string> readState(const fs::path& file) {
    std::map<std::string, std::string> values;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (const auto eq = line.find('='); eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

// An absent file counts as 0 lines, so the first connection count still works out.
int lines(const fs::path& file) {
    std::ifstream in(file);
    int n = 0;
    std::string line;
    while (std::getline(in, line)) ++n;
    return n;
}

// Counts the entries in the maildir's new and cur folders; the error_code makes a missing folder
// count as zero instead of throwing.
int messagesIn(const fs::path& maildir) {
    int n = 0;
    std::error_code ec;
    for (const char* sub : {"new", "cur"})
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(maildir / sub, ec)) ++n;
    return n;
}

void clearMaildir(const fs::path& maildir) {
    std::error_code ec;
    for (const char* sub : {"new", "cur"})
        for (const auto& e : fs::directory_iterator(maildir / sub, ec)) fs::remove(e.path(), ec);
}

// The sheets are produced on a UI-runtime thread that has its own data managers. The measured time
// includes starting that thread and waiting for every thread to end. Any sheet not reported as
// Written is fatal.
double timeSheets(int places) {
    const auto start = Clock::now();
    ui::start([places] {
        ThreadDataDictionary managers;
        for (int p = 0; p < places; ++p)
            if (RelojArmarPartesPDF(kDate, static_cast<std::int16_t>(kFirstPlace + p), kSite, 1) !=
                ui::ReportOutcome::Written)
                die("the sheet of place " + std::to_string(kFirstPlace + p) + " was not written");
    });
    if (!ui::waitAllEnded(std::chrono::minutes(10))) die("the sheets did not end");
    return seconds(Clock::now() - start);
}

// The timer starts only when the confirmation is answered, so opening the dialog and typing the
// date are not counted. It stops when the dialog's window closes; the wait for the threads to end
// afterwards is not timed.
double timeGeneralSend(ui::HeadlessSession& session, ui::Operator& op) {
    ui::start([] {
        ThreadDataDictionary managers;
        RelojEnviarEmails();
    });
    const char* caption = "  Enviar Partes Diarios por eMail";
    const ui::WindowId w = op.waitForWindow(caption);
    op.type(w, "?LOC:FECHA", "05/03/2011");
    op.press(w, "?OK");
    auto confirm = op.waitForDialog();
    if (confirm->text != "CONFIRMA ?") die("unexpected box: " + confirm->text);
    const auto start = Clock::now();
    op.answer(confirm, "&Si");
    // Polls for any box every 20 ms while the send runs; a box here would stall a headless send,
    // so any box is fatal.
    while (op.isOpen(w)) {
        if (auto box = session.frontEnd().waitForDialog(std::chrono::milliseconds(20)))
            die("the general send showed: " + box->text);
    }
    const double t = seconds(Clock::now() - start);
    op.waitAllEnded();
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    mail::initialiseMailLibraries();
    fs::path folder;
    int places = 50, staff = 30, runs = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Each option takes the next argument. atoi turns text that is not a number into 0, which
        // the range check below rejects.
        if ((a == "--places" || a == "--staff" || a == "--runs") && i + 1 < argc) {
            const int v = std::atoi(argv[++i]);
            (a == "--places" ? places : a == "--staff" ? staff : runs) = v;
        } else if (a.starts_with("-")) {
            std::fprintf(stderr, "usage: bench_mail [FOLDER] [--places N] [--staff N] [--runs N]\n");
            return 2;
        } else {
            folder = std::string(a);
        }
    }
    if (places < 1 || places > 500 || staff < 1 || staff > 999 || runs < 1)
        die("--places takes 1 to 500, --staff 1 to 999, --runs at least 1");
    // The process id keeps concurrent runs in separate folders.
    if (folder.empty()) folder = fs::temp_directory_path() / ("tarvo-bench-mail-" + std::to_string(::getpid()));
    // Made absolute because these paths are handed to a shell script.
    folder = fs::absolute(folder);

    std::printf("bench_mail: %d places of %d employees, %d runs each, in %s\n", places, staff, runs, folder.c_str());
    bench::freshDemo(folder);
    fill(folder / "db" / "personal.sqlite", places, staff);
    fs::create_directories(folder / "c" / "pdf");

    // The tests' mail server, in the installation's folder.
    const fs::path state = folder / "mail-server.state";
    // The script writes the server's ports, password, maildir and log folder into the state file,
    // which readState reads back.
    const std::string start = std::string("bash '") + TARVO_MAIL_FIXTURE + "' start '" + state.string() + "' '" +
                              (folder / "mail").string() + "' > /dev/null";
    if (std::system(start.c_str()) != 0) die("the mail server did not start");
    // Stops the server through its destructor when main returns, including the early return for a
    // failed count.
    struct Stop {
        fs::path state;
        ~Stop() { (void)std::system((std::string("bash '") + TARVO_MAIL_FIXTURE + "' stop '" + state.string() + "'").c_str()); }
    } stop{state};
    const auto server = readState(state);
    core::Settings& ini = core::appIni();
    // Points the application's mail settings at this server before any send opens a connection.
    ini.update("Mail", "SmtpPort", server.at("MAIL_SMTP_PORT"));
    ini.update("Mail", "ImapPort", server.at("MAIL_IMAP_PORT"));
    ini.update("Mail", "Password", server.at("MAIL_PASSWORD"));
    const fs::path maildir = server.at("MAIL_MAILDIR");
    const fs::path connectionsLog = fs::path(server.at("MAIL_SMTP_LOG")) / "connections.log";

    GLO::SEDE = 1;
    GLO::super = 1;
    // Prints each message the application would show to stderr and returns the message's own level
    // unchanged.
    core::appErrors().setDisplayHook([](const core::ShownMessage& m) {
        std::fprintf(stderr, "bench_mail: message %s: %s\n", m.title.c_str(), m.text.c_str());
        return m.level;
    });
    ui::HeadlessSession session;
    ui::Operator op(&session.frontEnd(), std::chrono::minutes(10));

    // Both hold the figures of the last general send only.
    int connections = 0, arrived = 0;
    const auto times = bench::alternate(runs, {[&] { return timeSheets(places); },
                                               [&] {
                                                   // Emptied before each send so that the arrival count
                                                   // covers this send alone; connections is the number
                                                   // of log lines the send added.
                                                   clearMaildir(maildir);
                                                   const int before = lines(connectionsLog);
                                                   const double t = timeGeneralSend(session, op);
                                                   connections = lines(connectionsLog) - before;
                                                   arrived = messagesIn(maildir);
                                                   return t;
                                               }});
    std::printf("  %d rounds, the two in turn; %d messages arrived\n", runs, arrived);
    bench::printTimes("(a) " + std::to_string(places) + " sheets as PDF", times[0]);
    bench::printTimes("(b) general send of the same", times[1]);
    // The ratio is taken round by round, general send over sheets alone, against a target of 1.5.
    bench::printFigure("(b)/(a)", bench::ratios(times[1], times[0]), 1.5);
    std::printf("  SMTP connections of one general send: %d   (target 1)%s\n", connections, connections == 1 ? "" : "  missed");
    core::appErrors().setDisplayHook(nullptr);
    // Checked after the timings are printed, so a short delivery still shows its figures before
    // the failure.
    if (arrived != places) die("expected " + std::to_string(places) + " messages");
    return 0;
}
