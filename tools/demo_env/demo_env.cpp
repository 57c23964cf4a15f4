/*
 * Builds a self-contained demo installation in a folder. `build` checks the options, replaces or
 * refuses any earlier environment, creates the folder tree and writes Tarvo.INI, Tarvo.app and two
 * small Windows ini files. It then fills the tables on a worker thread that owns its own
 * ThreadDataDictionary. `Builder::run` calls its steps in a fixed order and stops at the first one
 * that fails: tables, sites, places, employees, stored punches, hours returned, then clock files.
 * The steps share the Summary counters and one Jitter sequence; clockFiles replays that sequence
 * from its seed to repeat yesterday's stored punches exactly.
 */
#include "tools/demo_env/demo_env.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "attendance/dictionary/clock_file.h"
#include "attendance/dictionary/dictionary.h"
#include "platform/core/codepage.h"
#include "platform/core/datetime.h"
#include "platform/core/dospath.h"
#include "platform/core/errors.h"
#include "platform/core/runtime_settings.h"
#include "platform/core/text.h"
#include "platform/data/sql_value.h"

namespace demo {

namespace fs = std::filesystem;
using namespace attendance;
using data::Level;

namespace {

// A site's position in kSites, counted from 1, is the number that Place::site, siteOf and the
// clock loops use. The rights string holds one 'S' or 'N' per right.
struct Site {
    const char* name;
    const char* rights;  // LeerReloj, Modificar_Datos, Sacar_Partes, Armar_Partes
};

// There are three sites, and the numbers 1 to 3 also appear in build's site check, punches' clock
// log and clockFiles' file loop.
const Site kSites[] = {
    {"Sede Central", "SSSS"},
    {"Hospital San José", "SNSS"},
    {"Escuela Güemes Nº 12", "NNSN"},
};

// The entry and exit times are {hour, minute}. `site` is a 1-based index into kSites.
struct Place {
    const char* name;
    int site;
    int entry[2];
    int exit[2];
    const char* email;
};

// Employee::place is a 1-based index into this table, so the third place here is place 3.
const Place kPlaces[] = {
    {"Administración", 1, {7, 0}, {15, 0}, "administracion@tarvo.example"},
    {"Recursos Humanos", 1, {8, 0}, {16, 0}, "rrhh@tarvo.example"},
    {"Enfermería", 2, {6, 0}, {14, 0}, "enfermeria@tarvo.example"},
    {"Cocina", 2, {7, 0}, {13, 0}, ""},
    {"Dirección", 3, {7, 30}, {13, 30}, "direccion@tarvo.example"},
    {"Portería", 3, {6, 0}, {18, 0}, "porteria@tarvo.example"},
};

// The service and number combine into the legajo. `card` is the code on the clock of the
// employee's site. Only `active` 'S' produces punches.
struct Employee {
    int service;
    int number;
    const char* name;
    int place;
    int card;
    char active;
    char sex;
};

// The one 'P' employee gets no punches, and the payroll file records it as "N".
const Employee kEmployees[] = {
    {1, 1, "GÓMEZ, MARÍA JOSÉ", 1, 101, 'S', 'F'},   {1, 2, "PÉREZ, JUAN CARLOS", 1, 102, 'S', 'M'},
    {1, 23, "NÚÑEZ, ANDRÉS", 2, 123, 'S', 'M'},      {1, 45, "FERNÁNDEZ, LUCÍA", 2, 145, 'S', 'F'},
    {2, 5, "IBÁÑEZ, MARTÍN", 3, 205, 'S', 'M'},      {2, 15, "MUÑOZ, SOFÍA", 3, 215, 'S', 'F'},
    {2, 31, "RODRÍGUEZ, ÁNGEL", 4, 231, 'S', 'M'},   {2, 40, "GARCÍA, INÉS", 4, 240, 'S', 'F'},
    {3, 7, "LÓPEZ, RAMÓN", 5, 307, 'S', 'M'},        {3, 8, "DÍAZ, JOAQUÍN", 5, 308, 'S', 'M'},
    {3, 12, "ÁLVAREZ, BEATRIZ", 6, 312, 'S', 'F'},   {3, 19, "SUÁREZ, NOEMÍ", 6, 319, 'P', 'F'},
};

// For example, service 2 with number 15 gives 2015, the legajo that hoursReturned names. This
// stays unique only while numbers stay below 1000.
int legajoOf(const Employee& e) { return e.service * 1000 + e.number; }
// The site of the employee's place also serves as the employee's clock number.
int siteOf(const Employee& e) { return kPlaces[e.place - 1].site; }

// Source literals are UTF-8; the stored texts are converted to code page 1252 first.
std::string ansi(const char* utf8) { return core::utf8ToCp1252(utf8); }

// Pads with zeros to at least `width` digits and never cuts: digits(23, 4) gives "0023", and
// digits(12345, 4) gives "12345".
std::string digits(long long n, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, n);
    return buf;
}

// The employee's card slot in the payroll file: each site's clock has the site's number.
std::string cardSlot(const Employee& e) { return digits(siteOf(e), 1) + digits(e.card, 4); }

// Formats a date as dd/mm/yyyy, the form HISRELOJ and the clock files use.
std::string dateText(core::Date d) {
    const core::CivilDate c = core::civilFromDate(d);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", c.day, c.month, c.year);
    return buf;
}

// Turns minutes of the day into hh:mm, for example 425 into "07:05".
std::string timeText(int minutes) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minutes / 60, minutes % 60);
    return buf;
}

