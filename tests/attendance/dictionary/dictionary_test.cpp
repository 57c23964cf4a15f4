// The program's data dictionary on real SQLite databases, keyed files and text files in a
// fresh folder: declarations, creation, keys, field checks, relations, stamps, threads.
#include "attendance/dictionary/dictionary.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"
#include "tools/demo_env/bare_installation.h"

#include <stdlib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "attendance/dictionary/clock_file.h"
#include "platform/core/codepage.h"
#include "platform/core/datetime.h"
#include "platform/core/errors.h"
#include "platform/core/runtime_settings.h"
#include "platform/core/text.h"
#include "platform/core/dospath.h"
#include "platform/core/settings.h"
#include "platform/data/view.h"
#include "tools/demo_env/demo_env.h"

namespace attendance {
namespace {

namespace fs = std::filesystem;
using data::Level;

// Every test gets a new bare installation in its own temporary folder. Messages that would go on
// screen are captured instead, and the dictionary is initialised and opened on the test thread
// before the test body runs.
class Tables : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::makeTempFolder("dictionary");
        // The tests' clock-file names such as "C:\RELOJ\MARCAS.TXT" resolve under dir_/c/reloj
        // (see CreatesOnlyTheTablesDeclaredSo), so the folder must exist before any clock file is
        // written or opened.
        fs::create_directories(dir_ / "c" / "reloj");
        demo::openBareInstallation(dir_);
        // Each message is recorded and its level is returned unchanged, so the callers react as
        // they would to a shown box. An empty shown_ means that nothing would have been shown.
        core::appErrors().setDisplayHook([this](const core::ShownMessage& m) {
            shown_.push_back(m);
            return m.level;
        });
        DataDictionaryInit();
        DataDictionaryOpen();
    }
    // TearDown undoes SetUp in reverse order. The error_code form of remove_all makes a removal
    // that fails return instead of throwing from TearDown.
    void TearDown() override {
        DataDictionaryKill();
        core::appErrors().setDisplayHook(nullptr);
        core::appIni().close();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Ids come out in the order they were shown. Tests compare them with a one-element vector,
    // which requires exactly one message.
    std::vector<int> shownIds() const {
        std::vector<int> ids;
        for (const auto& m : shown_) ids.push_back(m.id);
        return ids;
    }

    // The payroll employee file exists in every installation; the program never makes it.
    void createPayroll() { ASSERT_EQ(d.emplea.table().create(), 0); }

    // The card slots default to "00000", which Emplea's optional card key counts as absent, so the
    // default employees never clash on cards. `stored` is whether the insert should succeed, and
    // the check names the code so a failing row can be identified.
    void addPayrollEmployee(const std::string& code, const std::string& name, const std::string& card1 = "00000",
                            const std::string& card2 = "00000", const std::string& card3 = "00000",
                            bool stored = true) {
        data::Record& r = d.emplea.record();
        // Clearing the buffer keeps fields from the previous employee out of this row.
        r.clear();
        r.setText(EPD::RCOD1_SUE, code);
        r.setText(EPD::NOMBRE_SUE, name);
        r.setText(EPD::NROTAR1_SUE, card1);
        r.setText(EPD::NROTAR2_SUE, card2);
        r.setText(EPD::NROTAR3_SUE, card3);
        r.setText(EPD::ACTIVO_SUE, "S");
        EXPECT_EQ(d.emplea.file().insert() == Level::Benign, stored) << code;
    }

    // The site's clock number is the same as its code, so site 2 reads back clock 2. The row goes
    // in through the table's own add, which returns 0 on success, and skips the file manager's
    // checks.
    void addSite(int code, const char* name) {
        data::Record& r = d.sedeReloj.record();
        r.clear();
        r.setInteger(SED::SED_Codigo, code);
        r.setInteger(SED::SED_Reloj, code);
        r.setText(SED::SED_Descripcion, name);
        ASSERT_EQ(d.sedeReloj.table().add(), 0);
    }

    // The description is "Lugar " followed by the code, for example "Lugar 10". The row is added
    // directly, like sites.
    void addPlace(int code, int site) {
        data::Record& r = d.lugar.record();
        r.clear();
        r.setInteger(LUG::LUG_Codigo, code);
        r.setInteger(LUG::LUG_SEDE, site);
        r.setText(LUG::LUG_Descripcion, "Lugar " + std::to_string(code));
        ASSERT_EQ(d.lugar.table().add(), 0);
    }

    // Assigns an employee number to a site and a place. The row is added directly, so neither the
    // site nor the place has to exist.
    void addAssignment(int site, int place, int legajo) {
        data::Record& r = d.sedeRelojEmp.record();
        r.clear();
        r.setInteger(SED2::SRL_Sede, site);
        r.setInteger(SED2::SRL_Lugar, place);
        r.setInteger(SED2::SRL_Legajo, legajo);
        ASSERT_EQ(d.sedeRelojEmp.table().add(), 0);
    }

    // The calling thread's dictionary, taken when the fixture is built. SetUp and TearDown then
    // initialise and kill its managers.
    Dictionary& d = dictionary();
    fs::path dir_;
    std::vector<core::ShownMessage> shown_;
};

// ---- Declarations ------------------------------------------------------------------------------

TEST(Declarations, FifteenTablesAsDeclared) {
    // Per table, in order: label, field prefix, record size in bytes, number of fields, number of
    // keys, and whether opening creates the table when it is missing.
    struct Expect {
        const char* label;
        const char* prefix;
        data::DriverKind driver;
        std::size_t bytes;
        std::size_t fields;
        std::size_t keys;
        bool created;
    };
    using data::DriverKind;
    // The rows follow the order of tableDecls(), because the loop pairs them by index.
    const Expect expected[] = {
        {"EMPLEA2", "EMP2", DriverKind::KeyedFile, 251, 47, 5, false},
        {"TARJETA", "TAR", DriverKind::Sql, 56, 4, 4, true},
        {"SEDE_RELOJ_EMP", "SED2", DriverKind::Sql, 6, 3, 4, true},
        {"SEDE_RELOJ", "SED", DriverKind::Sql, 54, 3, 3, true},
        {"LUGAR", "LUG", DriverKind::Sql, 100, 12, 3, true},
        {"SEDEINI", "SEI", DriverKind::Sql, 108, 8, 8, true},
        {"EMPLEADOS", "EMP", DriverKind::Sql, 246, 60, 2, true},
        {"Reloj", "REL", DriverKind::KeyedFile, 15, 9, 2, true},
        {"LGRELOJ", "LGR", DriverKind::Sql, 12, 5, 1, true},
        {"HORADEV", "HSD", DriverKind::Sql, 55, 14, 1, false},
        {"HISRELOJ", "HIS", DriverKind::Sql, 39, 12, 9, false},
        {"TMP_Personal", "TPE", DriverKind::Sql, 357, 7, 0, true},
        {"TMPReloj", "TPR", DriverKind::Text, 28, 17, 0, true},
        {"TMPUsosMultiples", "TUM", DriverKind::Sql, 2090, 40, 1, true},
        {"Emplea", "EPD", DriverKind::KeyedFile, 251, 47, 5, false},
    };
    ASSERT_EQ(tableDecls().size(), 15u);
    for (std::size_t i = 0; i < 15; ++i) {
        const data::TableDecl& t = *tableDecls()[i];
        const Expect& e = expected[i];
        SCOPED_TRACE(e.label);
        EXPECT_EQ(t.label, e.label);
        EXPECT_EQ(t.layout.prefix(), e.prefix);
        EXPECT_EQ(t.driver, e.driver);
        EXPECT_EQ(t.layout.size(), e.bytes);
        EXPECT_EQ(t.layout.fieldCount(), e.fields);
        EXPECT_EQ(t.keys.size(), e.keys);
        EXPECT_EQ(t.createWhenMissing, e.created);
        // A look-up by the lower-cased label returns the same declaration, so labels match without
        // regard to case. An unknown label gives nullptr.
        EXPECT_EQ(findTableDecl(core::lower(e.label)), &t);
    }
    EXPECT_EQ(findTableDecl("NOPE"), nullptr);
}

TEST(Declarations, NamesNumbersAndPlaces) {
    // A field given by its qualified name, with its number and its byte offset and size in the
    // record.
    struct Field {
        const data::TableDecl& table;
        const char* name;
        int number;
        std::size_t offset;
        std::size_t size;
    };
    const Field fields[] = {
        {tarjetaDecl(), "TAR:TAR_OBSERVACIONES", TAR::TAR_OBSERVACIONES, 6, 50},
        {lugarDecl(), "LUG:LUG_HORA_SALIDA_TIME", LUG::LUG_HORA_SALIDA_TIME, 64, 4},
        {lugarDecl(), "LUG:LUG_EMAIL", LUG::LUG_EMAIL, 70, 30},
        {empleadosDecl(), "EMP:EMP_Activo", EMP::EMP_Activo, 241, 1},
        {empleadosDecl(), "EMP:EMP_TARJETA", EMP::EMP_TARJETA, 242, 4},
        {horadevDecl(), "HSD:LEGAJO", HSD::LEGAJO, 1, 3},
        {horadevDecl(), "HSD:FECHA", HSD::FECHA, 4, 4},
        {horadevDecl(), "HSD:HOR_MODIF", HSD::HOR_MODIF, 51, 4},
        {hisrelojDecl(), "HIS:HIS_FECHA_DATE_TIME", HIS::HIS_FECHA_DATE_TIME, 35, 4},
        {empleaDecl(), "EPD:RCOD1_SUE", EPD::RCOD1_SUE, 0, 4},
        {empleaDecl(), "EPD:NROTAR3_SUE", EPD::NROTAR3_SUE, 18, 5},
        {empleaDecl(), "EPD:AUTOEX_SUE", EPD::AUTOEX_SUE, 250, 1},
        {emplea2Decl(), "EMP2:NOMBRE_SUE", EMP2::NOMBRE_SUE, 44, 30},
        {relojDecl(), "REL:HORA", REL::HORA, 6, 4},
        {relojDecl(), "REL:NRO_TARJETA", REL::NRO_TARJETA, 11, 4},
        {tmpRelojDecl(), "TPR:HORITA", TPR::HORITA, 17, 5},
        {tmpRelojDecl(), "TPR:RELLENO", TPR::RELLENO, 23, 5},
        {tmpUsosMultiplesDecl(), "TUM:COL40", TUM::COL40, 2039, 51},
    };
    // Each field must round-trip from name to number and back, and sit at the stated place. The
    // places add up to the record sizes above. For example, LUG:LUG_EMAIL at 70 plus 30 bytes ends
    // at 100, LUGAR's size, and TUM:COL40 at 2039 plus 51 ends at 2090.
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.table.layout.find(f.name), f.number);
        EXPECT_EQ(f.table.layout.qualifiedName(f.number), f.name);
        EXPECT_EQ(f.table.layout.field(f.number).offset, f.offset);
        EXPECT_EQ(f.table.layout.field(f.number).size, f.size);
    }
    // Keys: numbers, descriptions, attributes and the values that count as absent.
    const data::KeyDecl& card = empleaDecl().keys[EPD::KEYT2_SUE];
    EXPECT_EQ(card.description, "EPD:KeyT2_Sue");
    EXPECT_EQ(card.attributes, data::kUnique | data::kNoCase | data::kOptional);
    EXPECT_EQ(card.absentValues, std::vector<std::string>{"00000"});
    EXPECT_EQ(emplea2Decl().keys[EMP2::KEYT1_SUE].description, "x tarjeta1");
    EXPECT_EQ(tarjetaDecl().keys[TAR::IX_Reloj_Tarjeta].description, "TAR:IX_Reloj_Tarjeta");
    // The primary key's components are in this order: service first, then employee number.
    EXPECT_EQ(empleadosDecl().keys[EMP::PK_EMPLEADOS].components, (std::vector<int>{EMP::EMP_Servicio, EMP::EMP_Legajo}));
    EXPECT_EQ(sedeRelojDecl().autoNumberKey, SED::PK_SEDE_RELOJ);
    EXPECT_EQ(lugarDecl().autoNumberKey, LUG::PK_LUGAR);
    EXPECT_EQ(hisrelojDecl().autoNumberKey, HIS::PK_HISRELOJ);
    // -1 is how a declaration without an auto-numbered key is reported.
    EXPECT_EQ(tarjetaDecl().autoNumberKey, -1);
    EXPECT_EQ(sedeRelojEmpDecl().externalName, "dbo.\"SEDE_RELOJ_EMP\"");
    EXPECT_EQ(lgrelojDecl().database, "personal");
    EXPECT_EQ(empleaDecl().externalName, "g:\\pers\\emplea.dat");
}

