/*
 * Builds and runs the daily sheet report for one place, date and site, either to the printer or to
 * a PDF file. ParteDiario reads the place's row joined with its site, lays out a page header, a
 * place block, a line band and a separator band, and prints the place block when that row is
 * taken. When the run completes, buildLines runs the sheet's statement into tmpUsosMultiples'
 * table and feeds each row to SheetPairing. SheetPairing's callbacks copy each line into the
 * members the line band reads and print it. The two entry points differ in variant, and only the
 * PDF one returns the outcome.
 */
#include "attendance/sheets/parte_diario.h"

#include <cstdio>

#include "attendance/common/office_report.h"
#include "attendance/common/window_procedure.h"
#include "attendance/dictionary/dictionary.h"
#include "attendance/sheets/pairing.h"
#include "platform/core/codepage.h"
#include "platform/core/errors.h"
#include "platform/core/numbers.h"
#include "platform/core/picture.h"
#include "platform/core/text.h"
#include "platform/data/view.h"
#include "platform/report/report.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/managers/report_manager.h"

namespace attendance {

namespace {

enum class Variant { Printer, Pdf };

// The sheet's layout, in report units (thousandths of an inch) on A4 portrait.
constexpr int kWidth = 7268;        // between the margins
constexpr int kColLegajo = 80;
constexpr int kColNombre = 800;
constexpr int kColHora1 = 3950;
constexpr int kColHora2 = 5000;
constexpr int kColObservaciones = 6050;

const char* const kHeading =
    "V E L M A R O  -  P a r t e   D i a r i o   d e   E n t r a d a s   y   S a l i d a s   d e l   P e r s o n a l";

std::string cp(const char* utf8) { return core::utf8ToCp1252(utf8); }

// Zero-pads to three digits and never cuts: 7 gives "007", 1234 gives "1234".
std::string atLeastThreeDigits(std::int64_t n) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%03lld", static_cast<long long>(n));
    return digits;
}

// dd/mm/yyyy, the form the statement compares his_fecha with.
std::string dateText(core::Date d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", core::dayOf(d), core::monthOf(d), core::yearOf(d));
    return buf;
}

// The procedure of each variant; it also names the section that keeps the previewer's place.
const char* procedureOf(Variant variant) { return variant == Variant::Pdf ? "RelojArmarPartesPDF" : "RelojArmarPartesPRT"; }

class ParteDiario : public WindowProcedure<ui::ReportManager> {
public:
    ParteDiario(Variant variant, core::Date date, std::int16_t place, std::int16_t site, std::uint8_t fourth)
        : WindowProcedure(procedureOf(variant), {dictionary().lugar.relate(), dictionary().tmpUsosMultiples.file()},
                          progress_, view_, report_),
          variant_(variant),
          date_(date),
          place_(place),
          site_(site),
          fourth_(fourth),
          lugar_(dictionary().lugar),
          sede_(dictionary().sedeReloj),
          tum_(dictionary().tmpUsosMultiples),
          view_(lugar_.file()) {}

    // The process's only record is the place's row: its block opens the sheet.
    Level takeRecord() override {
        // The base takes the place's row first, so the place block prints that row and its joined
        // site.
        const Level level = ReportManager::takeRecord();
        report_.print("place");
        return level;
    }

