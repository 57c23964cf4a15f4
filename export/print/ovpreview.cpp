/*
 * A print previewer that shows a list of page files one at a time, lets the operator choose which
 * pages to print, zoom and move between pages, or copy every page into a new Word document.
 * ovpreview builds a PreviewWindow, which loads each page path into a queue record that carries
 * its print mark, row icon, number, size and file. The window's event handlers read and change
 * those records and the current page and zoom. Page documents are read on demand and cached. After
 * the window's loop ends, finish copies the marked page paths back into the caller's vector, sets
 * the context's previewer response and returns the print flag.
 */
#include "export/print/ovpreview.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "export/office/word_automation.h"
#include "export/window/trace.h"
#include "export/frame/frame.h"
#include "platform/automation/container.h"
#include "platform/core/errors.h"
#include "platform/core/picture.h"
#include "platform/core/queue.h"
#include "platform/core/temp_folder.h"
#include "platform/core/text.h"
#include "platform/report/page_files.h"
#include "platform/report/targets.h"
#include "platform/ui/keys.h"
#include "platform/ui/managers/page_pictures.h"
#include "platform/ui/managers/report_previewer.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "platform/ui/window_manager.h"

namespace listexport {

namespace {

// The window model measures in dialog units; the page arithmetic is in pixels at 96 dots to the
// inch, where the runtime's dialog unit is a quarter and an eighth of a 6 x 13 pixel character.
constexpr double kPixelsAcross = 1.5;
constexpr double kPixelsDown = 1.625;
// Conversions round to the nearest whole value, so a round trip can drift by one: 20 units down is
// 32.5 pixels, which rounds to 33, and 33 pixels comes back as 20.3, which rounds to 20 units.
int pixelsAcross(int units) { return static_cast<int>(std::lround(units * kPixelsAcross)); }
int pixelsDown(int units) { return static_cast<int>(std::lround(units * kPixelsDown)); }
int unitsAcross(int pixels) { return static_cast<int>(std::lround(pixels / kPixelsAcross)); }
int unitsDown(int pixels) { return static_cast<int>(std::lround(pixels / kPixelsDown)); }

constexpr int kAreaTop = 20;       // the page area starts below the button row
constexpr int kStatusHeight = 12;  // and ends above the status bar
constexpr int kListWidth = 40;     // the page list, in dialog units
// zoomedIn, zoomedOut and fittingZoom keep every computed zoom between these two limits, in
// percent.
constexpr int kZoomLowest = 25;
constexpr int kZoomHighest = 300;
constexpr int kStepHighest = 275;  // a larger step could never move the zoom

// The page list draws each row's icon from the pair {unmark, mark} by the row's icon field: 1 for
// not printed, 2 for printed.
constexpr const char* kMarkIcon = "~OVmark.png";
constexpr const char* kUnmarkIcon = "~OVunmark.png";
// The automation container number that createContainer makes in the window and that Word is told
// to use.
constexpr int kContainer = 1;

// Private events the window posts itself after a resize.
constexpr int kRedisplayEvent = 0x4F565231;
constexpr int kRelayoutEvent = 0x4F565232;

// Fields of the page queue.
enum PageField { kPrintPage = 1, kPrintIcon, kPageNumber, kPageSize, kTagged, kPageFile };

// The previewer window. Its handlers share the page queue, the current page and the zoom, and each
// of them redraws through showPage.
class PreviewWindow : public ui::WindowManager {
public:
    // Each path becomes one record: marked for printing with icon 2, numbered from 1, and holding
    // the file's size and path. The response starts at 2 (not printed) and the context's response
    // is 0 until finish runs.
    PreviewWindow(ExportContext& context, const std::vector<std::string>& pages, int zoom, bool maximise,
                  bool showPageList, std::string_view title)
        : WindowManager(window_),
          context_(context),
          zoomMode_(zoom),
          maximise_(maximise),
          showList_(showPageList ? 1 : 0),
          title_(core::clip(title)),
          pq_({{"OVP:PQ:PRINTPAGE", core::FieldType::Byte},
               {"OVP:PQ:PRINTICON", core::FieldType::Short},
               {"OVP:PQ:PAGENUMBER", core::FieldType::Long},
               {"OVP:PQ:PAGESIZE", core::FieldType::Long},
               {"OVP:PQ:TAGGED", core::FieldType::Byte},
               {"OVP:PQ:WMFFILE", core::FieldType::String}}),
          pageCount_(static_cast<int>(pages.size())) {
        // Loading the pages.
        std::int64_t number = 0;
        for (const std::string& file : pages) {
            std::error_code ec;
            // The size is read with an error code, so a file that is missing or unreadable counts
            // as 0 bytes rather than throwing.
            const auto size = std::filesystem::file_size(file, ec);
            pq_.set(kPrintPage, std::int64_t{1});
            pq_.set(kPrintIcon, std::int64_t{2});
            pq_.set(kPageNumber, ++number);
            pq_.set(kPageSize, static_cast<std::int64_t>(ec ? 0 : size));
            pq_.set(kTagged, std::int64_t{0});
            pq_.set(kPageFile, file);
            pq_.add();
            totalSize_ += ec ? 0 : static_cast<std::int64_t>(size);
        }
        // The default zoom step, in percent. Its spin box accepts values from 1 to kStepHighest.
        zoomStep_ = 20;
        response_ = 2;
        context_.previewerResponse = 0;
    }

