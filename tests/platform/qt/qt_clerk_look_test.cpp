// What a clerk reads on the Qt front end, on a 1280 x 1024 screen under a window manager: a
// button's caption beside its picture where both fit (else the picture, with the caption as tip
// and its &-letter still working), the window's own icon, a message box as wide as its caption,
// and the toolkit's own dialogs in the program's language or in the one a request asks for.
// The screenshots stay in the build folder (screenshots/qt_buttons.png, screenshots/qt_caption_box.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTranslator>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/qt_front_end.h"
#include "platform/qt/qt_support.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/message_box.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "platform/ui/window.h"
#include "tests/support/qt_screen.h"
#include "tests/support/temp_folder.h"

namespace {

using ui::ControlType;

// From the operator's thread: the shown top-level T named `name` (and captioned `title`, when
// given), once the screen shows it. When none comes within the screen's patience the test fails,
// saying which windows there were.
template <class T>
T* waitShown(qtui::QtFrontEnd& fe, const char* name, const QString& title = {}) {
    std::string seen;
    QWidget* found = testsupport::waitForTopLevel(
        fe,
        [&](QWidget& w) {
            auto* t = qobject_cast<T*>(&w);
            return t && t->objectName() == QLatin1String(name) && (title.isNull() || t->windowTitle() == title);
        },
        seen);
    if (!found)
        ADD_FAILURE() << "no " << T::staticMetaObject.className() << " \"" << name << "\""
                      << (title.isNull() ? std::string() : " captioned \"" + title.toStdString() + "\"") << " shown within "
                      << testsupport::kScreenWaitMs / 1000 << " s; the windows were:" << seen;
    return qobject_cast<T*>(found);
}

// What the toolkit's own translations of `language` make of `source` in `context`.
QString toolkitText(const char* language, const char* context, const char* source) {
    QTranslator t;
    if (!t.load(QLocale(QString::fromLatin1(language)), QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return QString::fromLatin1(source);
    const QString text = t.translate(context, source);
    return text.isEmpty() ? QString::fromLatin1(source) : text;
}

TEST(QtClerkLook, ButtonsShowTheirCaptionBesideTheirPictureWhereBothFit) {
    testsupport::QtScreen qt("qt_clerk_look_test", testsupport::kClerkScreen);
    testsupport::TempFolder icons("qt-icons");
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(QColor(20, 120, 40));
    ASSERT_TRUE(picture.save(QString::fromStdString((icons.path() / "verde.png").string())));
    qtui::setIconFolder(icons.path());
    qtui::QtFrontEnd fe;
    ui::Operator op;

    struct Case {
        const char* id;
        ui::Rect rect;
        const char* caption;
        const char* icon;
        const char* tip;
        bool captionShown;
        bool pictureShown;
        QString tipShown;
    };
    const std::vector<Case> cases = {
        {"?INSERT", {8, 8, 60, 16}, "&Insertar", "verde.png", "", true, true, ""},
        {"?EXPORT", {72, 8, 96, 16}, "E&xportar / Imprimir", "verde.png", "", true, true, ""},
        {"?SMALL", {172, 8, 20, 16}, "&Borrar", "verde.png", "", false, true, "Borrar"},
        {"?TIPPED", {196, 8, 20, 16}, "&Cerrar", "verde.png", "Cerrar la ventana", false, true, "Cerrar la ventana"},
        {"?PLAIN", {8, 30, 60, 16}, "&Aceptar", "", "", true, false, ""},
        {"?MISSING", {72, 30, 60, 16}, "&Cancelar", "no-such-picture.png", "", true, false, ""},
    };
    auto program = [&] {
        ui::Window w(ui::WindowKind::Dialog, "Botones");
        w.font({"MS Sans Serif", 8}).at({0, 0, 224, 54}).icon("verde.png");
        for (const Case& c : cases) {
            auto b = w.add(ControlType::Button, c.id, c.rect, c.caption);
            if (*c.icon) b.icon(c.icon);
            if (*c.tip) b.tip(c.tip);
        }
        const int small = w.number("?SMALL");
        w.open();
        ui::Event e;
        while (w.accept(e))
            if (e.kind == ui::EventKind::Accepted && e.control == small) w.close();
    };
    auto operate = [&] {
        const ui::WindowId w = op.waitForWindow("Botones");
        op.waitIdle();
        EXPECT_TRUE(testsupport::layoutFaults(fe, w).empty());
        testsupport::shoot(fe, w, "qt_buttons.png", [&](QWidget& window) {
            EXPECT_FALSE(window.windowIcon().isNull()) << "the window's own picture";
            for (const Case& c : cases) {
                auto* b = qobject_cast<QPushButton*>(fe.controlWidget(w, op.control(w, c.id).number));
                ASSERT_NE(b, nullptr) << c.id;
                QString plain = QString::fromLatin1(c.caption);
                plain.remove(QChar('&'));
                EXPECT_EQ(b->text(), c.captionShown ? QString::fromLatin1(c.caption) : QString()) << c.id;
                EXPECT_EQ(!b->icon().isNull(), c.pictureShown) << c.id;
                EXPECT_EQ(b->toolTip(), c.tipShown) << c.id;
                EXPECT_EQ(b->accessibleName(), plain) << c.id << ": the caption names the button";
                EXPECT_EQ(b->shortcut(), QKeySequence::mnemonic(QString::fromLatin1(c.caption))) << c.id;
            }
        });
        // A button that shows no caption keeps its &-letter as its shortcut (checked above).
        op.press(w, "?SMALL");
        op.waitForWindowClosed("Botones");
    };
    EXPECT_EQ(testsupport::runOperated(fe, program, operate), 0);
}

// A message box is as wide as the window manager needs to write its whole caption.
TEST(QtClerkLook, AMessageBoxIsAsWideAsItsCaption) {
    testsupport::QtScreen qt("qt_clerk_look_test", testsupport::kClerkScreen);
    qt.app().setQuitOnLastWindowClosed(false);  // one box after another
    qtui::QtFrontEnd fe;
    ui::Operator op;
    const std::vector<std::string> captions = {" ENV\xCDO GENERAL DE PARTES POR E-MAIL", " MENSAJE AL OPERADOR"};
    auto program = [&] {
        for (const std::string& caption : captions) ui::message("Listo", caption, ui::Icon::Information);
    };
    auto operate = [&] {
        for (std::size_t i = 0; i < captions.size(); ++i) {
            // This caption's box, on the screen: the one before may still be going.
            QMessageBox* box = waitShown<QMessageBox>(fe, "messageBox", qtui::toQt(captions[i]));
            if (!box) {
                // Whatever box the program shows instead is closed, so that it goes on and ends.
                fe.onGui(
                    [] {
                        for (QWidget* w : QApplication::topLevelWidgets())
                            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) b->done(0);
                    },
                    true);
                continue;
            }
            fe.onGui(
                [&] {
                    QApplication::processEvents();
                    QFont title = box->font();
                    title.setBold(true);
                    title.setPointSizeF(title.pointSizeF() * 1.25);
                    const int captionWidth = QFontMetrics(title).horizontalAdvance(box->windowTitle());
                    // Room for the caption and, beside it, the window manager's icon and buttons.
                    EXPECT_GE(box->width(), captionWidth + 4 * QFontMetrics(title).height())
                        << box->windowTitle().toStdString();
                    EXPECT_TRUE(box->screen()->availableGeometry().contains(box->frameGeometry()));
                    const QRect r = box->frameGeometry();
                    EXPECT_TRUE(testsupport::saveScreenshot(
                        QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage(),
                        "qt_caption_box_" + std::to_string(i + 1) + ".png"));
                    box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->buttons().first()->click();
                },
                true);
        }
    };
    EXPECT_EQ(testsupport::runOperated(fe, program, operate), 0);
}

// The file dialog and the printer set-up speak the program's language (Spanish); a file dialog
// asked for in another language speaks that one while it is open, English included, and the
// program's language comes back after it.
TEST(QtClerkLook, TheToolkitsDialogsSpeakTheProgramsLanguageOrTheRequests) {
    testsupport::QtScreen qt("qt_clerk_look_test");
    qt.app().setQuitOnLastWindowClosed(false);  // one dialog after another
    qtui::useLanguage("es");
    qtui::QtFrontEnd fe;
    ui::Operator op;
    struct Case {
        const char* language;    // the request's
        const char* toolkitAs;   // the translations the dialog must show
    };
    const std::vector<Case> cases = {{"", "es"}, {"de", "de"}, {"nl", "nl"}, {"en", "en"}, {"es", "es"}};
    auto program = [&] {
        for (const Case& c : cases) ui::saveFile("Guardar como...", {}, {{"Texto", "*.txt"}}, {}, {}, c.language);
        ui::printerSetup(std::vector<std::string>{"Planta", "Oficina"});
    };
    auto operate = [&] {
        for (const Case& c : cases) {
            QFileDialog* dialog = waitShown<QFileDialog>(fe, "fileDialog");
            ASSERT_NE(dialog, nullptr) << c.language;
            fe.onGui(
                [&] {
                    auto* buttons = dialog->findChild<QDialogButtonBox*>();
                    ASSERT_NE(buttons, nullptr);
                    const QString cancel = toolkitText(c.toolkitAs, "QPlatformTheme", "Cancel");
                    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), cancel) << c.language;
                    if (std::string(c.toolkitAs) != "en") {
                        EXPECT_NE(cancel, QStringLiteral("Cancel")) << c.toolkitAs;
                    }
                    dialog->reject();
                },
                true);
            op.waitIdle();
        }
        QInputDialog* setup = waitShown<QInputDialog>(fe, "choice");
        ASSERT_NE(setup, nullptr);
        fe.onGui(
            [&] {
                auto* buttons = setup->findChild<QDialogButtonBox*>();
                ASSERT_NE(buttons, nullptr);
                EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), toolkitText("es", "QPlatformTheme", "Cancel"))
                    << "the printer set-up in the program's language after a dialog in another";
                EXPECT_EQ(setup->windowTitle(), toolkitText("es", "QPrintDialog", "Print"));
                EXPECT_EQ(setup->labelText(), toolkitText("es", "QPrintWidget", "Printer"));
                EXPECT_EQ(setup->labelText(), QStringLiteral("Impresora"));
                setup->reject();
            },
            true);
    };
    EXPECT_EQ(testsupport::runOperated(fe, program, operate), 0);
    qtui::useLanguage("");
}

