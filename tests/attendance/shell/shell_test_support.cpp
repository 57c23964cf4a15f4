/*
 * Gives the shell's tests demo installations in temporary folders, edits to their settings files
 * and SEDEINI rows, in-process runs of the main code behind a headless front end that records
 * window captions, and spawned `tarvo` processes whose standard error comes back through a pipe.
 * The lock folder is made once, before any test runs, and exported as XDG_RUNTIME_DIR; each child
 * gets the same value, so all copies started by one test process compete for one lock.
 * TarvoProcess keeps end-of-pipe, reaped and checked flags, so waitExit, kill, running and the
 * destructor can come in any order and the sanitizer check still runs once.
 */
#include "tests/attendance/shell/shell_test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "attendance/dictionary/dictionary.h"
#include "attendance/shell/program.h"
#include "platform/core/codepage.h"
#include "platform/core/runtime_settings.h"
#include "platform/core/settings.h"
#include "platform/ui/runtime.h"
#include "tests/support/sanitizer_report.h"
#include "tests/support/temp_folder.h"
#include "tools/demo_env/demo_env.h"

// Read by TarvoProcess to copy this process's environment into each child.
extern char** environ;

namespace shelltest {

namespace {

fs::path makeFolder(const std::string& prefix) { return testsupport::makeTempFolder(prefix); }

// Before any test runs: the lock lies in a folder of this process's own.
const bool kLockFolderSet = [] {
    lockFolder();
    return true;
}();

void writeFile(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // The stream state is checked after the write, so a file that could not be opened or written
    // throws with its path.
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// Runs `work` on a thread of its own with its own tables, the settings bound to `folder`.
void withTables(const fs::path& folder, const std::function<void()>& work) {
    // The settings are opened before the worker starts and closed after it is joined, even when
    // the work fails, because the exception is caught inside the thread.
    core::appIni().open(folder / "Tarvo.INI");
    core::applyRuntimeSettings(core::appIni());
    std::string failure;
    std::thread t([&] {
        // These tables belong to the worker thread and live exactly as long as it does.
        attendance::ThreadDataDictionary managers;
        try {
            work();
        } catch (const std::exception& e) {
            // An exception escaping a std::thread function would call std::terminate, so only its
            // message crosses to this thread and is thrown again after the join.
            failure = e.what();
        }
    });
    t.join();
    core::appIni().close();
    if (!failure.empty()) throw std::runtime_error(failure);
}

}  // namespace

// ---- Folders ---------------------------------------------------------------------------------

TempFolder::TempFolder(const std::string& prefix) : path_(makeFolder(prefix)) {}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // is left behind.
    fs::remove_all(path_, ec);
}

const fs::path& lockFolder() {
    static const fs::path folder = [] {
        fs::path f = makeFolder("locks");
        ::setenv("XDG_RUNTIME_DIR", f.c_str(), 1);
        return f;
    }();
    (void)kLockFolderSet;
    return folder;
}

// The previous folder is captured before the change; if the change throws, no object exists and
// nothing is restored.
WorkingFolder::WorkingFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }

WorkingFolder::~WorkingFolder() {
    std::error_code ec;
    fs::current_path(previous_, ec);
}

// ---- Demo installation -----------------------------------------------------------------------

DemoInstallation::DemoInstallation(int site, int days) {
    demo::Options options;
    options.folder = folder_.path();
    options.site = site;
    options.days = days;
    demo::Summary summary;
    std::string error;
    // Any build failure becomes an exception carrying the build's own message.
    if (!demo::build(options, summary, error)) throw std::runtime_error("demo installation: " + error);
    core::appIni().close();
    launchCode_ = summary.launchCode;
    developerWord_ = summary.developerWord;
}

void DemoInstallation::setWorkstationSite(const std::optional<std::string>& value) {
    // The Windows path C:\windows\Reloj.ini is mapped to c/windows inside the installation folder;
    // the file is written with CRLF line endings.
    const fs::path ini = path() / "c" / "windows" / "Reloj.ini";
    if (!value) {
        fs::remove(ini);
        return;
    }
    writeFile(ini, "[General]\r\nSede=" + *value + "\r\n");
}

