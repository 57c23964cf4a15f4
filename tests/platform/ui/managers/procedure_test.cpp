// The runtime's procedure on a program thread: its name recorded while it runs and the
// caller's back after it, its request taken, its tables opened in order before it starts
// (a required one that does not open ends it before any window shows, an optional one does
// not) and closed after its release, on real SQLite tables.
#include "platform/ui/managers/procedure.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/runtime.h"
#include "tests/platform/ui/managers/managers_support.h"

namespace {

using namespace managerstest;
using core::Level;

// A table the database does not hold, which is not made when missing.
const data::TableDecl& missingDecl() {
    static const data::TableDecl d = [] {
        data::TableDecl t = ownersDecl();
        t.label = "MISSING";
        t.externalName = "dbo.MISSING";
        t.createWhenMissing = false;
        return t;
    }();
    return d;
}

// What the procedure saw, written on its thread and read once it has ended.
struct Seen {
    bool started = false;
    std::string nameWhileStarting;
    int request = -1;
    int threadRequestWhileStarting = -1;
    bool itemsOpenWhileStarting = false;
    bool ownersOpenWhileStarting = false;
    bool released = false;
    bool windowOpenAtRelease = true;
    bool itemsOpenAtRelease = false;
    int response = -1;
    std::string nameAfter;
    bool itemsOpenAfter = true;
    bool ownersOpenAfter = true;
};

// One thread's ITEMS, OWNERS and MISSING.
struct ProbeTables {
    Tables t;
    data::Table missing{missingDecl()};
    data::FileManager missingFm{missing, "MISSING"};
    ProbeTables() { missingFm.init(); }
    ~ProbeTables() { missingFm.kill(); }
};

class Probe : public ui::Procedure<ui::WindowManager> {
public:
    Probe(Seen& seen, ProbeTables& t, std::vector<ui::ProcedureTable> tables)
        : Procedure("Probe", std::move(tables), window_), seen_(seen), t_(t) {}

protected:
    Level start() override {
        seen_.started = true;
        seen_.nameWhileStarting = core::appErrors().procedureName();
        seen_.request = request;
        seen_.threadRequestWhileStarting = ui::threadValues().request;
        seen_.itemsOpenWhileStarting = t_.t.items.isOpen();
        seen_.ownersOpenWhileStarting = t_.t.owners.isOpen();
        window_.open();
        setResponse(ui::response::Completed);
        return Level::Benign;
    }

    void release() override {
        seen_.released = true;
        seen_.windowOpenAtRelease = window_.isOpen();
        seen_.itemsOpenAtRelease = t_.t.items.isOpen();
    }

private:
    ui::Window window_{ui::WindowKind::Dialog, "Probe"};
    Seen& seen_;
    ProbeTables& t_;
};

enum class Tried { ItemsAndOwners, MissingOptional, MissingRequired };

std::vector<ui::ProcedureTable> tablesFor(Tried tried, ProbeTables& t) {
    switch (tried) {
        case Tried::ItemsAndOwners:
            return {t.t.itemsFm, t.t.ownersFm};
        case Tried::MissingOptional:
            return {t.t.itemsFm, ui::optionalTable(t.missingFm), t.t.ownersFm};
        case Tried::MissingRequired:
            break;
    }
    return {t.t.itemsFm, t.missingFm, t.t.ownersFm};
}

using ProcedureTest = ManagersTest;

TEST_F(ProcedureTest, NamesItselfTakesItsRequestAndOpensItsTablesAroundItsRun) {
    fill(3);
    // A table that does not open is told through the error manager; no box waits here.
    core::appErrors().setDisplayHook(nullptr);
    struct Case {
        const char* what;
        Tried tried;
        bool starts;
        int response;
    };
    const Case cases[] = {
        {"every table opens", Tried::ItemsAndOwners, true, ui::response::Completed},
        {"an optional table does not open", Tried::MissingOptional, true, ui::response::Completed},
        {"a required table does not open", Tried::MissingRequired, false, ui::response::Cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Seen seen;
        ui::start([&seen, tried = c.tried] {
            ProbeTables t;
            const core::ProcedureName caller("Caller");
            ui::threadValues().request = ui::request::Select;
            Probe probe(seen, t, tablesFor(tried, t));
            seen.response = probe.run();
            seen.nameAfter = core::appErrors().procedureName();
            seen.itemsOpenAfter = t.t.items.isOpen();
            seen.ownersOpenAfter = t.t.owners.isOpen();
        });
        op.waitAllEnded();

        EXPECT_EQ(seen.started, c.starts);
        EXPECT_EQ(seen.response, c.response);
        if (c.starts) {
            EXPECT_EQ(seen.nameWhileStarting, "Probe");
            EXPECT_EQ(seen.request, ui::request::Select);
            EXPECT_EQ(seen.threadRequestWhileStarting, 0) << "the request is taken, not left for the next procedure";
            EXPECT_TRUE(seen.itemsOpenWhileStarting);
            EXPECT_TRUE(seen.ownersOpenWhileStarting) << "a table after an optional one that failed opens all the same";
        }
        // Release comes on every way out, after the window has gone and before the tables
        // close; a required table that did not open closes again what opened before it.
        EXPECT_TRUE(seen.released);
        EXPECT_FALSE(seen.windowOpenAtRelease);
        EXPECT_TRUE(seen.itemsOpenAtRelease);
        EXPECT_FALSE(seen.itemsOpenAfter);
        EXPECT_FALSE(seen.ownersOpenAfter);
        EXPECT_EQ(seen.nameAfter, "Caller") << "the caller's name is current again";
    }
}

}  // namespace