    // The page pictures are opened before the window is built, and the window is opened before it
    // is measured. With pages, the first page's size at 100% becomes the natural size used by
    // every fit. The page spin box gets the range 1..count and is enabled only when there is more
    // than one page. Without pages, the page controls stay hidden and only the texts and the list
    // layout are set.
    core::Level init() override {
        WindowManager::init();
        pictures_.open();
        buildWindow();
        window_.open();
        if (pageCount_ > 0) {
            // The natural size is the first page's, at 96 dots to the inch.
            const report::PixelSize natural = report::pagePixels(pageDocument(1), 1, 100);
            naturalWidth_ = natural.width;
            naturalHeight_ = natural.height;
            window_["?BORDERBOX"].unhide();
            window_["?PAGEIMAGE"].unhide();
            window_["?BORDERREGION"].unhide();
            current_ = 1;
            window_["?OVP:CURRENTPAGE"].range(1, pageCount_).enable(pageCount_ > 1);
            measureClient();
            // The count is formatted with the window's numeric picture, then trimmed: 12 pages
            // show as "of 12".
            window_["?OFSTRING"].text("of " + std::string(trimBlanks(core::format(core::Value{std::int64_t{pageCount_}}, "@n_4"))));
            refreshTexts();
            fitZoom();
        } else {
            measureClient();
            refreshTexts();
        }
        window_.select("?TOGGLEPRINTBUTTON");
        return core::Level::Benign;
    }

    // The page pictures are released before the base class closes the window.
    core::Level kill() override {
        pictures_.release();
        return WindowManager::kill();
    }