// ---- Threads, opening and creation -------------------------------------------------------------

TEST_F(Tables, ManagersOpenNothingUntilUsed) {
    // Opening the dictionary opens no table. Managers open their tables only when they are first
    // used.
    for (int i = 0; i < Dictionary::kTables; ++i) EXPECT_FALSE(d.at(i).table().isOpen()) << d.at(i).label();
    // Opening SEDE_RELOJ's relations opens that table. Each related table only counts a use and
    // stays closed until a look-up needs it. Closing the relations brings LUGAR's count back to 0.
    ASSERT_EQ(d.sedeReloj.relate().open(), Level::Benign);
    EXPECT_TRUE(d.sedeReloj.table().isOpen());
    EXPECT_EQ(d.lugar.file().useCount(), 1) << "related tables count a lazy use";
    EXPECT_FALSE(d.lugar.table().isOpen());
    EXPECT_EQ(d.sedeini.file().useCount(), 1);
    ASSERT_EQ(d.sedeReloj.relate().close(), Level::Benign);
    EXPECT_FALSE(d.sedeReloj.table().isOpen());
    EXPECT_EQ(d.lugar.file().useCount(), 0);

    // The references by label are the same managers.
    EXPECT_EQ(&files("tarjeta"), &d.tarjeta.file());
    EXPECT_EQ(&relations("TARJETA"), &d.tarjeta.relate());
    EXPECT_EQ(&table("Emplea"), &d.emplea.table());
    EXPECT_THROW(files("NOPE"), std::invalid_argument);
    EXPECT_EQ(d.tarjeta.file().name(), "TARJETA");
    EXPECT_EQ(d.tmpUsosMultiples.file().name(), "TMPUsosMultiples");

    // Kill closes whatever is still open.
    ASSERT_EQ(d.tarjeta.relate().open(), Level::Benign);
    ASSERT_EQ(d.sedeReloj.file().useFile(), Level::Benign);  // a related table, opened by a look-up
    DataDictionaryKill();
    EXPECT_FALSE(dataDictionaryReady());
    for (int i = 0; i < Dictionary::kTables; ++i) EXPECT_FALSE(d.at(i).table().isOpen()) << d.at(i).label();
    DataDictionaryInit();
    DataDictionaryOpen();
    EXPECT_TRUE(dataDictionaryReady());
}

