// The punch viewer over the payroll's punch file: dates and times read through their pictures,
// the file's own order, header orders, the frame's toolbar, and a file left as it was.
#include <fstream>
#include <iterator>

#include "attendance/punches/incorporar_marcadas.h"
#include "platform/ui/keys.h"
#include "platform/ui/toolbar.h"
#include "tests/attendance/masterdata/masterdata_support.h"

namespace attendance::testing {
namespace {

// Fixture that gives each test an empty punch table and opens the read-only punch viewer over it.
class PunchViewer : public MasterDataTest {
protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        data::Table t(relojDecl());
        // The punch table must exist before any test adds to it or opens the viewer, so a failed
        // create stops the test here.
        ASSERT_EQ(t.create(), 0);
    }

    // yymmdd, hhmm, clock digit, four-digit card.
    static void addPunch(const std::string& record) {
        // The whole 15-character record goes into one text field, so "110305075810042" splits as
        // 110305, 0758, 1, 0042 and shows as "05/03/2011 07:58 1 0042".
        add(relojDecl(), [&](data::Record& r) { r.setText(REL::KGENERAL, record); });
    }

    ui::WindowId openViewer() {
        ui::start(VerMarcadas);
        ui::WindowId found = 0;
        const bool ok = ui::waitForViews(
            [&](const std::vector<ui::WindowView>& views) {
                for (const auto& v : views)
                    if (v.caption == "Marcadas Solo Vista" && v.control("?LIST")) {
                        found = v.id;
                        return true;
                    }
                return false;
            },
            60s);
        // Throwing here fails the test outright if no matching window appears within 60 seconds.
        if (!ok) throw std::runtime_error("no viewer");
        // Waiting for idle lets the list finish filling before any test reads its rows.
        op->waitIdle();
        return found;
    }

    std::vector<std::string> lines(ui::WindowId w) {
        std::vector<std::string> out;
        for (const auto& r : op->control(w, "?LIST").rows)
            out.push_back(clipped(r.at(0)) + " " + clipped(r.at(1)) + " " + clipped(r.at(2)) + " " + clipped(r.at(3)));
        return out;
    }

