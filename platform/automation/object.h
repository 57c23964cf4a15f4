// Automation objects: what a server exposes to the container.
//
// An object answers for its members by name (without regard to case). Each member is a
// property (read, and written unless read-only) or a method, with a number of positional
// arguments. The container parses member texts, checks names and argument counts, converts
// values to the member's type and reports the automation standard's result codes; an object
// only carries out a member it has described.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace automation {

// Result codes of the automation standard, as signed 32-bit numbers.
inline constexpr int kOk = 0;
inline constexpr int kTypeMismatch = static_cast<int>(0x80020005u);      // DISP_E_TYPEMISMATCH
inline constexpr int kUnknownName = static_cast<int>(0x80020006u);       // DISP_E_UNKNOWNNAME
inline constexpr int kMemberFailed = static_cast<int>(0x80020009u);      // DISP_E_EXCEPTION
inline constexpr int kBadArgumentCount = static_cast<int>(0x8002000Eu);  // DISP_E_BADPARAMCOUNT
inline constexpr int kBadSyntax = static_cast<int>(0x800401E4u);         // MK_E_SYNTAX
inline constexpr int kUnknownProgram = static_cast<int>(0x800401F3u);    // CO_E_CLASSSTRING
inline constexpr int kNoObject = static_cast<int>(0x80040007u);          // OLE_E_BLANK
inline constexpr int kWrongThread = static_cast<int>(0x8001010Eu);       // RPC_E_WRONG_THREAD
inline constexpr int kBadLocale = static_cast<int>(0x80070057u);         // E_INVALIDARG
inline constexpr int kClassNotRegistered = static_cast<int>(0x80040154u); // REGDB_E_CLASSNOTREG
inline constexpr int kServerFailed = static_cast<int>(0x80080005u);      // CO_E_SERVER_EXEC_FAILURE
inline constexpr int kDisconnected = static_cast<int>(0x80010108u);      // RPC_E_DISCONNECTED

struct Status {
    int code = kOk;
    std::string text;  // empty on success
    bool ok() const { return code == kOk; }
};

// The standard text of a result code.
std::string codeText(int code);
Status failure(int code, std::string_view detail = {});

class Object;
using ObjectPtr = std::shared_ptr<Object>;
struct ValueList;
using ValueListPtr = std::shared_ptr<const ValueList>;

// A value passed to or returned by a member. An omitted argument is the empty alternative; a
// list is a sequence of values (the office's arrays).
using Value = std::variant<std::monostate, bool, std::int64_t, double, std::string, ObjectPtr, ValueListPtr>;
struct ValueList {
    std::vector<Value> items;
};

enum class ValueKind { Any, Bool, Integer, Number, Text };
enum class MemberKind { Property, ReadOnly, Method };

struct Member {
    std::string_view name;  // as the object spells it
    int id = 0;             // the object's own number for it
    MemberKind kind = MemberKind::Property;
    int minArgs = 0;
    int maxArgs = 0;
    ValueKind type = ValueKind::Any;  // of a property's value
};

enum class Invoke { Get, Put, Call };

class Object {
public:
    virtual ~Object() = default;
    // The member named `name` (any letter case), or nullptr.
    virtual const Member* find(std::string_view name) const = 0;
    // Get: a property's value into `value`. Put: `value`, already of the member's type. Call: a
    // method's result into `value`. `args` hold exactly the arguments given, within the
    // member's counts; omitted ones are empty.
    virtual Status invoke(const Member& member, Invoke how, std::span<const Value> args, Value& value) = 0;
};

// Looks `name` up in a table of members without regard to case.
const Member* findMember(std::span<const Member> table, std::string_view name);

// ---- Value conversions (locale 1033: decimal point) -----------------------------------------
std::string textOf(const Value& v);
bool toInteger(const Value& v, std::int64_t& out);
bool toNumber(const Value& v, double& out);
bool toBool(const Value& v, bool& out);
// Converts `v` to `kind`; false when it cannot (type mismatch).
bool convert(const Value& v, ValueKind kind, Value& out);
// Number of an argument, or `fallback` when it was omitted; false when it is no number.
bool integerArg(std::span<const Value> args, std::size_t i, std::int64_t fallback, std::int64_t& out);

}  // namespace automation
