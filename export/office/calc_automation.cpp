/*
 * Drives a spreadsheet office through automation. CalcAutomation starts the client and creates the
 * service manager and desktop, loads or creates a document, and keeps handles to the document, its
 * controller, the sheets, the current sheet and view, the number formats and the current range.
 * Every call and property write goes through call or put; these set lost_ once the server is gone,
 * and after that they return -1 without reaching it. The order matters: Init comes before any
 * document, a document before sheets, and SelectCellRange before any range attribute. Named
 * arguments collect in PQ until the next load or store turns them into a property array.
 */
#include "export/office/calc_automation.h"

#include <cmath>
#include <filesystem>
#include <stdlib.h>
#include <strings.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "platform/automation/files.h"
#include "platform/automation/office.h"
#include "platform/core/file_url.h"
#include "platform/core/numbers.h"
#include "platform/core/temp_folder.h"
#include "platform/core/codepage.h"
#include "platform/core/text.h"
#include "platform/ui/message_box.h"

namespace listexport {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDispatchInterface = "{00020400-0000-0000-C000-000000000046}";

// Only trailing blanks are clipped, and after an optional sign only digits count. A bare sign, a
// decimal point or more than eleven digits fails. For example, "-12" gives -12 and "3 " gives 3.
bool readsAsInteger(std::string_view text, std::int64_t& out) {
    text = core::clip(text);
    if (text.empty()) return false;
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size()) return false;
    std::int64_t n = 0;
    for (std::size_t k = i; k < text.size(); ++k) {
        if (text[k] < '0' || text[k] > '9') return false;
        n = n * 10 + (text[k] - '0');
        if (n > 99999999999LL) return false;
    }
    out = text[0] == '-' ? -n : n;
    return true;
}

// Integers and reals are read directly; any other value goes through realOf with the whole-number
// rule.
double realOfValue(const core::Value& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return core::realOf(v, core::NumberRule::Whole);
}

// What the operator reads when a store fails: the file as the program names it (a name chosen
// in the save dialog as the program's code page shows it), then the cause.
std::string storeFailure(std::string_view programName, const std::string& cause) {
    std::string name(core::clip(programName));
    // A name beginning with "/" is the file system's own name from the save dialog, so it is
    // converted to the program's code page before it is shown.
    if (!name.empty() && name.front() == '/') name = core::utf8ToCp1252(name);
    std::string text = "No se pudo guardar " + name + ".";
    if (!cause.empty()) text += "\n\n" + cause;
    return text;
}

// The program's name of a file on this machine.
bool hostPathOf(std::string_view name, fs::path& out, std::string& error) {
    // Fills `error` whether resolving the name or making it absolute fails.
    if (!automation::resolveFile(core::clip(name), out, error)) return false;
    std::error_code ec;
    out = fs::absolute(out, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    return true;
}

}  // namespace

CalcAutomation::~CalcAutomation() {
    // Mode 0 neither terminates the office nor ends its process; it only releases handles and
    // shuts down the client.
    if (CC) Kill(0);
}

// ---- Calls -----------------------------------------------------------------------------------

Variant CalcAutomation::arg(const core::Value& value, std::uint16_t vt) const {
    Variant v;
    OleVariants variants;
    // The Variant is built through the client's own conversion for the requested type.
    variants.MakeVariant(v, value, vt, false);
    return v;
}

Variant CalcAutomation::objectArg(std::int32_t handle) const {
    Variant v;
    v.vt = VT_DISPATCH;
    v.lVal = handle;
    AddRefObject(handle);  // the argument holds its own reference, given up when it is cleared
    return v;
}

void CalcAutomation::release(std::int32_t& handle) {
    // The handle is zeroed, so releasing it a second time does nothing.
    if (handle != 0) ReleaseObject(handle);
    handle = 0;
}

bool CalcAutomation::stopped() {
    // Once set, lost_ stays set for the rest of this object's life.
    if (CC && CC->ServerLost()) lost_ = true;
    return lost_;
}

int CalcAutomation::call(std::int32_t object, std::string_view member, const std::vector<Variant>& officeOrder,
                         core::Value* out) {
    // The arguments go into their slots last to first; they are cleared after the call.
    std::vector<Variant> slots(officeOrder.size());
    // For example, officeOrder a, b, c fills the slots as c, b, a.
    for (std::size_t i = 0; i < officeOrder.size(); ++i) slots[officeOrder.size() - 1 - i] = officeOrder[i];
    int status = -1;
    // Without a client, or with the server lost, the call is skipped and -1 is returned.
    if (CC && !stopped()) status = CC->CallMethod(object, member, slots, static_cast<int>(slots.size()), out);
    // The arguments are cleared even when the call was skipped, so the references objectArg took
    // are given up either way.
    if (CC) CC->VARCL->ClearArguments(slots, static_cast<int>(slots.size()));
    stopped();
    return status;
}