// A small fixed sequence, so that every build gives the same punches.
struct Jitter {
    // Each draw advances a linear congruential step with unsigned wrap-around. The bits from 16
    // up, taken modulo the range size, give a value in [low, high] inclusive, so between(-12, 9)
    // picks among 22 values.
    unsigned state = 20240501u;
    int between(int low, int high) {
        state = state * 1103515245u + 12345u;
        return low + static_cast<int>((state >> 16) % static_cast<unsigned>(high - low + 1));
    }
};

// `clock` is the site number, as siteOf gives it.
struct Punch {
    int clock;
    int card;
    int legajo;
    core::Date date;
    int minutes;  // of the day
};

// The punches of one day: entry and exit of every active employee; on some days someone
// forgets to punch out.
std::vector<Punch> punchesOf(core::Date day, Jitter& jitter, bool morningOnly) {
    std::vector<Punch> out;
    for (const Employee& e : kEmployees) {
        if (e.active != 'S') continue;
        const Place& p = kPlaces[e.place - 1];
        // Entry falls 12 minutes early to 9 minutes late; for a 7:00 place that is minute 408 to
        // 429.
        const int entry = p.entry[0] * 60 + p.entry[1] + jitter.between(-12, 9);
        // The exit is drawn even when morningOnly is set. Replays depend on the exact number and
        // order of draws, so this call must stay before the continue.
        const int exit = p.exit[0] * 60 + p.exit[1] + jitter.between(-4, 25);
        out.push_back({siteOf(e), e.card, legajoOf(e), day, entry});
        if (morningOnly) continue;
        // One draw in ten leaves the employee without an exit punch that day.
        if (jitter.between(0, 9) == 0) continue;
        out.push_back({siteOf(e), e.card, legajoOf(e), day, exit});
    }
    return out;
}

// Holds references to the options and the summary it fills. `failure_` names the step that failed,
// for run's message.
class Builder {
public:
    // The dictionary is the calling thread's, so a Builder must be made on a thread that owns a
    // ThreadDataDictionary, as build does.
    Builder(const Options& o, Summary& s) : opt_(o), sum_(s), d_(dictionary()) {}

    // The && chain runs the steps in order and skips the rest after the first false. Later steps
    // insert into tables that tables() opened.
    bool run(std::string& error) {
        // The managers report through the error manager as well (debug output by default).
        const bool ok = tables() && sites() && places() && employees() && punches() && hoursReturned() &&
                        clockFiles();
        // Joins the failed step, the error manager's text and, when present, the file text in
        // parentheses.
        if (!ok) error = failure_ + ": " + core::errorText() +
                         (core::threadErrors().fileText.empty() ? "" : " (" + core::threadErrors().fileText + ")");
        return ok;
    }

private:
    // Returns false so that each step can write `return fail(...)`.
    bool fail(std::string what) {
        failure_ = std::move(what);
        return false;
    }