void DemoInstallation::setTarvoApp(bool present) {
    // Only the file's presence matters, so it is created empty.
    if (present) writeFile(path() / "Tarvo.app", "");
    else fs::remove(path() / "Tarvo.app");
}

void DemoInstallation::putSiteRow(const SiteRow& row) {
    withTables(path(), [&] {
        using namespace attendance;
        DictionaryTable& sei = dictionary().sedeini;
        if (sei.relate().open() != data::Level::Benign) throw std::runtime_error("SEDEINI does not open");
        data::Table& t = sei.table();
        data::Record& r = t.record();
        // Only the key is set before the primary-key fetch; a result of 0 means the row exists and
        // now fills the record.
        r.clear();
        r.setInteger(SEI::SEI_Sede, row.sede);
        const bool exists = t.fetch(SEI::PK_SEDEINI) == 0;
        if (!exists) {
            // The fetch may have left the buffer in any state, so it is cleared and the key set
            // again before the add.
            r.clear();
            r.setInteger(SEI::SEI_Sede, row.sede);
        }
        r.setInteger(SEI::SEI_Reloj, row.reloj);
        r.setText(SEI::SEI_RutaRegis, row.ruta);
        r.setText(SEI::SEI_NombreRegis, row.nombre);
        // Padding means every substr below has a character: "SN" gives S, N, space, space, and an
        // empty string gives four spaces.
        const std::string rights = row.rights + "    ";
        r.setText(SEI::SEI_LeerReloj, rights.substr(0, 1));
        r.setText(SEI::SEI_Modificar_Datos, rights.substr(1, 1));
        r.setText(SEI::SEI_Sacar_Partes, rights.substr(2, 1));
        r.setText(SEI::SEI_Armar_Partes, rights.substr(3, 1));
        // The table is closed before the result is checked, so a failed write does not leave
        // SEDEINI open.
        const int rc = exists ? t.put() : t.add();
        sei.relate().close();
        if (rc != 0) throw std::runtime_error("SEDEINI row " + std::to_string(row.sede) + " not written");
    });
}

void DemoInstallation::breakDatabase() {
    core::Settings ini;
    ini.open(path() / "Tarvo.INI");
    // A separate Settings object edits the file directly, leaving the process-wide manager alone.
    ini.update("Database", "Folder", (path() / "no such folder").string());
    ini.close();
    // Removing the real data folder as well means no path can still reach the old tables.
    fs::remove_all(path() / "db");
}

// ---- Front end and program run --------------------------------------------------------------

void RecordingFrontEnd::windowOpened(ui::WindowId id) {
    // Windows open on program threads while the test reads the list, hence the lock; the base
    // class is still notified afterwards.
    if (auto v = ui::windowView(id)) {
        std::lock_guard g(mutex_);
        opened_.push_back(v->caption);
    }
    HeadlessFrontEnd::windowOpened(id);
}

std::vector<std::string> RecordingFrontEnd::openedCaptions() const {
    std::lock_guard g(mutex_);
    // Returns a copy, so the caller reads it without holding the lock.
    return opened_;
}

ProgramRun::ProgramRun() { ui::setFrontEnd(&frontEnd); }

ProgramRun::~ProgramRun() {
    // The folder_ member is destroyed after this body, so the working folder is restored only once
    // the front end has been removed.
    frontEnd.closeDownOrStop(std::chrono::seconds(60));
    ui::setFrontEnd(nullptr);
}

void ProgramRun::start(const fs::path& folder, std::vector<std::string> arguments) {
    folder_.emplace(folder);
    mainThread_ = ui::start([this, arguments = std::move(arguments)] {
        // exitCode_ stays -1 until the main code returns; waitEnded reads it only after all
        // program threads have ended.
        exitCode_ = attendance::ProgramMain(arguments);
    });
}

ui::WindowId ProgramRun::frame() { return op.waitForWindow("VELMARO - Control Horario del Personal"); }

int ProgramRun::closeFrame() {
    op.close(frame());
    return waitEnded();
}

int ProgramRun::waitEnded() {
    op.waitAllEnded();
    return exitCode_;
}

// ---- Processes -------------------------------------------------------------------------------