// Returns 0 when the call fails, when the result is not an integer, when it is zero, or when it is
// not a held object; callers test only for 0.
std::int32_t CalcAutomation::callForObject(std::int32_t object, std::string_view member,
                                           const std::vector<Variant>& officeOrder) {
    core::Value out = std::int64_t(0);
    if (call(object, member, officeOrder, &out) != 0) return 0;
    const auto* handle = std::get_if<std::int64_t>(&out);
    if (!handle || *handle == 0) return 0;
    if (!HeldObject(static_cast<std::int32_t>(*handle))) return 0;  // not an object
    return static_cast<std::int32_t>(*handle);
}

int CalcAutomation::put(std::int32_t object, std::string_view member, const core::Value& value, std::uint16_t vt) {
    if (!CC || stopped()) {
        // A dispatch value handed over for the put is released when the put cannot happen, so its
        // reference does not linger.
        if (vt == VT_DISPATCH) ReleaseObject(static_cast<std::int32_t>(realOfValue(value)));
        return -1;
    }
    const int status = CC->PutProperty(object, member, value, vt, true) == 0 ? 0 : -1;
    stopped();
    return status;
}

// ---- Lifetime --------------------------------------------------------------------------------

int CalcAutomation::Init(bool debug) {
    // Returns -2 when either the service manager or the desktop cannot be created; lost_ is reset
    // for the new client.
    CC = std::make_unique<OleAutomation>();
    CC->Construct();
    CC->InitCom(debug ? 1 : 0, 0);
    CC->LCID = 0x400;
    lost_ = false;
    ISERVICEMANAGER = CC->CreateObject(automation::kOfficeClassId, kDispatchInterface, true, CLSCTX_LOCAL_SERVER);
    if (ISERVICEMANAGER == 0) return -2;
    IDESKTOP = callForObject(ISERVICEMANAGER, "createInstance", {arg(std::string("com.sun.star.frame.Desktop"), VT_BSTR)});
    return IDESKTOP == 0 ? -2 : 0;
}

// Mode 1 asks the desktop to terminate and returns that call's status; mode 2 ends the office
// through KillProcess. Document handles and named arguments go first, then the desktop and service
// manager, and the client last.
int CalcAutomation::Kill(int mode) {
    ReleaseAll();
    ClearNamedArguments(true);
    release(IDBCONTEXT);
    int result = 0;
    if (mode == 1 && IDESKTOP != 0) result = call(IDESKTOP, "terminate", {});
    if (mode == 2) KillProcess("soffice.bin");
    release(IDESKTOP);
    release(ISERVICEMANAGER);
    if (CC) {
        CC->KillCom();
        CC->Destruct();
        CC.reset();
    }
    return result;
}

void CalcAutomation::ReleaseAll() {
    // With no document loaded, nothing is released. Otherwise the range goes first, then the view,
    // sheet, sheets and formats, and the document last.
    if (IDOCUMENT == 0) return;
    ReleaseRange();
    release(ISHEETVIEW);
    release(ISHEET);
    release(ISHEETS);
    release(INUMBERFORMATS);
    ReleaseDocument();
}

void CalcAutomation::ReleaseDocument() {
    release(ICONTROLLER);
    release(IDOCUMENT);
    LPDOCUMENT = 0;
}

void CalcAutomation::ReleaseRange() {
    release(IRANGE);
    LPRANGE = 0;
}

// ---- Documents -------------------------------------------------------------------------------

int CalcAutomation::NewDocument(bool hidden) {
    // The result of GetSheets is not returned; the status reported is that of loading the document
    // and reading its number formats.
    int status = LoadComponent(Spreadsheet, true, hidden, "", "");
    if (status == 0) {
        GetSheets();
        status = GetNumberFormats();
    }
    return status;
}

int CalcAutomation::OpenDocument(std::string_view path, std::string_view filter, bool hidden) {
    const std::string url = PathToUrl(path, false);
    // A path that cannot be resolved fails before anything is loaded.
    if (url.empty()) return -1;
    int status = LoadComponent(Spreadsheet, false, hidden, filter, url);
    if (status == 0) {
        GetSheets();
        status = GetNumberFormats();
    }
    return status;
}

int CalcAutomation::LoadComponent(Kind kind, bool isNew, bool hidden, std::string_view filter, std::string_view url) {
    if (IDESKTOP == 0) return -1;
    const std::string factory = kind == Spreadsheet ? "scalc" : "swriter";
    std::string target = isNew ? "private:factory/" + factory : std::string(url);
    // A blank filter adds no FilterName, while Hidden is always passed.
    if (!core::clip(filter).empty()) AddNamedArgument("FilterName", std::string(core::clip(filter)), VT_BSTR, false, false);
    AddNamedArgument("Hidden", std::int64_t(hidden ? 1 : 0), VT_BOOL, false, false);
    Variant properties;
    properties.vt = VT_ARRAY | VT_VARIANT;
    properties.lVal = BuildPropertyArray();
    core::Value document = std::int64_t(0);
    const int status = call(IDESKTOP, "LoadComponentFromURL",
                            {arg(target, VT_BSTR), arg(std::string("_blank"), VT_BSTR), arg(std::int64_t(0), VT_I2),
                             properties},
                            &document);
    // Only a held object replaces the current document, and the old handles are released first.
    if (status == 0) {
        const auto h = static_cast<std::int32_t>(std::get<std::int64_t>(document));
        if (HeldObject(h)) {
            ReleaseAll();
            IDOCUMENT = h;
            LPDOCUMENT = h;
            ICONTROLLER = callForObject(IDOCUMENT, "getCurrentController", {});
        }
    }
    // The named arguments are used up by this load, so they cannot carry over into the next call.
    if (PQ) PQ->clear();
    return status;
}

