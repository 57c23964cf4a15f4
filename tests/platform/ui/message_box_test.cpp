// Message boxes: the asking thread waits for the operator's answer; the error manager's
// messages and halting go through them.
#include <atomic>
#include <cstdio>

#include "platform/core/errors.h"
#include "platform/ui/message_box.h"
#include "ui_test_support.h"

namespace uitest {
namespace {

using ui::ControlType;
using ui::EventKind;
using ui::WindowKind;

TEST_F(UiTest, MessageBlocksItsThreadUntilTheOperatorAnswers) {
    std::atomic<int> answer{-1};
    startWindow(
        log, WindowKind::MdiChild, "Pregunta",
        [](ui::Window& w) { w.add(ControlType::Button, "?ASK", {0, 0, 40, 14}, "&Preguntar"); },
        [&](ui::Window&, const ui::Event& e) {
            // The box is asked for on the window's own thread, so that thread sits inside
            // message() until an answer comes; button 2, &No, is the default.
            if (e.kind == EventKind::Accepted)
                answer = ui::message("¿Borra el registro?", " MENSAJE AL OPERADOR", ui::Icon::Question, "&Si|&No", 2);
        });
    const ui::WindowId win = op.waitForWindow("Pregunta");
    op.press(win, "?ASK");
    auto box = op.waitForDialog();
    EXPECT_EQ(box->kind, ui::DialogKind::Message);
    EXPECT_EQ(box->text, "¿Borra el registro?");
    EXPECT_EQ(box->caption, " MENSAJE AL OPERADOR");
    EXPECT_EQ(box->icon, ui::Icon::Question);
    EXPECT_EQ(box->buttons, (std::vector<std::string>{"&Si", "&No"}));
    EXPECT_EQ(box->defaultButton, 2);
    // The box belongs to the window that asked and is shown on that window's thread.
    EXPECT_EQ(box->thread, op.view(win).thread);
    EXPECT_EQ(box->owner, win);
    // While the box waits, the window's thread handles nothing else.
    ASSERT_TRUE(ui::post(win, ui::Event{EventKind::User, 0, 0, 5}));
    op.waitIdle();
    EXPECT_EQ(answer, -1);
    EXPECT_FALSE(log.contains("User code=5"));
    // Answering by label gives the button's 1-based position, &Si being 1; once message() returns,
    // the thread handles the queued User event.
    op.answer(box, "&Si");
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(log.contains("User code=5"));
}

// labels is the button text expected in shown order, defaultIndex the 1-based position of
// defaultButton among them, and pressed the label to answer with, given with or without the &.
struct StdCase {
    ui::Buttons buttons;
    ui::Button defaultButton;
    std::vector<std::string> labels;
    int defaultIndex;
    const char* pressed;
    ui::Button expected;
};

class StandardButtons : public UiTest, public ::testing::WithParamInterface<StdCase> {};

TEST_P(StandardButtons, AnswerIsTheButtonPressed) {
    const StdCase c = GetParam();
    std::atomic<int> answer{0};
    ui::start([&] { answer = static_cast<int>(ui::message("texto", "titulo", ui::Icon::Warning, c.buttons, c.defaultButton)); });
    auto box = op.waitForDialog();
    EXPECT_EQ(box->buttons, c.labels);
    EXPECT_EQ(box->defaultButton, c.defaultIndex);
    op.answer(box, c.pressed);
    op.waitAllEnded();
    EXPECT_EQ(answer, static_cast<int>(c.expected));
}

// The labels follow one fixed order whatever the order in the expression: Cancel | Ok still shows
// &OK then &Cancel, so its default, Cancel, is at position 2.
INSTANTIATE_TEST_SUITE_P(
    Table, StandardButtons,
    ::testing::Values(StdCase{ui::Button::Ok, ui::Button::Ok, {"&OK"}, 1, "OK", ui::Button::Ok},
                      StdCase{ui::Button::Yes | ui::Button::No, ui::Button::No, {"&Yes", "&No"}, 2, "&No", ui::Button::No},
                      StdCase{ui::Button::Yes | ui::Button::No | ui::Button::Cancel, ui::Button::Yes,
                              {"&Yes", "&No", "&Cancel"}, 1, "Cancel", ui::Button::Cancel},
                      StdCase{ui::Button::Cancel | ui::Button::Ok, ui::Button::Cancel, {"&OK", "&Cancel"}, 2, "OK",
                              ui::Button::Ok},
                      StdCase{ui::Button::Abort | ui::Button::Retry | ui::Button::Ignore, ui::Button::Retry,
                              {"&Abort", "&Retry", "&Ignore"}, 2, "&Ignore", ui::Button::Ignore}));

TEST_F(UiTest, ErrorManagerShowsItsMessagesAsBoxes) {
    core::ErrorManager errors;
    ui::installErrorDisplay(errors);
    struct Case {
        int id;
        const char* answer;  // nullptr: a box with OK only
        ui::Icon icon;
        core::Level level;
    };
    const Case cases[] = {
        {core::msg::kConfirmDelete, "&Yes", ui::Icon::Question, core::Level::Benign},
        {core::msg::kConfirmDelete, "&No", ui::Icon::Question, core::Level::Cancel},
        {core::msg::kDuplicateKey, nullptr, ui::Icon::Warning, core::Level::User},
        {core::msg::kNoRecords, nullptr, ui::Icon::Information, core::Level::Notify},
    };
    for (const Case& c : cases) {
        std::atomic<int> level{-1};
        // throwMessage runs on a UI thread because it waits for the box; it returns the level the
        // answer maps to.
        ui::start([&] { level = static_cast<int>(errors.throwMessage(c.id, "PK_SEDE")); });
        auto box = op.waitForDialog();
        // compose builds the text and title from the same id and PK_SEDE argument, so the box must
        // show exactly those.
        const core::ShownMessage shown = errors.compose(c.id, "PK_SEDE");
        EXPECT_EQ(box->text, shown.text);
        EXPECT_EQ(box->caption, shown.title);
        EXPECT_EQ(box->icon, c.icon) << c.id;
        // Confirming a delete asks Yes or No, Yes giving Benign and No giving Cancel; the other
        // two messages show OK only.
        if (c.answer) {
            EXPECT_EQ(box->buttons, (std::vector<std::string>{"&Yes", "&No"}));
            op.answer(box, c.answer);
        } else {
            EXPECT_EQ(box->buttons, (std::vector<std::string>{"&OK"}));
            op.answer(box, 1);
        }
        op.waitAllEnded();
        EXPECT_EQ(level, static_cast<int>(c.level)) << c.id;
    }
}

// Shows every box on standard error and answers it with its default button.
class PrintingFrontEnd : public ui::HeadlessFrontEnd {
public:
    // The default button is answered at once, so nothing waits on an operator, and each box's
    // caption, icon and text reach standard error for the death test to match.
    void showDialog(std::shared_ptr<ui::DialogRequest> r) override {
        std::fprintf(stderr, "box caption=[%s] icon=%d text=[%s]\n", r->caption.c_str(), static_cast<int>(r->icon),
                     r->text.c_str());
        ui::DialogRequest::Answer a;
        a.button = r->defaultButton;
        r->answer(a);
    }
};

TEST(HaltDeathTest, HaltShowsItsBoxAndEndsTheProcessWithCodeZero) {
    // The threadsafe style runs the child in a freshly started copy of the test binary rather than
    // a fork of this threaded process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child must exit with code 0 after printing a Halt box; the .* in the pattern matches the
    // accented letters whatever bytes they are written as.
    EXPECT_EXIT(
        {
            PrintingFrontEnd fe;
            ui::setFrontEnd(&fe);
            ui::start([] { ui::halt("El programa TARVO ya está en ejecución"); });
            ui::waitAllEnded(std::chrono::seconds(30));
            std::_Exit(3);  // not reached: halt ends the process
        },
        ::testing::ExitedWithCode(0),
        "box caption=\\[Halt\\] icon=4 text=\\[El programa TARVO ya est.* en ejecuci.*n\\]");
}

}  // namespace
}  // namespace uitest
