#include "platform/core/settings.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace core {
namespace {

namespace fs = std::filesystem;

// A fresh folder for one test, removed afterwards.
using testsupport::TempFolder;

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeAll(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

std::vector<std::string> folderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Settings, MissingFileStartsEmptyAndIsCreatedByTheFirstUpdate) {
    TempFolder tmp;
    const fs::path file = tmp.path() / "Tarvo.INI";
    Settings ini;
    ini.open(file);
    EXPECT_TRUE(ini.isOpen());
    EXPECT_EQ(ini.file(), file);
    EXPECT_EQ(ini.fetch("Preview", "Zoom", "100"), "100");
    EXPECT_FALSE(ini.has("Preview", "Zoom"));
    EXPECT_FALSE(fs::exists(file));

    ASSERT_TRUE(ini.update("Preview", "Zoom", "75"));
    EXPECT_EQ(readAll(file), "[Preview]\nZoom=75\n");
    // Only the settings file remains: the temporary file of the write was renamed over it.
    EXPECT_EQ(folderNames(tmp.path()), std::vector<std::string>{"Tarvo.INI"});

    ini.close();
    EXPECT_FALSE(ini.isOpen());
    EXPECT_EQ(ini.fetch("Preview", "Zoom", "none"), "none");
    EXPECT_FALSE(ini.update("Preview", "Zoom", "80"));
}

TEST(Settings, NamesMatchWithoutRegardToCaseAndUnknownContentSurvivesAnUpdate) {
    TempFolder tmp;
    const fs::path file = tmp.path() / "Tarvo.INI";
    // Written by hand on Windows: CR LF, comments, a section the program does not know, a
    // duplicate entry, a line without '=', a section name with a Windows-1252 letter.
    const std::string original =
        "; Tarvo settings\r\n"
        "\r\n"
        "; window positions\r\n"
        "[Main]\r\n"
        "XPos=10\r\n"
        "; kept by the operator\r\n"
        "YPos=20\r\n"
        "\r\n"
        "[Custom]\r\n"
        "Color=red\r\n"
        "Color=blue\r\n"
        "JustAWord\r\n"
        "\r\n"
        "[A\xD1O]\r\n"
        "Mes=3\r\n";
    writeAll(file, original);

    Settings ini;
    ini.open(file);
    EXPECT_EQ(ini.fetch("main", "xpos"), "10");
    EXPECT_EQ(ini.fetch("MAIN", "YPOS"), "20");
    EXPECT_EQ(ini.fetch("custom", "color"), "red");  // the first of duplicates
    EXPECT_EQ(ini.fetch("a\xF1o", "MES"), "3");       // "año" finds "AÑO"
    EXPECT_TRUE(ini.has("Custom", "JustAWord"));

    ASSERT_TRUE(ini.update("MAIN", "xpos", "15"));
    ASSERT_TRUE(ini.update("New", "Entry", "x"));
    // Everything is still there, in its order, with its comments and CR LF line ends; the
    // blank lines between sections stay single, and the writer adds one only before a comment
    // inside a section and before a new section.
    const std::string written = readAll(file);
    EXPECT_EQ(written,
              "; Tarvo settings\r\n"
              "\r\n"
              "; window positions\r\n"
              "[Main]\r\n"
              "XPos=15\r\n"
              "\r\n"
              "; kept by the operator\r\n"
              "YPos=20\r\n"
              "\r\n"
              "[Custom]\r\n"
              "Color=red\r\n"
              "Color=blue\r\n"
              "JustAWord\r\n"
              "\r\n"
              "[A\xD1O]\r\n"
              "Mes=3\r\n"
              "\r\n"
              "[New]\r\n"
              "Entry=x\r\n");

    // The layout is stable from then on: a further update changes only its own line.
    ASSERT_TRUE(ini.update("Main", "XPos", "16"));
    std::string expected = written;
    expected.replace(expected.find("XPos=15"), 7, "XPos=16");
    EXPECT_EQ(readAll(file), expected);

    // Another manager reading the file sees the same.
    Settings other;
    other.open(file);
    EXPECT_EQ(other.fetch("main", "XPOS"), "16");
    EXPECT_EQ(other.fetch("custom", "justaword", "absent"), "");
    EXPECT_EQ(other.fetch("Custom", "Color"), "red");
    EXPECT_EQ(readIniEntry(file, "new", "ENTRY"), "x");
}

// The program's own settings file, as an operator keeps it: one blank line between sections.
// Updates, also by programs that reread it between them, leave that layout as it is.
TEST(Settings, UpdatesKeepTheLayoutOfTheFile) {
    TempFolder tmp;
    const fs::path file = tmp.path() / "Tarvo.INI";
    const auto layout = [](const std::string& folder) {
        return "[Drives]\r\nC=/srv/c\r\nG=/srv/g\r\n\r\n[Database]\r\nDriver=sqlite\r\nFolder=" + folder +
               "\r\n\r\n[Program]\r\nLaunchCode=4711\r\n";
    };
    writeAll(file, layout("/srv/db"));
    for (int round = 0; round < 3; ++round) {
        Settings ini;
        ini.open(file);
        const std::string folder = "/srv/db" + std::to_string(round);
        ASSERT_TRUE(ini.update("Database", "Folder", folder));
        EXPECT_EQ(readAll(file), layout(folder)) << round;
    }
}

// A NUL byte would end the parser's reading there and drop every entry after it: the file is
// refused whole, said so, and never overwritten.
TEST(Settings, AFileWithANulByteIsRefused) {
    TempFolder tmp;
    const fs::path file = tmp.path() / "Tarvo.INI";
    const std::string original = std::string("[Drives]\r\nC=/srv/c\r\n") + '\0' + "\r\n[Database]\r\nFolder=/srv/db\r\n";
    writeAll(file, original);
    Settings ini;
    ini.open(file);
    EXPECT_TRUE(ini.exists());
    EXPECT_EQ(ini.problem(), "it holds a NUL byte (byte 21)");
    EXPECT_EQ(ini.fetch("Drives", "C"), "");
    EXPECT_EQ(ini.fetch("Database", "Folder", "none"), "none");
    EXPECT_FALSE(ini.update("Window", "X", "1"));
    EXPECT_EQ(readAll(file), original);

    // A good file says nothing; a missing one neither, but does not exist.
    writeAll(file, "[Drives]\r\nC=/srv/c\r\n");
    EXPECT_EQ(ini.problem(), "");
    EXPECT_EQ(ini.fetch("Drives", "C"), "/srv/c");
    Settings missing;
    missing.open(tmp.path() / "NONE.INI");
    EXPECT_EQ(missing.problem(), "");
    EXPECT_FALSE(missing.exists());
}

TEST(Settings, RemoveDeletesOneEntryAndWritesAtOnce) {
    TempFolder tmp;
    const fs::path file = tmp.path() / "a.ini";
    writeAll(file, "[S]\nA=1\nB=2\n");
    Settings ini;
    ini.open(file);
    EXPECT_TRUE(ini.remove("s", "a"));
    EXPECT_FALSE(ini.has("S", "A"));
    EXPECT_EQ(readAll(file), "[S]\nB=2\n");
    EXPECT_TRUE(ini.remove("S", "Absent"));  // nothing to remove: the entry is absent
    EXPECT_EQ(readAll(file), "[S]\nB=2\n");
}

TEST(Settings, FetchNumberReadsByTheRuntimeRules) {
    TempFolder tmp;
    const fs::path file = tmp.path() / "n.ini";
    writeAll(file, "[N]\nPlain=42\nBlanks=  -7  \nText=abc\nEmpty=\n");
    Settings ini;
    ini.open(file);
    EXPECT_EQ(ini.fetchNumber("n", "plain"), 42);
    EXPECT_EQ(ini.fetchNumber("N", "Blanks"), -7);
    EXPECT_EQ(ini.fetchNumber("N", "Text", 9), 0);   // present but no number
    EXPECT_EQ(ini.fetchNumber("N", "Empty", 9), 0);
    EXPECT_EQ(ini.fetchNumber("N", "Absent", 9), 9);
}

TEST(Settings, AChangeMadeByAnotherProgramIsNotOverwritten) {
    TempFolder tmp;
    const fs::path file = tmp.path() / "shared.ini";
    writeAll(file, "[S]\nA=1\n");
    Settings ini;
    ini.open(file);
    EXPECT_EQ(ini.fetch("S", "A"), "1");

    // An editor rewrites the file while the manager is open (a longer file, so that even a
    // coarse clock tells the versions apart).
    writeAll(file, "[S]\nA=1\nEditor=was here\n");
    EXPECT_EQ(ini.fetch("S", "Editor"), "was here");
    ASSERT_TRUE(ini.update("S", "A", "2"));
    EXPECT_EQ(readAll(file), "[S]\nA=2\nEditor=was here\n");
}

TEST(Settings, TextsThatWouldChangeTheFileStructureAreRefused) {
    TempFolder tmp;
    const fs::path file = tmp.path() / "safe.ini";
    writeAll(file, "[S]\nA=1\n");
    Settings ini;
    ini.open(file);
    struct Case {
        std::string section, entry, value;
    };
    const std::vector<Case> cases = {
        {"S", "A", "x\n[Drives]\nC=/"},
        {"S", "A", "x\ry"},
        {"S", "A", std::string("x\0y", 3)},
        {"S", "A=B", "1"},
        {"S", ";A", "1"},
        {"S", "", "1"},
        {"S]x", "A", "1"},
        {"S\nT", "A", "1"},
        {"", "A", "1"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ini.update(c.section, c.entry, c.value)) << c.section << "/" << c.entry;
    }
    EXPECT_EQ(readAll(file), "[S]\nA=1\n");
    EXPECT_EQ(ini.fetch("S", "A"), "1");
    // Blanks around names and values are dropped, as a read of the file would drop them.
    ASSERT_TRUE(ini.update(" S ", " B ", "  two  "));
    EXPECT_EQ(ini.fetch("S", "B"), "two");
    EXPECT_EQ(readAll(file), "[S]\nA=1\nB=two\n");
}

TEST(Settings, AFailedWriteReportsFalseAndKeepsTheOldValues) {
    TempFolder tmp;
    {
        // The folder of the file does not exist: nothing can be written.
        Settings ini;
        ini.open(tmp.path() / "missing-folder" / "x.ini");
        EXPECT_FALSE(ini.update("S", "A", "1"));
        EXPECT_FALSE(ini.has("S", "A"));
        EXPECT_EQ(ini.fetch("S", "A", "default"), "default");
    }
    {
        // The name is taken by something that is no file: it is never replaced.
        const fs::path dir = tmp.path() / "dir.ini";
        fs::create_directory(dir);
        fs::create_directory(dir / "inside");
        Settings ini;
        ini.open(dir);
        EXPECT_FALSE(ini.update("S", "A", "1"));
        EXPECT_FALSE(ini.remove("S", "A") && ini.has("S", "A"));
        EXPECT_TRUE(fs::is_directory(dir / "inside"));
    }
}

TEST(Settings, AnUpdateThroughASymbolicLinkKeepsTheLink) {
    TempFolder tmp;
    const fs::path real = tmp.path() / "real.ini";
    const fs::path link = tmp.path() / "link.ini";
    writeAll(real, "[S]\nA=1\n");
    fs::create_symlink(real, link);
    Settings ini;
    ini.open(link);
    ASSERT_TRUE(ini.update("S", "A", "2"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readAll(real), "[S]\nA=2\n");
}

TEST(Settings, ManyThreadsUpdateAndReadAtOnce) {
    TempFolder tmp;
    const fs::path file = tmp.path() / "threads.ini";
    Settings ini;
    ini.open(file);
    constexpr int kThreads = 8;
    constexpr int kEntries = 25;
    std::vector<std::thread> threads;
    std::vector<int> mismatches(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string section = "Thread" + std::to_string(t);
            for (int i = 0; i < kEntries; ++i) {
                const std::string entry = "E" + std::to_string(i);
                const std::string value = std::to_string(t * 1000 + i);
                if (!ini.update(section, entry, value)) ++mismatches[t];
                if (ini.fetch(section, entry) != value) ++mismatches[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << t;

    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kEntries; ++i) {
            EXPECT_EQ(readIniEntry(file, "thread" + std::to_string(t), "e" + std::to_string(i)),
                      std::to_string(t * 1000 + i));
        }
    }
}

TEST(Settings, ReadIniEntryReadsOnceWithDefaults) {
    TempFolder tmp;
    const fs::path file = tmp.path() / "Reloj.ini";
    writeAll(file, "[General]\r\nSede = 5 \r\nVacio=\r\n");
    EXPECT_EQ(readIniEntry(file, "general", "SEDE", "0"), "5");
    EXPECT_EQ(readIniEntry(file, "General", "Vacio", "0"), "");  // present and empty
    EXPECT_EQ(readIniEntry(file, "General", "Otro", "0"), "0");
    EXPECT_EQ(readIniEntry(file, "Other", "Sede", "0"), "0");
    EXPECT_EQ(readIniEntry(tmp.path() / "absent.ini", "General", "Sede", "0"), "0");
}

}  // namespace
}  // namespace core