    // The lines are built once the place block is out, then the standard close handling ends
    // the report and sends it on.
    Level takeCloseEvent() override {
        // Lines are built only on a completed run, and only once: a later close event must not
        // print them a second time, and a cancelled run prints none.
        if (response_ == ui::response::Completed && !linesBuilt_) {
            linesBuilt_ = true;
            buildLines();
        }
        return ReportManager::takeCloseEvent();
    }

protected:
    // The progress window is a window of the program like any other: the base's navigator
    // moves about it with Enter and the arrows.
    Level start() override {
        // The place's row, joined with its site.
        view_.setOrder(LUG::PK_LUGAR);
        // The range keeps the view to the chosen place's code, so the only record taken is that
        // place's row.
        view_.setRange({core::Value{std::int64_t{place_}}});
        view_.addJoin(sede_.file(), SED::PK_SEDE_RELOJ, {data::Link{LUG::LUG_SEDE, SED::SED_Codigo, {}}});
        lugar_.table().send("QUICKSCAN=on");
        sede_.table().send("QUICKSCAN=on");

        ui::addProgressControls(progress_, "Cancel");
        setTimer(10);
        layout();

        report::DocumentInfo info;
        info.title = kParteTitle;
        info.subject = kParteAuthor;
        info.author = kParteAuthor;
        info.creator = "Tarvo";
        info.producer = "Tarvo";
        // fourth_ 0 previews; any other value goes straight to the printer or the file, as the
        // copies and noPreview parameters say.
        preview = fourth_ == 0;
        print.copies = 1;
        print.title = kParteTitle;
        print.info = info;
        previewSection = procedureOf(variant_);
        // Only the PDF variant targets a file, named by parteFileName, so the mailing dialog
        // resolves the same path.
        if (variant_ == Variant::Pdf) setPdfTarget(parteFileName(place_), info);
        return ReportManager::init();
    }

private:
    void layout() {
        const report::Font bold = officePage(report_);

        report::Band& header = report_.pageHeader();
        header.text({0, 0, kWidth, 220}, kHeading, report::Align::Center).withFont({"Arial", 10, true});
        header.box({0, 330, kWidth, 260});
        header.text({kColLegajo, 370, 650, 200}, "Legajo").withFont(bold);
        header.text({kColNombre, 370, 3100, 200}, "Nombre").withFont(bold);
        header.text({kColHora1, 370, 1000, 200}, cp("Marcada Nº 1")).withFont(bold);
        header.text({kColHora2, 370, 1000, 200}, cp("Marcada Nº 2")).withFont(bold);
        header.text({kColObservaciones, 370, 1200, 200}, "Observaciones").withFont(bold);
        header.setHeight(680);

        data::Record& lug = lugar_.record();
        data::Record& sed = sede_.record();
        report::Band& place = report_.detail("place", 600);
        place.text({0, 100, 520, 200}, "Sede").withFont(bold);
        place.string({560, 100, 3400, 200}, variant_ == Variant::Pdf ? "@s22" : "@s20",
                     [&sed] { return core::Value{sed.text(SED::SED_Descripcion)}; });
        place.string({4000, 100, 450, 200}, "@n03", [&lug] { return core::Value{lug.integer(LUG::LUG_SEDE)}; });
        place.text({4800, 100, 700, 200}, "Fecha:").withFont(bold);
        place.string({5550, 100, 1300, 200}, "@d6", report::use(date_));
        place.text({0, 340, 520, 200}, "Sector").withFont(bold);
        place.string({560, 340, 3400, 200}, "@s30", [&lug] { return core::Value{lug.text(LUG::LUG_Descripcion)}; });
        // At least three digits, and every digit of a code above 999.
        place.string({4000, 340, 650, 200}, "@s6", [&lug] { return core::Value{atLeastThreeDigits(lug.integer(LUG::LUG_Codigo))}; });

        report::Band& line = report_.detail("line", 190);
        // "@n_5b" prints a legajo of 0 blank, which is how later lines of an employee's block show
        // only times.
        line.string({kColLegajo, 10, 650, 170}, "@n_5b", report::use(legajo_));
        line.string({kColNombre, 10, 3100, 170}, "@s40", [this] { return core::Value{nombre_.str()}; });
        line.string({kColHora1, 10, 900, 170}, "@s5", [this] { return core::Value{hora1_.str()}; });
        line.string({kColHora2, 10, 900, 170}, "@s5", [this] { return core::Value{hora2_.str()}; });
        line.string({kColObservaciones, 10, 1200, 170}, "@s30", [this] { return core::Value{observaciones_.str()}; });

        report::Band& separator = report_.detail("separator", 60);
        separator.line({0, 30, kWidth, 0});

        pageNumberFooter(report_);
    }

