#include "platform/core/dospath.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/settings.h"

namespace core {
namespace {

namespace fs = std::filesystem;

using testsupport::TempFolder;

void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// Runs the test from another working directory and goes back afterwards.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const fs::path& dir) : saved_(fs::current_path()) {
        fs::current_path(dir);
    }
    ~WorkingDirectory() { fs::current_path(saved_); }

private:
    fs::path saved_;
};

// The tree behind the drives:
//   g/Pers/EMPLEA.DAT, g/Pers/Sub/, g/año/ (UTF-8 on disk), g/DATA/, g/Data/
//   c/PDF/, work/Tarvo.INI (the working directory)
class DosPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        touch(root() / "g" / "Pers" / "EMPLEA.DAT");
        fs::create_directories(root() / "g" / "Pers" / "Sub");
        fs::create_directories(root() / "g" / "a\xC3\xB1o");
        fs::create_directories(root() / "g" / "DATA");
        fs::create_directories(root() / "g" / "Data");
        fs::create_directories(root() / "c" / "PDF");
        touch(root() / "work" / "Tarvo.INI");
        touch(root() / "secret");
        map_.map('g', root() / "g");
        map_.map('C', root() / "c");
    }
    const fs::path& root() const { return tmp_.path(); }

    TempFolder tmp_;
    DriveMap map_;
};

TEST_F(DosPathTest, ResolvesWindowsPathsThroughTheDriveMap) {
    WorkingDirectory cwd(root() / "work");
    const fs::path g = root() / "g";
    struct Case {
        std::string windows;
        fs::path host;  // empty: an error is expected
    };
    const std::vector<Case> cases = {
        // mapped drives, either separator, any case of the letter
        {"g:\\pers\\emplea.dat", g / "Pers" / "EMPLEA.DAT"},
        {"G:/PERS/Emplea.Dat", g / "Pers" / "EMPLEA.DAT"},
        {"g:\\Pers\\EMPLEA.DAT", g / "Pers" / "EMPLEA.DAT"},
        {"c:\\pdf\\parte007.pdf", root() / "c" / "PDF" / "parte007.pdf"},
        {"g:\\", g},
        {"g:", g},
        {"g:pers\\emplea.dat", g / "Pers" / "EMPLEA.DAT"},  // drive-relative: from its root
        {"g:\\\\pers\\\\emplea.dat", g / "Pers" / "EMPLEA.DAT"},
        // blank-padded field, trailing dots and blanks of a name, "." and ".." inside
        {"g:\\pers\\emplea.dat     ", g / "Pers" / "EMPLEA.DAT"},
        {"g:\\pers.\\emplea.dat", g / "Pers" / "EMPLEA.DAT"},
        {"g:\\.\\pers\\sub\\..\\emplea.dat", g / "Pers" / "EMPLEA.DAT"},
        // names that do not exist yet keep their spelling, below an existing folder too
        {"g:\\pers\\Nuevo\\Archivo.TXT", g / "Pers" / "Nuevo" / "Archivo.TXT"},
        {"c:\\PDF\\Parte008.PDF", root() / "c" / "PDF" / "Parte008.PDF"},
        // Windows-1252 letters match their other case on disk, names are UTF-8 there
        {"g:\\A\xD1O", g / "a\xC3\xB1o"},
        {"g:\\a\xF1o\\nuevo", g / "a\xC3\xB1o" / "nuevo"},
        {"g:\\\xC1rea", g / "\xC3\x81rea"},
        // the exact name wins; among names differing only in case the choice is fixed
        {"g:\\Data", g / "Data"},
        {"g:\\data", g / "DATA"},
        // relative paths against the working directory
        {".\\Tarvo.INI", root() / "work" / "Tarvo.INI"},
        {"tarvo.ini", root() / "work" / "Tarvo.INI"},
        {"Tarvo.app", root() / "work" / "Tarvo.app"},
        {"..\\g\\pers\\emplea.dat", g / "Pers" / "EMPLEA.DAT"},
        // errors: no mapping, no drive, escapes from the drive's folder, bad names
        {"x:\\pers\\emplea.dat", {}},
        {"\\pers\\emplea.dat", {}},
        {"/pers/emplea.dat", {}},
        {"\\\\server\\share\\emplea.dat", {}},
        {"g:\\..\\secret", {}},
        {"g:..\\secret", {}},
        {"g:\\pers\\..\\..\\secret", {}},
        {"g:\\pers\\sub\\..\\..\\..\\g\\pers", {}},
        {"g:\\pers\\a:b", {}},
        {"g:\\pers\\...", {}},
        {"g:\\pers\\x\ty", {}},
        {"", {}},
        {"    ", {}},
    };
    for (const Case& c : cases) {
        const ResolvedPath r = map_.resolve(c.windows);
        if (c.host.empty()) {
            EXPECT_FALSE(r.ok()) << c.windows << " -> " << r.path;
            EXPECT_TRUE(r.path.empty()) << c.windows;
        } else {
            EXPECT_TRUE(r.ok()) << c.windows << ": " << r.error;
            EXPECT_EQ(r.path, c.host) << c.windows;
        }
    }
}