    // Each accepted control is handled in turn. Both print commands keep the marks as they stand.
    // Cancel and Exit clear the print flag and close. Word output works with or without pages.
    // Every other command needs at least one page. The zoom buttons change zoom_ but leave
    // zoomMode_ alone, so a later fit or resize goes back to the mode.
    core::Level takeAccepted() override {
        const ui::Event& e = window_.event();
        const int c = e.control;
        if (c == window_.number("?PRINTALLBUTTON") || c == window_.number("?FILEPRINT")) {
            printAndClose();
        } else if (c == window_.number("?PRINTONEBUTTON")) {
            if (pageCount_ > 0) {
                // Each row's mark becomes whether it is the current page: on page 3 of 5 only row
                // 3 stays marked. finish later reads these marks to pick the pages.
                for (std::size_t i = 1; i <= pq_.records(); ++i) setMark(static_cast<int>(i), static_cast<int>(i) == current_);
            }
            printAndClose();
        } else if (c == window_.number("?CANCELBUTTON") || c == window_.number("?EXIT")) {
            printFlag_ = 0;
            window_.post(ui::Event{ui::EventKind::CloseWindow});
        } else if (c == window_.number("?WORD")) {
            wordOutput();
        } else if (pageCount_ == 0) {
            // Without pages only printing, cancelling and closing do anything.
        } else if (c == window_.number("?JUMPFIRSTBUTTON")) {
            goTo(1);
        } else if (c == window_.number("?JUMPPREVBUTTON")) {
            goTo(std::max(1, current_ - 1));
        } else if (c == window_.number("?JUMPNEXTBUTTON")) {
            goTo(std::min(pageCount_, current_ + 1));
        } else if (c == window_.number("?JUMPLASTBUTTON")) {
            goTo(pageCount_);
        } else if (c == window_.number("?OVP:CURRENTPAGE")) {
            // The spin box is bound to current_, so the typed value is already there; the clamp
            // keeps it within 1..count.
            goTo(std::clamp(current_, 1, pageCount_));
        } else if (c == window_.number("?LIST2")) {
            // A double-click flips that row's mark and redraws the list. Any accepted row, clicked
            // once or twice, also becomes the shown page.
            const int row = window_["?LIST2"].selected();
            if (e.code == ui::kDoubleClicked && row >= 1) {
                setMark(row, !marked(row));
                window_["?LIST2"].display();
            }
            if (row >= 1) goTo(row);
        } else if (c == window_.number("?TOGGLEPRINTBUTTON")) {
            setMark(current_, !marked(current_));
            window_["?LIST2"].display();
            showPage();
        } else if (c == window_.number("?OVP:SHOWPAGELIST")) {
            // The check box is bound to showList_, so it has already changed. The list is laid out
            // again and the zoom refitted to the width that is now free.
            layOutList();
            fitZoom();
        } else if (c == window_.number("?ZOOMINBUTTON")) {
            zoom_ = zoomedIn(zoom_, zoomStep_);
            showPage();
        } else if (c == window_.number("?ZOOMOUTBUTTON")) {
            zoom_ = zoomedOut(zoom_, zoomStep_);
            showPage();
        } else if (c == window_.number("?ZOOM100PERCENT")) {
            zoom_ = 100;
            showPage();
        } else if (c == window_.number("?ZOOMTOPAGEWIDTH")) {
            zoomMode_ = kZoomFitWidth;
            fitZoom();
        } else if (c == window_.number("?ZOOMTOPAGEHEIGHT")) {
            zoomMode_ = kZoomFitHeight;
            fitZoom();
        }
        return WindowManager::takeAccepted();
    }

    // A new value in a spin box is written to its bound variable by update() before it is used. A
    // step change only stores the step; it is applied at the next zoom-in or zoom-out.
    core::Level takeNewSelection() override {
        const int c = window_.event().control;
        if (pageCount_ > 0) {
            if (c == window_.number("?OVP:CURRENTPAGE")) {
                window_["?OVP:CURRENTPAGE"].update();
                goTo(std::clamp(current_, 1, pageCount_));
            } else if (c == window_.number("?LIST2")) {
                const int row = window_["?LIST2"].selected();
                if (row >= 1) goTo(row);
            } else if (c == window_.number("?OVP:ZOOMSTEPVALUE")) {
                window_["?OVP:ZOOMSTEPVALUE"].update();
            }
        }
        return WindowManager::takeNewSelection();
    }

    core::Level takeRejected() override {
        // A step or page number out of range: shown again as it stands, and typed again.
        const int c = window_.event().control;
        window_.display(c);
        window_.select(c);
        return WindowManager::takeRejected();
    }

