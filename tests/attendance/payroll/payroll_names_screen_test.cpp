// The payroll file's names and addresses on screen: the payroll system writes them in its code
// page (850), and every window shows them in the program's. Drawn by the Qt front end on an X
// server of the test's own (Xvfb): the staff-assignment list and its form, the card form's
// employee combo (dropped), "Ver Datos Empleados" and a box of the card write-back; the texts
// are read back from the widgets, and the screenshots stay in the build folder
// (screenshots/payroll_names_*.png). The payroll file holds afterwards exactly what it held,
// but for the card slots the write-back meant to change.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QScrollBar>
#include <QTreeWidget>
#include <QWidget>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "attendance/masterdata/masterdata.h"
#include "attendance/payroll/payroll.h"
#include "platform/core/codepage.h"
#include "platform/qt/qt_front_end.h"
#include "platform/qt/qt_support.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "tests/attendance/masterdata/master_window.h"
#include "tests/attendance/masterdata/masterdata_support.h"
#include "tests/support/qt_screen.h"

namespace attendance::testing {
namespace {

using namespace std::chrono_literals;

// One payroll employee as the payroll file holds it and as the program must show it (UTF-8).
struct Person {
    int number;
    std::string name, address, town;           // code page 850 bytes
    const char *shownName, *shownAddress, *shownTown;
};

// Names whose code-page-850 bytes are control bytes in Windows-1252 (É 0x90, Ü 0x9A), one that
// reads the same in both (plain ASCII), accented capitals that lie elsewhere in each, and an
// address with a box-drawing character that the program's code page lacks.
const std::vector<Person> kPeople = {
    {1001, "PEREZ, JUAN", "SAN MARTIN 120", "PARANA", "PEREZ, JUAN", "SAN MARTIN 120", "PARANA"},
    {1002, "\xB5LVAREZ, I\xA5IGO", "Av. San Mart\xA1n 1234", "C\xA2rdoba", "ÁLVAREZ, IÑIGO", "Av. San Martín 1234",
     "Córdoba"},
    {1003, "N\xE9\xA5" "EZ, ANDR\x90S", "Av. San Mart\xA1n 88", "Paran\xA0", "NÚÑEZ, ANDRÉS", "Av. San Martín 88",
     "Paraná"},
    {1004, "G\xE0MEZ, MAR\xD6" "A JOS\x90", "Bv. G\x81" "emes 5", "San Jos\x82", "GÓMEZ, MARÍA JOSÉ", "Bv. Güemes 5",
     "San José"},
    {1005, "M\x9ALLER, ROSA", "Pje. \xB3 Norte 7", "R\x90GIS", "MÜLLER, ROSA", "Pje. ? Norte 7", "RÉGIS"},
};

QString qt(const char* utf8) { return QString::fromUtf8(utf8); }

class PayrollNamesScreen : public MasterDataTest {
protected:
    void SetUp() override {
        dir_ = testsupport::makeTempFolder("payroll-names-screen");
        demo::openBareInstallation(dir_);
        GLO::resetGlobals();
        GLO::SEDE = 1;
        hooks_ = ui::addThreadHooks([] { DataDictionaryInit(), DataDictionaryOpen(); }, [] { DataDictionaryKill(); });
        for (const data::TableDecl* d : {&sedeRelojDecl(), &sedeiniDecl(), &lugarDecl(), &sedeRelojEmpDecl(), &tarjetaDecl(),
                                         &empleaDecl(), &empleadosDecl()}) {
            data::Table t(*d);
            ASSERT_EQ(t.create(), 0) << d->label << " " << core::threadErrors().fileText;
        }
        addSite(1, "Centro", 1);
        addPlace(5, "Deposito", 1);
        for (const Person& p : kPeople) {
            add(payrollBytesDecl(), [&](data::Record& r) {
                r.setText(EPD::RCOD1_SUE, digits(p.number, 4));
                r.setText(EPD::COD3_SUE, std::string(15, '0'));
                r.setText(EPD::NOMBRE_SUE, p.name);
                r.setText(EPD::DOMICI_SUE, p.address);
                r.setText(EPD::LOCALI_SUE, p.town);
                r.setText(EPD::ACTIVO_SUE, "S");
                r.setText(EPD::CUIL_SUE, "20" + digits(p.number, 8) + "3");
            });
            addAssignment(1, 5, p.number);
            // Everybody but PEREZ has a card the payroll file does not hold yet.
            if (p.number != 1001) addCard(p.number, 1, p.number - 900);
        }
        before_ = payrollRecords();
    }

    void TearDown() override {
        ui::removeThreadHooks(hooks_);
        core::appIni().close();
        std::error_code ec;
        if (!HasFailure()) fs::remove_all(dir_, ec);
    }