TarvoProcess::TarvoProcess(const fs::path& folder, const std::vector<std::string>& arguments,
                           const std::string& xDisplay) {
    int fds[2];
    // O_CLOEXEC keeps the read end out of the child; the dup2 action gives the child a write end
    // on descriptor 2 that stays open across exec.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        bool ours = false;
        // Variables this helper sets itself are dropped, so inherited values neither leak in nor
        // appear twice.
        for (const char* name : {"TARVO_FRONT_END=", "XDG_RUNTIME_DIR=", "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="})
            ours = ours || s.rfind(name, 0) == 0;
        if (!ours) env.push_back(s);
    }
    env.push_back("XDG_RUNTIME_DIR=" + lockFolder().string());
    if (xDisplay.empty()) {
        env.push_back("TARVO_FRONT_END=headless");
    } else {
        env.push_back("DISPLAY=" + xDisplay);
        env.push_back("QT_QPA_PLATFORM=xcb");
    }
    std::vector<char*> envp;
    // The pointers point into `env`, which has to outlive the spawn call.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {TARVO_EXECUTABLE};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child starts in the installation folder; this action is a glibc extension.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        throw std::runtime_error(std::string("cannot start tarvo: ") + std::strerror(rc));
    }
    stderr_ = fds[0];
}

TarvoProcess::~TarvoProcess() {
    // A process never reaped is killed and waited for here; ended() then drains the pipe and
    // checks for a sanitizer report.
    if (!reaped_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
        reaped_ = true;
    }
    if (reaped_) ended();
    if (stderr_ >= 0) ::close(stderr_);
}

void TarvoProcess::ended() {
    if (checked_) return;
    checked_ = true;
    // The process is gone, so the pipe holds all it wrote; the wait bounds only a process it
    // started that still holds the pipe open.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (readSome(deadline)) {
    }
    const std::string report = testsupport::sanitizerReport(output_);
    // ADD_FAILURE is non-fatal, so it can also run from the destructor.
    if (!report.empty()) ADD_FAILURE() << "the program's sanitizer reported \"" << report << "\":\n" << output_;
}

bool TarvoProcess::readSome(std::chrono::steady_clock::time_point deadline) {
    if (eof_) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{stderr_, POLLIN, 0};
    const int n = ::poll(&p, 1, static_cast<int>(left.count()));
    // A poll timeout or error ends reading; EINTR returns true so the caller polls again with the
    // time left.
    if (n <= 0) return n < 0 && errno == EINTR;
    char buf[4096];
    const ssize_t got = ::read(stderr_, buf, sizeof buf);
    // A read of 0 means every writer has closed the pipe; a read error is treated as an end as
    // well.
    if (got <= 0) {
        eof_ = true;
        return false;
    }
    output_.append(buf, static_cast<std::size_t>(got));
    return true;
}

bool TarvoProcess::waitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (output_.find(text) == std::string::npos)
        if (!readSome(deadline)) return output_.find(text) != std::string::npos;
    return true;
}

std::optional<int> TarvoProcess::waitExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The pipe ends when the process does.
    while (!eof_ && std::chrono::steady_clock::now() < deadline) readSome(deadline);
    if (!eof_) {
        kill(SIGKILL);
        return std::nullopt;
    }
    if (!reaped_) {
        ::waitpid(pid_, &status_, 0);
        reaped_ = true;
    }
    ended();
    // Only a normal exit gives a code; death by a signal gives nullopt.
    if (WIFEXITED(status_)) return WEXITSTATUS(status_);
    return std::nullopt;
}

bool TarvoProcess::running() {
    if (reaped_) return false;
    // WNOHANG returns 0 while the child runs and its pid once it has ended; a -1 result gives
    // false without marking the process reaped.
    const pid_t r = ::waitpid(pid_, &status_, WNOHANG);
    if (r == pid_) reaped_ = true;
    return r == 0;
}

void TarvoProcess::kill(int signal) {
    if (reaped_) return;
    ::kill(pid_, signal);
    ::waitpid(pid_, &status_, 0);
    reaped_ = true;
    ended();
}

// Lets tests write expected Windows-1252 text and compare it with the process's UTF-8 output.
std::string utf8(const std::string& cp1252) { return core::cp1252ToUtf8(cp1252); }

}  // namespace shelltest