    core::Level takeFieldEvent() override {
        const ui::Event& e = window_.event();
        if (e.kind == ui::EventKind::MouseDown && e.control == window_.number("?BORDERREGION") && pageCount_ > 0) {
            // A right click on the page zooms out and any other button zooms in, both by the
            // current step.
            zoom_ = e.code == ui::mouse::Right ? zoomedOut(zoom_, zoomStep_) : zoomedIn(zoom_, zoomStep_);
            showPage();
        }
        // Every field event passes here; takePageKey ignores all but alert keys.
        takePageKey(e);
        return WindowManager::takeFieldEvent();
    }

    core::Level takeWindowEvent() override {
        const ui::Event& e = window_.event();
        if (e.kind == ui::EventKind::AlertKey) {
            takePageKey(e);
        } else if (e.kind == ui::EventKind::Sized) {
            // A resize is not laid out at once. Two events are posted to the window: one
            // redisplays it, and the other measures the new size, places the list and redraws the
            // page.
            window_.post(ui::Event{ui::EventKind::User, 0, 0, kRedisplayEvent});
            window_.post(ui::Event{ui::EventKind::User, 0, 0, kRelayoutEvent});
        } else if (e.kind == ui::EventKind::User && e.code == kRedisplayEvent) {
            window_.display();
        } else if (e.kind == ui::EventKind::User && e.code == kRelayoutEvent) {
            measureClient();
            layOutList();
            if (pageCount_ > 0) showPage();
        }
        return WindowManager::takeWindowEvent();
    }

    // Closing: the caller's list keeps the marked pages when printing, else nothing.
    std::uint8_t finish(std::vector<std::string>& pages) {
        pages.clear();
        if (printFlag_) {
            for (std::size_t i = 1; i <= pq_.records(); ++i) {
                pq_.get(i);
                if (pq_.integer(kPrintPage) != 0) pages.push_back(std::string(core::clip(pq_.text(kPageFile))));
            }
        }
        // The queue is freed after it is read, so finish is meant to run once, after the window's
        // loop has ended.
        pq_.free();
        context_.previewerResponse = response_ == 1 ? 1 : 2;
        DebugTrace("GQivResponse = " + std::to_string(context_.previewerResponse));
        return printFlag_;
    }

private:
    // Page Up and Page Down go to the previous and the next page.
    void takePageKey(const ui::Event& e) {
        // Page Up and Page Down are registered as alert keys in buildWindow; without pages they do
        // nothing.
        if (e.kind != ui::EventKind::AlertKey || pageCount_ == 0) return;
        if (e.key == ui::key::PgUp) goTo(std::max(1, current_ - 1));
        if (e.key == ui::key::PgDn) goTo(std::min(pageCount_, current_ + 1));
    }