int CalcAutomation::AddNamedArgument(std::string_view name, const core::Value& value, std::uint16_t vt, bool toUrl,
                                     bool clearFirst) {
    // PQ is created on first use; clearFirst only matters when PQ already exists.
    if (!PQ) PQ = std::make_unique<std::vector<NamedArgument>>();
    else if (clearFirst) PQ->clear();
    NamedArgument a{std::string(name), value, vt, 0};
    int status = 0;
    if (toUrl) {
        // A URL conversion is marked only for a text value; any other type returns -1, but the
        // argument is still added.
        if (vt == VT_BSTR) a.CONV2URL = 1;
        else status = -1;
    }
    PQ->push_back(std::move(a));
    return status;
}

void CalcAutomation::ClearNamedArguments(bool dispose) {
    if (PQ) PQ->clear();
    // After dispose, the next AddNamedArgument creates PQ again.
    if (dispose) PQ.reset();
}

std::int32_t CalcAutomation::BuildPropertyArray() {
    // At most 16 named arguments enter the array.
    const std::size_t n = PQ ? std::min<std::size_t>(PQ->size(), 16) : 0;
    if (!CC) return 0;
    // The array is 1-based; a property value that cannot be made leaves its slot empty.
    const std::int32_t array = CC->SARCL->CreateVector(VT_VARIANT, 1, static_cast<std::int32_t>(n));
    if (array == 0) return 0;
    for (std::size_t i = 0; i < n; ++i) {
        const NamedArgument& a = (*PQ)[i];
        const std::int32_t pv = MakePropertyValue(core::clip(a.PARM), a.VAL, a.DATATYPE);
        if (pv == 0) continue;
        Variant element;
        element.vt = VT_DISPATCH;
        element.lVal = pv;
        CC->CheckResult(CC->SARCL->PutElement(array, static_cast<std::int32_t>(i + 1), element), "PutSAVector");
        VariantClear(element);
    }
    return array;
}

std::int32_t CalcAutomation::MakePropertyValue(std::string_view name, const core::Value& value, std::uint16_t vt) {
    if (ISERVICEMANAGER == 0) return 0;
    // Each property is a PropertyValue struct with its Name and Value put on it.
    const std::int32_t pv =
        callForObject(ISERVICEMANAGER, "Bridge_GetStruct", {arg(std::string("com.sun.star.beans.PropertyValue"), VT_BSTR)});
    if (pv == 0) return 0;
    put(pv, "Name", std::string(name), VT_BSTR);
    put(pv, "Value", value, vt);
    return pv;
}

int CalcAutomation::CloseDocument() {
    if (IDOCUMENT == 0) return -2;
    // The handles are released whatever status the close call returns.
    const int status = call(IDOCUMENT, "close", {arg(std::int64_t(1), VT_BOOL)});
    ReleaseAll();
    return status;
}

int CalcAutomation::SaveAs(std::string_view path, bool overwrite) {
    if (IDOCUMENT == 0) return -2;
    // The name gets ".ods" unless it already ends in those three letters.
    return StoreAsUrl(ForceExtension(path, "ods"), overwrite);
}

int CalcAutomation::StoreAsUrl(std::string_view path, bool overwrite) {
    if (IDOCUMENT == 0) return -2;
    fs::path target;
    std::string error;
    if (!hostPathOf(path, target, error)) {
        if (CC) CC->ShowError("storeAsURL", storeFailure(path, error));
        return -1;
    }
    std::error_code ec;
    // When overwriting is not allowed and the target exists, -1 is returned with no message.
    if (!overwrite && fs::exists(target, ec)) return -1;

    // The office writes the document into a private folder of this store (its lock file goes
    // there too, and with it), and the bytes then replace the target whole, as every output
    // does: the old file's mode or the usual one, and an office or a disk that fails half-way
    // leaves the old file as it was and nothing beside it.
    core::PrivateFolder privateFolder("calc");
    if (!privateFolder.ok()) {
        if (CC) CC->ShowError("storeAsURL", storeFailure(path, std::generic_category().message(privateFolder.errorNumber())));
        return -1;
    }
    const fs::path officeFile = privateFolder.path() / "documento.ods";

    // clearFirst drops any leftover arguments. Overwrite is always set, because the office writes
    // only into this store's private folder.
    AddNamedArgument("Overwrite", std::int64_t(1), VT_BOOL, false, true);
    AddNamedArgument("FilterName", std::string("calc8"), VT_BSTR, false, false);
    Variant properties;
    properties.vt = VT_ARRAY | VT_VARIANT;
    properties.lVal = BuildPropertyArray();
    // Cleared as soon as the array is built, so the next load or store starts with no arguments.
    ClearNamedArguments(false);
    // While storeAsURL runs, the client's failure text names the file; it is emptied right after.
    if (CC) CC->failureText = storeFailure(path, "");
    int status = call(IDOCUMENT, "storeAsURL", {arg(core::fileUrl(officeFile), VT_BSTR), properties});
    if (CC) CC->failureText.clear();
    if (status == 0) {
        std::string failure;
        // The office's file replaces the target only when the store succeeded.
        if (!automation::copyReplacing(officeFile, target, failure)) {
            if (CC) CC->ShowError("storeAsURL", storeFailure(path, failure));
            status = -1;
        }
    }
    return status;
}

