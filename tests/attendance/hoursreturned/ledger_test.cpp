// The ledger window: the minutes of a row however it is typed, the hours texts and the total,
// the employee chosen by the combo or by number, and the rules on adding and deleting rows.
#include "attendance/masterdata/masterdata.h"
#include "platform/core/codepage.h"
#include "tests/attendance/hoursreturned/ledger_support.h"

namespace attendance::testing {
namespace {

// Days in March 2026, one per case: each new row has a key of its own.
core::Date day(int d) { return core::makeDate(3, d, 2026); }
std::string dayText(int d) { return (d < 10 ? "0" : "") + std::to_string(d) + "/03/2026"; }

class Ledger : public LedgerTest {
protected:
    void SetUp() override {
        LedgerTest::SetUp();
        // Numbers, names and activity all different; 1045 is 2045's previous number.
        addEmployee(3101, "GOMEZ ANA");
        addEmployee(2045, "PEREZ JUAN");
        addEmployee(1045, "PEREZ JUAN ANTERIOR", false);
        addEmployee(2200, "LOPEZ RITA");
        addEmployee(4300, "SUAREZ EVA", false);
    }

    // A new row typed cell by cell in the list; `minutes` is typed when the row has no times
    // (after choosing "&Minutos"), `hours` goes through "&Horas" instead.
    struct Typed {
        int date = 0;
        std::string from = {}, to = {}, type = {}, minutes = {};
        std::string hours = {}, hoursMinutes = {};
        bool cancelHours = false;
    };
    void typeRow(ui::WindowId w, const Typed& t) {
        op->press(w, "?INSERT:3");
        op->waitIdle();
        cell(w, dayText(t.date));
        cell(w, t.from);
        cell(w, t.to);
        op->type(w, op->focus(w), t.type, false);
        op->key(w, key::Tab);
        if (t.from.empty() && t.to.empty()) {
            auto choice = box(" Seleccione las opciones de ingreso");
            EXPECT_EQ(choice->text, "Opciones de ingreso");
            if (!t.hours.empty()) {
                op->answer(choice, "&Horas");
                const ui::WindowId h = op->waitForWindow(" Conversion de HORAS y MINUTOS ");
                op->type(h, "?HTOTAL", t.hours);
                op->type(h, "?MTOTAL", t.hoursMinutes);
                op->press(h, t.cancelHours ? "?BUTTON3:2" : "?BUTTON3");
                op->waitForWindowClosed(" Conversion de HORAS y MINUTOS ");
            } else {
                op->answer(choice, "&Minutos");
            }
            op->waitIdle();
            if (!t.minutes.empty()) op->type(w, op->focus(w), t.minutes, false);
        } else {
            op->waitIdle();
            EXPECT_TRUE(op->control(w, op->focus(w)).readOnly) << "minutes of a row with times";
        }
        op->key(w, key::Enter);
        op->waitIdle();
    }