    // Sizes and places are in dialog units. The button row sits at y 2 and the page area begins at
    // kAreaTop. The page controls start at 10 by 10 and hidden, and showPage sizes them later. The
    // page spin box is bound to current_ with the range 1..1 until init sets the real count. The
    // step spin box is bound to zoomStep_.
    void buildWindow() {
        ui::Window& w = window_;
        w.font({"Arial", 8});
        w.icon("ovprint.png");
        w.at(maximise_ ? ui::previewWindowRect() : ui::Rect{0, 0, 480, 320});
        w.resizable(true, {300, 160});
        if (maximise_) w.maximize();
        const int bar = w.add(ui::ControlType::Menubar, "?MENUBAR").number();
        const int file = w.add(ui::ControlType::Menu, "?FILEMENU", {}, "&File", bar).number();
        w.add(ui::ControlType::Item, "?FILEPRINT", {}, "&Print", file).tip("Print the report");
        w.add(ui::ControlType::Item, "?EXIT", {}, "E&xit", file).tip("Exit without printing the report");

        // Toolbar buttons are 16 by 14 units, placed on the top row with 17 units between their
        // left edges.
        auto button = [&w](const char* id, int x, const char* icon, const char* tip) {
            return w.add(ui::ControlType::Button, id, {x, 2, 16, 14}).icon(icon).tip(tip).skip();
        };
        button("?PRINTALLBUTTON", 2, "ovprint.png", "Print the report");
        button("?PRINTONEBUTTON", 19, "ovprintone.png", "Print current page only");
        button("?WORD", 36, "paste_word.png", "Send every page to a Word document");
        button("?CANCELBUTTON", 53, "ovexit.png", "Exit without printing");
        button("?JUMPFIRSTBUTTON", 76, "ovfirst.png", "Jump to First page");
        button("?JUMPPREVBUTTON", 93, "ovprevious.png", "Jump to Previous page");
        button("?JUMPNEXTBUTTON", 110, "ovnext.png", "Jump to Next page");
        button("?JUMPLASTBUTTON", 127, "ovlast.png", "Jump to Last page");
        w.add(ui::ControlType::Prompt, "?PAGEPROMPT", {147, 5, 20, 10}, "&Page:");
        w.add(ui::ControlType::Spin, "?OVP:CURRENTPAGE", {168, 3, 32, 12})
            .picture("@n_5")
            .use(ui::use(current_))
            .range(1, 1)
            .tip("Select page to display");
        w.add(ui::ControlType::String, "?OFSTRING", {202, 5, 26, 10}, "");
        w.add(ui::ControlType::Check, "?OVP:SHOWPAGELIST", {230, 3, 14, 12})
            .icon("ovpagelist.png")
            .use(ui::use(showList_))
            .tip("Show pagelist");
        button("?ZOOMINBUTTON", 250, "ovzoomin.png", "Zoom in");
        button("?ZOOMOUTBUTTON", 267, "ovzoomout.png", "Zoom out");
        button("?ZOOMTOPAGEWIDTH", 284, "ovwidth.png", "Zoom to page Width");
        button("?ZOOMTOPAGEHEIGHT", 301, "ovheight.png", "Zoom to page Height");
        button("?ZOOM100PERCENT", 318, "ov100.png", "Zoom 100%");
        w.add(ui::ControlType::Prompt, "?STEPPROMPT", {338, 5, 20, 10}, "&Step:");
        w.add(ui::ControlType::Spin, "?OVP:ZOOMSTEPVALUE", {359, 3, 26, 12})
            .picture("@n3")
            .use(ui::use(zoomStep_))
            .range(1, kStepHighest)
            .tip("Steps to Zoom");

        // The page: a grey-framed white box, the picture and a click region over it.
        w.add(ui::ControlType::Box, "?BORDERBOX", {0, kAreaTop, 10, 10}).hide();
        w.add(ui::ControlType::Image, "?PAGEIMAGE", {0, kAreaTop, 10, 10}, "").scroll().hide();
        w.add(ui::ControlType::Region, "?BORDERREGION", {0, kAreaTop, 10, 10})
            .mouseButtons(ui::mouse::Left | ui::mouse::Right)
            .hide();
        const int panel = w.add(ui::ControlType::Panel, "?LISTBOXPANEL", {0, kAreaTop, kListWidth + 3, 10}).number();
        w.add(ui::ControlType::List, "?LIST2", {1, kAreaTop + 1, kListWidth, 10}, {}, 0)
            .columns({{"", 11, "@n3", ui::Align::Left, kPrintPage},
                      {"", 21, "@n_4", ui::Align::Right, kPageNumber},
                      {"", 0, "@n-14", ui::Align::Left, kPageSize}})
            .rowIcons({kUnmarkIcon, kMarkIcon}, kPrintIcon)
            .from(pq_);
        (void)panel;
        // The toggle button sits 10 pixels in from the page area's corner: unitsAcross(10) is
        // 6.67, rounded to 7, and unitsDown(10) is 6.15, rounded to 6, so it lands at 7, 26.
        w.add(ui::ControlType::Button, "?TOGGLEPRINTBUTTON", {unitsAcross(10), kAreaTop + unitsDown(10), 16, 14})
            .icon(kMarkIcon)
            .tip("Toggle Print/Not print this page");
        // These keys reach takeWindowEvent as alert keys, which takePageKey turns into page moves.
        w.alert(ui::key::PgUp);
        w.alert(ui::key::PgDn);
        w.setCaption(title_.empty() ? std::string("Ovalis Report Previewer") : title_);
        w.setStatus(1, "");
    }