// The second parameter is unused; an empty URL means the path could not be resolved.
std::string CalcAutomation::PathToUrl(std::string_view path, bool) const {
    fs::path host;
    std::string error;
    if (!hostPathOf(path, host, error)) return {};
    return core::fileUrl(host);
}

std::string CalcAutomation::ForceExtension(std::string_view name, std::string_view extension) {
    const std::string_view n = core::clip(name);
    // The last three letters of the name are compared with the extension, ignoring case.
    // "Lista.ODS" stays as it is, while "lista.txt" becomes "lista.txt.ods"; the added extension
    // is lower-cased.
    const bool has = n.size() >= 3 && strncasecmp(n.data() + n.size() - 3, extension.data(), 3) == 0;
    if (has) return std::string(n);
    std::string ext(extension);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::string(n) + "." + ext;
}

// ---- Sheets and ranges -----------------------------------------------------------------------

int CalcAutomation::GetSheets() {
    if (IDOCUMENT == 0) return -2;
    const std::int32_t sheets = callForObject(IDOCUMENT, "getSheets", {});
    if (sheets == 0) return -1;
    release(ISHEETS);
    ISHEETS = sheets;
    // Each new set of sheets starts on sheet "1", which is index 0.
    return SelectSheet("1");
}

int CalcAutomation::SelectSheet(std::string_view identifier) {
    if (ISHEETS == 0) return -2;
    std::int64_t n = 0;
    std::int32_t sheet = 0;
    // A number is a 1-based index: "2" gives getByIndex(1). Any other text is a sheet name.
    if (readsAsInteger(identifier, n))
        sheet = callForObject(ISHEETS, "getByIndex", {arg(n - 1, VT_I4)});
    else
        sheet = callForObject(ISHEETS, "getByName", {arg(std::string(core::clip(identifier)), VT_BSTR)});
    if (sheet == 0) return -1;
    release(ISHEET);
    ISHEET = sheet;
    // The controller is fetched again on every selection, and the view handle is replaced by it.
    const std::int32_t view = callForObject(IDOCUMENT, "getCurrentController", {});
    if (view == 0) return -1;
    release(ISHEETVIEW);
    ISHEETVIEW = view;
    return call(ISHEETVIEW, "setActiveSheet", {objectArg(ISHEET)});
}

int CalcAutomation::GetNumberFormats() {
    if (IDOCUMENT == 0) return -2;
    core::Value out = std::int64_t(0);
    // The held formats handle is replaced only when the result is a held object.
    const int status = call(IDOCUMENT, "getNumberFormats", {}, &out);
    if (status == 0) {
        const auto h = static_cast<std::int32_t>(std::get<std::int64_t>(out));
        if (HeldObject(h)) {
            release(INUMBERFORMATS);
            INUMBERFORMATS = h;
        }
    }
    return status;
}

int CalcAutomation::SelectCellRange(int firstRow, int firstColumn, int lastRow, bool select, int lastColumn) {
    if (ISHEET == 0) return -2;
    // The arguments are 1-based, and the office takes them 0-based with the column first. For
    // example, (1, 1, 10, false, 3) covers columns 0 to 2 and rows 0 to 9. lastColumn comes after
    // the select flag.
    const std::int32_t range = callForObject(
        ISHEET, "getCellRangeByPosition",
        {arg(std::int64_t(firstColumn - 1), VT_I4), arg(std::int64_t(firstRow - 1), VT_I4),
         arg(std::int64_t(lastColumn - 1), VT_I4), arg(std::int64_t(lastRow - 1), VT_I4)});
    return SetRange(range, select);
}

int CalcAutomation::SetRange(std::int32_t range, bool select) {
    if (ISHEET == 0 || range == 0) return -1;
    // The previous range handle is released before the new one is held.
    ReleaseRange();
    IRANGE = range;
    LPRANGE = range;
    if (select) call(ISHEETVIEW, "select", {objectArg(range)});
    return 0;
}