    // Tables that the program never creates are made here, empty with their keys.
    bool tables() {
        // These three tables are created empty with their keys before anything is opened.
        for (DictionaryTable* t : {&d_.horadev, &d_.hisreloj, &d_.emplea}) {
            if (t->table().create() != 0)
                return fail("cannot create " + t->label() + ": " + core::errorText() + " " +
                            core::threadErrors().fileText);
        }
        // Every table except tmpReloj and emplea2 is opened through relate().
        for (int i = 0; i < Dictionary::kTables; ++i) {
            DictionaryTable& t = d_.at(i);
            if (&t == &d_.tmpReloj || &t == &d_.emplea2) continue;
            if (t.relate().open() != Level::Benign) return fail("cannot open " + t.label());
        }
        return true;
    }

    bool sites() {
        TableFileManager& sed = d_.sedeReloj.file();
        TableFileManager& sei = d_.sedeini.file();
        int code = 0;
        for (const Site& s : kSites) {
            ++code;
            sed.primeRecord();
            data::Record& r = d_.sedeReloj.record();
            r.setText(SED::SED_Descripcion, ansi(s.name));
            // The clock number is copied from the site code in the primed record, so each site's
            // clock carries its site's number.
            r.setInteger(SED::SED_Reloj, r.integer(SED::SED_Codigo));
            if (sed.insert() != Level::Benign) return fail("cannot add site " + std::string(s.name));
            data::Record& w = d_.sedeini.record();
            w.clear();
            w.setInteger(SEI::SEI_Sede, r.integer(SED::SED_Codigo));
            w.setInteger(SEI::SEI_Reloj, r.integer(SED::SED_Reloj));
            // The register path and name match the files that clockFiles writes, for example
            // C:\RELOJ\MARCAS2.TXT for the second site.
            w.setText(SEI::SEI_RutaRegis, "C:\\RELOJ\\");
            w.setText(SEI::SEI_NombreRegis, "MARCAS" + std::to_string(code) + ".TXT");
            const std::string rights = s.rights;
            // Each right takes one character in order: "SNSS" sets LeerReloj S, Modificar_Datos N,
            // Sacar_Partes S and Armar_Partes S.
            w.setText(SEI::SEI_LeerReloj, rights.substr(0, 1));
            w.setText(SEI::SEI_Modificar_Datos, rights.substr(1, 1));
            w.setText(SEI::SEI_Sacar_Partes, rights.substr(2, 1));
            w.setText(SEI::SEI_Armar_Partes, rights.substr(3, 1));
            if (sei.insert() != Level::Benign) return fail("cannot add the settings of site " + std::to_string(code));
            ++sum_.sites;
        }
        return true;
    }

    bool places() {
        TableFileManager& lug = d_.lugar.file();
        for (const Place& p : kPlaces) {
            lug.primeRecord();
            data::Record& r = d_.lugar.record();
            r.setText(LUG::LUG_Descripcion, ansi(p.name));
            // Stores entry and exit as time values built from the {hour, minute} pairs.
            r.setInteger(LUG::LUG_HORA_ENTRADA_TIME, core::makeTime(p.entry[0], p.entry[1]));
            r.setInteger(LUG::LUG_HORA_SALIDA_TIME, core::makeTime(p.exit[0], p.exit[1]));
            r.setInteger(LUG::LUG_SEDE, p.site);
            r.setText(LUG::LUG_EMAIL, p.email);
            if (lug.insert() != Level::Benign) return fail("cannot add place " + std::string(p.name));
            ++sum_.places;
        }
        return true;
    }

