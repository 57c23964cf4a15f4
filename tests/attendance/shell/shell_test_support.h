// Helpers for the shell's tests: fresh folders with a demo installation, the working folder,
// settings rows, a headless front end that remembers every window it was shown, and real
// `tarvo` processes whose standard error the test reads.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/headless.h"
#include "platform/ui/operator.h"

namespace shelltest {

namespace fs = std::filesystem;

// A fresh folder under the tests' scratch folder, removed afterwards.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "shell");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The folder of this test process's single-instance locks, so that tests running at the same
// time (and a program the developer runs) never meet on the lock. Set as XDG_RUNTIME_DIR.
const fs::path& lockFolder();

// A settings row of SEDEINI.
struct SiteRow {
    int sede = 0;
    int reloj = 0;
    std::string ruta;
    std::string nombre;
    std::string rights = "SSSS";  // LeerReloj, Modificar_Datos, Sacar_Partes, Armar_Partes
};

// A demo installation in a fresh folder (see tools/demo_env).
class DemoInstallation {
public:
    // `days`: the days of punches it holds, up to today.
    explicit DemoInstallation(int site = 1, int days = 1);
    const fs::path& path() const { return folder_.path(); }
    std::int64_t launchCode() const { return launchCode_; }
    const std::string& developerWord() const { return developerWord_; }

    // "C:\windows\Reloj.ini" [General] Sede=<value>; nullopt removes the file.
    void setWorkstationSite(const std::optional<std::string>& value);
    void setTarvoApp(bool present);
    // Adds or replaces the row of SEDEINI for row.sede.
    void putSiteRow(const SiteRow& row);
    // Points the program's databases at a folder that does not exist.
    void breakDatabase();

private:
    TempFolder folder_{"installation"};
    std::int64_t launchCode_ = 0;
    std::string developerWord_;
};

// Makes `folder` the working folder for the life of the object.
class WorkingFolder {
public:
    explicit WorkingFolder(const fs::path& folder);
    ~WorkingFolder();

private:
    fs::path previous_;
};

// The headless front end that also remembers the caption of every window opened.
class RecordingFrontEnd : public ui::HeadlessFrontEnd {
public:
    void windowOpened(ui::WindowId id) override;
    std::vector<std::string> openedCaptions() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> opened_;
};

// The program's main code run in this process on a program thread, on a demo installation,
// with a headless front end; the test acts as the operator.
class ProgramRun {
public:
    ProgramRun();
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Starts the main code with `arguments` in `folder`.
    void start(const fs::path& folder, std::vector<std::string> arguments);
    // Waits for the frame and returns it.
    ui::WindowId frame();
    // Closes the frame and waits until the main code has returned; returns its exit code.
    int closeFrame();
    // Waits until the main code has returned without the frame (its exit code).
    int waitEnded();
    int mainThread() const { return mainThread_; }

    RecordingFrontEnd frontEnd;
    ui::Operator op{&frontEnd};

private:
    std::optional<WorkingFolder> folder_;
    std::atomic<int> exitCode_{-1};
    int mainThread_ = 0;
};

// A real `tarvo` process whose standard error the test reads, without a screen
// (TARVO_FRONT_END=headless) or, given an X display, with its Qt windows there. It is killed
// when the object goes unless it has ended. Once it has ended, however it ended, what it wrote
// last is read too, and a report of its sanitizer there fails the test.
class TarvoProcess {
public:
    TarvoProcess(const fs::path& folder, const std::vector<std::string>& arguments,
                 const std::string& xDisplay = {});
    ~TarvoProcess();
    TarvoProcess(const TarvoProcess&) = delete;
    TarvoProcess& operator=(const TarvoProcess&) = delete;

    // Reads standard error until it holds `text` (true) or the process ends or time runs out.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Reads standard error to its end and reaps the process: its exit code, or nullopt when it
    // was ended by a signal or did not end within `timeout` (then it is killed).
    std::optional<int> waitExit(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    bool running();
    void kill(int signal);
    std::string output() const { return output_; }
    pid_t pid() const { return pid_; }

private:
    bool readSome(std::chrono::steady_clock::time_point deadline);
    // After the process is reaped: reads what is left and fails the test on a sanitizer's report.
    void ended();

    pid_t pid_ = -1;
    int stderr_ = -1;
    bool eof_ = false;
    bool reaped_ = false;
    int status_ = 0;
    bool checked_ = false;
    std::string output_;
};

// Windows-1252 program text as the process writes it (UTF-8).
std::string utf8(const std::string& cp1252);

inline constexpr const char* kWindowOpened = "tarvo: window opened: ";

}  // namespace shelltest