    // Each page is read from its record's file the first time it is asked for and kept in loaded_
    // under its number. A file that cannot be read gives a document with no pages. The lookup
    // moves the queue's record buffer, so marked and setMark fetch their own row before reading
    // it.
    const report::Document& pageDocument(int number) {
        auto it = loaded_.find(number);
        if (it == loaded_.end()) {
            pq_.get(static_cast<std::size_t>(number));
            std::optional<report::Page> page = report::readPageFile(core::clip(pq_.text(kPageFile)));
            std::vector<report::Page> pages;
            if (page) pages.push_back(std::move(*page));
            // Pages already seen stay loaded; each is read once per preview.
            it = loaded_.emplace(number, report::Document(std::move(pages))).first;
        }
        return it->second;
    }

    // Fetches the row into the queue's record buffer and reports whether it is marked for
    // printing.
    bool marked(int row) {
        pq_.get(static_cast<std::size_t>(row));
        return pq_.integer(kPrintPage) != 0;
    }

    // When get reports anything but 0, the row is left unchanged. Otherwise the mark and the
    // matching list icon (2 marked, 1 not) are written back together with put.
    void setMark(int row, bool on) {
        if (pq_.get(static_cast<std::size_t>(row)) != 0) return;
        pq_.set(kPrintPage, std::int64_t{on ? 1 : 0});
        pq_.set(kPrintIcon, std::int64_t{on ? 2 : 1});
        pq_.put();
    }

    // Only sets the flags and asks the window to close; finish turns them into the pages and the
    // response.
    void printAndClose() {
        printFlag_ = 1;
        response_ = 1;
        window_.post(ui::Event{ui::EventKind::CloseWindow});
    }

    // The page is not checked here; showPage clamps it to 1..count.
    void goTo(int page) {
        current_ = page;
        showPage();
    }

    // The client area in pixels: the page area between the button row and the status bar.
    void measureClient() {
        // In pixels: the width is the whole window and the height leaves out the button row and
        // the status bar. A 480 by 320 unit window gives 720 by pixelsDown(288), which is 468.
        const ui::Rect r = window_.rect();
        clientWidth_ = pixelsAcross(std::max(0, r.width));
        clientHeight_ = pixelsDown(std::max(0, r.height - kAreaTop - kStatusHeight));
    }

    // 40 units is 60 pixels, plus 4 for the panel frame, giving 64. In units that is 42.67,
    // rounded to 43, which matches the kListWidth + 3 used in buildWindow.
    int panelWidth() const { return pixelsAcross(kListWidth) + 4; }

    void refreshTexts() {
        if (!title_.empty()) window_.setCaption(title_);
        // The total of the page file sizes in kilobytes with one decimal: 3 pages of 5120 bytes in
        // all show as "  3 pages, 5.0Kb".
        const double kb = static_cast<double>(totalSize_) / 1024.0;
        window_.setStatus(3, "  " + std::to_string(pageCount_) + " pages, " +
                                 std::string(trimBlanks(core::format(core::Value{kb}, "@n8.1"))) + "Kb");
        layOutList();
    }

    // The page list and its panel shown and the toggle button hidden, or the reverse.
    void layOutList() {
        const bool shown = showList_ != 0;
        window_["?LISTBOXPANEL"].hide(!shown);
        window_["?LIST2"].hide(!shown);
        window_["?TOGGLEPRINTBUTTON"].hide(shown);
        if (shown) {
            // The panel fills the page area's height and the list sits one unit inside it on each
            // side. A client height of 468 pixels gives 288 units for the panel and 286 for the
            // list.
            const int height = std::max(1, unitsDown(clientHeight_));
            window_["?LISTBOXPANEL"].at({0, kAreaTop, unitsAcross(panelWidth()), height});
            window_["?LIST2"].at({1, kAreaTop + 1, kListWidth, std::max(1, height - 2)});
            if (pageCount_ > 0) window_["?LIST2"].selected(current_);
        }
    }