    bool employees() {
        // Each employee gets four rows in turn: payroll, employee, card and site assignment. A
        // refused insert stops the step and names the legajo.
        for (const Employee& e : kEmployees) {
            const int legajo = legajoOf(e);
            // The payroll file first: the card table checks its employees there.
            data::Record& p = d_.emplea.record();
            p.clear();
            // The legajo goes in as four digits; legajo 1023 gives "1023".
            p.setText(EPD::RCOD1_SUE, digits(legajo, 4));
            p.setText(EPD::TIPO_SUE, "1");
            p.setText(EPD::SECTOR_SUE, digits(e.place, 2));
            p.setText(EPD::SECCION_SUE, "1");
            // A card slot as the card write-back writes it: the clock as one digit, the code as
            // four; so synchronising the cards of a fresh demo finds nothing to change.
            p.setText(EPD::NROTAR1_SUE, cardSlot(e));
            // The second and third slots are left as "00000".
            p.setText(EPD::NROTAR2_SUE, "00000");
            p.setText(EPD::NROTAR3_SUE, "00000");
            // The payroll file's driver writes the texts in the payroll's code page.
            p.setText(EPD::NOMBRE_SUE, ansi(e.name));
            p.setText(EPD::DOMICI_SUE, ansi("Av. San Martín 1234"));
            p.setText(EPD::LOCALI_SUE, ansi("Córdoba"));
            p.setText(EPD::SEXO_SUE, std::string(1, e.sex));
            p.setText(EPD::NACION_SUE, "A");
            p.setText(EPD::TIPODOC_SUE, "DU");
            // Built from the legajo so that each one differs: legajo 1001 gives 20000000 + 1001 ×
            // 1013 = 21014013, hence "27210140134".
            p.setText(EPD::CUIL_SUE, "27" + digits(20000000 + legajo * 1013, 8) + "4");
            // These yymmdd texts are the same dates as the ingress and birth dates set below with
            // makeDate(month, day, year).
            p.setText(EPD::FEING1_SUE, "150301");
            p.setText(EPD::FENACI_SUE, "800615");
            // Any value other than 'S' becomes "N" here, while EMP_Activo below keeps the
            // character itself.
            p.setText(EPD::ACTIVO_SUE, e.active == 'S' ? "S" : "N");
            if (d_.emplea.file().insert() != Level::Benign) return fail("cannot add payroll employee " + std::to_string(legajo));

            data::Record& r = d_.empleados.record();
            r.clear();
            r.setInteger(EMP::EMP_Servicio, e.service);
            r.setInteger(EMP::EMP_Legajo, e.number);
            r.setInteger(EMP::EMP_Sector, e.place);
            r.setInteger(EMP::EMP_Seccion, 1);
            r.setText(EMP::EMP_Nombre, ansi(e.name));
            r.setText(EMP::EMP_Calle, ansi("Av. San Martín"));
            r.setInteger(EMP::EMP_Numero, 1234);
            r.setInteger(EMP::EMP_Localidad, 1);
            r.setText(EMP::EMP_Sexo, std::string(1, e.sex));
            // Copies the payroll CUIL so that both records agree.
            r.setText(EMP::EMP_Cuil, p.text(EPD::CUIL_SUE));
            r.setText(EMP::EMP_Nacionalidad, "A");
            r.setInteger(EMP::EMP_Tipo_Documento, 1);
            r.setInteger(EMP::EMP_FECHA_INGRESO_DATE, core::makeDate(3, 1, 2015));
            r.setInteger(EMP::EMP_FECHA_NACIMIENTO_DATE, core::makeDate(6, 15, 1980));
            r.setInteger(EMP::EMP_Lugar, e.place);
            r.setText(EMP::EMP_Activo, std::string(1, e.active));
            // As the copy of the payroll file writes it: the first card slot read as a number.
            r.setInteger(EMP::EMP_TARJETA, std::stoll(cardSlot(e)));
            if (d_.empleados.file().insert() != Level::Benign) return fail("cannot add employee " + std::to_string(legajo));

            data::Record& t = d_.tarjeta.record();
            t.clear();
            // The card row is keyed by clock (the site) and code (the card), the pair the punches
            // carry.
            t.setInteger(TAR::TAR_Legajo, legajo);
            t.setInteger(TAR::TAR_Reloj, siteOf(e));
            t.setInteger(TAR::TAR_Codigo, e.card);
            t.setText(TAR::TAR_OBSERVACIONES, ansi("Tarjeta de proximidad"));
            if (d_.tarjeta.file().insert() != Level::Benign) return fail("cannot add the card of " + std::to_string(legajo));

            data::Record& a = d_.sedeRelojEmp.record();
            a.clear();
            // Assigns the employee to the site and place that the card row points at.
            a.setInteger(SED2::SRL_Sede, siteOf(e));
            a.setInteger(SED2::SRL_Lugar, e.place);
            a.setInteger(SED2::SRL_Legajo, legajo);
            if (d_.sedeRelojEmp.file().insert() != Level::Benign) return fail("cannot assign " + std::to_string(legajo));
            ++sum_.employees;
        }
        return true;
    }