TEST_F(DosPathTest, UnmappedDriveNamesTheDrive) {
    const ResolvedPath r = map_.resolve("q:\\datos\\x.dat");
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("Q:"), std::string::npos) << r.error;
    map_.map('q', root() / "c");
    EXPECT_EQ(map_.resolve("q:\\datos\\x.dat").path, root() / "c" / "datos" / "x.dat");
    map_.clear();
    EXPECT_FALSE(map_.resolve("g:\\pers").ok());
}

TEST_F(DosPathTest, DrivesComeFromTheSettings) {
    const fs::path ini = root() / "Tarvo.INI";
    std::ofstream(ini) << "[Drives]\n"
                          "g=" << (root() / "g").string() << "\n"
                          "H:=" << (root() / "c").string() << "\n"
                          "I=\n";
    Settings settings;
    settings.open(ini);

    DriveMap map;
    map.map('Z', root());
    map.load(settings);
    EXPECT_EQ(map.resolve("G:\\PERS").path, root() / "g" / "Pers");
    EXPECT_EQ(map.resolve("h:\\pdf").path, root() / "c" / "PDF");
    EXPECT_FALSE(map.resolve("i:\\x").ok());            // an empty entry maps nothing
    EXPECT_EQ(map.resolve("z:\\secret").path, root() / "secret");  // kept: not in the section

    // The process-wide map behind resolvePath.
    driveMap().clear();
    driveMap().load(settings);
    EXPECT_EQ(resolvePath("g:\\pers\\emplea.dat").path, root() / "g" / "Pers" / "EMPLEA.DAT");
    driveMap().clear();
    EXPECT_FALSE(resolvePath("g:\\pers\\emplea.dat").ok());
}

// A drive the map lacks is reported with the settings file it is missing from, and with the
// reason that file gave nothing when it is missing or refused.
TEST_F(DosPathTest, ADriveWithoutAnEntryNamesTheSettingsFile) {
    const fs::path ini = root() / "Tarvo.INI";
    DriveMap map;
    EXPECT_EQ(map.resolve("c:\\reloj\\m.txt").error, "drive C: is not mapped: no settings file was read");

    std::ofstream(ini) << "[Drives]\nG=" << (root() / "g").string() << "\n";
    Settings settings;
    settings.open(ini);
    map.load(settings);
    EXPECT_EQ(map.resolve("c:\\reloj\\m.txt").error, "drive C: has no entry in [Drives] of " + ini.string());

    Settings missing;
    missing.open(root() / "NONE.INI");
    map.load(missing);
    EXPECT_EQ(map.resolve("c:\\reloj\\m.txt").error,
              "drive C: has no entry in [Drives] of " + (root() / "NONE.INI").string() + ", which does not exist");

    std::ofstream(ini, std::ios::binary) << "[Drives]" << '\0' << "\nC=" << root().string() << "\n";
    Settings refused;
    refused.open(ini);
    map.load(refused);
    EXPECT_EQ(map.resolve("c:\\reloj\\m.txt").error,
              "drive C: has no entry in [Drives] of " + ini.string() + ", which is refused: it holds a NUL byte (byte 9)");
}

}  // namespace
}  // namespace core