    void fitZoom() {
        // With the list shown, the width that can be fitted is what lies right of the panel. For
        // example, 720 - 64 = 656 pixels against a page 816 pixels wide gives 656 * 100 / 816,
        // which is 80%.
        const int available = clientWidth_ - (showList_ ? panelWidth() : 0);
        switch (zoomMode_) {
            case kZoomFitHeight: zoom_ = fittingZoom(clientHeight_, naturalHeight_); break;
            case kZoomFitWidth: zoom_ = fittingZoom(available, naturalWidth_); break;
            // Mode 0 is 100%, and any mode other than the two fits is used as a zoom percent in
            // its own right.
            case 0: zoom_ = 100; break;
            default: zoom_ = zoomMode_; break;
        }
        if (pageCount_ > 0) showPage();
    }

    void showPage() {
        if (pageCount_ == 0) return;
        current_ = std::clamp(current_, 1, pageCount_);
        window_["?OVP:CURRENTPAGE"].display();
        // The picture is drawn at the zoom from the page's own file.
        const int drawZoom = std::clamp(zoom_, 1, 1000);
        window_["?PAGEIMAGE"].text(pictures_.draw(pageDocument(current_), 1, drawZoom).string());

        // Truncated: at 80%, a page 816 pixels wide is 652.8, which becomes 652.
        const int width = static_cast<int>(zoom_ / 100.0 * naturalWidth_);
        const int height = static_cast<int>(zoom_ / 100.0 * naturalHeight_);
        int left = 0;
        if (showList_) {
            const int panel = panelWidth();
            // The page is centred in the room right of the panel but never starts under it. With a
            // client width of 720, a panel of 64 and a page 500 wide, left is 64 + (720 - 64 -
            // 500) / 2, which is 142. A page wider than the room starts at 64.
            left = std::max(panel, panel + (clientWidth_ - panel - width) / 2);
        } else {
            left = std::max(0, (clientWidth_ - width) / 2);
        }
        pageRect_ = {left, 0, width, height};
        // On screen the page keeps to the area; the picture scrolls when it is larger.
        const ui::Rect shown{unitsAcross(left), kAreaTop,
                             std::max(1, unitsAcross(std::min(width, std::max(1, clientWidth_ - left)))),
                             std::max(1, unitsDown(std::min(height, std::max(1, clientHeight_))))};
        window_["?BORDERBOX"].at(shown);
        window_["?PAGEIMAGE"].at(shown);
        window_["?BORDERREGION"].at(shown);
        window_["?TOGGLEPRINTBUTTON"].icon(marked(current_) ? kMarkIcon : kUnmarkIcon);
        window_.setStatus(2, "Zoom: " + std::to_string(zoom_) + "%");
        // Re-measuring and laying out again keeps the list's selected row on the page just shown.
        if (showList_) {
            measureClient();
            layOutList();
        }
    }