    bool addPunch(const Punch& p) {
        // Each punch is written twice: to HISRELOJ with readable date and time, and to the payroll
        // punch file.
        data::Record& h = d_.hisreloj.record();
        h.clear();
        h.setInteger(HIS::HIS_Reloj, p.clock);
        h.setInteger(HIS::HIS_Tarjeta, p.card);
        h.setText(HIS::HIS_Fecha, dateText(p.date));
        h.setText(HIS::HIS_Hora, timeText(p.minutes));
        h.setInteger(HIS::HIS_Legajo, p.legajo);
        h.setInteger(HIS::HIS_FECHA_DATE_DATE, p.date);
        h.setInteger(HIS::HIS_FECHA_DATE_TIME, core::makeTime(p.minutes / 60, p.minutes % 60));
        if (d_.hisreloj.file().insert() != Level::Benign) return fail("cannot add a punch");

        const core::CivilDate c = core::civilFromDate(p.date);
        data::Record& r = d_.reloj.record();
        r.clear();
        // Gives yymmdd, so 3 May 2024 becomes "240503".
        r.setText(REL::FECHA, digits(c.year % 100, 2) + digits(c.month, 2) + digits(c.day, 2));
        r.setText(REL::HORA, digits(p.minutes / 60, 2) + digits(p.minutes % 60, 2));
        // Keeps one digit of the clock and four of the card; card 205 becomes "0205".
        r.setText(REL::NRO_RELOJ, digits(p.clock % 10, 1));
        r.setText(REL::NRO_TARJETA, digits(p.card % 10000, 4));
        if (d_.reloj.file().insert() != Level::Benign) return fail("cannot add a payroll punch");
        ++sum_.storedPunches;
        return true;
    }

    bool punches() {
        // Both files are written inside their own transaction, and both commit only after every
        // day is in. A failed insert returns before either commit.
        const core::Date today = core::today();
        data::Transaction his(d_.hisreloj.file());
        data::Transaction rel(d_.reloj.file());
        // Runs from opt_.days ago up to yesterday. Today is left out; its punches appear only in
        // the clock files.
        for (core::Date day = today - opt_.days; day < today; ++day) {
            const int weekday = core::weekdayOf(day);
            // Weekday 0 and weekday 6 are skipped, and they take no draws from jitter_.
            if (weekday == 0 || weekday == 6) continue;
            // jitter_ is drawn here day by day, and clockFiles repeats these exact calls to
            // rebuild yesterday.
            for (const Punch& p : punchesOf(day, jitter_, false))
                if (!addPunch(p)) return false;
            // Logs one read per clock per day, at 18:05, 18:10 and 18:15.
            for (int clock = 1; clock <= 3; ++clock) {
                data::Record& l = d_.lgreloj.record();
                l.clear();
                l.setInteger(LGR::NRELOJ, clock);
                l.setInteger(LGR::FECHAR_DATE, day);
                l.setInteger(LGR::FECHAR_TIME, core::makeTime(18, clock * 5));
                if (d_.lgreloj.file().insert() != Level::Benign) return fail("cannot log a clock read");
            }
        }
        if (his.commit() != Level::Benign || rel.commit() != Level::Benign)
            return fail("cannot commit the punches");
        return true;
    }

    bool hoursReturned() {
        const core::Date today = core::today();
        struct Row {
            int legajo;
            int daysBack;
            int from[2];
            int to[2];
            char type;
            int minutes;
            const char* remark;
        };
        // Each legajo is an employee of kEmployees: 1023 is service 1 number 23. Minutes are
        // negative for 'D' and positive for 'T', and equal the span: 9:00 to 11:00 gives -120.
        const Row rows[] = {
            {1023, 2, {9, 0}, {11, 0}, 'D', -120, "Trámite personal"},
            {1023, 3, {15, 0}, {17, 30}, 'T', 150, "Horas extra"},
            {2015, 1, {13, 0}, {15, 30}, 'D', -150, "Consulta médica"},
            {3007, 4, {13, 30}, {15, 0}, 'T', 90, "Reunión de padres"},
        };
        for (const Row& row : rows) {
            data::Record& r = d_.horadev.record();
            r.clear();
            r.setText(HSD::SERVILEG, digits(row.legajo, 4));
            r.setInteger(HSD::FECHA, today - row.daysBack);
            r.setInteger(HSD::HDESDE, core::makeTime(row.from[0], row.from[1]));
            // An end of {0, 0} would be stored as 0 instead of a time; none of these rows uses it.
            r.setInteger(HSD::HHASTA, row.to[0] == 0 && row.to[1] == 0 ? 0 : core::makeTime(row.to[0], row.to[1]));
            r.setText(HSD::TIPO, std::string(1, row.type));
            r.setInteger(HSD::MINUTOS, row.minutes);
            r.setText(HSD::OBSERVACION, ansi(row.remark));
            if (d_.horadev.file().insert() != Level::Benign) return fail("cannot add hours returned");
            ++sum_.hoursReturned;
        }
        return true;
    }

