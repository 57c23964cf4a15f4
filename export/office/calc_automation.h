// The Calc automation class: the office's spreadsheet driven by member names through the late-
// bound layer (ole_automation.h). It makes or loads a spreadsheet, selects sheets and cell
// ranges, writes rows of values, sets cell and character attributes, borders, widths and number
// formats, and stores the document as ODF under a file URL.
//
// Results are 0 for success, -1 when a call failed or gave no object, -2 when an object the
// operation needs is missing (nothing is called then). Rows and columns count from 1. Colours
// are Windows colour values (red in the low byte). Every interface is an object handle of the
// late-bound layer, 0 for none. Once a call finds the office gone, that one call shows its box
// (with the debug flag) and every later operation answers -1 without calling.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export/office/ole_automation.h"
#include "platform/core/queue.h"

namespace listexport {

class CalcAutomation {
public:
    enum Kind { Spreadsheet = 1, TextDocument = 2 };

    struct NamedArgument {
        std::string PARM;
        core::Value VAL;
        std::uint16_t DATATYPE = VT_EMPTY;
        std::uint8_t CONV2URL = 0;
    };

    std::unique_ptr<OleAutomation> CC;
    std::int32_t ISERVICEMANAGER = 0;
    std::int32_t IDESKTOP = 0;
    std::int32_t IDOCUMENT = 0;
    std::int32_t LPDOCUMENT = 0;
    struct {
        std::string LANGUAGE;
        std::string COUNTRY;
    } SLOCALE;
    std::int32_t ICONTROLLER = 0;
    std::int32_t IGRAPHIC = 0;
    std::int32_t IDBCONTEXT = 0;
    std::unique_ptr<std::vector<NamedArgument>> PQ;
    std::int32_t ISEARCHDESCR = 0;
    std::int32_t LPFOUND = 0;
    std::int32_t ISHEETS = 0;
    std::int32_t ISHEET = 0;
    std::int32_t ISHEETVIEW = 0;
    std::int32_t IRANGE = 0;
    std::int32_t LPRANGE = 0;
    std::int32_t INUMBERFORMATS = 0;

    // Rows that WriteQueue sends in one call (one range, one data array).
    std::size_t rowsPerBlock = 1000;

    CalcAutomation() = default;
    virtual ~CalcAutomation();
    CalcAutomation(const CalcAutomation&) = delete;
    CalcAutomation& operator=(const CalcAutomation&) = delete;

    // Lifetime.
    int Init(bool debug);
    int Kill(int mode);
    virtual void ReleaseAll();
    void ReleaseDocument();
    void ReleaseRange();

    // Documents.
    int NewDocument(bool hidden);
    int OpenDocument(std::string_view path, std::string_view filter, bool hidden);
    int LoadComponent(Kind kind, bool isNew, bool hidden, std::string_view filter, std::string_view url);
    int AddNamedArgument(std::string_view name, const core::Value& value, std::uint16_t vt, bool toUrl, bool clearFirst);
    void ClearNamedArguments(bool dispose);
    std::int32_t BuildPropertyArray();
    std::int32_t MakePropertyValue(std::string_view name, const core::Value& value, std::uint16_t vt);
    // The document closed in the office (it stays open otherwise); 0, -1, -2.
    int CloseDocument();
    int SaveAs(std::string_view path, bool overwrite);
    int StoreAsUrl(std::string_view path, bool overwrite);
    // The file URL of a program path (resolved through the drive map, percent-encoded); empty
    // when the path cannot be resolved.
    std::string PathToUrl(std::string_view path, bool encodeBlanks) const;
    static std::string ForceExtension(std::string_view name, std::string_view extension);

    // Sheets and ranges.
    int GetSheets();
    int SelectSheet(std::string_view identifier);
    int GetNumberFormats();
    int SelectCellRange(int firstRow, int firstColumn, int lastRow, bool select, int lastColumn);
    int SetRange(std::int32_t range, bool select);
    int GetRangeAddress(std::int32_t* firstRow, std::int32_t* firstColumn, std::int32_t* lastRow,
                        std::int32_t* lastColumn);

    // Writing.
    int SetDataArray(int row, int column, bool select);
    int WriteList(int row, int column, std::string_view list, std::string_view separator, bool asText, bool useComma,
                  bool vectorReady, bool select);
    int WriteQueue(int firstRow, int firstColumn, core::Queue& queue, std::string_view exported, std::string_view text,
                   std::string_view date, std::string_view time);

    // Sizes and attributes.
    int SetRowColumnSize(bool rows, std::int32_t size, bool optimal);
    int SetColumnWidth(std::int32_t width, bool optimal) { return SetRowColumnSize(false, optimal ? 0 : width, optimal); }
    int SetBackColor(std::int32_t colour);
    int SetTextWrapped(bool on);
    int SetVertJustify(std::int32_t value);
    int SetHoriJustify(std::int32_t value);
    int MergeRange(bool merge, std::int32_t horizontal, bool skipHorizontal, bool wrap, bool skipWrap,
                   std::int32_t vertical, bool skipVertical);
    int SetFont(std::string_view name, double height);
    int SetCharStyle(double weight, std::int32_t posture, std::int32_t underline, std::int32_t colour);
    int SetTableBorder(std::int32_t sides, std::int32_t inner, std::int32_t outer, std::int32_t colour,
                       std::int32_t distance);
    std::int32_t MakeTableBorder(std::int32_t sides, std::int32_t inner, std::int32_t outer, std::int32_t colour,
                                 std::int32_t distance);
    std::int32_t MakeBorderLine(std::int32_t colour, std::int32_t inner, std::int32_t outer, std::int32_t distance);
    int SetNumberFormat(std::string_view format);
    int GetFormatKey(std::string_view code, bool add);
    std::int32_t MakeLocale();
    virtual std::int32_t GetPageStyle(std::string_view unused);
    std::int32_t PageStyleByName(std::string_view name);

    // Utilities.
    static bool InList(std::int64_t n, std::string_view list);
    static std::int32_t SwapRgb(std::int32_t c);
    static std::int32_t DateToSerial(std::int64_t day) { return static_cast<std::int32_t>(day - 36161); }
    static float TimeToDayFraction(std::int64_t time) { return static_cast<float>(time / 8640000.0); }
    // Ends the office process this program started (never another process of that name).
    void KillProcess(std::string_view moduleName);

    // Whether a call found the office gone.
    bool OfficeLost() const { return lost_; }

private:
    // One call through CC with the arguments in office order; the result into `out` when given.
    int call(std::int32_t object, std::string_view member, const std::vector<Variant>& officeOrder,
             core::Value* out = nullptr);
    std::int32_t callForObject(std::int32_t object, std::string_view member, const std::vector<Variant>& officeOrder);
    int put(std::int32_t object, std::string_view member, const core::Value& value, std::uint16_t vt);
    Variant arg(const core::Value& value, std::uint16_t vt) const;
    Variant objectArg(std::int32_t handle) const;
    static void release(std::int32_t& handle);
    bool stopped();
    int writeRows(int firstRow, int column, const std::vector<std::vector<Variant>>& rows, std::size_t width);

    bool lost_ = false;
};

}  // namespace listexport