// The clock-file name is set first because TMPReloj reads the clock file by that name. Tables
// declared for creation open on the empty folder with no message and no rows. The others fail with
// exactly one file-not-found message naming the table, and a second open still fails, so the
// failed open created nothing.
TEST_F(Tables, CreatesOnlyTheTablesDeclaredSo) {
    struct Case {
        DictionaryTable* t;
        bool created;
    };
    setClockFileName("C:\\RELOJ\\MARCAS.TXT");
    const Case cases[] = {
        {&d.tarjeta, true},  {&d.sedeRelojEmp, true}, {&d.sedeReloj, true},   {&d.lugar, true},
        {&d.sedeini, true},  {&d.empleados, true},    {&d.reloj, true},       {&d.lgreloj, true},
        {&d.tmpPersonal, true}, {&d.tmpReloj, true},  {&d.tmpUsosMultiples, true},
        {&d.horadev, false}, {&d.hisreloj, false},    {&d.emplea, false},     {&d.emplea2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t->label());
        shown_.clear();
        const Level opened = c.t->relate().open();
        if (c.created) {
            EXPECT_EQ(opened, Level::Benign);
            EXPECT_TRUE(shown_.empty()) << (shown_.empty() ? "" : shown_[0].text);
            EXPECT_EQ(c.t->table().records(), 0);
            c.t->relate().close();
        } else {
            EXPECT_NE(opened, Level::Benign);
            ASSERT_EQ(shownIds(), std::vector<int>{core::msg::kFileNotFound});
            EXPECT_NE(shown_[0].text.find(c.t->label()), std::string::npos) << shown_[0].text;
            shown_.clear();
            EXPECT_NE(c.t->file().open(), Level::Benign) << "still missing: nothing was created";
        }
    }
    // The files on disk confirm the split: the clock file and Reloj's keyed file are made, while
    // the payroll file is not.
    EXPECT_TRUE(fs::exists(dir_ / "c" / "reloj" / "MARCAS.TXT")) << "the clock file is made empty";
    EXPECT_TRUE(fs::exists(dir_ / "g" / "pers" / "relojes.dat"));
    EXPECT_FALSE(fs::exists(dir_ / "g" / "pers" / "emplea.dat"));
}

// Rows that one thread writes are seen by another. Each thread, though, has its own table objects
// and record buffers.
TEST_F(Tables, EachThreadHasItsOwnTablesAndManagers) {
    ASSERT_EQ(d.sedeReloj.relate().open(), Level::Benign);
    addSite(1, "Central");
    addSite(2, "Hospital");
    d.sedeReloj.record().setInteger(SED::SED_Codigo, 1);
    ASSERT_EQ(d.sedeReloj.file().fetch(SED::PK_SEDE_RELOJ), Level::Benign);
    // The buffer is copied after fetching site 1, to be compared once the other thread has fetched
    // site 2.
    const data::Record mine = d.sedeReloj.record();

    std::atomic<bool> otherOpenedNothing{false};
    std::atomic<std::int64_t> otherRead{0};
    const data::Table* otherTable = nullptr;
    std::thread other([&] {
        // Builds this thread's managers for the lambda's scope.
        ThreadDataDictionary managers;
        Dictionary& od = dictionary();
        bool none = true;
        // `none` stays true only if every one of the kTables tables is closed.
        for (int i = 0; i < Dictionary::kTables; ++i) none = none && !od.at(i).table().isOpen();
        otherOpenedNothing = none;
        otherTable = &od.sedeReloj.table();
        od.sedeReloj.relate().open();
        od.sedeReloj.record().setInteger(SED::SED_Codigo, 2);
        if (od.sedeReloj.file().fetch(SED::PK_SEDE_RELOJ) == Level::Benign)
            otherRead = od.sedeReloj.record().integer(SED::SED_Reloj);
        od.sedeReloj.relate().close();
    });
    other.join();
    EXPECT_TRUE(otherOpenedNothing);
    // The other thread reads clock 2 for site 2, because addSite gives each site a clock equal to
    // its code.
    EXPECT_EQ(otherRead, 2) << "the other thread sees the rows written here";
    EXPECT_NE(otherTable, &d.sedeReloj.table());
    EXPECT_TRUE(d.sedeReloj.record() == mine) << "its read left this thread's buffer alone";

    // A thread that reaches its managers without building them gets them; one that ends
    // without disposing of them has them disposed of, and its tables closed, as it ends.
    std::atomic<bool> careless{false};
    // This thread never builds ThreadDataDictionary and never closes what it opens. Only the
    // successful open and the ready dictionary on that thread are checked.
    std::thread other2([&] {
        careless = dictionary().sedeReloj.relate().open() == Level::Benign && dataDictionaryReady();
    });
    other2.join();
    EXPECT_TRUE(careless);
    d.sedeReloj.relate().close();
}

// ---- Keys ---------------------------------------------------------------------------------------

TEST_F(Tables, CardCodeIsUniquePerClockWhoeverHoldsIt) {
    // Cards are unique per clock and code, whoever holds them. (1023, clock 2, code 1234) is
    // stored. (2015, 2, 1234) is refused for the same clock and code. (2015, 3, 1234) is stored on
    // another clock, and (1023, 2, 1235) with another code. That leaves 3 rows.
    createPayroll();
    addPayrollEmployee("1023", "ANA");
    addPayrollEmployee("2015", "LUIS");
    ASSERT_EQ(d.tarjeta.relate().open(), Level::Benign);
    struct Case {
        int legajo, clock, code;
        bool stored;
    };
    for (const Case c : {Case{1023, 2, 1234, true}, Case{2015, 2, 1234, false}, Case{2015, 3, 1234, true},
                         Case{1023, 2, 1235, true}}) {
        SCOPED_TRACE(std::to_string(c.legajo) + "/" + std::to_string(c.clock) + "/" + std::to_string(c.code));
        shown_.clear();
        data::Record& r = d.tarjeta.record();
        r.clear();
        r.setInteger(TAR::TAR_Legajo, c.legajo);
        r.setInteger(TAR::TAR_Reloj, c.clock);
        r.setInteger(TAR::TAR_Codigo, c.code);
        EXPECT_EQ(d.tarjeta.file().insert() == Level::Benign, c.stored);
        if (!c.stored) {
            ASSERT_EQ(shownIds(), std::vector<int>{core::msg::kDuplicateKey});
            EXPECT_EQ(shown_[0].text, "Adding this record creates a duplicate entry for the key: TAR:IX_Reloj_Tarjeta");
        }
    }
    EXPECT_EQ(d.tarjeta.table().records(), 3);
    // The import's look-up by clock and code.
    d.tarjeta.record().setInteger(TAR::TAR_Reloj, 2);
    d.tarjeta.record().setInteger(TAR::TAR_Codigo, 1234);
    ASSERT_EQ(d.tarjeta.file().tryFetch(TAR::IX_Reloj_Tarjeta), Level::Benign);
    EXPECT_EQ(d.tarjeta.record().integer(TAR::TAR_Legajo), 1023);
    d.tarjeta.relate().close();
}

