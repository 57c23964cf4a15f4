// Late-bound automation: an automation server's objects called by member name with positional
// arguments held as VARIANTs, the value conversions both ways, one-dimensional SAFEARRAYs, and
// failed calls reported by result code (and, with DEBUG set, a message box per failed step).
//
//     OleAutomation cc;
//     cc.Construct();
//     cc.InitCom(1, 0);
//     std::int32_t manager = cc.CreateObject(std::string(automation::kOfficeClassId), "", 1, 4);
//     std::vector<Variant> args(1);
//     cc.VARCL->SetArgument(args, 1, std::string("com.sun.star.frame.Desktop"), VT_BSTR, 0);
//     core::Value desktop;
//     cc.CallMethod(manager, "createInstance", args, 1, &desktop);   // an object handle
//     cc.VARCL->ClearArguments(args, 1);
//     ...
//     ReleaseObject(handle);    // every object handle received is released by its owner
//     cc.KillCom();
//     cc.Destruct();
//
// Objects travel as 32-bit handles (0 for none), SAFEARRAYs likewise; a caller owns each handle
// it receives and gives it up with ReleaseObject (or with VariantClear of the VARIANT holding
// it). Arguments sit in slots last to first: slot 1 holds a member's last parameter.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/object.h"
#include "platform/core/value.h"

namespace listexport {

// VARTYPE codes.
inline constexpr std::uint16_t VT_EMPTY = 0;
inline constexpr std::uint16_t VT_NULL = 1;
inline constexpr std::uint16_t VT_I2 = 2;
inline constexpr std::uint16_t VT_I4 = 3;
inline constexpr std::uint16_t VT_R4 = 4;
inline constexpr std::uint16_t VT_R8 = 5;
inline constexpr std::uint16_t VT_CY = 6;
inline constexpr std::uint16_t VT_DATE = 7;
inline constexpr std::uint16_t VT_BSTR = 8;
inline constexpr std::uint16_t VT_DISPATCH = 9;
inline constexpr std::uint16_t VT_ERROR = 10;
inline constexpr std::uint16_t VT_BOOL = 11;
inline constexpr std::uint16_t VT_VARIANT = 12;
inline constexpr std::uint16_t VT_ARRAY = 0x2000;

inline constexpr std::int16_t VARIANT_TRUE = -1;
inline constexpr std::int32_t DISP_E_PARAMNOTFOUND = static_cast<std::int32_t>(0x80020004u);
inline constexpr std::int32_t DISP_E_MEMBERNOTFOUND = static_cast<std::int32_t>(0x80020003u);
inline constexpr std::int32_t DISP_E_BADINDEX = static_cast<std::int32_t>(0x8002000Bu);
inline constexpr std::int32_t E_OUTOFMEMORY = static_cast<std::int32_t>(0x8007000Eu);
inline constexpr std::int32_t E_INVALIDARG = static_cast<std::int32_t>(0x80070057u);
inline constexpr std::int32_t E_POINTER = static_cast<std::int32_t>(0x80004003u);

inline constexpr std::uint16_t DISPATCH_METHOD = 1;
inline constexpr std::uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr std::uint16_t DISPATCH_PROPERTYPUT = 4;
inline constexpr std::uint16_t DISPATCH_PROPERTYPUTREF = 8;
inline constexpr std::int32_t DISPID_PROPERTYPUT = -3;

inline constexpr std::int32_t CLSCTX_LOCAL_SERVER = 4;

// A VARIANT. The value field `lVal` holds 16- and 32-bit integers, booleans, error codes and
// object and array handles; `dblVal` reals, dates and currency; `bstrVal` texts (UTF-16).
struct Variant {
    std::uint16_t vt = VT_EMPTY;
    std::int32_t lVal = 0;
    float fltVal = 0;
    double dblVal = 0;
    std::int64_t cyVal = 0;  // currency in ten-thousandths
    std::u16string bstrVal;
};

// VariantClear: a text is freed, an object handle released, an array destroyed; then VT_EMPTY.
void VariantClear(Variant& v);
// VariantCopy: the copy holds its own reference (object handles) or its own array.
void VariantCopy(Variant& to, const Variant& from);

// Object handles.
std::int32_t HoldObject(automation::ObjectPtr object);  // a new handle with one reference
automation::ObjectPtr HeldObject(std::int32_t handle);  // null for 0 or a released handle
void AddRefObject(std::int32_t handle);
void ReleaseObject(std::int32_t handle);
int LiveObjects();  // handles not yet released (tests check that nothing is left behind)

class OleStrings {
public:
    // The text (trailing blanks removed) as UTF-16; 0, or 3 when memory runs out.
    int ToBstr(std::string_view text, std::u16string& bstr) const;
    // The text in Windows-1252 (a character without a form there becomes "?"); `bstr` is
    // emptied when `free` is set.
    std::string FromBstr(std::u16string& bstr, bool free) const;
    void FreeBstr(std::u16string& bstr) const { std::u16string().swap(bstr); }
};

class OleNumbers {
public:
    std::string ToHex(std::uint32_t n) const;
    // Width 0: as ToHex. Otherwise left-padded with "0" to the width (never cut), then "H".
    std::string ToHexPadded(std::int64_t n, int width) const;
};

class OleSafeArrays {
public:
    // A vector of `count` elements of `vt` from `lowerBound`; 0 when it cannot be made.
    std::int32_t CreateVector(std::uint16_t vt, std::int32_t lowerBound, std::int32_t count) const;
    // Copies `v` into element `index`; 0, or a failure code.
    std::int32_t PutElement(std::int32_t array, std::int32_t index, const Variant& v) const;
    std::int32_t Destroy(std::int32_t array) const;
    // The elements in order (tests, and the calls that pass the array).
    bool Elements(std::int32_t array, std::vector<Variant>& out, std::int32_t* lowerBound = nullptr) const;
};
int LiveSafeArrays();

class OleVariants {
public:
    OleVariants();
    ~OleVariants();