    void buildLines() {
        std::string statement = parteStatement(date_, place_, site_);
        // The clipboard gets the statement as built, before upper-casing, padded to 4000
        // characters.
        if (variant_ == Variant::Pdf) ui::setClipboardText(core::padTo(statement, 4000));
        // The database receives it fitted to 4000 characters, upper-cased and with trailing blanks
        // clipped; upper-casing leaves the date digits and the codes unchanged.
        statement = std::string(core::clip(core::upper(core::padTo(statement, 4000))));

        data::Table& tum = tum_.table();
        runReportStatement(tum, statement);

        data::Record& row = tum_.record();
        // The line callback copies the SheetLine into the members that the line band's fields
        // read, and only then prints the band.
        SheetPairing pairing(
            [this](const SheetLine& l) {
                legajo_ = l.legajo;
                nombre_ = l.nombre;
                hora1_ = l.hora1;
                hora2_ = l.hora2;
                observaciones_ = l.observaciones;
                report_.print("line");
            },
            [this] { report_.print("separator"); });
        // A statement that failed has no rows to give.
        while (tum.next() == 0) {
            SheetRow r;
            // Columns follow the select list: COL01 srl_legajo, COL02 his_hora, COL03 emp_nombre,
            // COL04 HIS_TARJETA.
            r.legajo = static_cast<std::int32_t>(core::textToInteger(row.text(TUM::COL01)));
            r.hora = std::string(core::clip(row.text(TUM::COL02)));
            r.nombre = std::string(core::clip(row.text(TUM::COL03)));
            // The card column is NULL (empty) only where the outer join found no punch; a punch
            // whose card is coded 0 reads "0" and is paired like any other.
            const std::string card(core::clip(row.text(TUM::COL04)));
            r.punched = !card.empty();
            r.tarjeta = core::textToInteger(card);
            pairing.take(r);
        }
        pairing.finish();
    }

    Variant variant_;
    core::Date date_;
    std::int16_t place_;
    std::int16_t site_;
    std::uint8_t fourth_;
    DictionaryTable& lugar_;
    DictionaryTable& sede_;
    DictionaryTable& tum_;

    ui::Window progress_{ui::WindowKind::Dialog, "Imprimiendo..."};
    data::View view_;
    report::Report report_;

    // What a line shows.
    std::int16_t legajo_ = 0;
    core::FixedString<40> nombre_;
    core::FixedString<5> hora1_;
    core::FixedString<5> hora2_;
    core::FixedString<30> observaciones_;

    bool linesBuilt_ = false;
};

}  // namespace

std::string parteFileName(std::int16_t place) {
    // At least three digits, and as many as the code needs: a place above 999 must not share
    // its file with another place.
    return "c:\\pdf\\parte" + atLeastThreeDigits(place) + ".pdf";
}

std::string parteStatement(core::Date date, std::int16_t place, std::int16_t site) {
    // srl_legajo holds service times 1000 plus number: service 2 with number 15 matches 2015. Both
    // joins are outer, so each employee assigned to the place and site yields a row even without a
    // name or a punch on the date. Those rows have a NULL date and come first where the database
    // sorts NULL first under ORDER BY HIS_Fecha.
    return " select srl_legajo,his_hora, isnull(emp_nombre,'') as emp_nombre, HIS_TARJETA from personal..SEDE_RELOJ_EMP "
           " left outer join personal..empleados on (emp_servicio * 1000 + emp_legajo) = srl_legajo "
           " left outer join personal..hisreloj on his_legajo = srl_legajo and his_fecha = '" +
           dateText(date) + "'" + " where srl_lugar = " + std::to_string(place) + " and srl_sede =  " +
           std::to_string(site) + "  ORDER BY HIS_Fecha, SRL_Lugar, SRL_Legajo, HIS_Hora ";
}

void RelojArmarPartesPRT(core::Date date, std::int16_t place, std::int16_t site, std::uint8_t copies) {
    ParteDiario(Variant::Printer, date, place, site, copies).run();
}

ui::ReportOutcome RelojArmarPartesPDF(core::Date date, std::int16_t place, std::int16_t site, std::uint8_t noPreview) {
    // The sheet object outlives run so that its outcome can be read afterwards.
    ParteDiario sheet(Variant::Pdf, date, place, site, noPreview);
    sheet.run();
    return sheet.outcome();
}

}  // namespace attendance