    // Every page, marked or not, into a new Word document named after the export title.
    void wordOutput() {
        // The pictures go to a folder of our own: the operator's files are never touched. With
        // nowhere to put them there is no document to make: the operator is told why, and Word
        // does not start.
        core::PrivateFolder pictures("wordpages");
        if (!pictures.ok()) {
            core::setFileError(core::errc::kFileSystemError, std::strerror(pictures.errorNumber()),
                               pictures.errorNumber());
            core::appErrors().throwFile(core::msg::kCreateError, pictures.tried().string());
            return;
        }
        WordAutomation wd;
        wd.Construct();
        automation::createContainer(window_, kContainer);
        wd.WOLE = kContainer;
        wd.DONDE = &window_;
        wd.Start();
        wd.SetVisible(1);
        wd.AddDocument();
        std::error_code ec;
        // If the current directory cannot be read, the error code is set, the path is empty and
        // the document name stands alone.
        const std::string folder = std::filesystem::current_path(ec).string();
        bool everyPage = true;
        for (int i = 1; i <= pageCount_; ++i) {
            const std::filesystem::path picture = pictures.path() / ("PRT" + std::to_string(i) + ".png");
            // 150 dots to the inch: the page keeps its size in the document. A page that cannot
            // be drawn is told, and a document short of pages is not saved.
            if (!report::writePagePng(pageDocument(i), 1, kWordZoom, picture, report::ErrorDisplay::Show,
                                      core::Durability::Scratch)
                     .ok()) {
                everyPage = false;
                break;
            }
            wd.AddPicture(picture.string());
            std::filesystem::remove(picture, ec);  // the document holds its own copy
        }
        const std::string document = previewWordFile(folder, context_.options.titulo);
        if (everyPage) wd.SaveAs(document);
        if (const auto& failed = wd.firstFailure()) {
            DebugTrace("Word: " + failed->status.text + " (" + failed->member + ")");
            // Word shows nothing here: without this the operator would look for a document
            // that was never written.
            ui::message(officeFailureText(document, failed->member, failed->status.text), " MENSAJE AL OPERADOR",
                        ui::Icon::Warning);
        }
        wd.Destruct();
    }

    static constexpr int kWordZoom = 157;  // 96 x 1.5625 = 150 dots to the inch

    ui::Window window_{ui::WindowKind::MdiChild, "Ovalis Report Previewer"};
    ExportContext& context_;
    int zoomMode_;
    bool maximise_;
    std::uint8_t showList_;
    std::string title_;
    core::Queue pq_;
    // Page documents keyed by page number, from 1; they stay loaded for as long as the window
    // lives.
    std::map<int, report::Document> loaded_;
    ui::PagePictures pictures_;
    int pageCount_ = 0;
    std::int64_t totalSize_ = 0;
    std::int32_t current_ = 0;
    std::int32_t zoomStep_ = 20;
    int zoom_ = 100;
    int naturalWidth_ = 0;
    int naturalHeight_ = 0;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    ui::Rect pageRect_;
    std::uint8_t printFlag_ = 0;
    int response_ = 2;
};

}  // namespace

// Examples: 290 zoomed in by 20 gives 300, and 40 zoomed out by 20 gives 25 rather than 20.
int zoomedIn(int zoom, int step) { return std::min(kZoomHighest, zoom + step); }
int zoomedOut(int zoom, int step) { return std::max(kZoomLowest, zoom - step); }

// Gives the zoom percent at which pageSize fills room. A page size of 0 (no page read) gives 100.
// The product is worked out in 64 bits, and a negative room counts as 0, which the clamp then
// raises to 25.
int fittingZoom(int room, int pageSize) {
    if (pageSize <= 0) return 100;
    // Kept within the zoom the buttons reach: a tiny window still shows a page, a huge one
    // does not draw a picture of hundreds of megabytes.
    return std::clamp(static_cast<int>(static_cast<std::int64_t>(std::max(0, room)) * 100 / pageSize), kZoomLowest,
                      kZoomHighest);
}

std::string previewWordFile(const std::string& folder, std::string_view title) {
    std::string name(title.substr(0, std::min<std::size_t>(5, title.size())));
    for (char& c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) c = '_';
    }
    return (std::filesystem::path(folder) / (name + ").doc")).string();
}

// pages is both input and output. It holds every page file on the way in, and only the marked
// files, or none if the operator did not print, on the way out. The return value is 1 when the
// operator printed and 0 otherwise.
std::uint8_t ovpreview(ExportContext& context, std::vector<std::string>& pages, int zoom, bool maximise,
                       bool showPageList, std::string_view title) {
    // The previewer's windows are known by its name (their help page, the error messages).
    core::ProcedureName name("ovpreview");
    PreviewWindow previewer(context, pages, zoom, maximise, showPageList, title);
    // Runs the window's event loop until it closes; only after that does finish collect the
    // result.
    previewer.run();
    return previewer.finish(pages);
}

}  // namespace listexport
