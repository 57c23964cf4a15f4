// Staff-to-place assignments: one site at a time, outer joins, the export request with every
// row of the site, and the form whose employee is chosen in its combo and shown as its own.
#include <mutex>

#include "attendance/masterdata/export_assignments.h"
#include "attendance/masterdata/masterdata.h"
#include "platform/ui/keys.h"
#include "tests/attendance/masterdata/masterdata_support.h"

namespace attendance::testing {
namespace {

// Three sites, two places and three employees, the third added inactive (its false argument), and
// four assignments given as site, place and employee; one names employee 99, who is not in the
// payroll file, and one names place 8, which does not exist. Site 3 has no assignment, so its list
// is empty.
class Assignments : public MasterDataTest {
protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        addSite(1, "Central", 7);
        addSite(2, "Norte", 9);
        addSite(3, "Vacia", 11);
        addPlace(5, "Deposito", 1);
        addPlace(6, "Cocina", 2);
        addEmployee(12, "ALFA, ANA");
        addEmployee(20, "BETA, BRUNO");
        addEmployee(30, "ZETA, ZOE", false);
        addAssignment(1, 5, 12);
        // Listed with both employee columns blank, the number included, because the join finds no
        // payroll row.
        addAssignment(1, 5, 99);  // nobody in the payroll file
        addAssignment(1, 8, 20);  // no such place
        addAssignment(2, 6, 20);
    }

