/*
 * Holds the automation containers: each Container belongs to the thread that made it and turns
 * member texts such as "A.B(1).C" into calls on the object made by a registered server factory.
 * Factories live in a table keyed by upper-cased program name and seeded with the spreadsheet,
 * word processor and office service-manager servers. Every request, failed or not, goes through
 * note, which keeps the first failure and passes a record to each RequestHook observer.
 * createContainer files containers by window and number, and findContainer finds them again
 * through a per-thread cache that a generation counter invalidates.
 */
#include "platform/automation/container.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <strings.h>
#include <vector>

#include "platform/automation/excel_server.h"
#include "platform/automation/member_text.h"
#include "platform/automation/office.h"
#include "platform/automation/word_server.h"
#include "platform/ui/window.h"

namespace automation {
namespace {

// A function-local static, so the lock exists before any registerServer call made during static
// initialisation of another file.
std::mutex& serversMutex() {
    static std::mutex m;
    return m;
}

std::map<std::string, ServerFactory>& servers() {
    // Built once, on first use; registerServer may later replace or add entries, always under
    // serversMutex.
    static std::map<std::string, ServerFactory> table = [] {
        std::map<std::string, ServerFactory> t;
        t["EXCEL.APPLICATION"] = [](Host& h) { return makeExcelApplication(h); };
        t["WORD.APPLICATION"] = [](Host& h) { return makeWordApplication(h); };
        // The office suite's service manager (office.h); a failure leaves no object.
        t[std::string(kOfficeClassId)] = [](Host&) {
            ObjectPtr manager;
            officeServiceManager(manager);
            return manager;
        };
        return t;
    }();
    return table;
}

// Upper-cases byte by byte, so "excel.application" and "Excel.Application" find the same factory;
// only bytes that std::toupper maps in the current C locale change.
std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// ---- Hooks -----------------------------------------------------------------------------------
std::atomic<int> hookCount{0};
// Guards hooks() and nextHook; observers run while it is held, so an observer must not create or
// destroy a RequestHook.
std::mutex hooksMutex;
std::map<int, std::function<void(const RecordedRequest&)>>& hooks() {
    static std::map<int, std::function<void(const RecordedRequest&)>> h;
    return h;
}
int nextHook = 1;

// ---- Containers on windows -------------------------------------------------------------------
struct Entry {
    ui::WindowId window;
    int number;
    std::thread::id thread;
    std::shared_ptr<Container> container;
};
std::mutex registryMutex;
std::vector<Entry>& registry() {
    static std::vector<Entry> r;
    return r;
}
// Live Container objects, whether registered on a window or not; liveContainers reports it.
std::atomic<int> alive{0};
// Counts changes of the registry, so that a thread may keep its last answer until one comes.
std::atomic<std::uint64_t> registryGeneration{0};

}  // namespace

void registerServer(std::string_view progId, ServerFactory factory) {
    std::lock_guard lock(serversMutex());
    // A second registration under the same name, in any letter case, replaces the first.
    servers()[upper(progId)] = std::move(factory);
}

// Buffers reused by every request of one container, so parsing does not allocate anew per request.
struct RequestScratch {
    MemberText parsed;
    std::vector<Value> args;
    std::string error;
};

// The constructing thread becomes the owner; every request from another thread fails with
// kWrongThread.
Container::Container(int number)
    : number_(number), owner_(std::this_thread::get_id()), scratch_(std::make_unique<RequestScratch>()) {
    ++alive;
}

Container::~Container() { --alive; }

void Container::setPasteBuffer(std::string text) {
    note(RequestKind::Paste, "", ValueType::TypedText, text, Status{});
    paste_ = std::move(text);
}

void Container::note(RequestKind kind, std::string_view member, ValueType type, std::string_view shown,
                     const Status& s) {
    // Only the first failure is kept, with the member that caused it; later failures never
    // overwrite it.
    if (!s.ok() && !firstFailure_) firstFailure_ = Failure{s, std::string(member)};
    // Skips building the record and taking the lock when no hook is registered.
    if (hookCount.load(std::memory_order_relaxed) == 0) return;
    RecordedRequest r{std::this_thread::get_id(), number_, kind, std::string(member), type, std::string(shown), s.code};
    std::lock_guard lock(hooksMutex);
    for (auto& [id, f] : hooks()) f(r);
}

Status Container::create(std::string_view progId) {
    Status s;
    if (std::this_thread::get_id() != owner_) {
        s = failure(kWrongThread);
    } else {
        ServerFactory factory;
        {
            // The factory is copied out and run after the lock is released, so a factory may
            // itself call registerServer.
            std::lock_guard lock(serversMutex());
            auto it = servers().find(upper(progId));
            if (it != servers().end()) factory = it->second;
        }
        if (!factory) {
            s = failure(kUnknownProgram, progId);
        } else {
            // Reset before the factory runs, so the old object is destroyed before the new one is
            // made and both never exist together.
            application_.reset();  // the previous object and its documents go first
            application_ = factory(*this);
            if (!application_) s = failure(kNoObject, progId);
        }
    }
    note(RequestKind::Create, progId, ValueType::Text, progId, s);
    return s;
}

Status Container::setLocale(std::string_view text) {
    Status s;
    std::int64_t n = 0;
    if (std::this_thread::get_id() != owner_) s = failure(kWrongThread);
    else if (!toInteger(parseLiteral(text), n)) s = failure(kTypeMismatch, text);
    else if (n != 1033) s = failure(kBadLocale, text);  // the servers read numbers and dates as US English
    else locale_ = static_cast<int>(n);
    note(RequestKind::Locale, "Locale", ValueType::Text, text, s);
    return s;
}

Outcome Container::read(std::string_view member) {
    return request(RequestKind::Read, member, ValueType::Text, std::monostate{}, {});
}

Status Container::write(std::string_view member, std::string_view text) {
    return request(RequestKind::Write, member, ValueType::Text, std::string(text), text).status;
}

// Narrows the value to the requested width; any bits other than 8 or 16 gives Int32. For example,
// 300 with 8 bits is sent as 44, -1 with 8 bits as 255, and 70000 with 16 bits as 4464.
Status Container::writeInteger(std::string_view member, int bits, std::int64_t value) {
    ValueType t = ValueType::Int32;
    std::int64_t v = static_cast<std::int32_t>(value);
    if (bits == 8) {
        t = ValueType::Int8;
        v = static_cast<std::uint8_t>(value);
    } else if (bits == 16) {
        t = ValueType::Int16;
        v = static_cast<std::int16_t>(value);
    }
    return request(RequestKind::Write, member, t, v, std::to_string(v)).status;
}

Status Container::writeText(std::string_view member, std::string_view text) {
    return request(RequestKind::Write, member, ValueType::TypedText, std::string(text), text).status;
}

Status Container::call(std::string_view member) {
    return request(RequestKind::Call, member, ValueType::Text, std::monostate{}, {}).status;
}

// Every request is noted, including one refused for the wrong thread or a missing object.
Outcome Container::request(RequestKind kind, std::string_view member, ValueType type, Value value,
                           std::string_view shown) {
    Outcome o;
    if (std::this_thread::get_id() != owner_) o.status = failure(kWrongThread);
    else if (!application_) o.status = failure(kNoObject, "no se cre\xF3 el objeto de la aplicaci\xF3n");
    else o = evaluate(kind, member, value);
    note(kind, member, type, shown, o.status);
    return o;
}

// Walks the parsed segments: each one but the last must return an object, which becomes the target
// of the next name. The last segment is put, called or read depending on the kind of request. For
// example, "Workbooks.Add" gets Workbooks and then calls Add on what it returned.
Outcome Container::evaluate(RequestKind kind, std::string_view text, Value& written) {
    Outcome o;
    MemberText& mt = scratch_->parsed;
    std::string& error = scratch_->error;
    if (!parseMemberText(text, mt, error)) {
        o.status = failure(kBadSyntax, error);
        return o;
    }
    // The object whose member the next name is; `held` keeps the one a name step gave alive.
    Object* object = application_.get();
    // `object` is a raw pointer, so the ObjectPtr returned by the previous step must stay owned
    // here until the next step replaces it.
    ObjectPtr held;
    std::vector<Value>& args = scratch_->args;
    for (std::size_t i = 0; i < mt.segments.size(); ++i) {
        const MemberSegment& seg = mt.segments[i];
        const bool last = i + 1 == mt.segments.size();
        const Member* m = object->find(seg.name);
        if (!m) {
            o.status = failure(kUnknownName, seg.name);
            return o;
        }
        if (seg.arguments.empty()) {
            args.clear();
        } else if (!parseArguments(seg.arguments, m->maxArgs, args, error)) {
            o.status = failure(kBadSyntax, error);
            return o;
        }
        // The count is checked against the member's bounds even when no arguments were written.
        if (static_cast<int>(args.size()) < m->minArgs || static_cast<int>(args.size()) > m->maxArgs) {
            o.status = failure(kBadArgumentCount, seg.name);
            return o;
        }
        const bool isMethod = m->kind == MemberKind::Method;
        Value result;
        if (!last) {
            o.status = object->invoke(*m, isMethod ? Invoke::Call : Invoke::Get, args, result);
            if (!o.ok()) return o;
            auto* next = std::get_if<ObjectPtr>(&result);
            if (!next || !*next) {
                o.status = failure(kTypeMismatch, std::string(seg.name) + " no es un objeto");
                return o;
            }
            held = std::move(*next);
            object = held.get();
            continue;
        }
        // The last name: what the request does with it.
        Value* value = nullptr;
        Value assigned;
        // A Write aimed at a method has no value to put; it falls through to a plain call and the
        // written value is ignored.
        if (kind == RequestKind::Write && !isMethod) {
            value = &written;
        } else if (kind == RequestKind::Call && mt.assigns) {
            assigned = parseLiteral(mt.assigned);
            value = &assigned;
        }
        if (value) {
            if (isMethod || m->kind == MemberKind::ReadOnly) {
                o.status = failure(kMemberFailed, std::string(seg.name) + " no admite asignaci\xF3n");
                return o;
            }
            // A value already of the member's type goes as it is; only others are converted.
            const bool asItIs = m->type == ValueKind::Any || (m->type == ValueKind::Text && value->index() == 4);
            Value converted;
            if (!asItIs && !convert(*value, m->type, converted)) {
                o.status = failure(kTypeMismatch, seg.name);
                return o;
            }
            Value& put = asItIs ? *value : converted;
            o.status = object->invoke(*m, Invoke::Put, args, put);
            return o;
        }
        o.status = object->invoke(*m, isMethod ? Invoke::Call : Invoke::Get, args, result);
        // Only a Read turns the result into text; a Call or a Get without Read discards the
        // result.
        if (o.ok() && kind == RequestKind::Read) o.result = textOf(result);
        return o;
    }
    return o;
}

// ---- Containers on windows -------------------------------------------------------------------

Container& createContainer(ui::Window& window, int number) {
    auto c = std::make_shared<Container>(number);
    const ui::WindowId id = window.id();
    // Declared outside the locked block, so a replaced container is destroyed only after
    // registryMutex is released.
    std::shared_ptr<Container> replaced;
    {
        std::lock_guard lock(registryMutex);
        auto& r = registry();
        for (auto it = r.begin(); it != r.end(); ++it) {
            if (it->window == id && it->number == number) {
                replaced = std::move(it->container);
                r.erase(it);
                break;
            }
        }
        r.push_back(Entry{id, number, std::this_thread::get_id(), c});
        ++registryGeneration;
    }
    // Released with the window. A window that is already closed releases it at once.
    window.onClose([id, number] {
        // Declared before the lock so that the container is destroyed after the lock is released.
        // Another handler for the same window and number finds nothing once the entry is gone.
        std::shared_ptr<Container> gone;
        std::lock_guard lock(registryMutex);
        auto& r = registry();
        for (auto it = r.begin(); it != r.end(); ++it) {
            if (it->window == id && it->number == number) {
                gone = std::move(it->container);
                r.erase(it);
                ++registryGeneration;
                break;
            }
        }
    });
    // The reference is backed only by the registry's shared_ptr; it stays valid until the entry is
    // replaced or its window closes.
    return *c;
}

namespace {
// Under registryMutex.
std::shared_ptr<Container> findContainerLocked(const ui::Window* window, int number) {
    const auto me = std::this_thread::get_id();
    std::shared_ptr<Container> best;
    ui::WindowId bestId = 0;
    for (const Entry& e : registry()) {
        if (e.number != number) continue;
        if (window) {
            if (e.window == window->id()) return e.container;
        } else if (e.thread == me && e.window >= bestId) {
            best = e.container;
            bestId = e.window;
        }
    }
    return best;
}
}  // namespace

std::shared_ptr<Container> findContainer(const ui::Window* window, int number) {
    // The automation classes ask once per request; the answer stands until the registry changes.
    struct LastAnswer {
        // All ones, so the first lookup on each thread never matches a real generation.
        std::uint64_t generation = ~std::uint64_t{0};
        ui::WindowId window = 0;
        bool anyWindow = true;
        int number = 0;
        // Weak, so the cache never keeps a released container alive; a failed lock forces a fresh
        // lookup below.
        std::weak_ptr<Container> container;
    };
    thread_local LastAnswer last;
    const ui::WindowId wanted = window ? window->id() : 0;
    // The cache hits only for the same number and the same window, or the same "any window"
    // choice, and only while no registry change has happened since.
    if (last.generation == registryGeneration.load(std::memory_order_acquire) && last.number == number &&
        last.anyWindow == (window == nullptr) && last.window == wanted) {
        if (auto c = last.container.lock()) return c;
    }
    std::lock_guard lock(registryMutex);
    last = LastAnswer{registryGeneration.load(std::memory_order_relaxed), wanted, window == nullptr, number,
                      findContainerLocked(window, number)};
    return last.container.lock();
}

int liveContainers() { return alive.load(); }

// The id is unique for the process lifetime, so a destroyed hook's id is never reused for another
// observer.
RequestHook::RequestHook(std::function<void(const RecordedRequest&)> observer) {
    std::lock_guard lock(hooksMutex);
    id_ = nextHook++;
    hooks()[id_] = std::move(observer);
    // Incremented after the observer is stored, so note never sees a non-zero count without a
    // callable hook behind it.
    ++hookCount;
}

RequestHook::~RequestHook() {
    std::lock_guard lock(hooksMutex);
    hooks().erase(id_);
    --hookCount;
}

}  // namespace automation