    std::string fileBytes() {
        std::ifstream in(dir_ / "g" / "pers" / "relojes.dat", std::ios::binary);
        // The whole file is read as raw bytes, so any change made to it by the viewer shows up in
        // a later comparison.
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(PunchViewer, AnEmptyFileShowsAnEmptyListAndNoButton) {
    const ui::WindowId w = openViewer();
    const ui::ControlView list = op->control(w, "?LIST");
    EXPECT_TRUE(list.rows.empty());
    ASSERT_EQ(list.columns.size(), 4u);
    EXPECT_EQ(list.columns[0].header, "Fecha");
    EXPECT_EQ(list.columns[3].header, "Nro Tarjeta");
    // Every maintenance button stays hidden, which makes the browse strictly view-only.
    for (const char* b : {"?INSERT", "?CHANGE", "?DELETE", "?SELECT", "?CLOSE"}) EXPECT_TRUE(op->control(w, b).hidden) << b;
    op->close(w);
    op->waitAllEnded();
}

TEST_F(PunchViewer, DatesAndTimesHeaderOrdersAndTheFileUntouched) {
    addPunch("110305075810042");  // file order: not the date order
    // The split literal is still one 15-character record: 091231, 1705, clock 2, card 0007.
    addPunch("09123117052" "0007");
    addPunch("11030507581" "0003");
    addPunch("25010200013" "9999");
    // The snapshot is taken before the viewer opens, so the final check covers everything the
    // window did.
    const std::string before = fileBytes();
    const std::vector<std::string> fileOrder = {"05/03/2011 07:58 1 0042", "31/12/2009 17:05 2 0007",
                                                "05/03/2011 07:58 1 0003", "02/01/2025 00:01 3 9999"};
    const ui::WindowId w = openViewer();
    EXPECT_EQ(lines(w), fileOrder);

    // A first click on the card column sorts ascending: 0003, 0007, 0042, 9999.
    op->clickHeader(w, "?LIST", 4);
    EXPECT_EQ(lines(w), (std::vector<std::string>{"05/03/2011 07:58 1 0003", "31/12/2009 17:05 2 0007",
                                                  "05/03/2011 07:58 1 0042", "02/01/2025 00:01 3 9999"}));
    // A second click on the same header reverses the order.
    op->clickHeader(w, "?LIST", 4);
    EXPECT_EQ(lines(w), (std::vector<std::string>{"02/01/2025 00:01 3 9999", "05/03/2011 07:58 1 0042",
                                                  "31/12/2009 17:05 2 0007", "05/03/2011 07:58 1 0003"}));
    // Clicking a different header starts a fresh ascending sort on that column alone.
    op->clickHeader(w, "?LIST", 1);
    EXPECT_EQ(lines(w), (std::vector<std::string>{"31/12/2009 17:05 2 0007", "05/03/2011 07:58 1 0042",
                                                  "05/03/2011 07:58 1 0003", "02/01/2025 00:01 3 9999"}))
        << "equal dates keep the file's order";
    op->clickHeader(w, "?LIST", 1);
    // On an already sorted column, two more clicks go to descending and then clear the sort, which
    // brings back the file's order.
    op->clickHeader(w, "?LIST", 1);
    EXPECT_EQ(lines(w), fileOrder) << "the header order cleared";

    // The frame's toolbar moves through the list.
    op->select(w, "?LIST");
    auto press = [&](ui::ToolbarButton b) {
        ui::post(w, ui::Event{ui::EventKind::Accepted, ui::toolbarControl(b)});
        op->waitIdle();
    };
    press(ui::ToolbarButton::Last);
    // List selection is 1-based here, so Last on four rows gives 4.
    EXPECT_EQ(op->control(w, "?LIST").selected, 4);
    press(ui::ToolbarButton::First);
    EXPECT_EQ(op->control(w, "?LIST").selected, 1);
    press(ui::ToolbarButton::Down);
    EXPECT_EQ(op->control(w, "?LIST").selected, 2);
    // Nothing changes the file: the insert and delete keys do nothing.
    op->key(w, ui::key::Insert);
    op->key(w, ui::key::Delete);
    // An empty dialog list shows that neither key opened an insert or delete form.
    EXPECT_TRUE(session_->frontEnd().dialogs().empty());
    op->close(w);
    op->waitAllEnded();
    // The file must match its opening snapshot byte for byte.
    EXPECT_EQ(fileBytes(), before);
}

// "Fecha" orders by the date shown, its two-digit year read in the same window as the display:
// a punch of 1999 comes before one of 2026, whatever their stored yymmdd.
TEST_F(PunchViewer, FechaOrdersByTheDateShownAcrossTheCentury) {
    addPunch("260310080010011");
    // Stored "99" shows as 1999 and "00" as 2000, so the date sort puts 1999 first even though 99
    // is the larger stored yymmdd.
    addPunch("99123123591" "0022");
    addPunch("00010100002" "0033");
    addPunch("26031007303" "0044");
    const ui::WindowId w = openViewer();
    op->clickHeader(w, "?LIST", 1);
    EXPECT_EQ(lines(w), (std::vector<std::string>{"31/12/1999 23:59 1 0022", "01/01/2000 00:00 2 0033",
                                                  "10/03/2026 08:00 1 0011", "10/03/2026 07:30 3 0044"}))
        << "equal dates keep the file's order";
    op->clickHeader(w, "?LIST", 1);
    EXPECT_EQ(lines(w), (std::vector<std::string>{"10/03/2026 08:00 1 0011", "10/03/2026 07:30 3 0044",
                                                  "01/01/2000 00:00 2 0033", "31/12/1999 23:59 1 0022"}));
    // With the time as the second order.
    op->clickHeader(w, "?LIST", 1);  // taken off
    op->clickHeader(w, "?LIST", 1);
    // A Ctrl-click adds the time as a second sort key, so on 10/03/2026 the 07:30 punch now comes
    // before 08:00.
    op->clickHeader(w, "?LIST", 2, ui::key::Ctrl);
    EXPECT_EQ(lines(w), (std::vector<std::string>{"31/12/1999 23:59 1 0022", "01/01/2000 00:00 2 0033",
                                                  "10/03/2026 07:30 3 0044", "10/03/2026 08:00 1 0011"}));
    op->close(w);
    op->waitAllEnded();
}

}  // namespace
}  // namespace attendance::testing