// Each card slot has its own key, so 00555 can be card 2 of employee 1003 and card 1 of employee
// 1004. A second 00555 in slot 2 (employee 1005) is refused on KeyT2. Reusing code 1003 is refused
// on the primary key, whose description is "Servicio Legajo". Both "00000" and blanks are accepted
// in the third slot for several employees. 4 rows remain.
TEST_F(Tables, PayrollCardSlotsOfZerosAreNoCards) {
    createPayroll();
    ASSERT_EQ(d.emplea.relate().open(), Level::Benign);
    addPayrollEmployee("1001", "ANA", "00101", "00000", "00000");
    addPayrollEmployee("1002", "LUIS", "00102", "00000", "     ");  // many employees without a second card
    addPayrollEmployee("1003", "EVA", "00103", "00555");
    addPayrollEmployee("1004", "TOMAS", "00555", "00104");  // the same number in another slot is allowed
    EXPECT_TRUE(shown_.empty());
    addPayrollEmployee("1005", "JUAN", "00105", "00555", "00000", false);
    ASSERT_EQ(shownIds(), std::vector<int>{core::msg::kDuplicateKey});
    EXPECT_EQ(shown_[0].text, "Adding this record creates a duplicate entry for the key: EPD:KeyT2_Sue");
    addPayrollEmployee("1003", "OTRA", "00106", "00000", "00000", false);
    EXPECT_EQ(shown_.back().text, "Adding this record creates a duplicate entry for the key: Servicio Legajo");
    EXPECT_EQ(d.emplea.table().records(), 4);
    d.emplea.relate().close();
}

// After sites 1, 2 and 3, primeRecord proposes code 4. An insert that keeps an existing code (2)
// is refused as a duplicate instead of being given another number, and the table still holds 3
// rows.
TEST_F(Tables, OperatorsCodeIsNeverRenumbered) {
    ASSERT_EQ(d.sedeReloj.relate().open(), Level::Benign);
    addSite(1, "Central");
    addSite(2, "Hospital");
    addSite(3, "Escuela");
    TableFileManager& fm = d.sedeReloj.file();
    ASSERT_EQ(fm.primeRecord(), Level::Benign);
    EXPECT_EQ(d.sedeReloj.record().integer(SED::SED_Codigo), 4) << "the form's new site gets the next code";
    d.sedeReloj.record().setInteger(SED::SED_Codigo, 2);
    d.sedeReloj.record().setText(SED::SED_Descripcion, "Nueva");
    EXPECT_NE(fm.insert(), Level::Benign);
    ASSERT_EQ(shownIds(), std::vector<int>{core::msg::kDuplicateKey});
    EXPECT_EQ(shown_[0].text, "Adding this record creates a duplicate entry for the key: SED:PK_SEDE_RELOJ");
    EXPECT_EQ(d.sedeReloj.table().records(), 3);
    d.sedeReloj.relate().close();
}

TEST_F(Tables, PunchesAreNumberedAndStoredOnce) {
    ASSERT_EQ(d.hisreloj.table().create(), 0);
    ASSERT_EQ(d.hisreloj.relate().open(), Level::Benign);
    data::Record& h = d.hisreloj.record();
    // The lambda never sets HIS_id, so the buffer keeps the id of the previous row. Numbering is
    // left to tryInsert.
    auto punch = [&](int card, const char* time) {
        // The import fills the row without touching HIS_id: it keeps the previous row's.
        h.setInteger(HIS::HIS_Reloj, 2);
        h.setInteger(HIS::HIS_Tarjeta, card);
        h.setText(HIS::HIS_Fecha, "05/03/2011");
        h.setText(HIS::HIS_Hora, time);
        h.setInteger(HIS::HIS_Legajo, 2015);
        h.setInteger(HIS::HIS_FECHA_DATE_DATE, core::makeDate(3, 5, 2011));
        h.setInteger(HIS::HIS_FECHA_DATE_TIME, core::makeTime(7, 58));
        return d.hisreloj.file().tryInsert();
    };
    // The buffer is cleared only once, before the first punch, as the import does.
    h.clear();
    EXPECT_EQ(punch(1234, "07:58"), Level::Benign);
    EXPECT_EQ(h.integer(HIS::HIS_id), 1);
    EXPECT_EQ(punch(1234, "12:00"), Level::Benign);
    EXPECT_EQ(h.integer(HIS::HIS_id), 2);
    // Repeating the same punch is refused quietly with Notify, and the clashing key's name is kept
    // in the thread's errors. The next accepted punch gets id 3, so the refused one took no
    // number.
    EXPECT_EQ(punch(1234, "07:58"), Level::Notify) << "the same punch again";
    EXPECT_EQ(core::threadErrors().keyName.find("IX_Reloj_Fecha_Tarjeta_Hora") != std::string::npos, true)
        << core::threadErrors().keyName;
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(d.hisreloj.table().records(), 2);
    EXPECT_EQ(punch(999, "07:58"), Level::Benign);
    EXPECT_EQ(h.integer(HIS::HIS_id), 3);
    d.hisreloj.relate().close();
}

// ---- Field checks ------------------------------------------------------------------------------

TEST_F(Tables, CardEmployeeMustBeInThePayroll) {
    // The card's employee number must exist as a payroll code, and payroll codes are text. 23
    // finds "0023", while 24 and 230 find nothing. The silent check shows no message; the insert
    // shows one. In every case the payroll buffer, which holds the fetched 1023, comes back
    // unchanged.
    createPayroll();
    addPayrollEmployee("1023", "ANA");
    addPayrollEmployee("0023", "LUIS");
    ASSERT_EQ(d.tarjeta.relate().open(), Level::Benign);
    d.emplea.record().setText(EPD::RCOD1_SUE, "1023");
    ASSERT_EQ(d.emplea.file().fetch(EPD::KEY1_SUE), Level::Benign);
    const data::Record held = d.emplea.record();

    struct Case {
        int legajo;
        bool found;
    };
    int code = 0;
    for (const Case c : {Case{1023, true}, Case{23, true}, Case{24, false}, Case{230, false}}) {
        SCOPED_TRACE(c.legajo);
        shown_.clear();
        data::Record& r = d.tarjeta.record();
        r.clear();
        r.setInteger(TAR::TAR_Legajo, c.legajo);
        r.setInteger(TAR::TAR_Reloj, 1);
        // Each case gets a new card code, so the clock-and-code key never refuses a row and only
        // the employee check decides.
        r.setInteger(TAR::TAR_Codigo, ++code);
        EXPECT_EQ(d.tarjeta.file().validateField(TAR::TAR_Legajo, false) == Level::Benign, c.found);
        EXPECT_TRUE(shown_.empty());
        EXPECT_EQ(d.tarjeta.file().insert() == Level::Benign, c.found);
        if (!c.found) {
            ASSERT_EQ(shownIds(), std::vector<int>{core::msg::kFieldNotInFile});
            EXPECT_EQ(shown_[0].text, "The value of TAR:TAR_Legajo must be found in the Emplea file.");
        }
        EXPECT_TRUE(d.emplea.record() == held) << "the payroll buffer is left as it was";
    }
    EXPECT_EQ(d.tarjeta.table().records(), 2);
    d.tarjeta.relate().close();
}