// Each address field is returned 1-based, a null pointer skips its field, and the address struct
// is released afterwards.
int CalcAutomation::GetRangeAddress(std::int32_t* firstRow, std::int32_t* firstColumn, std::int32_t* lastRow,
                                    std::int32_t* lastColumn) {
    if (IRANGE == 0) return -2;
    core::Value out = std::int64_t(0);
    const int status = call(IRANGE, "getRangeAddress", {}, &out);
    std::int32_t address = static_cast<std::int32_t>(std::get<std::int64_t>(out));
    if (status == 0 && HeldObject(address)) {
        std::vector<Variant> none;
        const std::pair<std::int32_t*, const char*> fields[] = {
            {firstRow, "StartRow"}, {firstColumn, "StartColumn"}, {lastRow, "EndRow"}, {lastColumn, "EndColumn"}};
        for (const auto& [target, name] : fields) {
            if (!target) continue;
            std::int32_t v = 0;
            CC->GetPropertyValue(address, name, none, 0, &v);
            *target = v + 1;
        }
    }
    release(address);
    return status;
}

// ---- Writing ---------------------------------------------------------------------------------

int CalcAutomation::writeRows(int firstRow, int column, const std::vector<std::vector<Variant>>& rows, std::size_t width) {
    // The range is rows.size() rows by `width` columns, and each row must hold at least `width`
    // values. Both arrays are 1-based; an array that cannot be created gives -2.
    if (rows.empty() || width == 0) return 0;
    SelectCellRange(firstRow, column, firstRow + static_cast<int>(rows.size()) - 1, false,
                    column + static_cast<int>(width) - 1);
    OleSafeArrays& arrays = *CC->SARCL;
    const std::int32_t outer = arrays.CreateVector(VT_VARIANT, 1, static_cast<std::int32_t>(rows.size()));
    if (outer == 0) return -2;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        Variant inner;
        inner.vt = VT_ARRAY | VT_VARIANT;
        inner.lVal = arrays.CreateVector(VT_VARIANT, 1, static_cast<std::int32_t>(width));
        if (inner.lVal == 0) {
            arrays.Destroy(outer);
            return -2;
        }
        for (std::size_t i = 0; i < width; ++i)
            CC->CheckResult(arrays.PutElement(inner.lVal, static_cast<std::int32_t>(i + 1), rows[r][i]), "PutSAVector");
        CC->CheckResult(arrays.PutElement(outer, static_cast<std::int32_t>(r + 1), inner), "PutSAVector1");
        VariantClear(inner);
    }
    Variant data;
    data.vt = VT_ARRAY | VT_VARIANT;
    data.lVal = outer;
    if (IRANGE == 0) {
        VariantClear(data);
        return -1;
    }
    // call clears data after the call, and with it the arrays it holds.
    return call(IRANGE, "setDataArray", {data});
}

int CalcAutomation::SetDataArray(int row, int column, bool select) {
    if (!CC) return -2;
    const std::vector<Variant>& vector = CC->VARCL->VTVECTOR;
    if (vector.empty()) return 0;
    // With select set, the range is selected first; writeRows then chooses it again without
    // selecting.
    if (select) SelectCellRange(row, column, row, true, column + static_cast<int>(vector.size()) - 1);
    return writeRows(row, column, {vector}, vector.size());
}

int CalcAutomation::WriteList(int row, int column, std::string_view list, std::string_view separator, bool asText,
                              bool useComma, bool vectorReady, bool select) {
    if (ISHEET == 0 || !CC) return -1;
    // Only the first character of the separator is used, and useComma overrides it.
    const std::string sep = useComma ? std::string(",") : std::string(separator.substr(0, 1));
    if (!vectorReady) CC->VARCL->SplitToVector(sep, list, asText);
    const int status = SetDataArray(row, column, select);
    // The vector is emptied whatever the status, so the next list starts fresh.
    CC->VARCL->ClearVector();
    return status;
}

