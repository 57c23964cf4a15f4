// The hours-returned report: the rows of HORADEV as the stored procedure HORASDEV returns
// them, loaded into the work queue QMA first and then printed from it, grouped by place and
// employee with each employee's running balance.
#include <cstdio>

#include "attendance/common/globals.h"
#include "attendance/common/office_report.h"
#include "attendance/common/window_procedure.h"
#include "attendance/dictionary/dictionary.h"
#include "attendance/hoursreturned/horasdev_report.h"
#include "platform/core/codepage.h"
#include "platform/core/errors.h"
#include "platform/core/numbers.h"
#include "platform/core/queue.h"
#include "platform/core/text.h"
#include "platform/report/report.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/managers/report_manager.h"

namespace attendance {

namespace {

// QMA's fields, in order.
namespace QMA {
// Numbered from 1 in the order makeQma declares the fields. HORAS and SALDO are not read from the
// statement; takeRecord fills them as each record prints.
constexpr int LUGAR = 1, SERVILEG = 2, NOMBRE = 3, FECHA = 4, HDESDE = 5, HHASTA = 6, TIPO = 7, MINUTOS = 8,
              HORAS = 9, SALDO = 10, OBSERVACION = 11;
}

// The hours and balance texts hold any signed minutes of a SHORT sum and more: "-99999:59".
constexpr int kHoursTextSize = 10;

// String fields carry their width. HORAS and SALDO both use kHoursTextSize, so the texts
// takeRecord writes into them have the same room.
core::Queue makeQma() {
    using core::FieldType;
    return core::Queue({{"QMA:LUGAR", FieldType::String, 30},
                        {"QMA:SERVILEG", FieldType::String, 4},
                        {"QMA:NOMBRE", FieldType::String, 30},
                        {"QMA:FECHA", FieldType::Long},
                        {"QMA:HDESDE", FieldType::Long},
                        {"QMA:HHASTA", FieldType::Long},
                        {"QMA:TIPO", FieldType::String, 10},
                        {"QMA:MINUTOS", FieldType::Long},
                        {"QMA:HORAS", FieldType::String, kHoursTextSize},
                        {"QMA:SALDO", FieldType::String, kHoursTextSize},
                        {"QMA:OBSERVACION", FieldType::String, 20}});
}

// The report's layout, in report units on A4 portrait.
constexpr int kWidth = 7268;
// Horizontal positions of the columns. The detail band's separator lines in layout are placed 40
// units left of most of these.
constexpr int kColLegajo = 80;
constexpr int kColFecha = 620;
constexpr int kColDesde = 1560;
constexpr int kColHasta = 2120;
constexpr int kColTipo = 2720;
constexpr int kColHoras = 3620;
constexpr int kColSaldo = 4520;
constexpr int kColObservaciones = 5420;
constexpr int kHoursWidth = 800;

// Converts a UTF-8 literal to code page 1252. It is used for the texts that contain accented
// letters.
std::string cp(const char* utf8) { return core::utf8ToCp1252(utf8); }

// Zero-pads to at least width characters, and the sign counts toward the width. For example,
// digits(45, 4) gives "0045" and digits(-3, 4) gives "-003". A longer number is not cut:
// digits(123456, 5) gives "123456".
std::string digits(std::int64_t n, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(n));
    return buf;
}

// start lays out the bands, opens the progress window and loads every row into qma_ before the
// manager starts. The manager then calls takeRecord once per queue record, which keeps the running
// balance. takeCloseEvent adds the grand total at most once.
class HorasDevReport : public WindowProcedure<ui::ReportManager> {
public:
    // The base receives the window name, the files it works with (LUGAR and the multi-use
    // temporary table), and the progress window, queue and report that it drives.
    HorasDevReport(std::int32_t place, std::int32_t employee, core::Date from, core::Date to, std::uint8_t general)
        : WindowProcedure("HorasDevPRT", {dictionary().lugar.relate(), dictionary().tmpUsosMultiples.file()}, progress_,
                          qma_, report_),
          place_(place),
          employee_(employee),
          from_(from),
          to_(to),
          general_(general),
          tum_(dictionary().tmpUsosMultiples) {}

    // The base call comes first so that qma_ holds the current record before it is read. The
    // balance restarts whenever SERVILEG changes. For example, 60 and then 30 minutes for 0045
    // give balances of 60 and 90. The next employee starts again from 0.
    Level takeRecord() override {
        const Level level = ReportManager::takeRecord();
        const std::string servileg = qma_.text(QMA::SERVILEG);
        if (servileg != previous_) {
            balance_ = 0;
            previous_ = servileg;
        }
        const int minutes = static_cast<int>(qma_.integer(QMA::MINUTOS));
        // A span whose end lies before its start has no length: it moves no balance.
        balance_ += core::countedMinutes(minutes);
        qma_.set(QMA::HORAS, core::spanText(minutes));
        qma_.set(QMA::SALDO, core::hoursMinutesText(static_cast<int>(balance_)));
        // put writes HORAS and SALDO back into the current queue record, so ?DETALLE prints them.
        qma_.put();
        report_.print("?DETALLE");
        return level;
    }