    std::vector<std::string> before_;
};

// The texts of column `column` of the list widget `id` of window `window` (UTF-8, clipped).
std::vector<std::string> listColumn(QWidget& window, const char* id, int column) {
    std::vector<std::string> out;
    auto* list = window.findChild<QTreeWidget*>(id);
    EXPECT_NE(list, nullptr) << id;
    if (!list) return out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out.push_back(list->topLevelItem(i)->text(column).trimmed().toStdString());
    return out;
}

std::vector<std::string> shownNames(std::vector<int> numbers) {
    std::vector<std::string> out;
    for (int n : numbers)
        for (const Person& p : kPeople)
            if (p.number == n) out.emplace_back(p.shownName);
    return out;
}

// The message box on screen: its text, shot as `file` and answered with its first button.
// Empty when there is none.
std::string answerBox(qtui::QtFrontEnd& fe, const std::string& file) {
    std::string text;
    fe.onGui(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible() || box->buttons().isEmpty()) continue;
                text = box->text().toStdString();
                if (!file.empty()) {
                    const QImage shot = box->grab().toImage();
                    EXPECT_TRUE(testsupport::saveScreenshot(shot, file));
                    // A box as wide as its caption holds the line unwrapped, lower than a
                    // window: its text and its button are what must show.
                    EXPECT_GT(shot.width(), 200) << file;
                    EXPECT_GT(shot.height(), 40) << file;
                    EXPECT_NE(box->text().indexOf(QStringLiteral("NOVEDAD")), -1) << file;
                }
                box->buttons().first()->click();
                return;
            }
        },
        true);
    return text;
}

// The staff-assignment list, then its form on NÚÑEZ.
void checkAssignmentListAndForm(qtui::QtFrontEnd& fe, ui::Operator& op, const std::vector<std::string>& all) {
    const ui::WindowId list = findMasterWindow(" Asignacion de Legajos - Lugares", false);
    op.waitIdle();
    std::vector<std::string> model;
    for (const auto& r : op.control(list, "?BROWSE:5").rows) model.push_back(core::cp1252ToUtf8(clipped(r.at(5))));
    EXPECT_EQ(model, all) << "the list's rows";
    testsupport::shoot(fe, list, "payroll_names_ubicacion.png",
                       [&](QWidget& w) { EXPECT_EQ(listColumn(w, "?BROWSE:5", 5), all) << "the list on screen"; });
    op.pick(list, "?BROWSE:5", 3);
    op.press(list, "?CHANGE:6");
    const ui::WindowId form = findMasterWindow("Asignacion - Legajo-Lugar", true);
    op.waitIdle();
    EXPECT_EQ(core::cp1252ToUtf8(clipped(op.text(form, "?EPD:NOMBRE_SUE"))), "NÚÑEZ, ANDRÉS");
    testsupport::shoot(fe, form, "payroll_names_up_ubicacion.png", [&](QWidget& w) {
        auto* combo = w.findChild<QComboBox*>("?EPD:NOMBRE_SUE");
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->currentText().trimmed(), qt("NÚÑEZ, ANDRÉS"));
    });
    op.press(form, "?CANCEL");
    op.waitIdle();
    op.press(list, "?CLOSE");
}

// The card form's employee combo, in the model, on screen and dropped.
void checkCardFormCombo(qtui::QtFrontEnd& fe, ui::Operator& op, const std::vector<std::string>& all) {
    const ui::WindowId cards = findMasterWindow("Asignaci\xF3n de Tarjetas a Legajos", false);
    op.waitIdle();
    op.pick(cards, "?BROWSE:5", 1);
    op.press(cards, "?CHANGE:6");
    const ui::WindowId cardForm = findMasterWindow("Asignaci\xF3n C\xF3" "digo Tarjeta", true);
    op.waitIdle();
    std::vector<std::string> comboRows;
    for (const auto& r : op.control(cardForm, "?EPD:NOMBRE_SUE").rows)
        comboRows.push_back(core::cp1252ToUtf8(clipped(r.at(0))));
    EXPECT_EQ(comboRows, all) << "the combo's rows";
    EXPECT_EQ(core::cp1252ToUtf8(clipped(op.text(cardForm, "?EPD:NOMBRE_SUE"))), "ÁLVAREZ, IÑIGO");
    testsupport::shoot(fe, cardForm, "payroll_names_up_tarjetas.png");
    testsupport::onWindow(fe, cardForm, [&](QWidget& w) {
        auto* combo = w.findChild<QComboBox*>("?EPD:NOMBRE_SUE");
        ASSERT_NE(combo, nullptr);
        std::vector<std::string> items;
        for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
        EXPECT_EQ(items, all) << "the combo on screen";
        combo->showPopup();
    });
    testsupport::onWindow(fe, cardForm, [&](QWidget& w) {
        auto* combo = w.findChild<QComboBox*>("?EPD:NOMBRE_SUE");
        ASSERT_NE(combo, nullptr);
        QWidget* popup = combo->view()->window();
        ASSERT_TRUE(popup->isVisible());
        const QImage shot = popup->grab().toImage();
        EXPECT_TRUE(testsupport::saveScreenshot(shot, "payroll_names_up_tarjetas_combo.png"));
        EXPECT_GE(shot.height(), combo->count() * combo->view()->sizeHintForRow(0)) << "every row shown";
        combo->hidePopup();
    });
    op.press(cardForm, "?CANCEL");
    op.waitIdle();
    op.close(cards);
}