int CalcAutomation::WriteQueue(int firstRow, int firstColumn, core::Queue& queue, std::string_view exported,
                               std::string_view text, std::string_view date, std::string_view time) {
    if (IDOCUMENT == 0 || !CC) return -2;
    const std::size_t records = queue.records();
    // An empty queue writes nothing and returns -1.
    if (records == 0) return -1;
    OleVariants& variants = *CC->VARCL;
    // A blank list of exported fields means every field is written.
    const bool allListed = core::clip(exported).empty();
    const int fields = static_cast<int>(queue.fields().size());
    // What each field is, read from the four lists once rather than at every cell.
    enum class Cell : std::uint8_t { Skipped, Text, Time, Date, Typed };
    std::vector<Cell> kinds(static_cast<std::size_t>(fields) + 1, Cell::Skipped);
    for (int k = 1; k <= fields; ++k) {
        Cell& c = kinds[static_cast<std::size_t>(k)];
        // Precedence: a field outside `exported` is skipped; otherwise text wins over time, and
        // time over date. For example, with text "2" and date "2,3", field 2 is text and field 3 a
        // date.
        if (!allListed && !InList(k, exported)) c = Cell::Skipped;
        else if (InList(k, text)) c = Cell::Text;
        else if (InList(k, time)) c = Cell::Time;
        else if (InList(k, date)) c = Cell::Date;
        else c = Cell::Typed;
    }
    int status = 0;
    std::size_t cells = 0;
    std::vector<std::vector<Variant>> block;
    std::size_t blockFirst = 1, blockWidth = 0;
    // Writes the block starting at its first record's row, frees its variants and lets other
    // threads run before the next block.
    auto flush = [&] {
        if (!block.empty()) status = writeRows(firstRow + static_cast<int>(blockFirst) - 1, firstColumn, block, blockWidth);
        for (auto& row : block)
            for (Variant& v : row) VariantClear(v);
        block.clear();
        std::this_thread::yield();  // the program's other threads run between blocks
    };
    // The loop ends early once the server is lost.
    for (std::size_t i = 1; i <= records && !stopped(); ++i) {
        queue.get(i);
        variants.ClearVector();
        cells = 0;
        for (int k = 1; k <= fields; ++k) {
            const Cell kind = kinds[static_cast<std::size_t>(k)];
            if (kind == Cell::Skipped) continue;
            ++cells;
            core::Value value = queue.value(k);
            if (kind == Cell::Text) {
                variants.AddToVector(value, VT_BSTR, false);
                continue;
            }
            if (kind == Cell::Time) {
                // A zero time becomes an empty text, so the cell stays blank; any other time
                // becomes a fraction of a day.
                const double t = std::trunc(realOfValue(value));
                value = t != 0 ? core::Value(double(TimeToDayFraction(static_cast<std::int64_t>(t)))) : core::Value(std::string());
            } else if (kind == Cell::Date) {
                const double d = std::trunc(realOfValue(value));
                // A zero date becomes an empty text, and any other date becomes the office's
                // serial number.
                value = d != 0 ? core::Value(std::int64_t(DateToSerial(static_cast<std::int64_t>(d)))) : core::Value(std::string());
            }
            variants.AddToVector(value, VT_EMPTY, true);
        }
        // A new block starts when a row's cell count differs from the block's width or when the
        // block is full, because writeRows needs one width for each block.
        if (!block.empty() && (cells != blockWidth || block.size() >= rowsPerBlock)) flush();
        if (block.empty()) {
            blockFirst = i;
            blockWidth = cells;
        }
        // The row's vector is moved into the block and the client's vector left empty for the next
        // row.
        block.push_back(std::move(variants.VTVECTOR));
        variants.VTVECTOR.clear();
    }
    // The last block is written only while the server still answers; afterwards any variants left
    // are freed.
    if (!stopped()) flush();
    for (auto& row : block)
        for (Variant& v : row) VariantClear(v);
    variants.ClearVector();
    if (stopped()) return -1;
    // The final range spans every record and uses the last row's cell count as its width.
    SelectCellRange(firstRow, firstColumn, firstRow + static_cast<int>(records) - 1, false,
                    firstColumn + static_cast<int>(cells) - 1);
    return status;
}

// ---- Sizes and attributes --------------------------------------------------------------------

// Every row or column of the current range in one put on the range's rows or columns: the
// office sizes them all in one pass (sixty columns fitted one by one took half a second here,
// all at once a hundredth).
int CalcAutomation::SetRowColumnSize(bool rows, std::int32_t size, bool optimal) {
    if (IRANGE == 0) return -2;
    std::int32_t all = callForObject(IRANGE, rows ? "getRows" : "getColumns", {});
    if (all == 0) return -1;
    // optimal sets optimalHeight or optimalWidth to true and ignores `size`; otherwise it sets
    // Height or width to `size`.
    const int status = optimal ? put(all, rows ? "optimalHeight" : "optimalWidth", std::int64_t(1), VT_BOOL)
                               : put(all, rows ? "Height" : "width", std::int64_t(size), VT_I4);
    release(all);
    return status;
}

int CalcAutomation::SetBackColor(std::int32_t colour) {
    if (IRANGE == 0) return -2;
    // Colours are given with red in the low byte, and SwapRgb swaps the red and blue bytes.
    return put(IRANGE, "CellBackColor", std::int64_t(SwapRgb(colour)), VT_I4);
}

int CalcAutomation::SetTextWrapped(bool on) {
    if (IRANGE == 0) return -2;
    return put(IRANGE, "IsTextWrapped", std::int64_t(on ? 1 : 0), VT_BOOL);
}

int CalcAutomation::SetVertJustify(std::int32_t value) {
    if (IRANGE == 0) return -2;
    return put(IRANGE, "VertJustify", std::int64_t(value), VT_I2);
}

int CalcAutomation::SetHoriJustify(std::int32_t value) {
    if (IRANGE == 0) return -2;
    return put(IRANGE, "HoriJustify", std::int64_t(value), VT_I2);
}

int CalcAutomation::MergeRange(bool merge, std::int32_t horizontal, bool skipHorizontal, bool wrap, bool skipWrap,
                               std::int32_t vertical, bool skipVertical) {
    if (IRANGE == 0) return -2;
    // Each skip flag leaves its attribute as it was; merge's status is the result returned.
    const int status = call(IRANGE, "merge", {arg(std::int64_t(merge ? 1 : 0), VT_BOOL)});
    if (!skipHorizontal) SetHoriJustify(horizontal);
    if (!skipVertical) SetVertJustify(vertical);
    if (!skipWrap) SetTextWrapped(wrap);
    return status;
}