    // The grand total is printed only when the run completed, only when no single employee was
    // asked for, and only when general_ is nonzero. totalPrinted_ keeps a repeated close event
    // from printing it twice.
    Level takeCloseEvent() override {
        if (response_ == ui::response::Completed && !totalPrinted_) {
            totalPrinted_ = true;
            if (employee_ == 0 && general_ != 0) {
                ghoras_ = core::hoursMinutesText(static_cast<int>(grandTotal_));
                report_.print("?DETAIL1");
            }
        }
        return ReportManager::takeCloseEvent();
    }

protected:
    // layout must run before load, because the bands and groups have to exist before the queue is
    // filled. ReportManager::init then starts the report over the loaded rows.
    Level start() override {
        ui::addProgressControls(progress_, "Cancel");
        setTimer(10);
        layout();
        preview = true;
        print.title = "Parte Diario Personal";
        print.info.title = "Parte Diario Personal";
        print.info.creator = "Tarvo";
        print.info.producer = "Tarvo";
        previewSection = "HorasDevPRT";
        // The window shows while the statement runs and the rows load.
        progress_.open();
        load();
        return ReportManager::init();
    }

    // Frees the queue's records when the procedure ends.
    void release() override { qma_.free(); }

private:
    // Sends the statement and loads every row it returns into QMA, adding up the grand total.
    void load() {
        // The statement is also placed on the clipboard before it runs.
        const std::string statement = horasDevStatement(place_, employee_, from_, to_);
        ui::setClipboardText(statement);
        data::Table& tum = tum_.table();
        runReportStatement(tum, statement);
        grandTotal_ = 0;
        const data::Record& row = tum_.record();
        const core::Date today = core::today();
        // The types' texts, made once for every row.
        const std::string worked = "Trabajadas", returned = cp("Devolución"), none;
        // A statement that failed has no rows to give.
        while (tum.next() == 0) {
            qma_.clearBuffer();
            qma_.set(QMA::LUGAR, row.text(TUM::COL01));
            qma_.set(QMA::SERVILEG, row.text(TUM::COL02));
            qma_.set(QMA::NOMBRE, row.text(TUM::COL03));
            // A date of 99999 is shown as today's date.
            const core::Date fecha = static_cast<core::Date>(core::textToInteger(row.text(TUM::COL04)));
            qma_.set(QMA::FECHA, std::int64_t{fecha == 99999 ? today : fecha});
            qma_.set(QMA::HDESDE, core::textToInteger(row.text(TUM::COL05)));
            qma_.set(QMA::HHASTA, core::textToInteger(row.text(TUM::COL06)));
            const std::string tipo = row.text(TUM::COL07);
            // The type is chosen by its first letter: 'T' becomes "Trabajadas" and 'D' becomes
            // "Devolución". An empty value or any other letter gives an empty text.
            const char t = tipo.empty() ? ' ' : tipo.front();
            qma_.set(QMA::TIPO, t == 'T' ? worked : t == 'D' ? returned : none);
            const std::int64_t minutes = core::textToInteger(row.text(TUM::COL08));
            qma_.set(QMA::MINUTOS, minutes);
            qma_.set(QMA::OBSERVACION, row.text(TUM::COL09));
            qma_.add();
            // Minutes are counted by the same rule as in takeRecord. The grand total therefore
            // equals the sum of every employee's final balance.
            grandTotal_ += core::countedMinutes(static_cast<int>(minutes));
        }
        // Cleared so the first record printed counts as a new employee.
        previous_.clear();
    }