// The question before replacing a file is the toolkit's own, in the language of the file dialog
// it follows (the program's, Spanish, or the one the request asks for), and names the file as
// the file system has it: letters the program's code page has (ñ) and letters it lacks (Ł)
// alike. No shows the file dialog again; Yes takes the file.
TEST(QtClerkLook, TheQuestionBeforeReplacingAFileSpeaksTheDialogsLanguageAndNamesTheFileWhole) {
    testsupport::QtScreen qt("qt_clerk_look_test");
    qt.app().setQuitOnLastWindowClosed(false);  // one dialog after another
    qtui::useLanguage("es");
    testsupport::TempFolder folder("qt-replace");
    struct Case {
        const char* name;       // UTF-8, as the file system has it
        const char* language;   // the request's
        const char* toolkitAs;  // the translations the question must show
    };
    const std::vector<Case> cases = {{"Se\xC3\xB1or A\xC3\xB1o.xls", "", "es"},
                                     {"\xC5\x81\xC3\xB3" "d\xC5\xBA Se\xC3\xB1or.xls", "nl", "nl"}};
    for (const Case& c : cases) std::ofstream(folder.path() / c.name) << "old";
    std::vector<std::optional<std::filesystem::path>> results;
    qtui::QtFrontEnd fe;
    ui::Operator op;
    auto program = [&] {
        for (const Case& c : cases)
            results.push_back(ui::saveFile("Guardar como...", folder.path() / c.name, {}, {}, {}, c.language));
    };
    auto operate = [&] {
        for (const Case& c : cases) {
            const QString name = QString::fromUtf8(c.name);
            const QString path = QString::fromStdString((folder.path() / c.name).string());
            for (bool replace : {false, true}) {
                QFileDialog* dialog = waitShown<QFileDialog>(fe, "fileDialog");
                ASSERT_NE(dialog, nullptr) << c.name;
                fe.onGui(
                    [&] {
                        dialog->selectFile(path);
                        static_cast<QDialog*>(dialog)->accept();  // as the Save button does
                    },
                    true);
                QMessageBox* box = waitShown<QMessageBox>(fe, "messageBox");
                ASSERT_NE(box, nullptr) << c.name << ": the question";
                fe.onGui(
                    [&] {
                        const QString question =
                            toolkitText(c.toolkitAs, "QFileDialog", "%1 already exists.\nDo you want to replace it?");
                        EXPECT_NE(question, QStringLiteral("%1 already exists.\nDo you want to replace it?"))
                            << c.toolkitAs << ": the toolkit's translation";
                        EXPECT_EQ(box->text(), question.arg(name)) << c.name;
                        EXPECT_TRUE(box->text().contains(name)) << "the name as the file system has it";
                        const QList<QAbstractButton*> buttons = box->buttons();
                        ASSERT_EQ(buttons.size(), 2);
                        QStringList labels;
                        for (QAbstractButton* b : buttons) labels << b->text();
                        EXPECT_TRUE(labels.contains(toolkitText(c.toolkitAs, "QPlatformTheme", "&Yes"))) << c.toolkitAs;
                        EXPECT_TRUE(labels.contains(toolkitText(c.toolkitAs, "QPlatformTheme", "&No"))) << c.toolkitAs;
                        if (std::string(c.toolkitAs) == "es") {
                            EXPECT_TRUE(labels.contains(QStringLiteral("&S\u00ED")));
                            EXPECT_TRUE(box->text().contains(QStringLiteral("ya existe")));
                        }
                        EXPECT_EQ(box->defaultButton()->text(), toolkitText(c.toolkitAs, "QPlatformTheme", "&No"))
                            << "No unless the clerk says otherwise";
                        const QString chosen = toolkitText(c.toolkitAs, "QPlatformTheme", replace ? "&Yes" : "&No");
                        for (QAbstractButton* b : buttons)
                            if (b->text() == chosen) {
                                b->click();
                                break;
                            }
                    },
                    true);
                op.waitIdle();
            }
        }
    };
    EXPECT_EQ(testsupport::runOperated(fe, program, operate), 0);
    qtui::useLanguage("");
    ASSERT_EQ(results.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(results[i], std::optional<std::filesystem::path>(folder.path() / cases[i].name)) << cases[i].name;
}

}  // namespace