    std::unique_ptr<OleStrings> STRCL;
    std::vector<Variant> VTVECTOR;
    std::vector<std::vector<Variant>> VTMATRIX;  // nothing fills it

    void MakeVariant(Variant& v, const core::Value& value, std::uint16_t vt, bool missing) const;
    void MakeVariantFromValue(Variant& v, const core::Value& value, std::uint16_t vt, bool missing) const;
    void MakeRealVariant(Variant& v, double real) const;
    // The VARIANT's value into a target; 0, or -2 when a text cannot be converted.
    int VariantToValue(Variant& v, core::Value& target, bool releaseText, bool* isNull = nullptr) const;
    int VariantToValue(Variant& v, std::int32_t& target, bool releaseText, bool* isNull = nullptr) const;
    int VariantToValue(Variant& v, std::string& target, bool releaseText, bool* isNull = nullptr) const;
    void ClearVariant(Variant& v) const { VariantClear(v); }
    // Slot n (1-based) of `args` (grown when needed) holds MakeVariant of the value.
    void SetArgument(std::vector<Variant>& args, int n, const core::Value& value, std::uint16_t vt, bool missing) const;
    void ClearArguments(std::vector<Variant>& args, int n) const;

    int AddToVector(const core::Value& value, std::uint16_t vt, bool automaticType);
    int SplitToVector(std::string_view separator, std::string_view list, bool asText);
    void ClearVector();
};

class OleAutomation {
public:
    std::uint8_t DEBUG = 0;
    std::uint8_t INITOLE = 0;
    std::int32_t LCID = 0x400;
    std::unique_ptr<OleStrings> STRCL;
    std::unique_ptr<OleNumbers> HEXDECCL;
    std::unique_ptr<OleVariants> VARCL;
    std::int32_t LASTHR = 0;
    std::unique_ptr<OleSafeArrays> SARCL;
    // What the operator is told failed, in the program's language and naming the file as the
    // program knows it, ahead of the technical text of a failed call; empty: that text alone.
    std::string failureText;

    void Construct();
    void Destruct();
    void InitCom(std::uint8_t debug, std::uint8_t oleLevel);
    void KillCom();

    // The server object of `classId` as a handle, or 0 (reported as "CoCreateInstance").
    std::int32_t CreateObject(std::string_view classId, std::string_view interfaceId, bool forceNew, std::int32_t context);
    // 0, or 254 when a call failed.
    std::uint8_t CallMember(std::int32_t dispatch, std::string_view member, std::vector<Variant>& args, int count,
                            Variant* result, std::uint16_t flags);
    std::uint8_t PutProperty(std::int32_t dispatch, std::string_view member, const core::Value& value, std::uint16_t vt,
                             bool release);
    std::uint8_t GetProperty(std::int32_t dispatch, std::string_view member, std::vector<Variant>& args, int count,
                             Variant& result);
    template <class Target>
    std::uint8_t GetPropertyValue(std::int32_t dispatch, std::string_view member, std::vector<Variant>& args, int count,
                                  Target* target) {
        Variant r;
        const std::uint8_t s = GetProperty(dispatch, member, args, count, r);
        if (s == 0 && target) deliver(r, *target);
        VariantClear(r);
        return s;
    }
    // 0, or -1 when the call failed.
    template <class Target>
    int CallMethod(std::int32_t dispatch, std::string_view member, std::vector<Variant>& args, int count, Target* target) {
        Variant r;
        if (CallMember(dispatch, member, args, count, &r, DISPATCH_METHOD) != 0) {
            VariantClear(r);
            return -1;
        }
        if (target) deliver(r, *target);
        VariantClear(r);
        return 0;
    }
    int CallMethod(std::int32_t dispatch, std::string_view member, std::vector<Variant>& args, int count) {
        return CallMethod<core::Value>(dispatch, member, args, count, nullptr);
    }

    int CheckResult(std::int32_t code, std::string_view context);
    std::string ErrorText(std::int32_t code);
    void ShowError(std::string_view context, std::string_view text);

    // Whether a call found the server gone (crashed, killed). That call was reported; every
    // later one fails at once, without a report.
    bool ServerLost() const { return serverLost_; }

private:
    // A result into its target; an object or array handle now belongs to the target.
    template <class Target>
    void deliver(Variant& r, Target& target) {
        VARCL->VariantToValue(r, target, true);
        if (r.vt == VT_DISPATCH || (r.vt & VT_ARRAY)) r = Variant{};
    }

    bool serverLost_ = false;
    std::string lastMessage_;  // the server's message for LASTHR
    std::int32_t lastMessageCode_ = 0;
};

// ---- The call stream, for tests ----------------------------------------------------------------

// Calls `observer` with the member name of every late-bound call, on the calling thread, as the
// call goes out to its object (once the name was found), while the hook lives.
class CallHook {
public:
    explicit CallHook(std::function<void(std::string_view member)> observer);
    ~CallHook();
    CallHook(const CallHook&) = delete;
    CallHook& operator=(const CallHook&) = delete;

private:
    int id_;
};

}  // namespace listexport