    static const LedgerRow* rowOn(const std::vector<LedgerRow>& rows, int d) {
        for (const auto& r : rows)
            if (r.date == day(d)) return &r;
        return nullptr;
    }
    // The list's row of day `d`.
    std::vector<std::string> listed(ui::WindowId w, int d) {
        for (const auto& r : ledgerRows(w))
            if (r.at(2) == dayText(d)) return r;
        return {};
    }
};

TEST_F(Ledger, MinutesOfARowTakeTheTypesSignHoweverTheRowIsTyped) {
    const ui::WindowId w = openLedger();
    chooseEmployee(w, "2045");
    const struct {
        Typed typed;
        std::int64_t minutes;
        std::string hoursText;
    } cases[] = {
        {{1, "2200", "", "T"}, 120, "2:00"},                 // open-ended: to the end of the day
        {{2, "0830", "1015", "T"}, 105, "1:45"},
        {{3, "0830", "1015", "D"}, -105, "-1:45"},           // times typed before the type
        {{4, "1000", "0800", "T"}, 9999, "???????"},         // end before start: the marker
        {{5, "1000", "0800", "D"}, -9999, "???????"},
        {{7, "", "1000", "T"}, 600, "10:00"},                // no start: from midnight
        {{8, "", "", "D", "45"}, -45, "-0:45"},              // typed minutes take the sign
        {{9, "", "", "T", "-45"}, 45, "0:45"},
        {{10, "", "", "D", "", "0", "45"}, -45, "-0:45"},    // "&Horas" in a returned row
        {{11, "", "", "T", "", "1", "30"}, 90, "1:30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.date);
        typeRow(w, c.typed);
        const auto rows = stored("2045");
        const LedgerRow* r = rowOn(rows, c.typed.date);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->minutes, c.minutes);
        EXPECT_EQ(r->type, c.typed.type);
        const auto shown = listed(w, c.typed.date);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.at(7), c.hoursText) << "the hours text as the row is loaded";
    }
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

TEST_F(Ledger, ChangingTheTypeOrCancellingTheHoursEntryKeepsTheRowHonest) {
    addRow({"2045", day(1), 0, 0, "T", 90, "VIAJE"});
    addRow({"2045", day(2), 0, 0, "T", 75, "CURSO"});
    addRow({"2045", day(3), at(8, 0), at(9, 0), "T", 60, "REUNION"});
    const ui::WindowId w = openLedger();
    // T turned to D: the stored minutes turn negative.
    op->pick(w, "?BROWSE:1", 1);
    op->press(w, "?CHANGE:3");
    op->waitIdle();
    for (int i = 0; i < 3; ++i) op->key(w, key::Tab);  // FECHA -> HDESDE -> HHASTA -> TIPO
    op->waitIdle();
    cell(w, "D", key::Enter);
    EXPECT_EQ(stored("2045").at(0).minutes, -90);
    EXPECT_EQ(ledgerRows(w).at(0).at(7), "-1:30");

    // "&Horas" cancelled on the second row: its 75 minutes stay.
    op->pick(w, "?BROWSE:1", 2);
    op->press(w, "?CHANGE:3");
    op->waitIdle();
    for (int i = 0; i < 4; ++i) {
        op->key(w, key::Tab);
        op->waitIdle();
    }
    auto choice = box(" Seleccione las opciones de ingreso");
    op->answer(choice, "&Horas");
    const ui::WindowId h = op->waitForWindow(" Conversion de HORAS y MINUTOS ");
    op->type(h, "?HTOTAL", "3");
    op->press(h, "?BUTTON3:2");
    op->waitForWindowClosed(" Conversion de HORAS y MINUTOS ");
    op->waitIdle();
    op->key(w, key::Enter);
    op->waitIdle();
    EXPECT_EQ(stored("2045").at(1).minutes, 75);

    // An end equal to the start: the hours text goes blank and the minutes stand.
    op->pick(w, "?BROWSE:1", 3);
    op->press(w, "?CHANGE:3");
    op->waitIdle();
    op->key(w, key::Tab);
    op->key(w, key::Tab);
    op->waitIdle();
    op->type(w, op->focus(w), "0800", false);
    op->key(w, key::Tab);
    op->waitIdle();
    EXPECT_EQ(ledgerRows(w).at(2).at(7), "") << "while the row is edited";
    op->key(w, key::Enter);
    op->waitIdle();
    EXPECT_EQ(stored("2045").at(2).minutes, 60);
    EXPECT_EQ(stored("2045").at(2).to, at(8, 0));
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

// Up and Down while a row is edited save it and go on in the neighbouring row: every row keeps
// showing its own hours text, whichever way the edit moves.
TEST_F(Ledger, EveryRowShowsItsOwnHoursTextAfterAnyMoveWhileEditing) {
    addRow({"2045", day(1), 0, 0, "T", 90, "VIAJE"});
    addRow({"2045", day(2), 0, 0, "T", 75, "CURSO"});
    addRow({"2045", day(3), 0, 0, "D", -20, "SALIDA"});
    const std::vector<std::string> own{"1:30", "1:15", "-0:20"};
    const ui::WindowId w = openLedger();
    ASSERT_EQ(ledgerColumn(w, 7), own);
    const struct {
        int row;
        std::vector<int> moves;
    } cases[] = {
        {3, {key::Up}},
        {2, {key::Down}},
        {1, {key::Down, key::Down}},
        {3, {key::Up, key::Up, key::Down}},
        {2, {key::Up, key::Down, key::Down}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("from row " + std::to_string(c.row) + ", " + std::to_string(c.moves.size()) + " moves");
        op->pick(w, "?BROWSE:1", c.row);
        op->press(w, "?CHANGE:3");
        op->waitIdle();
        for (int k : c.moves) {
            op->key(w, k);
            op->waitIdle();
            EXPECT_EQ(ledgerColumn(w, 7), own) << "while editing";
        }
        op->key(w, key::Enter);
        op->waitIdle();
        EXPECT_EQ(ledgerColumn(w, 7), own);
        EXPECT_EQ(ledgerColumn(w, 6), (std::vector<std::string>{"90", "75", "-20"}));
    }
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

// Two ledger windows on one employee's row, each on its own thread and connection: the row the
// other changed first is not written over; it is shown as stored and the change made again.
TEST_F(Ledger, ARowAnotherWindowChangedFirstIsShownAsStoredAndNotOverwritten) {
    addRow({"2045", day(1), at(8, 0), at(9, 30), "T", 90, "VIAJE"});
    addRow({"2045", day(2), at(10, 0), at(10, 45), "T", 45, "CURSO"});
    const ui::WindowId w1 = openLedger();
    ui::start([] { Browse_HoraDev(); });
    ui::WindowId w2 = 0;
    ASSERT_TRUE(ui::waitForViews(
        [&](const std::vector<ui::WindowView>& views) {
            for (const auto& v : views)
                if (v.caption == " CONTROL HORAS DEVOLUCION" && v.id != w1) w2 = v.id;
            return w2 != 0;
        },
        60s));
    op->waitIdle();
    for (ui::WindowId w : {w1, w2}) {
        op->pick(w, "?BROWSE:1", 1);
        op->press(w, "?CHANGE:3");
        op->waitIdle();
    }
    // The first turns the row into returned hours.
    for (int i = 0; i < 3; ++i) op->key(w1, key::Tab);  // FECHA -> HDESDE -> HHASTA -> TIPO
    op->waitIdle();
    cell(w1, "D", key::Enter);
    ASSERT_EQ(stored("2045").at(0).minutes, -90);
    // The second, which read the row before, changes its observation.
    for (int i = 0; i < 6; ++i) {  // ... TIPO -> MIN -> HORAS -> OBSERVACION
        op->key(w2, key::Tab);
        op->waitIdle();
    }
    op->type(w2, op->focus(w2), "OTRA", false);
    op->key(w2, key::Enter);
    auto changed = box("Record Changed");
    EXPECT_NE(changed->text.find("HORADEV"), std::string::npos) << changed->text;
    op->answer(changed, "&OK");
    op->waitIdle();
    auto row = stored("2045").at(0);
    EXPECT_EQ(row.type, "D");
    EXPECT_EQ(row.minutes, -90);
    EXPECT_EQ(row.observation, "VIAJE") << "nothing written over the first window's change";
    const auto shown = ledgerRows(w2).at(0);
    EXPECT_EQ(shown.at(5), "D") << "the row as it is stored now";
    EXPECT_EQ(shown.at(6), "-90");
    EXPECT_EQ(shown.at(8), "VIAJE");
    // Still in edit, on the observation: made again, the change keeps both.
    op->type(w2, op->focus(w2), "OTRA", false);
    op->key(w2, key::Enter);
    op->waitIdle();
    row = stored("2045").at(0);
    EXPECT_EQ(row.type, "D");
    EXPECT_EQ(row.minutes, -90);
    EXPECT_EQ(row.observation, "OTRA");
    EXPECT_EQ(stored("2045").at(1).observation, "CURSO");
    op->press(w1, "?CLOSE");
    op->press(w2, "?CLOSE");
    op->waitAllEnded();
}

TEST_F(Ledger, EntriesRefuseTimesAndMinutesOutOfRange) {
    const ui::WindowId w = openLedger();
    chooseEmployee(w, "2045");
    op->press(w, "?INSERT:3");
    op->waitIdle();
    cell(w, dayText(20));
    const int editor = op->focus(w);
    // Each refusal says why, once.
    const struct {
        const char* typed;
        const char* why;
    } refused[] = {
        {"2400", "\"2400\" está fuera de lo admitido: de 0000 a 2359."},
        {"1260", "\"1260\" no es una hora válida: escríbala como 0830."},
        {"2500", "\"2500\" no es una hora válida: escríbala como 0830."},
    };
    for (const auto& bad : refused) {
        const std::size_t before = dialogs().size();
        op->type(w, editor, bad.typed, false);
        op->key(w, key::Tab);
        auto why = box(core::utf8ToCp1252("Dato no válido"));
        EXPECT_EQ(why->text, core::utf8ToCp1252(bad.why));
        op->answer(why, "&OK");
        op->waitIdle();
        EXPECT_EQ(dialogs().size(), before + 1) << bad.typed;
        EXPECT_EQ(op->focus(w), editor) << bad.typed << " is refused: the cell stays";
    }
    cell(w, "2359");
    cell(w, "");
    op->type(w, op->focus(w), "T", false);
    op->key(w, key::Enter);
    op->waitIdle();
    ASSERT_EQ(stored("2045").size(), 1u);
    EXPECT_EQ(stored("2045").at(0).minutes, 1);  // 23:59 to the end of the day

    // Minutes beyond a 16-bit number are refused, never wrapped.
    op->press(w, "?INSERT:3");
    op->waitIdle();
    cell(w, dayText(21));
    cell(w, "");
    cell(w, "");
    op->type(w, op->focus(w), "T", false);
    op->key(w, key::Tab);
    op->answer(box(" Seleccione las opciones de ingreso"), "&Minutos");
    op->waitIdle();
    const int minutes = op->focus(w);
    op->type(w, minutes, "40000", false);
    op->key(w, key::Tab);
    auto why = box(core::utf8ToCp1252("Dato no válido"));
    EXPECT_EQ(why->text, core::utf8ToCp1252("\"40000\" está fuera de lo admitido: de -32767 a 32767."));
    op->answer(why, "&OK");
    op->waitIdle();
    EXPECT_EQ(op->focus(w), minutes) << "40000 is refused";
    op->type(w, minutes, "32767", false);
    op->key(w, key::Enter);
    op->waitIdle();
    ASSERT_EQ(stored("2045").size(), 2u);
    EXPECT_EQ(stored("2045").at(1).minutes, 32767);
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

// A time typed with or without its colon is taken alike in the ledger's cells (which write
// "0800") and in the places form (which writes "08:00").
TEST_F(Ledger, ATimeIsTakenAlikeInTheLedgersCellsAndInTheFormOfAPlace) {
    const char* typed[] = {"0800", "08:00", "8:00", "800"};
    const ui::WindowId w = openLedger();
    chooseEmployee(w, "2045");
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(typed[i]);
        typeRow(w, {.date = 12 + i, .from = typed[i], .to = "0930", .type = "T"});
        const auto rows = stored("2045");
        const LedgerRow* r = rowOn(rows, 12 + i);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->from, at(8, 0));
        EXPECT_EQ(r->minutes, 90);
    }
    EXPECT_TRUE(dialogs().empty());
    op->press(w, "?CLOSE");
    op->waitAllEnded();

    addSite(1, "Norte", 7);
    addPlace(4, "Taller", 1);
    ui::start(PersonalLugar);
    const ui::WindowId places = waitForBrowse("Lugar del Personal");
    op->press(places, "?CHANGE:6");
    const ui::WindowId f = waitForForm("Lugar del Personal");
    for (const char* t : typed) {
        op->type(f, "?LUG:LUG_HORA_ENTRADA_TIME", "");
        op->type(f, "?LUG:LUG_HORA_ENTRADA_TIME", t);
        EXPECT_EQ(clipped(op->text(f, "?LUG:LUG_HORA_ENTRADA_TIME")), "08:00") << t;
    }
    EXPECT_TRUE(dialogs().empty());
    op->press(f, "?CANCEL");
    op->answer(box("Save Record"), "No");
    op->press(places, "?CLOSE");
    op->waitAllEnded();
}

TEST_F(Ledger, AnObservationLeftBlankOnARowWithoutTimesBecomesQuestionMarks) {
    const ui::WindowId w = openLedger();
    chooseEmployee(w, "2045");
    typeRow(w, {12, "", "", "T", "30"});
    EXPECT_EQ(stored("2045").at(0).observation, "") << "Enter before reaching the observation";
    op->pick(w, "?BROWSE:1", 1);
    op->press(w, "?CHANGE:3");
    op->waitIdle();
    for (int i = 0; i < 6; ++i) {
        op->key(w, key::Tab);
        op->waitIdle();
        if (i == 3) op->answer(box(" Seleccione las opciones de ingreso"), "&Minutos");
    }
    cell(w, "", key::Enter);  // the observation, accepted blank
    EXPECT_EQ(stored("2045").at(0).observation, std::string(20, '?'));
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

TEST_F(Ledger, TheTotalCountsNoMarkerAndShowsEveryDigit) {
    addRow({"2045", day(1), at(10, 0), at(8, 0), "T", 9999, "AL REVES"});
    addRow({"2045", day(2), 0, 0, "T", 60, "UNA HORA"});
    addRow({"2045", day(3), at(10, 0), at(8, 0), "D", -9999, "AL REVES"});
    addRow({"2200", day(1), 0, 0, "D", -32767, "MUCHO"});
    addRow({"2200", day(2), 0, 0, "D", -28233, "MAS"});
    const ui::WindowId w = openLedger();
    EXPECT_EQ(clipped(op->text(w, "?EPD:NOMBRE_SUE")), "PEREZ JUAN") << "the combo's first entry at opening";
    EXPECT_EQ(ledgerColumn(w, 7), (std::vector<std::string>{"???????", "1:00", "???????"}));
    EXPECT_EQ(clipped(op->text(w, "?XTOTAL")), "1:00");
    op->pick(w, "?BROWSE:1", 2);  // a selected row's text never passes to the rows read next
    chooseEmployee(w, "2200");
    EXPECT_EQ(clipped(op->text(w, "?EPD:NOMBRE_SUE")), "LOPEZ RITA");
    EXPECT_EQ(ledgerColumn(w, 7), (std::vector<std::string>{"-546:07", "-470:33"}));
    EXPECT_EQ(clipped(op->text(w, "?XTOTAL")), "-1016:40");
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

TEST_F(Ledger, TheComboOpensOnEmployeeZeroWhenThereIsOne) {
    addEmployee(0, "SIN ASIGNAR", false);
    addRow({"0000", day(4), 0, 0, "T", 15, "CERO"});
    const ui::WindowId w = openLedger();
    EXPECT_EQ(clipped(op->text(w, "?EPD:NOMBRE_SUE")), "SIN ASIGNAR");
    EXPECT_EQ(ledgerColumn(w, 8), (std::vector<std::string>{"CERO"}));
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

TEST_F(Ledger, AMissingOrInactiveNumberEmptiesTheLedgerAndNothingCanBeAdded) {
    addRow({"2045", day(1), 0, 0, "T", 90, "VIAJE"});
    addRow({"4300", day(1), 0, 0, "T", 30, "INACTIVO"});
    const ui::WindowId w = openLedger();
    EXPECT_EQ(ledgerRows(w).size(), 1u);
    for (const char* number : {"4300", "9999"}) {
        SCOPED_TRACE(number);
        op->type(w, "?EPD:COD1_SUE", number);
        auto m = box(" MENSAJE AL OPERADOR");
        EXPECT_EQ(m->text, "LEGAJO NO EXISTE O INACTIVO");
        op->answer(m, "&OK");
        op->waitIdle();
        EXPECT_TRUE(ledgerRows(w).empty());
        EXPECT_EQ(clipped(op->text(w, "?EPD:NOMBRE_SUE")), "");
        EXPECT_EQ(clipped(op->text(w, "?EPD:COD1_SUE")), "") << "0000 shows blank";
    }
    // Every insert path does nothing without an employee.
    op->press(w, "?INSERT:3");
    op->select(w, "?BROWSE:1");
    op->key(w, key::Insert);
    toolbar(w, ui::ToolbarButton::Insert);
    op->waitIdle();
    EXPECT_TRUE(ledgerRows(w).empty());
    EXPECT_EQ(stored().size(), 2u);
    // The transfer and print buttons do nothing either.
    const std::size_t shown = dialogs().size();
    op->press(w, "?BTN_TR");
    op->press(w, "?IMPRIMIR");
    op->waitIdle();
    EXPECT_FALSE(op->findWindow(" TRANSFERIR DESDE SERVICIO ANTERIOR"));
    EXPECT_EQ(dialogs().size(), shown);
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

TEST_F(Ledger, EveryDeletePathDeletesOnlyARowWhoseStoredObservationReadsBorrar) {
    addRow({"2045", day(1), 0, 0, "T", 10, " BORRAR"});
    addRow({"2045", day(2), 0, 0, "T", 20, "BORRAR X"});
    addRow({"2045", day(3), 0, 0, "T", 30, "VIAJE"});
    addRow({"2045", day(4), 0, 0, "T", 40, "CURSO"});
    addRow({"2045", day(5), 0, 0, "T", 50, "TALLER"});
    addRow({"2045", day(6), 0, 0, "T", 60, "FERIA"});
    const ui::WindowId w = openLedger();
    auto observations = [&] { return ledgerColumn(w, 8); };
    const std::vector<std::string> all{"BORRAR", "BORRAR X", "VIAJE", "CURSO", "TALLER", "FERIA"};
    const std::function<void(int)> paths[] = {
        [&](int) { op->press(w, "?DELETE:3"); },
        [&](int) { op->select(w, "?BROWSE:1"), op->key(w, key::Delete); },
        [&](int row) {
            op->rightClick(w, "?BROWSE:1", row);
            op->answerChoice(op->waitForDialog(), 3);  // Insert, Change, Delete
        },
        [&](int) { toolbar(w, ui::ToolbarButton::Delete); },
    };
    // Rows 1 and 2 never match; "borrar" typed into a row stores "BORRAR", which does.
    for (std::size_t p = 0; p < std::size(paths); ++p) {
        SCOPED_TRACE(p);
        for (int row : {1, 2}) {
            op->pick(w, "?BROWSE:1", row);
            paths[p](row);
            op->waitIdle();
        }
        EXPECT_EQ(stored("2045").size(), all.size() - p) << "a leading blank or more text does not match";
        const int target = 3;
        op->pick(w, "?BROWSE:1", target);
        paths[p](target);
        op->waitIdle();
        EXPECT_EQ(stored("2045").size(), all.size() - p) << "an unmarked row stays";
        op->pick(w, "?BROWSE:1", target);
        op->press(w, "?CHANGE:3");
        op->waitIdle();
        for (int i = 0; i < 6; ++i) {
            op->key(w, key::Tab);
            op->waitIdle();
            if (i == 3) op->answer(box(" Seleccione las opciones de ingreso"), "&Minutos");
        }
        cell(w, "borrar", key::Enter);
        op->pick(w, "?BROWSE:1", target);
        paths[p](target);
        op->waitIdle();
        EXPECT_EQ(stored("2045").size(), all.size() - p - 1) << "the marked row goes";
    }
    EXPECT_EQ(observations(), (std::vector<std::string>{"BORRAR", "BORRAR X"}));
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

}  // namespace
}  // namespace attendance::testing
