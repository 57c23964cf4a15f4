// The office over its UNO bridge: the process, the connection, and the office's objects as
// automation objects (office.h).
#include "platform/automation/office.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <com/sun/star/beans/PropertyAttribute.hpp>
#include <com/sun/star/beans/XExactName.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/lang/XSingleServiceFactory.hpp>
#include <com/sun/star/reflection/InvocationTargetException.hpp>
#include <com/sun/star/reflection/XIdlField2.hpp>
#include <com/sun/star/reflection/XIdlReflection.hpp>
#include <com/sun/star/script/CannotConvertException.hpp>
#include <com/sun/star/script/Converter.hpp>
#include <com/sun/star/script/InvocationInfo.hpp>
#include <com/sun/star/script/MemberType.hpp>
#include <com/sun/star/script/XInvocation2.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>
#include <rtl/bootstrap.hxx>
#include <rtl/ustring.hxx>

#include "platform/core/codepage.h"
#include "platform/core/dospath.h"
#include "platform/core/file_url.h"
#include "platform/core/program_end.h"
#include "platform/core/runtime_settings.h"
#include "platform/core/sigpipe.h"
#include "platform/core/text.h"

extern char** environ;

namespace automation {
namespace {

namespace fs = std::filesystem;
namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using css::uno::XInterface;
using rtl::OString;
using rtl::OUString;
using rtl::OUStringToOString;

// ---- Texts -----------------------------------------------------------------------------------

OUString toOu(std::string_view cp1252) {
    return OUString(cp1252.data(), static_cast<sal_Int32>(cp1252.size()), RTL_TEXTENCODING_MS_1252);
}

// Characters Windows-1252 cannot hold become "?".
std::string fromOu(const OUString& s) {
    const OString o = OUStringToOString(s, RTL_TEXTENCODING_MS_1252);
    return std::string(o.getStr(), static_cast<std::size_t>(o.getLength()));
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// ---- The connection --------------------------------------------------------------------------

struct Connection {
    std::mutex mutex;
    bool bootstrapped = false;
    Reference<css::uno::XComponentContext> local;
    Reference<css::script::XTypeConverter> converter;
    Reference<css::reflection::XIdlReflection> reflection;
    Reference<css::lang::XSingleServiceFactory> invocation;

    Reference<css::lang::XComponent> bridge;
    Reference<css::uno::XComponentContext> remote;
    Reference<css::lang::XMultiComponentFactory> manager;
    std::atomic<bool> lost{false};
    // Counts the connections made; a channel marks only its own connection lost.
    std::atomic<int> generation{0};
    bool exitHook = false;

    // The office this program started.
    pid_t pid = 0;
    fs::path profile;
    std::string pipe;
    int starts = 0;
};

Connection& connection() {
    static Connection* c = new Connection;  // outlives every static that could still call it
    return *c;
}

Status officeFailure(int code, const std::string& text) {
    Status s;
    s.code = code;
    s.text = text;
    return s;
}

bool isBridgeGone(const OUString& message) {
    return message.indexOf("URP bridge") >= 0 || message.indexOf("urp bridge") >= 0;
}

void markLost() { connection().lost = true; }

// The bridge's channel to the office. The bridge writes on its own threads and on the caller's,
// and the office may be gone at any write (crashed, killed): every write holds SIGPIPE back,
// and a failed write marks the office lost, so that the call waiting on it reports the lost
// office, never ends the program.
//
// The channel is made on the caller's thread, used on the bridge's reader and writer threads and
// freed by whichever thread lets go of it last. The office's runtime orders those threads by its
// reference counts and locks of its own, which the thread checker does not see. Each call takes
// the inner connection under a mutex of ours and passes the mutex again once it is done with it,
// and the destructor takes it too: every use is seen to come before the channel and its inner
// connection go. The mutex is never held while the connection reads or writes: a read waits for
// the office, and a write must not wait for it.
class QuietChannel final : public cppu::WeakImplHelper1<css::connection::XConnection> {
public:
    QuietChannel(Reference<css::connection::XConnection> inner, int generation)
        : inner_(std::move(inner)), generation_(generation) {}
    ~QuietChannel() override {
        std::lock_guard lock(mutex_);
        inner_.clear();
    }

    sal_Int32 SAL_CALL read(Sequence<sal_Int8>& data, sal_Int32 bytes) override {
        const Use use(*this);
        return use.inner->read(data, bytes);
    }

    void SAL_CALL write(const Sequence<sal_Int8>& data) override {
        const Use use(*this);
        try {
            core::SigpipeHeld held;
            use.inner->write(data);
        } catch (...) {
            if (connection().generation == generation_) markLost();
            throw;
        }
    }

    void SAL_CALL flush() override {
        const Use use(*this);
        core::SigpipeHeld held;
        use.inner->flush();
    }
    void SAL_CALL close() override {
        const Use use(*this);
        use.inner->close();
    }
    OUString SAL_CALL getDescription() override {
        const Use use(*this);
        return use.inner->getDescription();
    }

private:
    // One call's hold of the inner connection.
    struct Use {
        explicit Use(const QuietChannel& channel) : channel(channel) {
            std::lock_guard lock(channel.mutex_);
            inner = channel.inner_;
        }
        ~Use() {
            inner.clear();
            std::lock_guard lock(channel.mutex_);  // the call is over
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

        const QuietChannel& channel;
        Reference<css::connection::XConnection> inner;
    };

    mutable std::mutex mutex_;
    Reference<css::connection::XConnection> inner_;  // under mutex_
    const int generation_;
};

Status lostStatus(const OUString& message) {
    markLost();
    return officeFailure(kDisconnected, codeText(kDisconnected) + ": " + fromOu(message));
}

Status memberFailure(const OUString& message, const OUString& typeName) {
    return officeFailure(kMemberFailed, fromOu(message.isEmpty() ? typeName : message));
}

// Runs a call into the office; whatever the office or the bridge throws becomes a status. A
// call that finds the bridge gone marks the connection lost, and no later call tries again.
// One call into the office at a time. The office runs its calls one by one anyway; two
// threads asking the invocation adapter about a new document at once were seen here to find
// no member at all ("getCurrentController"), which aborted one of two exports.
std::recursive_mutex& callMutex() {
    static std::recursive_mutex m;
    return m;
}

// Whether the office behind the connection is gone. A failed call is either the office's own
// answer or the first sign of a lost office, and the sign is not always the bridge's own
// message (a member of an object whose office died reads as an illegal object to the local
// invocation adapter). A call to the office's context settles it: it answers while the office
// lives, and fails at once, or as soon as the bridge sees its channel closed, once it is gone.
bool officeGone() {
    Connection& c = connection();
    if (c.lost) return true;
    Reference<css::uno::XComponentContext> remote;
    {
        std::lock_guard lock(c.mutex);
        remote = c.remote;
    }
    if (!remote.is()) return false;
    try {
        remote->getServiceManager();
        return false;
    } catch (const css::uno::Exception&) {
        markLost();
        return true;
    }
}

template <class F>
Status guarded(F&& f) {
    if (connection().lost) return failure(kDisconnected);
    std::lock_guard calls(callMutex());
    try {
        f();
        return {};
    } catch (const css::reflection::InvocationTargetException& e) {
        css::uno::Exception inner;
        OUString message = e.Message;
        if (e.TargetException >>= inner) message = inner.Message;
        if ((e.TargetException.getValueTypeName() == "com.sun.star.lang.DisposedException" && isBridgeGone(message)) ||
            officeGone())
            return lostStatus(message);
        return memberFailure(message, e.TargetException.getValueTypeName());
    } catch (const css::lang::DisposedException& e) {
        if (isBridgeGone(e.Message) || officeGone()) return lostStatus(e.Message);
        return memberFailure(e.Message, "com.sun.star.lang.DisposedException");
    } catch (const css::script::CannotConvertException& e) {
        return officeFailure(kTypeMismatch, e.Message.isEmpty() ? codeText(kTypeMismatch) : fromOu(e.Message));
    } catch (const css::uno::Exception& e) {
        if (officeGone()) return lostStatus(e.Message);
        return memberFailure(e.Message, "com.sun.star.uno.Exception");
    } catch (const std::exception& e) {
        return officeFailure(kMemberFailed, e.what());
    }
}

// The local UNO runtime: its types and services come from the office's own installation, so
// the structures and interfaces it knows are the office's.
Status bootstrapLocked(Connection& c) {
    if (c.bootstrapped) return {};
    try {
        rtl::Bootstrap::set("URE_BOOTSTRAP", "vnd.sun.star.pathname:" TARVO_OFFICE_PROGRAM_DIR "/fundamentalrc");
        c.local = cppu::defaultBootstrap_InitialComponentContext();
        c.converter = css::script::Converter::create(c.local);
        c.local->getValueByName("/singletons/com.sun.star.reflection.theCoreReflection") >>= c.reflection;
        c.invocation.set(c.local->getServiceManager()->createInstanceWithContext("com.sun.star.script.Invocation", c.local),
                         UNO_QUERY_THROW);
        if (!c.reflection.is()) throw css::uno::RuntimeException("no core reflection");
    } catch (const css::uno::Exception& e) {
        return officeFailure(kServerFailed, "No se pudo iniciar el entorno UNO de la oficina: " + fromOu(e.Message));
    }
    c.bootstrapped = true;
    return {};
}

// The connect part, protocol and object name of a UNO address.
void splitAddress(std::string address, std::string& connect, std::string& protocol, std::string& object) {
    if (address.size() > 4 && sameName(address.substr(0, 4), "uno:")) address.erase(0, 4);
    const std::size_t a = address.find(';');
    connect = address.substr(0, a);
    protocol = "urp";
    object = "StarOffice.ComponentContext";
    if (a == std::string::npos) return;
    const std::size_t b = address.find(';', a + 1);
    protocol = address.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    if (b != std::string::npos) object = address.substr(b + 1);
}

bool childRunning(pid_t pid, int& status) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    return r == 0;
}

void endProcessLocked(Connection& c) {
    if (c.pid > 0) {
        // The desktop's terminate has had its chance: wait a little, then end our own office
        // (its whole process group, the launcher and the office it started), never another one.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = 0;
        bool running = childRunning(c.pid, status);
        while (running && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            running = childRunning(c.pid, status);
        }
        ::kill(-c.pid, SIGKILL);
        if (running) ::waitpid(c.pid, &status, 0);
    }
    // Also the folder of an office that ended as it started.
    std::error_code ec;
    if (!c.profile.empty()) fs::remove_all(c.profile, ec);
    c.pid = 0;
    c.profile.clear();
}

void dropConnectionLocked(Connection& c) {
    if (c.bridge.is()) {
        try {
            c.bridge->dispose();
        } catch (const css::uno::Exception&) {
        }
    }
    c.manager.clear();
    c.remote.clear();
    c.bridge.clear();
}

void endOfficeLocked(Connection& c) {
    if (c.pid > 0 && c.manager.is() && !c.lost) {
        try {
            Reference<XInterface> desktop =
                c.manager->createInstanceWithContext("com.sun.star.frame.Desktop", c.remote);
            const Any arg(desktop);
            Reference<css::script::XInvocation2> inv(c.invocation->createInstanceWithArguments(Sequence<Any>(&arg, 1)),
                                                     UNO_QUERY_THROW);
            Sequence<sal_Int16> outIndex;
            Sequence<Any> outValues;
            inv->invoke("terminate", {}, outIndex, outValues);
        } catch (const css::uno::Exception&) {
            // the office went while it was asked to end: the process step below does the rest
        }
    }
    dropConnectionLocked(c);
    endProcessLocked(c);
    c.lost = false;
}

void endAtExit() { endOffice(); }

Status startOfficeLocked(Connection& c, const std::string& program, std::string& address) {
    ++c.starts;
    const std::string tag = std::to_string(::getpid()) + "_" + std::to_string(c.starts);
    c.pipe = "tarvo_office_" + tag;
    std::error_code ec;
    // The profile (macro settings included) and the office's copies of the exported data lie in
    // a folder only this user may enter, made new under a name nobody can foresee: a folder or
    // link someone else planted in the shared temporary folder is never used.
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "tarvo-office-XXXXXX").native();
    if (!::mkdtemp(pattern.data())) {
        const int error = errno;
        c.profile.clear();
        return officeFailure(kServerFailed, "No se pudo crear la carpeta de perfil de la oficina en " + base.native() +
                                                ": " + std::strerror(error));
    }
    c.profile = pattern;

    fs::path exe;
    std::string error;
    if (program.find('/') == std::string::npos && program.find('\\') == std::string::npos) {
        exe = program;  // looked up on the PATH
    } else {
        core::ResolvedPath r = core::resolvePath(program);
        exe = (!program.empty() && program.front() == '/') ? fs::path(program) : r.path;
        if (program.front() != '/' && !r.ok()) return officeFailure(kServerFailed, "Programa de la oficina " + program + ": " + r.error);
    }
    std::vector<std::string> args = {exe.string(),
                                     "--headless",
                                     "--invisible",
                                     "--norestore",
                                     "--nodefault",
                                     "--nolockcheck",
                                     "--nologo",
                                     "-env:UserInstallation=" + core::fileUrl(c.profile / "profile"),
                                     "--accept=pipe,name=" + c.pipe + ";urp;StarOffice.ComponentContext"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The office's own temporary files go inside its profile folder, which goes with it: an
    // office killed half-way through a store leaves nothing behind in the machine's /tmp.
    const fs::path officeTemp = c.profile / "tmp";
    if (::mkdir(officeTemp.c_str(), 0700) != 0) {
        const int error = errno;
        fs::remove_all(c.profile, ec);
        c.profile.clear();
        return officeFailure(kServerFailed, "No se pudo crear la carpeta temporal de la oficina: " + std::string(std::strerror(error)));
    }
    std::string tmpdir = "TMPDIR=" + officeTemp.string();
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TMPDIR=", 7) != 0) envp.push_back(*e);
    envp.push_back(tmpdir.data());
    envp.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attr, 0);  // a group of its own: the office and its launcher end together
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &files, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        fs::remove_all(c.profile, ec);
        c.profile.clear();
        return officeFailure(kServerFailed, "No se pudo iniciar la oficina (" + program + "): " + std::strerror(rc));
    }
    c.pid = pid;
    if (!c.exitHook) {
        // Ended on the program's way out, while everything the bridge needs still stands (the
        // end of main, a halt); the process's exit only catches a program that has no such end.
        c.exitHook = true;
        core::atProgramEnd(endOffice);
        std::atexit(endAtExit);
    }
    address = "pipe,name=" + c.pipe + ";urp;StarOffice.ComponentContext";
    return {};
}

Status connectLocked(Connection& c, const std::string& address, bool waitForStart) {
    std::string connect, protocol, object;
    splitAddress(address, connect, protocol, object);
    // A starting office takes about a second to accept; a slow machine gets a minute.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitForStart ? 60 : 0);
    Reference<css::connection::XConnection> link;
    for (;;) {
        try {
            link = new QuietChannel(css::connection::Connector::create(c.local)->connect(toOu(connect)), ++c.generation);
            break;
        } catch (const css::connection::NoConnectException& e) {
            int status = 0;
            if (c.pid > 0 && !childRunning(c.pid, status)) {
                c.pid = 0;
                return officeFailure(kServerFailed, "La oficina termin\xF3 al iniciarse (c\xF3" "digo " +
                                                        std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
            }
            if (std::chrono::steady_clock::now() >= deadline)
                return officeFailure(kServerFailed, waitForStart ? "La oficina no respondi\xF3 en 60 segundos (" + connect + ")"
                                                                 : "No se pudo conectar con la oficina (" + connect + "): " + fromOu(e.Message));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } catch (const css::uno::Exception& e) {
            return officeFailure(kServerFailed, "No se pudo conectar con la oficina (" + connect + "): " + fromOu(e.Message));
        }
    }
    try {
        Reference<css::bridge::XBridge> bridge = css::bridge::BridgeFactory::create(c.local)->createBridge(
            "", toOu(protocol), link, Reference<css::bridge::XInstanceProvider>());
        c.bridge.set(bridge, UNO_QUERY);
        c.remote.set(bridge->getInstance(toOu(object)), UNO_QUERY_THROW);
        c.manager = c.remote->getServiceManager();
        if (!c.manager.is()) throw css::uno::RuntimeException("the office gave no service manager");
    } catch (const css::uno::Exception& e) {
        dropConnectionLocked(c);
        return officeFailure(kServerFailed, "La oficina no acept\xF3 la conexi\xF3n (" + connect + "): " + fromOu(e.Message));
    }
    c.lost = false;
    return {};
}

// ---- The office's values as automation values ------------------------------------------------

// An automation object that stands for an office value.
class UnoHolder : public Object {
public:
    virtual Any any() const = 0;
};

Value fromAny(const Any& a);

Any toAny(const Value& v) {
    switch (v.index()) {
        case 1: return Any(std::get<bool>(v));
        case 2: {
            const std::int64_t n = std::get<std::int64_t>(v);
            if (n >= INT32_MIN && n <= INT32_MAX) return Any(static_cast<sal_Int32>(n));
            return Any(static_cast<double>(n));
        }
        case 3: return Any(std::get<double>(v));
        case 4: return Any(toOu(std::get<std::string>(v)));
        case 5: {
            const auto* h = dynamic_cast<const UnoHolder*>(std::get<ObjectPtr>(v).get());
            return h ? h->any() : Any(Reference<XInterface>());
        }
        case 6: {
            const ValueListPtr& list = std::get<ValueListPtr>(v);
            Sequence<Any> seq(list ? static_cast<sal_Int32>(list->items.size()) : 0);
            Any* out = seq.getArray();
            for (sal_Int32 i = 0; i < seq.getLength(); ++i) out[i] = toAny(list->items[static_cast<std::size_t>(i)]);
            return Any(seq);
        }
        default: return Any();
    }
}

// A member found by name, kept with its exact spelling.
struct FoundMember {
    std::string name;  // the office's spelling
    Member member;
};

class MemberCache {
public:
    const Member* find(std::string_view name) const {
        std::lock_guard lock(mutex_);
        for (const auto& m : members_)
            if (sameName(m->name, name)) return &m->member;
        return nullptr;
    }
    const Member* add(std::string exact, MemberKind kind, int args, ValueKind type) const {
        std::lock_guard lock(mutex_);
        auto m = std::make_unique<FoundMember>();
        m->name = std::move(exact);
        m->member = Member{{}, static_cast<int>(members_.size()), kind, args, args, type};
        m->member.name = m->name;
        members_.push_back(std::move(m));
        return &members_.back()->member;
    }

private:
    mutable std::mutex mutex_;
    mutable std::vector<std::unique_ptr<FoundMember>> members_;
};

// Any object of the office, called through the invocation adapter.
class UnoObject final : public UnoHolder {
public:
    explicit UnoObject(Reference<XInterface> target) : target_(std::move(target)) {}
    Any any() const override { return Any(target_); }

    const Member* find(std::string_view name) const override {
        if (const Member* m = cache_.find(name)) return m;
        const Member* found = nullptr;
        guarded([&] {
            Reference<css::script::XInvocation2> inv = invocation();
            Reference<css::beans::XExactName> exact(inv, UNO_QUERY);
            OUString n = exact.is() ? exact->getExactName(toOu(name)) : toOu(name);
            if (n.isEmpty()) {
                officeGone();  // a dead object has no members: the caller learns the office went
                return;
            }
            const css::script::InvocationInfo info = inv->getInfoForName(n, true);
            if (info.eMemberType == css::script::MemberType_METHOD) {
                found = cache_.add(fromOu(info.aName), MemberKind::Method, info.aParamTypes.getLength(), ValueKind::Any);
            } else {
                const bool readOnly = (info.PropertyAttribute & css::beans::PropertyAttribute::READONLY) != 0;
                found = cache_.add(fromOu(info.aName), readOnly ? MemberKind::ReadOnly : MemberKind::Property, 0, ValueKind::Any);
            }
        });
        return found;
    }

    Status invoke(const Member& member, Invoke how, std::span<const Value> args, Value& value) override {
        return guarded([&] {
            Reference<css::script::XInvocation2> inv = invocation();
            const OUString name = toOu(member.name);
            if (how == Invoke::Get) {
                value = fromAny(inv->getValue(name));
            } else if (how == Invoke::Put) {
                inv->setValue(name, toAny(value));
            } else {
                Sequence<Any> params(static_cast<sal_Int32>(args.size()));
                Any* p = params.getArray();
                for (std::size_t i = 0; i < args.size(); ++i) p[i] = toAny(args[i]);
                Sequence<sal_Int16> outIndex;
                Sequence<Any> outValues;
                value = fromAny(inv->invoke(name, params, outIndex, outValues));
            }
        });
    }

private:
    Reference<css::script::XInvocation2> invocation() const {
        std::lock_guard lock(mutex_);
        if (!invocation_.is()) {
            const Any arg(target_);
            invocation_.set(connection().invocation->createInstanceWithArguments(Sequence<Any>(&arg, 1)), UNO_QUERY_THROW);
        }
        return invocation_;
    }

    Reference<XInterface> target_;
    mutable std::mutex mutex_;
    mutable Reference<css::script::XInvocation2> invocation_;
    MemberCache cache_;
};

// A structure of the office, held by value; its fields are its members.
class UnoStruct final : public UnoHolder {
public:
    UnoStruct(Any value, Reference<css::reflection::XIdlClass> type) : value_(std::move(value)), type_(std::move(type)) {}
    Any any() const override {
        std::lock_guard lock(mutex_);
        return value_;
    }

    const Member* find(std::string_view name) const override {
        if (const Member* m = cache_.find(name)) return m;
        const Member* found = nullptr;
        guarded([&] {
            const Sequence<Reference<css::reflection::XIdlField>> fields = type_->getFields();
            for (const auto& f : fields) {
                const std::string n = fromOu(f->getName());
                if (sameName(n, name)) {
                    found = cache_.add(n, MemberKind::Property, 0, ValueKind::Any);
                    return;
                }
            }
        });
        return found;
    }

    Status invoke(const Member& member, Invoke how, std::span<const Value>, Value& value) override {
        return guarded([&] {
            Reference<css::reflection::XIdlField2> field(type_->getField(toOu(member.name)), UNO_QUERY_THROW);
            std::lock_guard lock(mutex_);
            if (how == Invoke::Get) {
                value = fromAny(field->get(value_));
                return;
            }
            if (how != Invoke::Put) throw css::uno::RuntimeException(toOu(std::string(member.name) + " no es un m\xE9todo"));
            Any v = toAny(value);
            const Reference<css::reflection::XIdlClass> ft = field->getType();
            const css::uno::Type target(ft->getTypeClass(), ft->getName());
            if (target.getTypeClass() != css::uno::TypeClass_ANY && v.getValueType() != target)
                v = connection().converter->convertTo(v, target);
            field->set(value_, v);
        });
    }

private:
    mutable std::mutex mutex_;
    Any value_;
    Reference<css::reflection::XIdlClass> type_;
    MemberCache cache_;
};

Value fromAny(const Any& a) {
    switch (a.getValueTypeClass()) {
        case css::uno::TypeClass_VOID: return std::monostate{};
        case css::uno::TypeClass_BOOLEAN: return static_cast<bool>(*static_cast<const sal_Bool*>(a.getValue()));
        case css::uno::TypeClass_BYTE:
        case css::uno::TypeClass_SHORT:
        case css::uno::TypeClass_UNSIGNED_SHORT:
        case css::uno::TypeClass_LONG:
        case css::uno::TypeClass_UNSIGNED_LONG:
        case css::uno::TypeClass_HYPER:
        case css::uno::TypeClass_UNSIGNED_HYPER: {
            sal_Int64 n = 0;
            a >>= n;
            return static_cast<std::int64_t>(n);
        }
        case css::uno::TypeClass_FLOAT:
        case css::uno::TypeClass_DOUBLE: {
            double d = 0;
            a >>= d;
            return d;
        }
        case css::uno::TypeClass_CHAR: return fromOu(OUString(*static_cast<const sal_Unicode*>(a.getValue())));
        case css::uno::TypeClass_STRING: return fromOu(*static_cast<const OUString*>(a.getValue()));
        case css::uno::TypeClass_TYPE: return fromOu(static_cast<const css::uno::Type*>(a.getValue())->getTypeName());
        case css::uno::TypeClass_ENUM: return static_cast<std::int64_t>(*static_cast<const sal_Int32*>(a.getValue()));
        case css::uno::TypeClass_INTERFACE: {
            Reference<XInterface> x;
            a >>= x;
            if (!x.is()) return std::monostate{};
            return ObjectPtr(std::make_shared<UnoObject>(x));
        }
        case css::uno::TypeClass_STRUCT:
        case css::uno::TypeClass_EXCEPTION: {
            Reference<css::reflection::XIdlClass> type = connection().reflection->forName(a.getValueTypeName());
            if (!type.is()) return std::monostate{};
            return ObjectPtr(std::make_shared<UnoStruct>(a, type));
        }
        case css::uno::TypeClass_SEQUENCE: {
            Sequence<Any> items;
            connection().converter->convertTo(a, cppu::UnoType<Sequence<Any>>::get()) >>= items;
            auto list = std::make_shared<ValueList>();
            for (const Any& item : items) list->items.push_back(fromAny(item));
            return ValueListPtr(list);
        }
        case css::uno::TypeClass_ANY: return fromAny(*static_cast<const Any*>(a.getValue()));
        default: return std::monostate{};
    }
}

// The bridge's service manager: services by name, structures by name.
class ServiceManagerObject final : public UnoHolder {
public:
    Any any() const override { return Any(Reference<XInterface>(connection().manager, UNO_QUERY)); }

    const Member* find(std::string_view name) const override {
        static const Member table[] = {
            {"createInstance", 1, MemberKind::Method, 1, 1, ValueKind::Text},
            {"Bridge_GetStruct", 2, MemberKind::Method, 1, 1, ValueKind::Text},
        };
        return findMember(table, name);
    }

    Status invoke(const Member& member, Invoke how, std::span<const Value> args, Value& value) override {
        if (how != Invoke::Call || args.size() != 1) return failure(kBadArgumentCount, member.name);
        const OUString name = toOu(textOf(args[0]));
        Connection& c = connection();
        return guarded([&] {
            if (member.id == 1) {
                Reference<css::lang::XMultiComponentFactory> manager;
                Reference<css::uno::XComponentContext> remote;
                {
                    std::lock_guard lock(c.mutex);
                    manager = c.manager;
                    remote = c.remote;
                }
                if (!manager.is()) throw css::lang::DisposedException("Binary URP bridge already disposed");
                Reference<XInterface> x = manager->createInstanceWithContext(name, remote);
                if (!x.is()) throw css::uno::RuntimeException("No existe el servicio " + name);
                value = ObjectPtr(std::make_shared<UnoObject>(x));
            } else {
                Reference<css::reflection::XIdlClass> type = c.reflection->forName(name);
                if (!type.is() || (type->getTypeClass() != css::uno::TypeClass_STRUCT &&
                              type->getTypeClass() != css::uno::TypeClass_EXCEPTION))
                    throw css::uno::RuntimeException("No existe la estructura " + name);
                Any a;
                type->createObject(a);
                value = ObjectPtr(std::make_shared<UnoStruct>(a, type));
            }
        });
    }
};

}  // namespace

Status officeServiceManager(ObjectPtr& out) {
    out.reset();
    Connection& c = connection();
    std::lock_guard lock(c.mutex);
    if (c.manager.is() && !c.lost) {
        out = std::make_shared<ServiceManagerObject>();
        return {};
    }
    if (c.lost) endOfficeLocked(c);  // what is left of the office that went: the next one starts afresh

    const std::string program(core::clip(core::appIni().fetch("Office", "Program")));
    const std::string connect(core::clip(core::appIni().fetch("Office", "Connect")));
    if (connect.empty() && program.empty())
        return officeFailure(kClassNotRegistered, codeText(kClassNotRegistered) +
                                                      ": no hay programa de la oficina ([Office] Program en Tarvo.INI)");
    Status s = bootstrapLocked(c);
    if (!s.ok()) return s;
    std::string address = connect;
    if (connect.empty()) {
        s = startOfficeLocked(c, program, address);
        if (!s.ok()) return s;
    }
    s = connectLocked(c, address, connect.empty());
    if (!s.ok()) {
        endProcessLocked(c);
        return s;
    }
    out = std::make_shared<ServiceManagerObject>();
    return {};
}

bool officeConnectionLost() { return connection().lost; }

void endOffice() {
    Connection& c = connection();
    std::lock_guard lock(c.mutex);
    endOfficeLocked(c);
}

int officeProcessId() {
    Connection& c = connection();
    std::lock_guard lock(c.mutex);
    return static_cast<int>(c.pid);
}

std::filesystem::path officeProfileFolder() {
    Connection& c = connection();
    std::lock_guard lock(c.mutex);
    return c.profile;
}

std::string officePipeName() {
    Connection& c = connection();
    std::lock_guard lock(c.mutex);
    return c.pipe;
}

}  // namespace automation