    void layout() {
        const report::Font bold = officePage(report_);

        report::Band& header = report_.pageHeader();
        header.box({0, 0, kWidth, 300});
        header.text({0, 50, kWidth, 220}, cp("V E L M A R O  -  Informe Control Devolución Horas"), report::Align::Center)
            .withFont({"Arial", 10, true});
        header.text({kColLegajo, 360, 2600, 200}, "Datos Actualizados a la fecha:").withFont(bold);
        // The date is read from GLO::FECHA each time the header prints.
        header.string({2700, 360, 1200, 200}, "@d06b", [] { return core::Value{std::int64_t{GLO::FECHA.load()}}; });
        header.box({0, 620, kWidth, 260});
        header.text({kColLegajo, 650, 500, 200}, "Legajo").withFont(bold);
        header.text({kColFecha, 650, 900, 200}, "Fecha").withFont(bold);
        header.text({kColDesde, 650, 1100, 200}, "Horario").withFont(bold);
        header.text({kColTipo, 650, 850, 200}, "Tipo").withFont(bold);
        header.text({kColHoras, 650, kHoursWidth, 200}, "Horas", report::Align::Right).withFont(bold);
        header.text({kColSaldo, 650, kHoursWidth, 200}, "Saldo", report::Align::Right).withFont(bold);
        header.text({kColObservaciones, 650, 1800, 200}, "Observaciones").withFont(bold);
        header.setHeight(960);

        // Each field returns a closure that reads qma_ when the band prints. A band therefore
        // always shows the current record.
        auto field = [this](int f) { return [this, f] { return qma_.value(f); }; };
        report_.group("QMA:LUGAR", field(QMA::LUGAR));
        // Grouping is by LUGAR and then by SERVILEG. The employee header shows the place and name
        // between two lines, and the footer closes the group with a double line.
        report::Group& employee = report_.group("QMA:SERVILEG", field(QMA::SERVILEG));
        employee.header.setHeight(360);
        employee.header.line({0, 20, kWidth, 0});
        employee.header.string({kColLegajo, 80, 3400, 200}, "@s30", field(QMA::LUGAR)).withFont(bold);
        employee.header.string({3600, 80, 3600, 200}, "@s30", field(QMA::NOMBRE)).withFont(bold);
        employee.header.line({0, 320, kWidth, 0});
        employee.footer.setHeight(120);
        employee.footer.line({0, 30, kWidth, 0});
        employee.footer.line({0, 70, kWidth, 0});

        // Printed only by takeRecord's explicit "?DETALLE" call, tied to the SERVILEG group.
        report::Band& detail = report_.detail("?DETALLE", 220, "QMA:SERVILEG");
        detail.string({kColLegajo, 10, 450, 190}, "@s4", field(QMA::SERVILEG));
        detail.string({kColFecha, 10, 900, 190}, "@D06B", field(QMA::FECHA));
        detail.string({kColDesde, 10, 500, 190}, "@T01", field(QMA::HDESDE));
        detail.string({kColHasta, 10, 500, 190}, "@T01", field(QMA::HHASTA));
        detail.string({kColTipo, 10, 850, 190}, "@s10", field(QMA::TIPO));
        detail.string({kColHoras, 10, kHoursWidth, 190}, "@s10", field(QMA::HORAS), report::Align::Right).named("QMA:HORAS");
        detail.string({kColSaldo, 10, kHoursWidth, 190}, "@s10", field(QMA::SALDO), report::Align::Right).named("QMA:SALDO");
        detail.string({kColObservaciones, 10, 1800, 190}, "@s20", field(QMA::OBSERVACION));
        // The Saldo separator sits after the column's right edge. 4520 + 800 + 40 gives 5360,
        // which is just left of Observaciones' line at 5380.
        for (const int x : {kColFecha - 40, kColDesde - 40, kColTipo - 40, kColHoras - 40, kColSaldo + kHoursWidth + 40,
                            kColObservaciones - 40})
            detail.line({x, 0, 0, 220});

        // Printed only by takeCloseEvent's "?DETAIL1" call.
        report::Band& total = report_.detail("?DETAIL1", 300);
        total.text({kColTipo, 60, 1200, 200}, "Total General:").withFont(bold);
        // The field starts 200 units left of Saldo and is 200 units wider. Its right edge, 4320 +
        // 1000 = 5320, therefore lines up with the Saldo column's right edge.
        total.string({kColSaldo - 200, 60, kHoursWidth + 200, 200}, "@s10", report::use(ghoras_), report::Align::Right)
            .withFont(bold)
            .named("GHORAS");

        pageNumberFooter(report_);
    }

    std::int32_t place_;
    std::int32_t employee_;
    core::Date from_;
    core::Date to_;
    // When nonzero and employee_ is 0, the grand total is printed at the end.
    std::uint8_t general_;
    // The multi-use temporary table. runReportStatement fills it, and load reads its rows.
    DictionaryTable& tum_;

    core::Queue qma_ = makeQma();
    ui::Window progress_{ui::WindowKind::Dialog, "Imprimiendo..."};
    report::Report report_;

    // Summed in load and printed once by takeCloseEvent.
    std::int64_t grandTotal_ = 0;
    // The current employee's running balance in minutes, reset in takeRecord.
    std::int64_t balance_ = 0;
    std::string previous_;  // the previous row's employee number
    std::string ghoras_;    // GHORAS
    bool totalPrinted_ = false;
};

}  // namespace

// For example, place 12, employee 0, from 80000 and to 80030 give "CALL
// PERSONAL..HORASDEV(0012,0000,80000,80030)". The whole text is upper-cased and then clipped.
std::string horasDevStatement(std::int32_t place, std::int32_t employee, core::Date from, core::Date to) {
    const std::string text = "call personal..HORASDEV(" + digits(place, 4) + "," + digits(employee, 4) + "," +
                             digits(from, 5) + "," + digits(to, 5) + ")";
    return std::string(core::clip(core::upper(text)));
}

// Builds the report and runs it to completion on the caller's thread before returning.
void HorasDevPRT(std::int32_t place, std::int32_t employee, core::Date from, core::Date to, std::uint8_t general) {
    HorasDevReport(place, employee, from, to, general).run();
}

}  // namespace attendance