// The site is checked before the place. validateRecord puts the first failing field in `failed`,
// so (9, 9) and (9, 5) both fail on SRL_Sede, (1, 9) fails on SRL_Lugar, and only (1, 5) is
// stored.
TEST_F(Tables, AssignmentChecksSiteBeforePlace) {
    ASSERT_EQ(d.sedeRelojEmp.relate().open(), Level::Benign);
    // The site and place files are put in use for the checks' look-ups, since opening the
    // relations only counts a use.
    d.sedeReloj.file().useFile();
    d.lugar.file().useFile();
    addSite(1, "Central");
    addPlace(5, 1);
    struct Case {
        int site, place;
        const char* text;  // empty: stored
    };
    const Case cases[] = {
        {9, 9, "The value of SED2:SRL_Sede must be found in the SEDE_RELOJ file."},
        {9, 5, "The value of SED2:SRL_Sede must be found in the SEDE_RELOJ file."},
        {1, 9, "The value of SED2:SRL_Lugar must be found in the LUGAR file."},
        {1, 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.site) + "/" + std::to_string(c.place));
        shown_.clear();
        data::Record& r = d.sedeRelojEmp.record();
        r.setInteger(SED2::SRL_Sede, c.site);
        r.setInteger(SED2::SRL_Lugar, c.place);
        r.setInteger(SED2::SRL_Legajo, 1023);
        int failed = -1;
        const Level l = d.sedeRelojEmp.file().validateRecord(&failed, false);
        if (*c.text) {
            EXPECT_NE(l, Level::Benign);
            EXPECT_EQ(failed, c.site == 9 ? SED2::SRL_Sede : SED2::SRL_Lugar);
            EXPECT_NE(d.sedeRelojEmp.file().insert(), Level::Benign);
            ASSERT_EQ(shownIds(), std::vector<int>{core::msg::kFieldNotInFile});
            EXPECT_EQ(shown_[0].text, c.text);
        } else {
            EXPECT_EQ(l, Level::Benign);
            EXPECT_EQ(d.sedeRelojEmp.file().insert(), Level::Benign);
        }
    }
    EXPECT_EQ(d.sedeRelojEmp.table().records(), 1);
    d.sedeRelojEmp.relate().close();
}

// Only the listed capital letters pass: S, N and P for EMP_Activo, and T and D for TIPO. Lower
// case, blank, empty and other letters fail. With false the check returns Notify and shows
// nothing; with true it shows one "Value Error" message, which lists the whole words.
TEST_F(Tables, ListChecksTakeOnlyTheListedCapitals) {
    struct Case {
        DictionaryTable* t;
        int field;
        const char* value;
        bool valid;
        const char* text;
    };
    const char* activo = "The value of EMP:EMP_Activo must be in the list : 'Si','No','Pasivo'.";
    const char* tipo = "The value of HSD:TIPO must be in the list : 'Trabajadas','Devueltas'.";
    const Case cases[] = {
        {&d.empleados, EMP::EMP_Activo, "S", true, activo}, {&d.empleados, EMP::EMP_Activo, "N", true, activo},
        {&d.empleados, EMP::EMP_Activo, "P", true, activo}, {&d.empleados, EMP::EMP_Activo, "p", false, activo},
        {&d.empleados, EMP::EMP_Activo, " ", false, activo}, {&d.empleados, EMP::EMP_Activo, "X", false, activo},
        {&d.horadev, HSD::TIPO, "T", true, tipo},           {&d.horadev, HSD::TIPO, "D", true, tipo},
        {&d.horadev, HSD::TIPO, "d", false, tipo},          {&d.horadev, HSD::TIPO, "", false, tipo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t->label() + " '" + c.value + "'");
        shown_.clear();
        c.t->record().clear();
        c.t->record().setText(c.field, c.value);
        EXPECT_EQ(c.t->file().validateField(c.field, false), c.valid ? Level::Benign : Level::Notify);
        EXPECT_TRUE(shown_.empty());
        if (c.valid) continue;
        EXPECT_NE(c.t->file().validateField(c.field, true), Level::Benign);
        ASSERT_EQ(shownIds(), std::vector<int>{core::msg::kFieldNotInList});
        EXPECT_EQ(shown_[0].title, "Value Error");
        EXPECT_EQ(shown_[0].text, c.text);
    }
    // Only these fields are checked.
    d.empleados.record().clear();
    d.empleados.record().setText(EMP::EMP_Activo, "S");
    int failed = -1;
    // A record with only a valid EMP_Activo passes the record check, and `failed` is set to 0 when
    // no field fails.
    EXPECT_EQ(d.empleados.file().validateRecord(&failed, true), Level::Benign);
    EXPECT_EQ(failed, 0);
}

// ---- Relations ---------------------------------------------------------------------------------

TEST_F(Tables, SiteWithPlacesCannotGo) {
    // Site 2 has a place, an assignment and a card. LUGAR restricts both deleting the site and
    // changing its code, and the refused update puts code 2 back in the buffer. The place is then
    // deleted through the file manager, which applies no relation rules. After that the site goes,
    // and its assignment and card rows stay, since those relations restrict nothing.
    ASSERT_EQ(d.sedeReloj.relate().open(), Level::Benign);
    d.lugar.file().useFile();
    d.sedeRelojEmp.file().useFile();
    d.tarjeta.file().useFile();
    addSite(1, "Central");
    addSite(2, "Hospital");
    addPlace(10, 2);
    addAssignment(2, 10, 1023);
    data::Record& card = d.tarjeta.record();
    card.clear();
    card.setInteger(TAR::TAR_Legajo, 1023);
    card.setInteger(TAR::TAR_Reloj, 2);
    card.setInteger(TAR::TAR_Codigo, 77);
    ASSERT_EQ(d.tarjeta.table().add(), 0);

    d.sedeReloj.record().setInteger(SED::SED_Codigo, 2);
    ASSERT_EQ(d.sedeReloj.file().fetch(SED::PK_SEDE_RELOJ), Level::Benign);
    EXPECT_NE(d.sedeReloj.relate().deleteRecord(), Level::Benign);
    ASSERT_EQ(shownIds(), std::vector<int>{core::msg::kRestrictDelete});
    EXPECT_EQ(shown_[0].text, "This record is referenced from the file LUGAR. This record cannot be deleted "
                              "while these references exist.");
    EXPECT_EQ(d.sedeReloj.table().records(), 2);

    // Its code cannot change either.
    shown_.clear();
    d.sedeReloj.record().setInteger(SED::SED_Codigo, 5);
    EXPECT_NE(d.sedeReloj.relate().update(), Level::Benign);
    ASSERT_EQ(shownIds(), std::vector<int>{core::msg::kRestrictUpdate});
    EXPECT_NE(shown_[0].text.find("from the file LUGAR."), std::string::npos);
    EXPECT_EQ(d.sedeReloj.record().integer(SED::SED_Codigo), 2);

    // Once its place is gone the site goes, though staff and cards still name it.
    shown_.clear();
    d.lugar.record().setInteger(LUG::LUG_Codigo, 10);
    ASSERT_EQ(d.lugar.file().fetch(LUG::PK_LUGAR), Level::Benign);
    ASSERT_EQ(d.lugar.file().deleteRecord(), Level::Benign);  // directly: the place keeps its staff
    d.sedeReloj.record().setInteger(SED::SED_Codigo, 2);
    ASSERT_EQ(d.sedeReloj.file().fetch(SED::PK_SEDE_RELOJ), Level::Benign);
    EXPECT_EQ(d.sedeReloj.relate().deleteRecord(), Level::Benign);
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(d.sedeReloj.table().records(), 1);
    EXPECT_EQ(d.sedeRelojEmp.table().records(), 1);
    EXPECT_EQ(d.tarjeta.table().records(), 1);
    d.sedeReloj.relate().close();
}