    ui::WindowId openBrowse() {
        ui::start(PersonalUbicacionPersonal);
        // The caption begins with a space, and the wait matches it exactly.
        return waitForBrowse(" Asignacion de Legajos - Lugares");
    }
};

TEST_F(Assignments, OneSiteAtATimeWithMissingJoinsListedEmpty) {
    const ui::WindowId w = openBrowse();
    EXPECT_EQ(clipped(op->text(w, "?NSEDE")), "1");
    // The rows of site 1 run by place and then by employee number: 5/12, 5/99, 8/20.
    EXPECT_EQ(rows(w), (std::vector<std::vector<std::string>>{
                           {"1", "Central", "5", "Deposito", "12", "ALFA, ANA"},
                           {"1", "Central", "5", "Deposito", "", ""},
                           {"1", "Central", "8", "", "20", "BETA, BRUNO"},
                       }));
    const ui::ControlView list = op->control(w, "?BROWSE:5");
    ASSERT_EQ(list.groups.size(), 2u);
    EXPECT_EQ(list.groups[0].header, "Sede");
    EXPECT_EQ(list.groups[1].header, "Lugar");
    // Typing a site number reloads the list with only that site's rows.
    op->type(w, "?NSEDE", "2");
    EXPECT_EQ(rows(w), (std::vector<std::vector<std::string>>{{"2", "Norte", "6", "Cocina", "20", "BETA, BRUNO"}}));
    op->type(w, "?NSEDE", "3");
    EXPECT_TRUE(rows(w).empty());
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

TEST_F(Assignments, TheExportReceivesEveryRowOfTheSiteAndFourOfferedColumns) {
    // Together with the one assignment from SetUp, site 2 has 61 rows, more than one page can
    // show.
    for (int e = 100; e < 160; ++e) addAssignment(2, 6, e);  // more than a page
    std::mutex m;
    std::size_t dataRows = 0;
    std::vector<std::string> titles, pictures;
    std::vector<int> widths;
    std::vector<std::string> parameters;
    std::string firstSite;
    // The captured values are written and read only while the mutex is held.
    masterdata::setAssignmentExportObserver([&](const listexport::ExportRequest& r) {
        std::lock_guard lock(m);
        dataRows = r.data->records();
        core::Queue data = *r.data;
        // Queue records are numbered from 1. In the columns queue, field 2 is the title, 3 the
        // width and 4 the picture.
        data.get(1);
        firstSite = std::to_string(data.integer(1));
        core::Queue columns = *r.columns;
        for (std::size_t i = 1; i <= columns.records(); ++i) {
            columns.get(i);
            titles.push_back(clipped(columns.text(2)));
            widths.push_back(static_cast<int>(columns.integer(3)));
            pictures.push_back(clipped(columns.text(4)));
        }
        core::Queue p = *r.parameters;
        for (std::size_t i = 1; i <= p.records(); ++i) {
            p.get(i);
            parameters.push_back(p.text(1));
        }
    });
    const ui::WindowId w = openBrowse();
    op->type(w, "?NSEDE", "2");
    // The page size is taken before the export, so that the end of the test can show paging did
    // not change.
    const std::size_t page = op->control(w, "?BROWSE:5").rows.size();
    ASSERT_LT(page, 61u);
    // A width of 120 arrives as 60 in the request, because each column is sent at half its width
    // on screen.
    op->resizeColumn(w, "?BROWSE:5", 6, 120);  // "Nombre" widened from 78
    op->press(w, "?QIVEXPORTAR");
    // The export window takes the request's title as its caption; leaving it returns here.
    const ui::WindowId exportWindow = op->waitForWindow("LEGAJOS ASIGNADOS A LA SEDE RELOJ");
    op->close(exportWindow);
    op->waitForWindowClosed("LEGAJOS ASIGNADOS A LA SEDE RELOJ");
    op->waitIdle();
    // The observer is cleared before the checks, so later exports leave the captured values alone.
    masterdata::setAssignmentExportObserver({});
    {
        std::lock_guard lock(m);
        // 61 is the 60 added rows plus the one from SetUp, so the request carries the whole site
        // and not just the visible page.
        EXPECT_EQ(dataRows, 61u) << "every assignment of the site, not the page";
        EXPECT_EQ(firstSite, "2");
        // The site and place number columns are titled ECNOEXPORT. The four other columns are the
        // ones offered.
        EXPECT_EQ(titles, (std::vector<std::string>{"ECNOEXPORT", "Sede", "ECNOEXPORT", "Lugar", "Legajo", "Nombre"}));
        EXPECT_EQ(pictures, (std::vector<std::string>{"@n_3", "@s20", "@n_3", "@s30", "@n_4", "@s30"}));
        EXPECT_EQ(widths, (std::vector<int>{8, 39, 8, 61, 9, 60})) << "half of each column's current width";
        ASSERT_EQ(parameters.size(), 24u);
        // Parameter 0 lists all six column numbers, each followed by a comma.
        EXPECT_EQ(parameters[0], "1,2,3,4,5,6,");
        EXPECT_EQ(parameters[7], "HTML|EXCEL|WORD|ASCII|XML|PRT|");
        EXPECT_EQ(parameters[9], " 0");
        EXPECT_EQ(parameters[15], "16");
        EXPECT_EQ(parameters[23], "0");
    }
    // Paging as before.
    EXPECT_EQ(op->control(w, "?BROWSE:5").rows.size(), page);
    // A PgDn after the export still shows a page of the same size.
    op->select(w, "?BROWSE:5");
    op->key(w, ui::key::PgDn);
    EXPECT_EQ(op->control(w, "?BROWSE:5").rows.size(), page);
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

// "Legajo:" shows the assignment's own employee (blank when new) and takes nothing typed; the
// employee is chosen in the combo, among the active ones.
TEST_F(Assignments, TheFormShowsTheAssignmentsEmployeeAndChoosesItInTheCombo) {
    const ui::WindowId w = openBrowse();
    // Row 3 is place 8 with employee 20.
    op->pick(w, "?BROWSE:5", 3);
    op->press(w, "?CHANGE:6");
    ui::WindowId f = waitForForm("Asignacion - Legajo-Lugar");
    const ui::ControlView legajo = op->control(f, "?EPD:RCOD1_SUE");
    // A String control, so it shows the number zero-padded to four digits and takes no input.
    EXPECT_EQ(legajo.type, ui::ControlType::String) << "display only";
    EXPECT_EQ(legajo.text, "0020");
    EXPECT_EQ(clipped(op->text(f, "?EPD:NOMBRE_SUE")), "BETA, BRUNO");
    EXPECT_EQ(clipped(op->text(f, "?SED:SED_DESCRIPCION")), "Central");
    EXPECT_EQ(clipped(op->text(f, "?LUG:LUG_DESCRIPCION")), "") << "place 8 does not exist";
    op->press(f, "?CANCEL");
    op->waitIdle();

    // With no assignment behind it, "Legajo:" starts blank, and the combo holds two rows because
    // ZETA is inactive.
    op->press(w, "?INSERT:6");
    f = waitForForm("Asignacion - Legajo-Lugar");
    EXPECT_EQ(clipped(op->text(f, "?EPD:RCOD1_SUE")), "") << "a new assignment has no employee yet";
    const ui::ControlView employees = op->control(f, "?EPD:NOMBRE_SUE");
    ASSERT_EQ(employees.rows.size(), 2u) << "active employees only";
    op->pick(f, "?EPD:NOMBRE_SUE", 1);
    // Compared unclipped, so the field holds exactly the four-digit text.
    EXPECT_EQ(op->text(f, "?EPD:RCOD1_SUE"), "0012");
    op->pick(f, "?SED:SED_DESCRIPCION", 2);  // by name: Norte
    // Picking the site by name stores the site's number, 2, and not its clock, 9.
    EXPECT_EQ(clipped(op->text(f, "?SED2:SRL_SEDE")), "2");
    op->pick(f, "?LUG:LUG_DESCRIPCION", 1);  // by name: Cocina
    EXPECT_EQ(clipped(op->text(f, "?SED2:SRL_LUGAR")), "6");
    op->press(f, "?OK");
    op->waitIdle();
    bool stored = false;
    // Every assignment is scanned for one with site 2, place 6 and employee 12.
    each(sedeRelojEmpDecl(), SED2::PK_SEDE_RELOJ_EMP, [&stored](const data::Record& r) {
        stored = stored || (r.integer(SED2::SRL_Sede) == 2 && r.integer(SED2::SRL_Lugar) == 6 && r.integer(SED2::SRL_Legajo) == 12);
    });
    EXPECT_TRUE(stored);
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

// A site number without a site: the check's message, the cursor stays in "Sede:", OK saves
// nothing.
TEST_F(Assignments, AMissingSiteKeepsTheCursorAndOkSavesNothing) {
    const ui::WindowId w = openBrowse();
    op->press(w, "?INSERT:6");
    const ui::WindowId f = waitForForm("Asignacion - Legajo-Lugar");
    // Site 44 does not exist, so the field check raises its error and keeps the cursor in the
    // field.
    op->type(f, "?SED2:SRL_SEDE", "44");
    op->answer(box("Field contents error"), "&OK");
    EXPECT_EQ(op->focus(f), op->control(f, "?SED2:SRL_SEDE").number);
    // OK runs the same check again and leaves the form open.
    op->press(f, "?OK");
    op->answer(box("Field contents error"), "&OK");
    EXPECT_TRUE(op->isOpen(f));
    op->press(f, "?CANCEL");
    op->answer(box("Save Record"), "No");
    op->press(w, "?CLOSE");
    op->waitAllEnded();
    // Still only the four assignments from SetUp.
    EXPECT_EQ(count(sedeRelojEmpDecl()), 4);
}

}  // namespace
}  // namespace attendance::testing