int CalcAutomation::SetFont(std::string_view name, double height) {
    if (IDOCUMENT == 0) return -2;
    int status = 0;
    // A blank name or zero height is left out, and the status returned is that of the last put.
    if (!core::clip(name).empty()) status = put(LPRANGE, "CharFontName", std::string(core::clip(name)), VT_BSTR);
    if (height != 0) status = put(LPRANGE, "CharHeight", height, VT_R8);
    return status;
}

int CalcAutomation::SetCharStyle(double weight, std::int32_t posture, std::int32_t underline, std::int32_t colour) {
    if (IDOCUMENT == 0) return -2;
    int status = 0;
    // -1 for weight, underline or colour, and 0 for posture, leave that attribute unchanged.
    if (weight != -1.0) status = put(LPRANGE, "CharWeight", weight, VT_R8);
    if (posture != 0) status = put(LPRANGE, "CharPosture", std::int64_t(posture), VT_I2);
    if (underline != -1) status = put(LPRANGE, "CharUnderline", std::int64_t(underline), VT_I2);
    if (colour != -1) status = put(LPRANGE, "CharColor", std::int64_t(SwapRgb(colour)), VT_I4);
    return status;
}

int CalcAutomation::SetTableBorder(std::int32_t sides, std::int32_t inner, std::int32_t outer, std::int32_t colour,
                                   std::int32_t distance) {
    // Without a document, 0 is returned and nothing is done.
    if (IDOCUMENT == 0) return 0;
    const std::int32_t border = MakeTableBorder(sides, inner, outer, colour, distance);
    if (border == 0) return -1;
    if (IRANGE == 0) {
        ReleaseObject(border);
        return -2;
    }
    // The border's reference goes with the put, which releases it when it cannot call.
    return put(IRANGE, "TableBorder", std::int64_t(border), VT_DISPATCH);
}

std::int32_t CalcAutomation::MakeTableBorder(std::int32_t sides, std::int32_t inner, std::int32_t outer,
                                             std::int32_t colour, std::int32_t distance) {
    const std::int32_t border =
        callForObject(ISERVICEMANAGER, "Bridge_GetStruct", {arg(std::string("com.sun.star.table.TableBorder"), VT_BSTR)});
    if (border == 0) return 0;
    static const struct {
        std::int32_t bit;
        const char* line;
        const char* valid;
    } sidesTable[] = {{1, "LeftLine", "IsLeftLineValid"},     {2, "RightLine", "IsRightLineValid"},
                      {4, "TopLine", "IsTopLineValid"},       {8, "BottomLine", "IsBottomLineValid"},
                      {16, "HorizontalLine", "IsHorizontalLineValid"}, {32, "VerticalLine", "IsVerticalLineValid"}};
    // Each set bit makes one line of its own; for example, sides 5 draws left and top. The valid
    // flag is set even when the line struct could not be made.
    for (const auto& side : sidesTable) {
        if ((sides & side.bit) == 0) continue;
        const std::int32_t line = MakeBorderLine(colour, inner, outer, distance);
        if (line != 0) put(border, side.line, std::int64_t(line), VT_DISPATCH);
        put(border, side.valid, std::int64_t(1), VT_BOOL);
    }
    return border;
}

std::int32_t CalcAutomation::MakeBorderLine(std::int32_t colour, std::int32_t inner, std::int32_t outer,
                                            std::int32_t distance) {
    const std::int32_t line =
        callForObject(ISERVICEMANAGER, "Bridge_GetStruct", {arg(std::string("com.sun.star.table.BorderLine"), VT_BSTR)});
    if (line == 0) return 0;
    // A colour of -1 keeps the line's default colour.
    if (colour != -1) put(line, "Color", std::int64_t(SwapRgb(colour)), VT_I4);
    put(line, "InnerLineWidth", std::int64_t(inner), VT_I2);
    put(line, "OuterLineWidth", std::int64_t(outer), VT_I2);
    put(line, "LineDistance", std::int64_t(distance), VT_I2);
    return line;
}

int CalcAutomation::SetNumberFormat(std::string_view format) {
    if (INUMBERFORMATS == 0) return -2;
    std::int64_t type = 0;
    std::int64_t key = -1;
    int status = 0;
    // A number is a standard format type, looked up for the locale; any other text is a format
    // code, added when missing. Only a key above 0 is applied to the range.
    if (readsAsInteger(format, type)) {
        const std::int32_t locale = MakeLocale();
        if (locale == 0) return -1;
        Variant loc;
        loc.vt = VT_DISPATCH;
        loc.lVal = locale;  // the argument takes over our reference
        core::Value out = std::int64_t(-1);
        status = call(INUMBERFORMATS, "getStandardFormat", {arg(type, VT_I2), loc}, &out);
        key = static_cast<std::int64_t>(realOfValue(out));
    } else {
        key = GetFormatKey(format, true);
        status = key < 0 ? static_cast<int>(key) : 0;
    }
    if (key > 0) status = put(IRANGE, "NumberFormat", key, VT_I4);
    return status;
}