// Changing the code of a place with staff is refused. The buffer gets the old code 10 back, and
// code 12 is not in the table. The same change on place 11, which has no staff, is written, and
// deleting place 10 is refused because of SEDE_RELOJ_EMP.
TEST_F(Tables, PlaceWithStaffKeepsItsCode) {
    ASSERT_EQ(d.lugar.relate().open(), Level::Benign);
    d.sedeRelojEmp.file().useFile();
    addPlace(10, 1);
    addPlace(11, 1);
    addAssignment(1, 10, 1023);

    d.lugar.record().setInteger(LUG::LUG_Codigo, 10);
    ASSERT_EQ(d.lugar.file().fetch(LUG::PK_LUGAR), Level::Benign);
    d.lugar.record().setInteger(LUG::LUG_Codigo, 12);
    d.lugar.record().setText(LUG::LUG_EMAIL, "nuevo@tarvo.example");
    EXPECT_NE(d.lugar.relate().update(), Level::Benign);
    ASSERT_EQ(shownIds(), std::vector<int>{core::msg::kRestrictUpdate});
    EXPECT_EQ(shown_[0].title, "Referential Integrity Update Error");
    EXPECT_EQ(shown_[0].text, "This record is referenced from the file SEDE_RELOJ_EMP. Linking field(s) have been "
                              "restricted from change and have been reset to original values.");
    EXPECT_EQ(d.lugar.record().integer(LUG::LUG_Codigo), 10) << "the old code is back in the buffer";
    d.lugar.record().setInteger(LUG::LUG_Codigo, 12);
    EXPECT_EQ(d.lugar.file().tryFetch(LUG::PK_LUGAR), Level::Notify) << "nothing was written";

    // The same change is allowed for the place without staff, and a delete with staff is not.
    shown_.clear();
    d.lugar.record().setInteger(LUG::LUG_Codigo, 11);
    ASSERT_EQ(d.lugar.file().fetch(LUG::PK_LUGAR), Level::Benign);
    d.lugar.record().setInteger(LUG::LUG_Codigo, 12);
    EXPECT_EQ(d.lugar.relate().update(), Level::Benign);
    d.lugar.record().setInteger(LUG::LUG_Codigo, 10);
    ASSERT_EQ(d.lugar.file().fetch(LUG::PK_LUGAR), Level::Benign);
    EXPECT_NE(d.lugar.relate().deleteRecord(), Level::Benign);
    ASSERT_EQ(shownIds(), std::vector<int>{core::msg::kRestrictDelete});
    EXPECT_NE(shown_[0].text.find("SEDE_RELOJ_EMP"), std::string::npos);
    d.lugar.relate().close();
}