    // Each site's clock file: yesterday's punches, which are stored already, and this
    // morning's, which are new.
    bool clockFiles() {
        // `today` here is the day whose morning punches go only into the files.
        const core::Date today = core::today();
        core::Date yesterday = today - 1;
        while (core::weekdayOf(yesterday) == 0 || core::weekdayOf(yesterday) == 6) --yesterday;
        // Starting from the seed and making the same punchesOf calls over the same weekdays as
        // punches() reproduces its punches. If opt_.days does not reach yesterday, `old` stays
        // empty.
        Jitter again;  // the stored days' sequence, to repeat yesterday's punches exactly
        std::vector<Punch> old;
        for (core::Date day = today - opt_.days; day < today; ++day) {
            const int weekday = core::weekdayOf(day);
            if (weekday == 0 || weekday == 6) continue;
            std::vector<Punch> ps = punchesOf(day, again, false);
            if (day == yesterday) old = std::move(ps);
        }
        // Only entries are taken, and the draws continue jitter_ after the stored days.
        const std::vector<Punch> fresh = punchesOf(today, jitter_, true);
        for (int site = 1; site <= 3; ++site) {
            const std::string windowsName = "C:\\RELOJ\\MARCAS" + std::to_string(site) + ".TXT";
            // The Windows name is resolved through the drive mapping in Tarvo.INI, so C: lands
            // under the folder's c.
            const core::ResolvedPath host = core::resolvePath(windowsName);
            if (!host.ok()) return fail("cannot place " + windowsName + ": " + host.error);
            std::ofstream out(host.path, std::ios::binary);
            auto line = [&](const Punch& p) {
                // Each line holds the card as five digits, the date and the time, padded to 28
                // characters and ended by CR LF. "00101 03/05/2024 07:05" has 22 characters.
                const std::string text = digits(p.card, 5) + " " + dateText(p.date) + " " + timeText(p.minutes);
                out << core::padTo(text, 28) << "\r\n";
            };
            for (const Punch& p : old)
                if (p.clock == site) line(p);
            for (const Punch& p : fresh)
                if (p.clock == site) {
                    line(p);
                    // newPunches counts only the chosen site's fresh lines, not yesterday's
                    // repeated ones.
                    if (site == opt_.site) ++sum_.newPunches;
                }
            // The stream state is checked once, after all writes, so any failed write shows up
            // here.
            if (!out) return fail("cannot write " + host.path.string());
            if (site == opt_.site) {
                sum_.clockFile = host.path;
                // Only the chosen site's file is registered as the clock file.
                setClockFileName(windowsName);
            }
        }
        return true;
    }

    const Options& opt_;
    Summary& sum_;
    Dictionary& d_;
    Jitter jitter_;
    std::string failure_;
};

// Writes in binary mode so the CR LF texts reach the file unchanged; a failed write sets `error`.
bool writeText(const fs::path& file, const std::string& text, std::string& error) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace

bool build(const Options& options, Summary& summary, std::string& error) {
    // The summary is reset first, so its counts describe this run only.
    summary = Summary{};
    if (options.folder.empty()) {
        error = "no folder given";
        return false;
    }
    if (options.site < 1 || options.site > 3) {
        error = "the site must be 1, 2 or 3";
        return false;
    }
    std::error_code ec;
    const fs::path folder = fs::absolute(options.folder, ec);
    // Without --force, any existing item stops the build before anything is removed. With --force,
    // each one is removed.
    const std::vector<fs::path> made = {folder / "Tarvo.INI", folder / "Tarvo.app", folder / "c", folder / "g",
                                        folder / "db", folder / "mail"};
    for (const fs::path& p : made) {
        if (!fs::exists(p)) continue;
        if (!options.force) {
            error = p.string() + " exists already (use --force to replace the demo environment)";
            return false;
        }
        fs::remove_all(p, ec);
        if (ec) {
            error = "cannot remove " + p.string() + ": " + ec.message();
            return false;
        }
    }
    // "c:\pdf" holds the daily sheets written as PDF (the program never creates it).
    for (const fs::path& dir :
         {folder / "c" / "windows", folder / "c" / "RELOJ", folder / "c" / "pdf", folder / "g" / "pers", folder / "db"}) {
        fs::create_directories(dir, ec);
        if (ec) {
            error = "cannot create " + dir.string() + ": " + ec.message();
            return false;
        }
    }

    // Every environment has its own launch code and developer word: the program knows neither.
    std::random_device random;
    summary.launchCode = options.launchCode;
    // A launch code of 0 means none was given, and one is drawn from 10000 to 32000.
    if (summary.launchCode == 0) summary.launchCode = std::uniform_int_distribution<long>(10000, 32000)(random);
    summary.developerWord = options.developerWord;
    if (summary.developerWord.empty()) {
        // An empty word is replaced by "dev" followed by eight random lowercase letters.
        std::uniform_int_distribution<int> letter(0, 25);
        summary.developerWord = "dev";
        for (int i = 0; i < 8; ++i) summary.developerWord += static_cast<char>('a' + letter(random));
    }

    core::Settings& ini = core::appIni();
    // The settings are closed and reopened so that every update goes to this folder's Tarvo.INI.
    ini.close();
    ini.open(folder / "Tarvo.INI");
    // The chain stops at the first update that fails, and `written` then reports false.
    bool written = ini.update("Drives", "C", (folder / "c").string()) &&
                   ini.update("Drives", "G", (folder / "g").string()) &&
                   ini.update("Database", "Driver", "sqlite") &&
                   ini.update("Database", "Folder", (folder / "db").string()) &&
                   ini.update("Database", "BusyTimeout", std::to_string(data::kLockWaitMs)) &&
                   ini.update("Database.General", "Database", "General") &&
                   ini.update("Formats", "ShortDate", "dd/mm/yyyy") &&
                   ini.update("Formats", "ShortTime", "hh:mm") &&
                   ini.update("Program", "LaunchCode", std::to_string(summary.launchCode)) &&
                   ini.update("Program", "DeveloperWord", summary.developerWord) &&
                   // The local mail server that make run starts (tests/platform/mail/mail_fixture.sh
                   // in <folder>/mail): it writes its ports and the password here when it starts.
                   ini.update("Mail", "SmtpHost", "127.0.0.1") &&
                   ini.update("Mail", "SmtpSecurity", "starttls") &&
                   ini.update("Mail", "User", "oficina") &&
                   ini.update("Mail", "Sender", "personal@tarvo.example") &&
                   ini.update("Mail", "ImapHost", "127.0.0.1") &&
                   ini.update("Mail", "ImapSecurity", "starttls") &&
                   ini.update("Mail", "CAFile", (folder / "mail" / "tls" / "ca.pem").string()) &&
                   ini.update("Mail", "Timeout", "30");
    if (!written) {
        error = "cannot write " + (folder / "Tarvo.INI").string();
        return false;
    }
    // Applied before the worker starts, so the builder's tables open under this folder's db.
    core::applyRuntimeSettings(ini);
    if (!writeText(folder / "Tarvo.app", "", error)) return false;
    // Reloj.ini names the chosen site as this workstation's.
    if (!writeText(folder / "c" / "windows" / "Reloj.ini",
                   "[General]\r\nSede=" + std::to_string(options.site) + "\r\n", error))
        return false;
    // Mail is switched on at this workstation.
    if (!writeText(folder / "c" / "windows" / "win.ini", "[Mail]\r\nMAPI=1\r\n", error)) return false;

    // A thread of its own: its tables, managers and database connections end with it.
    bool ok = false;
    // The worker's ThreadDataDictionary is destroyed when the lambda ends. `join` returns only
    // after `ok`, `error` and `summary` have been set.
    std::thread worker([&] {
        ThreadDataDictionary managers;
        Builder b(options, summary);
        ok = b.run(error);
    });
    worker.join();
    return ok;
}

}  // namespace demo