int CalcAutomation::GetFormatKey(std::string_view code, bool add) {
    if (INUMBERFORMATS == 0) return -2;
    std::int32_t locale = MakeLocale();
    if (locale == 0) return -1;
    Variant loc;
    loc.vt = VT_DISPATCH;
    loc.lVal = locale;
    core::Value out = std::int64_t(-1);
    // The first locale is given up with the first call, so addNew needs a fresh one.
    int status = call(INUMBERFORMATS, "queryKey",
                      {arg(std::string(core::clip(code)), VT_BSTR), loc, arg(std::int64_t(0), VT_BOOL)}, &out);
    std::int64_t key = static_cast<std::int64_t>(realOfValue(out));
    // A key of -1 from queryKey means the code is unknown, so it is added when `add` is set.
    if (add && status == 0 && key == -1) {
        locale = MakeLocale();
        if (locale == 0) return -1;
        Variant again;
        again.vt = VT_DISPATCH;
        again.lVal = locale;
        out = std::int64_t(-1);
        status = call(INUMBERFORMATS, "addNew", {arg(std::string(core::clip(code)), VT_BSTR), again}, &out);
        key = static_cast<std::int64_t>(realOfValue(out));
    }
    // The key is truncated to 16 bits on return.
    return status == 0 ? static_cast<std::int16_t>(key) : status;
}

std::int32_t CalcAutomation::MakeLocale() {
    if (ISERVICEMANAGER == 0) return 0;
    const std::int32_t locale =
        callForObject(ISERVICEMANAGER, "Bridge_GetStruct", {arg(std::string("com.sun.star.lang.Locale"), VT_BSTR)});
    if (locale == 0) return 0;
    // Language and country are set only when non-blank; otherwise the struct keeps its defaults.
    if (!core::clip(SLOCALE.LANGUAGE).empty()) put(locale, "Language", std::string(core::clip(SLOCALE.LANGUAGE)), VT_BSTR);
    if (!core::clip(SLOCALE.COUNTRY).empty()) put(locale, "Country", std::string(core::clip(SLOCALE.COUNTRY)), VT_BSTR);
    return locale;
}

std::int32_t CalcAutomation::GetPageStyle(std::string_view) {
    if (IDOCUMENT == 0 || ISHEET == 0) return 0;
    std::string style;
    std::vector<Variant> none;
    // The parameter is unused. The style name comes from the current sheet and is cut to 64
    // characters.
    if (CC->GetPropertyValue(ISHEET, "PageStyle", none, 0, &style) != 0) return 0;
    if (style.size() > 64) style.resize(64);
    return PageStyleByName(style);
}

std::int32_t CalcAutomation::PageStyleByName(std::string_view name) {
    if (IDOCUMENT == 0) return 0;
    std::vector<Variant> none;
    core::Value families = std::int64_t(0);
    if (CC->GetPropertyValue(IDOCUMENT, "StyleFamilies", none, 0, &families) != 0) return 0;
    // The style families and the page styles collection are released once the page style is found.
    std::int32_t f = static_cast<std::int32_t>(realOfValue(families));
    std::int32_t pages = callForObject(f, "getByName", {arg(std::string("PageStyles"), VT_BSTR)});
    release(f);
    if (pages == 0) return 0;
    const std::int32_t style = callForObject(pages, "getByName", {arg(std::string(core::clip(name)), VT_BSTR)});
    release(pages);
    return style;
}

// ---- Utilities -------------------------------------------------------------------------------

bool CalcAutomation::InList(std::int64_t n, std::string_view list) {
    const std::string_view l = core::clip(list);
    // A blank list holds nothing, and "-1" holds every number. Otherwise each comma-separated
    // piece is read as an integer: "1,3,5" holds 3 but not 4.
    if (l.empty()) return false;
    if (l == "-1") return true;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = l.find(',', from);
        const std::string_view piece = l.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
        std::int64_t v = 0;
        if (readsAsInteger(piece, v) && v == n) return true;
        if (at == std::string_view::npos) return false;
        from = at + 1;
    }
}

std::int32_t CalcAutomation::SwapRgb(std::int32_t c) {
    const auto u = static_cast<std::uint32_t>(c);
    // For example, 0x00112233 gives 0x00332211; the high byte is dropped.
    return static_cast<std::int32_t>(((u & 0xFF) << 16) | (u & 0xFF00) | ((u >> 16) & 0xFF));
}

void CalcAutomation::KillProcess(std::string_view moduleName) {
    // Only the office this program started is ended: another process of that name may be the
    // operator's own office, with unsaved work.
    if (strcasecmp(std::string(moduleName).c_str(), "soffice.bin") == 0) automation::endOffice();
}

}  // namespace listexport