// "Ver Datos Empleados": names, addresses and towns.
void checkEmployeeData(qtui::QtFrontEnd& fe, ui::Operator& op, const std::vector<std::string>& all) {
    const ui::WindowId emplea = op.waitForWindow("  DATOS EMPLEA.DAT");
    op.waitIdle();
    std::vector<std::string> addresses, towns;
    for (const Person& p : kPeople) {
        addresses.emplace_back(p.shownAddress);
        towns.emplace_back(p.shownTown);
    }
    std::vector<std::string> seen[3];
    for (const auto& r : op.control(emplea, "?BROWSE:1").rows)
        for (int c = 0; c < 3; ++c) seen[c].push_back(core::cp1252ToUtf8(clipped(r.at(c == 0 ? 2 : 9 + c))));
    EXPECT_EQ(seen[0], all);
    EXPECT_EQ(seen[1], addresses);
    EXPECT_EQ(seen[2], towns);
    testsupport::shoot(fe, emplea, "payroll_names_browse_emplea.png", [&](QWidget& w) {
        EXPECT_EQ(listColumn(w, "?BROWSE:1", 2), all);
        EXPECT_EQ(listColumn(w, "?BROWSE:1", 10), addresses);
        EXPECT_EQ(listColumn(w, "?BROWSE:1", 11), towns);
    });
    // Scrolled to the addresses, for the eye.
    testsupport::shoot(fe, emplea, "payroll_names_browse_emplea_domicilio.png", [&](QWidget& w) {
        auto* tree = w.findChild<QTreeWidget*>("?BROWSE:1");
        ASSERT_NE(tree, nullptr);
        tree->horizontalScrollBar()->setValue(tree->header()->sectionPosition(10));
    });
    op.press(emplea, "?CLOSE");
}

// The card write-back: a box per employee whose card is new, the first one shot; their texts.
std::vector<std::string> answerWriteBackBoxes(qtui::QtFrontEnd& fe, ui::Operator& op) {
    std::vector<std::string> boxes;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!op.findWindow("Processing Records")) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("no write-back");
        std::this_thread::sleep_for(20ms);
    }
    while (boxes.size() < 4 && std::chrono::steady_clock::now() < deadline) {
        const std::string text = answerBox(fe, boxes.empty() ? "payroll_names_novedad.png" : "");
        if (text.empty()) std::this_thread::sleep_for(20ms);
        else boxes.push_back(text);
    }
    return boxes;
}

// Each box names its employee as the program shows it, the payroll's 30 characters whole.
void expectBoxesNameTheirEmployees(const std::vector<std::string>& boxes) {
    ASSERT_EQ(boxes.size(), 4u);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Person& p = kPeople[i + 1];
        const std::string cardSlots = "1" + digits(p.number - 900, 4) + std::string(10, '0');
        std::string name = core::utf8ToCp1252(p.shownName);
        name.resize(30, ' ');
        EXPECT_EQ(boxes[i], "NOVEDAD: " + digits(p.number, 4) + " [" + cardSlots + "]  [" + std::string(15, '0') + "] " +
                                core::cp1252ToUtf8(name));
    }
}

TEST_F(PayrollNamesScreen, EveryWindowShowsThePayrollsTextsInTheProgramsCodePage) {
    testsupport::QtScreen screen("payroll_names_screen_test");
    screen.app().setQuitOnLastWindowClosed(false);
    qtui::setIconFolder(TARVO_MASTERDATA_ICONS);
    qtui::QtFrontEnd fe;
    ui::Operator op;
    const std::vector<std::string> all = shownNames({1001, 1002, 1003, 1004, 1005});
    std::vector<std::string> boxes;

    const auto operate = [&] {
        checkAssignmentListAndForm(fe, op, all);
        checkCardFormCombo(fe, op, all);
        checkEmployeeData(fe, op, all);
        boxes = answerWriteBackBoxes(fe, op);
    };
    const auto program = [] {
        PersonalUbicacionPersonal();
        PersonalTarjetas();
        Browse_Emplea();
        Exportar_Datos_Tarjetas();
    };
    EXPECT_EQ(testsupport::runOperated(fe, program, operate), 0);

    expectBoxesNameTheirEmployees(boxes);
    // The file afterwards: every record as it was, but the card slots written.
    const std::vector<std::string> after = payrollRecords();
    ASSERT_EQ(after.size(), before_.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        std::string expected = before_[i];
        if (i > 0) expected.replace(8, 15, "1" + digits(kPeople[i].number - 900, 4) + std::string(10, '0'));
        EXPECT_EQ(after[i], expected) << kPeople[i].shownName;
    }
}

}  // namespace
}  // namespace attendance::testing
