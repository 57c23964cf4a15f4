// The automation container: the control on a window that carries one application object,
// created by its program id, and takes member texts for it.
//
//     automation::Container& c = automation::createContainer(progressWindow, 1020);
//     c.create("Excel.Application");
//     c.setLocale("1033");
//     c.call("Workbooks.Add");
//     c.read("Range(\"A7\").Select");
//     c.write("ActiveCell.FormulaR1C1", "0012");                     // converted to the member's type
//     c.writeInteger("Selection.Font.Size", 16, 14);                 // typed 16-bit
//
// Every request answers 0 or a result code with its text (object.h); none throws. The first
// failed request of a container is kept for its user to report. A container belongs to the
// thread that created it (another thread's requests fail with kWrongThread) and lives until its
// window closes, which releases the application object and every document it holds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/automation/object.h"

namespace ui {
class Window;
}

namespace automation {

// What a server may ask of the container that carries it.
class Host {
public:
    virtual ~Host() = default;
    // The container's own paste buffer (never the operator's clipboard).
    virtual const std::string& pasteBuffer() const = 0;
    virtual void setPasteBuffer(std::string text) = 0;
    // The locale the requests run under (1033).
    virtual int locale() const = 0;
};

// A server: makes the application object for a container.
using ServerFactory = std::function<ObjectPtr(Host&)>;
// Registers a program id (any letter case); "Excel.Application" and "Word.Application" are
// built in.
void registerServer(std::string_view progId, ServerFactory factory);

enum class RequestKind { Create, Locale, Read, Write, Call, Paste };
// How a written value travels: as text the container converts, or typed.
enum class ValueType { Text, Int8, Int16, Int32, TypedText };

struct Outcome {
    Status status;
    std::string result;  // a read's value as text
    bool ok() const { return status.ok(); }
};

struct Failure {
    Status status;
    std::string member;  // the member text of the failed request
};

struct RequestScratch;

class Container : public Host {
public:
    explicit Container(int number);
    ~Container() override;
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    int number() const { return number_; }

    // The create property: makes the application object of `progId`.
    Status create(std::string_view progId);
    // The locale property, as text ("1033") or number.
    Status setLocale(std::string_view locale);
    int locale() const override { return locale_; }

    Outcome read(std::string_view member);
    // Writes `text`, converted to the member's type; a write to a method calls it.
    Status write(std::string_view member, std::string_view text);
    Status writeInteger(std::string_view member, int bits, std::int64_t value);
    Status writeText(std::string_view member, std::string_view text);  // typed text, as given
    // Executes the member text as a statement ("Selection.Merge", "X.Y = 3").
    Status call(std::string_view member);

    const std::string& pasteBuffer() const override { return paste_; }
    void setPasteBuffer(std::string text) override;

    const std::optional<Failure>& firstFailure() const { return firstFailure_; }
    // The application object (tests look at the document through it).
    const ObjectPtr& application() const { return application_; }

private:
    Outcome request(RequestKind kind, std::string_view member, ValueType type, Value value, std::string_view shown);
    Outcome evaluate(RequestKind kind, std::string_view member, Value& value);
    void note(RequestKind kind, std::string_view member, ValueType type, std::string_view shown, const Status& s);

    int number_;
    std::thread::id owner_;
    int locale_ = 1033;
    ObjectPtr application_;
    std::string paste_;
    std::optional<Failure> firstFailure_;
    // Reused by every request, so that a request allocates nothing of its own to parse.
    std::unique_ptr<RequestScratch> scratch_;
};

// ---- Containers on windows ----------------------------------------------------------------

// Creates container `number` on the open window `window`, replacing one of that number; it
// is released when the window closes.
Container& createContainer(ui::Window& window, int number);
// Container `number` on `window`; with `window` null, on the most recently opened window of
// the calling thread that has one of that number. Null when none.
std::shared_ptr<Container> findContainer(const ui::Window* window, int number);
// Containers alive in the process (tests check that closing a window releases its own).
int liveContainers();

// ---- The request stream, for tests --------------------------------------------------------

struct RecordedRequest {
    std::thread::id thread;
    int container = 0;
    RequestKind kind = RequestKind::Call;
    std::string member;
    ValueType type = ValueType::Text;
    std::string value;  // the written value as text
    int code = kOk;
};

// Calls `observer` with every request of every container (from the requesting thread) while
// the hook lives.
class RequestHook {
public:
    explicit RequestHook(std::function<void(const RecordedRequest&)> observer);
    ~RequestHook();
    RequestHook(const RequestHook&) = delete;
    RequestHook& operator=(const RequestHook&) = delete;

private:
    int id_;
};

}  // namespace automation