TEST_F(Tables, RelationsAsDeclared) {
    // Lists the related file of each relation in declaration order. A "*" marks a relation that is
    // not keyed.
    auto related = [](DictionaryTable& t) {
        std::vector<std::string> labels;
        for (const data::Relation& r : t.relate().relations())
            labels.push_back(r.related->name() + (r.keyed() ? "" : "*"));
        return labels;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(related(d.tarjeta), (V{"Emplea", "EMPLEADOS*", "SEDE_RELOJ"}));
    EXPECT_EQ(related(d.sedeRelojEmp), (V{"Emplea*", "EMPLEADOS*", "LUGAR*", "SEDE_RELOJ*"}));
    EXPECT_EQ(related(d.sedeReloj), (V{"SEDEINI", "LGRELOJ*", "LUGAR", "TARJETA*", "SEDE_RELOJ_EMP"}));
    EXPECT_EQ(related(d.lugar), (V{"SEDE_RELOJ_EMP", "SEDE_RELOJ*"}));
    EXPECT_EQ(related(d.sedeini), (V{"SEDE_RELOJ*"}));
    EXPECT_EQ(related(d.empleados), (V{"SEDE_RELOJ_EMP", "TARJETA"}));
    EXPECT_EQ(related(d.lgreloj), (V{"SEDE_RELOJ"}));
    EXPECT_EQ(related(d.horadev), (V{"Emplea*"}));
    EXPECT_EQ(related(d.emplea), (V{"HORADEV", "TARJETA*", "SEDE_RELOJ_EMP"}));
    EXPECT_EQ(related(d.emplea2), related(d.emplea)) << "the alias uses Emplea's relations";
    for (DictionaryTable* t : {&d.reloj, &d.hisreloj, &d.tmpPersonal, &d.tmpReloj, &d.tmpUsosMultiples})
        EXPECT_TRUE(related(*t).empty()) << t->label();
    // Across every table, only two relations restrict anything, each on both delete and update,
    // which makes 4.
    int restricted = 0;
    for (int i = 0; i < Dictionary::kTables; ++i)
        for (const data::Relation& r : d.at(i).relate().relations())
            restricted += (r.onDelete == data::Rule::Restrict) + (r.onUpdate == data::Rule::Restrict);
    EXPECT_EQ(restricted, 4) << "site-place and place-staff, on delete and on update";
}

// ---- Stamps and the alias ----------------------------------------------------------------------

TEST_F(Tables, HoursReturnedRowsAreStamped) {
    // An insert stamps only the creation: today's date, and a time between the clock readings
    // taken before and after it. An update stamps the change and leaves the creation stamp alone.
    // A direct add on the table is stamped too, even with TIPO holding "x", which this path does
    // not validate. HDESDE changes before each direct add; adding the same buffer a second time is
    // refused as a duplicate.
    ASSERT_EQ(d.horadev.table().create(), 0);
    ASSERT_EQ(d.horadev.relate().open(), Level::Benign);
    data::Record& r = d.horadev.record();
    r.clear();
    r.setText(HSD::SERVILEG, "1023");
    r.setInteger(HSD::FECHA, core::makeDate(3, 5, 2011));
    r.setInteger(HSD::HDESDE, core::makeTime(9, 0));
    r.setText(HSD::TIPO, "D");
    r.setInteger(HSD::MINUTOS, 120);
    const core::Time before = core::clockTime();
    ASSERT_EQ(d.horadev.file().insert(), Level::Benign);
    const core::Time after = core::clockTime();
    EXPECT_EQ(core::errorCode(), 0);
    ASSERT_EQ(d.horadev.file().fetch(HSD::PK_HORADEV), Level::Benign);
    const auto added = r.integer(HSD::HOR_ALTA);
    EXPECT_EQ(r.integer(HSD::FEC_ALTA), core::today());
    EXPECT_GE(added, before);
    EXPECT_LE(added, after);
    EXPECT_EQ(r.integer(HSD::FEC_MODIF), 0) << "an add stamps only the creation";
    EXPECT_EQ(r.integer(HSD::HOR_MODIF), 0);

    r.setInteger(HSD::MINUTOS, 90);
    ASSERT_EQ(d.horadev.file().update(), Level::Benign);
    ASSERT_EQ(d.horadev.file().fetch(HSD::PK_HORADEV), Level::Benign);
    EXPECT_EQ(r.integer(HSD::FEC_MODIF), core::today());
    EXPECT_GE(r.integer(HSD::HOR_MODIF), added);
    EXPECT_EQ(r.integer(HSD::HOR_ALTA), added) << "a put leaves the creation stamp";

    // Direct statements on the thread's instance are stamped too.
    r.setInteger(HSD::HDESDE, core::makeTime(14, 0));
    r.setInteger(HSD::FEC_ALTA, 0);
    r.setInteger(HSD::FEC_MODIF, 0);
    r.setText(HSD::TIPO, "x");  // not validated on this path
    ASSERT_EQ(d.horadev.table().add(), 0);
    ASSERT_EQ(d.horadev.table().fetch(HSD::PK_HORADEV), 0);
    EXPECT_EQ(r.integer(HSD::FEC_ALTA), core::today());
    EXPECT_EQ(r.integer(HSD::FEC_MODIF), 0);
    // A refused add still reports its own result.
    EXPECT_EQ(d.horadev.table().add(), core::errc::kDuplicateKey);
    EXPECT_EQ(core::errorCode(), core::errc::kDuplicateKey);
    d.horadev.relate().close();

    // The thread's instance is stamped whether or not its managers exist.
    DataDictionaryKill();
    data::Table& t = d.horadev.table();
    ASSERT_EQ(t.open(), 0);
    r.setInteger(HSD::HDESDE, core::makeTime(16, 0));
    r.setInteger(HSD::FEC_ALTA, 0);
    ASSERT_EQ(t.add(), 0);
    ASSERT_EQ(t.fetch(HSD::PK_HORADEV), 0);
    EXPECT_EQ(r.integer(HSD::FEC_ALTA), core::today());
    t.close();
}

// EMPLEA2 is an alias of Emplea with a buffer of its own. The fetch by KEY4 finds "munoz sofia"
// but not the partial "munoz", though the stored name is in capitals. Emplea's buffer keeps its
// fetched row and its unsaved change to DOMICI_SUE.
TEST_F(Tables, SecondPayrollBufferIsIndependent) {
    createPayroll();
    addPayrollEmployee("1023", "NUNEZ ANDRES");
    addPayrollEmployee("2015", "MUNOZ SOFIA");
    ASSERT_EQ(d.emplea.relate().open(), Level::Benign);
    d.emplea.record().setText(EPD::RCOD1_SUE, "1023");
    ASSERT_EQ(d.emplea.file().fetch(EPD::KEY1_SUE), Level::Benign);
    d.emplea.record().setText(EPD::DOMICI_SUE, "en pantalla");
    const data::Record held = d.emplea.record();

    ASSERT_EQ(d.emplea2.relate().open(), Level::Benign);
    d.emplea2.record().setText(EMP2::NOMBRE_SUE, "munoz");
    ASSERT_EQ(d.emplea2.file().tryFetch(EMP2::KEY4_SUE), Level::Notify) << "a key fetch wants the whole name";
    d.emplea2.record().setText(EMP2::NOMBRE_SUE, "munoz sofia");
    ASSERT_EQ(d.emplea2.file().fetch(EMP2::KEY4_SUE), Level::Benign);
    EXPECT_EQ(d.emplea2.record().text(EMP2::RCOD1_SUE), "2015");
    EXPECT_TRUE(d.emplea.record() == held);
    EXPECT_EQ(d.emplea2.file().name(), "EMPLEA2");
    EXPECT_EQ(d.emplea2.file().aliasOf(), &d.emplea.file());
    d.emplea2.relate().close();
    d.emplea.relate().close();
}

// ---- The clock file ----------------------------------------------------------------------------

TEST_F(Tables, ClockLinesAndTheNameTakenAtOpen) {
    // A.TXT holds a full line ending in CR LF, a short line ending in LF only, a Ctrl-Z followed
    // by a line, and a final Ctrl-Z. B.TXT is written so that a name set after the open can be
    // told apart.
    std::ofstream(dir_ / "c" / "reloj" / "A.TXT", std::ios::binary)
        << "01234 05/03/2011 07:58      \r\n"
        << "00077 06/03/2011 18:05\n"
        << "\x1a" << "99999 01/01/2011 00:00      \r\n"
        << "\x1a";
    std::ofstream(dir_ / "c" / "reloj" / "B.TXT", std::ios::binary) << "00001 07/03/2011 08:00      \r\n";
    setClockFileName("C:\\RELOJ\\A.TXT");
    // The stored name is padded to 40 characters.
    EXPECT_EQ(clockFileName().size(), 40u);
    ASSERT_EQ(d.tmpReloj.relate().open(), Level::Benign);
    setClockFileName("C:\\RELOJ\\B.TXT");  // too late for the open file
    data::Table& t = d.tmpReloj.table();
    // set(-1, true) followed by next reads the lines in file order.
    ASSERT_EQ(t.set(-1, true), 0);
    ASSERT_EQ(t.next(), 0);
    const data::Record& r = t.record();
    // Each line is split into fields. The card "01234" reads as text or as the number 1234, the
    // date is split into day, month and year, and the time into hour and minute.
    EXPECT_EQ(r.text(TPR::TARJETA), "01234");
    EXPECT_EQ(r.integer(TPR::TARJETA), 1234);
    EXPECT_EQ(r.text(TPR::FECHA), "05/03/2011");
    EXPECT_EQ(r.text(TPR::DIA), "05");
    EXPECT_EQ(r.text(TPR::MES), "03");
    EXPECT_EQ(r.text(TPR::ANO), "2011");
    EXPECT_EQ(r.text(TPR::HHORA), "07:58");
    EXPECT_EQ(r.text(TPR::GHH), "07");
    EXPECT_EQ(r.text(TPR::GMM), "58");
    EXPECT_EQ(r.text(TPR::HORITA), "07:58");
    ASSERT_EQ(t.next(), 0);
    EXPECT_EQ(r.text(TPR::TARJETA), "00077");
    EXPECT_EQ(r.text(TPR::HHORA), "18:05");
    EXPECT_EQ(r.text(TPR::RELLENO), "     ") << "a short line is blank-padded";
    ASSERT_EQ(t.next(), 0) << "a line after an old Ctrl-Z is read";
    EXPECT_EQ(r.text(TPR::TARJETA), "99999");
    EXPECT_EQ(t.next(), core::errc::kRecordNotAvailable) << "the Ctrl-Z at the end is no line";
    d.tmpReloj.relate().close();

    ASSERT_EQ(d.tmpReloj.relate().open(), Level::Benign);
    ASSERT_EQ(t.set(-1, true), 0);
    ASSERT_EQ(t.next(), 0);
    EXPECT_EQ(r.text(TPR::TARJETA), "00001") << "a new open takes the new name";
    d.tmpReloj.relate().close();
}


// ---- The demo environment ----------------------------------------------------------------------

TEST(DemoEnvironment, BuildsAnInstallationTheTablesRead) {
    // The demo environment is built for site 2 in a folder of its own, outside the fixture, so
    // this test builds and removes its own dictionary.
    const fs::path dir = testsupport::makeTempFolder("demo");

    demo::Options options;
    options.folder = dir;
    options.site = 2;
    demo::Summary summary;
    std::string error;
    ASSERT_TRUE(demo::build(options, summary, error)) << error;
    // Building again without force fails, and the error mentions "--force". Building with force
    // then succeeds over the existing environment.
    EXPECT_FALSE(demo::build(options, summary, error)) << "an existing environment is not overwritten";
    EXPECT_NE(error.find("--force"), std::string::npos) << error;
    options.force = true;
    ASSERT_TRUE(demo::build(options, summary, error)) << error;

    EXPECT_TRUE(fs::exists(dir / "Tarvo.app"));
    EXPECT_TRUE(fs::is_directory(dir / "c" / "pdf")) << "the daily sheets' PDF folder";
    // The workstation's Reloj.ini records the site that was asked for.
    EXPECT_EQ(core::readIniEntry(dir / "c" / "windows" / "Reloj.ini", "General", "Sede"), "2");
    EXPECT_EQ(summary.sites, 3);
    EXPECT_EQ(summary.employees, 12);
    EXPECT_GT(summary.storedPunches, 0);
    EXPECT_GT(summary.newPunches, 0);
    // For site 2, the clock file is C:\RELOJ\MARCAS2.TXT, and it resolves to the file the build
    // reports.
    EXPECT_EQ(core::clip(clockFileName()), "C:\\RELOJ\\MARCAS2.TXT");
    EXPECT_EQ(core::resolvePath("C:\\RELOJ\\MARCAS2.TXT").path, summary.clockFile);

    // Every line of the clock files is 28 characters and a CR LF.
    std::ifstream clock(summary.clockFile, std::ios::binary);
    std::string line;
    int lines = 0;
    while (std::getline(clock, line)) {
        ++lines;
        // getline drops the LF but keeps the CR, so a 28-character line reads as 29. The
        // separators sit at 5, 8, 11, 16 and 19, as in "01234 05/03/2011 07:58".
        ASSERT_EQ(line.size(), 29u) << line;
        EXPECT_EQ(line.back(), '\r');
        EXPECT_EQ(line.substr(5, 1) + line.substr(8, 1) + line.substr(11, 1) + line.substr(16, 1) + line.substr(19, 1),
                  " // :");
    }
    EXPECT_GT(lines, summary.newPunches) << "yesterday's punches come again before today's";

    // No fixture made this thread's managers, so they are built here.
    ThreadDataDictionary managers;
    Dictionary& d = dictionary();
    ASSERT_EQ(d.hisreloj.relate().open(), Level::Benign);
    // The build's stored punches are both in HISRELOJ and in the keyed Reloj file.
    EXPECT_EQ(d.hisreloj.table().records(), summary.storedPunches);
    ASSERT_EQ(d.reloj.relate().open(), Level::Benign);
    EXPECT_EQ(d.reloj.table().records(), summary.storedPunches);
    ASSERT_EQ(d.sedeini.relate().open(), Level::Benign);
    d.sedeini.record().setInteger(SEI::SEI_Sede, 1);
    ASSERT_EQ(d.sedeini.file().fetch(SEI::PK_SEDEINI), Level::Benign);
    EXPECT_EQ(d.sedeini.record().integer(SEI::SEI_Reloj), 1) << "site 1 is the supervisor site";
    EXPECT_EQ(d.sedeini.record().text(SEI::SEI_Modificar_Datos), "S");

    // The cards of clock 2 joined to the payroll employees, by the employee number written as
    // four digits; the payroll file's driver hands their names over in the program's code page.
    ASSERT_EQ(d.tarjeta.relate().open(), Level::Benign);
    // The cards of clock 2, in IX_Reloj_Tarjeta order, are joined to Emplea through TARJETA's
    // relation to it, so each step also fills the payroll buffer. The expected names are converted
    // to CP1252 because the payroll driver hands names over in that code page.
    data::View cards(d.tarjeta.file());
    cards.setOrder(TAR::IX_Reloj_Tarjeta);
    cards.setRange({std::int64_t{2}});
    const data::Relation* toPayroll = d.tarjeta.relate().relationTo(d.emplea.relate());
    ASSERT_NE(toPayroll, nullptr);
    cards.addJoin(*toPayroll);
    ASSERT_EQ(cards.open(), Level::Benign);
    ASSERT_EQ(cards.reset(), 0);
    std::vector<std::string> names;
    while (cards.next() == 0) names.push_back(std::string(core::clip(d.emplea.record().text(EPD::NOMBRE_SUE))));
    EXPECT_EQ(names, (std::vector<std::string>{core::utf8ToCp1252("IBÁÑEZ, MARTÍN"), core::utf8ToCp1252("MUÑOZ, SOFÍA"),
                                               core::utf8ToCp1252("RODRÍGUEZ, ÁNGEL"), core::utf8ToCp1252("GARCÍA, INÉS")}));
    cards.close();

    // The clock file reads through its table, and each card has its row on that clock.
    ASSERT_EQ(d.tmpReloj.relate().open(), Level::Benign);
    data::Table& t = d.tmpReloj.table();
    ASSERT_EQ(t.set(-1, true), 0);
    int read = 0;
    // Every line of the clock file must name a card that exists on clock 2, and the table must
    // read as many lines as getline counted above.
    while (t.next() == 0) {
        ++read;
        d.tarjeta.record().setInteger(TAR::TAR_Reloj, 2);
        d.tarjeta.record().setInteger(TAR::TAR_Codigo, t.record().integer(TPR::TARJETA));
        EXPECT_EQ(d.tarjeta.file().tryFetch(TAR::IX_Reloj_Tarjeta), Level::Benign) << t.record().text(TPR::TARJETA);
    }
    EXPECT_EQ(read, lines);
    // Without a fixture, the dictionary, the settings file and the folder are released here, in
    // that order.
    DataDictionaryKill();
    core::appIni().close();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace attendance
