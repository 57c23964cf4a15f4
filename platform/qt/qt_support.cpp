/*
 * Converts between the program's Windows-1252 text and Qt strings, and the program's key codes and
 * Qt key events and sequences. It also maps the windows' fonts onto free faces, manages the
 * toolkit's translations and finds pictures and standard icons. The translations and the icon
 * folder are state of this file, kept for the GUI thread. setIconFolder must run before
 * pictureFile or icon look anything up. A handle from speakFor must be let go to give the
 * program's own translations back.
 */
#include "platform/qt/qt_support.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QStyle>

#include <cstdlib>
#include <memory>

#include "platform/core/codepage.h"
#include "platform/core/text.h"
#include "platform/report/fonts.h"
#include "platform/ui/keys.h"

namespace qtui {

QString toQt(std::string_view cp1252) { return QString::fromStdString(core::cp1252ToUtf8(cp1252)); }

std::string fromQt(const QString& text) { return core::utf8ToCp1252(text.toStdString()); }

// Only CR LF pairs become a bare LF, the break Qt widgets use, so "a\r\nb" gives "a\nb"; a lone CR
// stays as it is.
QString toQtLines(std::string_view cp1252) {
    QString s = toQt(cp1252);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

// Qt's Unicode line and paragraph separators become LF first, so the last replace turns each of
// them into CR LF as well.
std::string fromQtLines(const QString& text) {
    QString s = text;
    s.replace(QChar::LineSeparator, QChar('\n'));
    s.replace(QChar::ParagraphSeparator, QChar('\n'));
    s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return fromQt(s);
}

namespace {

// Gives the program's code for named keys, function keys, letters and digits, and 0 for any other
// key. Letters map to 'A'..'Z' whatever the case; Shift comes as a separate bit.
int baseKey(int qtKey) {
    using namespace ui::key;
    switch (qtKey) {
        case Qt::Key_Backspace: return Backspace;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return Tab;
        case Qt::Key_Return:
        case Qt::Key_Enter: return Enter;
        case Qt::Key_Shift: return ShiftKey;
        case Qt::Key_Control: return CtrlKey;
        case Qt::Key_Alt: return AltKey;
        case Qt::Key_Escape: return Esc;
        case Qt::Key_Space: return Space;
        case Qt::Key_PageUp: return PgUp;
        case Qt::Key_PageDown: return PgDn;
        case Qt::Key_End: return End;
        case Qt::Key_Home: return Home;
        case Qt::Key_Left: return Left;
        case Qt::Key_Up: return Up;
        case Qt::Key_Right: return Right;
        case Qt::Key_Down: return Down;
        case Qt::Key_Insert: return Insert;
        case Qt::Key_Delete: return Delete;
        case Qt::Key_Apostrophe: return Quote;
        default: break;
    }
    // Qt numbers F1..F12 consecutively, so Qt::Key_F3 gives F1 + 2.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return F1 + (qtKey - Qt::Key_F1);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
    return 0;
}

}  // namespace

// A key with a base code gets Shift, Ctrl and Alt bits. An untranslated key gets no Shift bit,
// since the character already shows its case. It gives 0 when its text is not exactly one Latin-1
// character that typedLetter accepts.
int keyCode(const QKeyEvent& event) {
    const int b = baseKey(event.key());
    int code = b;
    if (!b) {
        // A letter without a key code of its own (ñ, Á) comes as the character it types; its
        // Latin-1 code point is its Windows-1252 byte.
        const QString text = event.text();
        if (text.size() != 1 || text[0].unicode() > 0xFF || !ui::key::typedLetter(static_cast<unsigned char>(text[0].unicode())))
            return 0;
        code = ui::key::character(static_cast<unsigned char>(text[0].unicode()));
        const Qt::KeyboardModifiers m = event.modifiers();
        if (m & Qt::ControlModifier) code |= ui::key::Ctrl;
        if (m & Qt::AltModifier) code |= ui::key::Alt;
        return code;
    }
    const Qt::KeyboardModifiers m = event.modifiers();
    // Qt reports Shift+Tab as Key_Backtab, which baseKey maps to Tab, so the Shift bit is added
    // here from the key itself.
    if ((m & Qt::ShiftModifier) || event.key() == Qt::Key_Backtab) code |= ui::key::Shift;
    if (m & Qt::ControlModifier) code |= ui::key::Ctrl;
    if (m & Qt::AltModifier) code |= ui::key::Alt;
    return code;
}

// Code 0 means no shortcut and gives an empty sequence; any other code goes through the program's
// key name, which QKeySequence parses as text.
QKeySequence keySequence(int code) {
    if (!code) return {};
    QString text = QString::fromStdString(ui::key::name(code));
    return QKeySequence(text);
}

QFont mapFont(const ui::Font& font, const QFont& fallback) {
    QFont f = fallback;
    const std::string name = core::upper(font.name);
    // The windows were laid out for these faces: the free faces with the same letter widths
    // (the ones the report engine prints with) keep every label inside its control. The
    // classic dialog font and an unnamed font are the sans-serif one.
    const bool dialogFont = name.empty() || name == "SYSTEM" || name == "MS SHELL DLG" || name == "MS SHELL DLG 2";
    const std::string family = report::freeFontFamily(dialogFont ? std::string_view("MS Sans Serif") : font.name);
    f.setFamily(toQt(family));
    // The style hint lets Qt choose a similar installed face when the named free family is not
    // present.
    if (family == "Liberation Mono") f.setStyleHint(QFont::Monospace);
    else if (family == "Liberation Serif") f.setStyleHint(QFont::Serif);
    else if (family == "Liberation Sans") f.setStyleHint(QFont::SansSerif);
    // A size of 0 or less keeps the fallback font's point size.
    if (font.size > 0) f.setPointSize(font.size);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    return f;
}

namespace {

// The toolkit's translations of `language`, from the folder the toolkit keeps them in; null
// when it has none.
std::unique_ptr<QTranslator> translationsOf(const std::string& language) {
    if (language.empty()) return nullptr;
    auto t = std::make_unique<QTranslator>();
    // Looks for "qtbase_" plus the locale's name in Qt's translations folder; when no such file
    // loads, nothing is installed.
    if (!t->load(QLocale(QString::fromStdString(language)), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    return t;
}

// The GUI thread's only.
std::string programLanguage;
// Null when no language is set or its translations did not load.
std::unique_ptr<QTranslator> programTranslations;

}  // namespace

// The old translator is removed first, so at most one program translator is installed at a time.
void useLanguage(const std::string& language) {
    if (programTranslations) QCoreApplication::removeTranslator(programTranslations.get());
    programLanguage = language;
    programTranslations = translationsOf(language);
    if (programTranslations) QCoreApplication::installTranslator(programTranslations.get());
}

// Gives null, with nothing to undo, for an empty language or the program's own language. Otherwise
// the dialog's translator replaces the program's until the returned handle's last copy goes.
std::shared_ptr<void> speakFor(const std::string& language) {
    if (language.empty() || language == programLanguage) return nullptr;
    // A text the dialog's language lacks falls back to the toolkit's own, not to the program's.
    if (programTranslations) QCoreApplication::removeTranslator(programTranslations.get());
    std::shared_ptr<QTranslator> own = translationsOf(language);
    if (own) QCoreApplication::installTranslator(own.get());
    // A shared_ptr that owns nullptr still calls its deleter on release, so the handle carries the
    // restoring step.
    return std::shared_ptr<void>(nullptr, [own](void*) {
        if (own) QCoreApplication::removeTranslator(own.get());
        if (programTranslations) QCoreApplication::installTranslator(programTranslations.get());
    });
}

namespace {

// Set before the event loop starts and read on the GUI thread only.
QString& iconFolder() {
    static QString folder;
    return folder;
}

}  // namespace

void setIconFolder(const std::filesystem::path& folder) { iconFolder() = QString::fromStdString(folder.string()); }

Qt::Alignment alignmentOf(ui::Align a) {
    switch (a) {
        // Every case is centred vertically; Left, and any value not listed, aligns left.
        case ui::Align::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
        case ui::Align::Right: return Qt::AlignRight | Qt::AlignVCenter;
        case ui::Align::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QString pictureFile(const std::string& name) {
    if (name.empty()) return {};
    // With an empty icon folder the name stands alone, so it is resolved against the working
    // folder; a file that does not exist gives an empty string.
    const QString file = (iconFolder().isEmpty() ? QString() : iconFolder() + "/") + toQt(name);
    return QFileInfo::exists(file) ? file : QString();
}

QIcon icon(const std::string& name) {
    if (name.empty()) return {};
    // After "std:", the name picks one of the style's standard icons; SP_CustomBase marks that
    // none matched, which gives a null icon.
    if (name.rfind("std:", 0) == 0) {
        const std::string n = name.substr(4);
        QStyle::StandardPixmap p = QStyle::SP_CustomBase;
        if (n == "insert") p = QStyle::SP_FileDialogNewFolder;
        else if (n == "change") p = QStyle::SP_FileDialogDetailedView;
        else if (n == "delete") p = QStyle::SP_TrashIcon;
        else if (n == "first") p = QStyle::SP_MediaSkipBackward;
        else if (n == "pageup") p = QStyle::SP_MediaSeekBackward;
        else if (n == "up") p = QStyle::SP_ArrowUp;
        else if (n == "locate") p = QStyle::SP_FileDialogContentsView;
        else if (n == "down") p = QStyle::SP_ArrowDown;
        else if (n == "pagedown") p = QStyle::SP_MediaSeekForward;
        else if (n == "last") p = QStyle::SP_MediaSkipForward;
        else if (n == "history") p = QStyle::SP_BrowserReload;
        else if (n == "help") p = QStyle::SP_DialogHelpButton;
        if (p == QStyle::SP_CustomBase) return {};
        return QApplication::style()->standardIcon(p);
    }
    // Any other name is a picture file looked up through pictureFile.
    const QString file = pictureFile(name);
    if (file.isEmpty()) return {};
    return QIcon(file);
}

Units Units::of(const QFont& font) {
    QFontMetricsF m(font);
    Units u;
    // These are dialog units: a quarter of the average character width across and an eighth of the
    // line height down. For example, width 6 and height 13 give x 1.5 and y 1.625.
    u.x = m.averageCharWidth() / 4.0;
    u.y = m.height() / 8.0;
    // Metrics of 0 or less fall back to the units of that same 6 by 13 font.
    if (u.x <= 0) u.x = 1.5;
    if (u.y <= 0) u.y = 1.625;
    return u;
}

}  // namespace qtui
