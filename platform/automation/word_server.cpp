/*
 * Emulates a word-processor automation server in memory. The WordApplication root owns a WordState
 * with a list of documents, and the most recently added one is the active document. Each document
 * is a DocState holding a Document together with a selection made of anchor and active positions,
 * plus the format for newly typed text. The Selection, Font, ParagraphFormat, Shading, Cells and
 * InlineShapes objects all hold the same DocState through shared_ptr. They edit its paragraphs and
 * runs in place, and SaveAs writes the result as RTF through word::writeRtf.
 */
#include "platform/automation/word_server.h"

#include <algorithm>

#include "platform/automation/files.h"
#include "platform/automation/word_document.h"

namespace automation {
namespace {

using word::CharFormat;
using word::Document;
using word::Paragraph;
using word::Run;

// A Bold or Italic value equal to this flips the current setting instead of setting it.
constexpr std::int64_t kToggle = 9999998;
// The only unit MoveUp and MoveDown accept, and also their default when the unit is omitted.
constexpr std::int64_t kLineUnit = 5;

// A caret place: a paragraph index and a character offset within it, counted as Paragraph::length
// counts, so a picture run is one character; operator< orders by paragraph, then offset.
struct Position {
    std::size_t para = 0;
    std::size_t offset = 0;
    bool operator<(const Position& o) const { return para != o.para ? para < o.para : offset < o.offset; }
};

// One document with its selection.
struct DocState {
    Document doc;
    // anchor is where the selection began and active is the end that moves; either may come first,
    // so start() and end() sort them.
    Position anchor, active;
    // The format given to newly typed text and inserted pictures; the Font object reads its values
    // from here.
    CharFormat typing;

    bool collapsed() const { return !(anchor < active) && !(active < anchor); }
    Position start() const { return std::min(anchor, active); }
    Position end() const { return std::max(anchor, active); }
    // The paragraphs the selection touches: an end at the start of a paragraph leaves it out.
    std::pair<std::size_t, std::size_t> paragraphs() const {
        const Position s = start(), e = end();
        std::size_t last = e.para;
        // Example: a selection from (2,3) to (4,0) touches paragraphs 2 and 3 only, but one from
        // (4,0) to (4,0) still touches paragraph 4.
        if (e.offset == 0 && e.para > s.para) --last;
        return {s.para, last};
    }
    void collapseTo(Position p) { anchor = active = p; }

    // Inserts at the active offset into the first text run whose end reaches it: in place when
    // that run's format equals typing, otherwise by cutting the run, e.g. "hello" at offset 2
    // becomes "he", the new run and "llo", with an empty tail dropped. The anchor is not read, so
    // callers collapse first; with no fitting run the text is appended as a new run.
    void insertText(std::string_view text) {
        Paragraph& p = doc.paragraphs[active.para];
        std::size_t at = 0;
        for (std::size_t i = 0; i < p.runs.size(); ++i) {
            Run& r = p.runs[i];
            const std::size_t len = r.picture >= 0 ? 1 : r.text.size();
            if (active.offset <= at + len && r.picture < 0) {
                const std::size_t inside = active.offset - at;
                if (r.format.font == typing.font && r.format.size == typing.size && r.format.colorIndex == typing.colorIndex &&
                    r.format.bold == typing.bold && r.format.italic == typing.italic) {
                    r.text.insert(inside, text);
                } else {
                    Run tail = r;
                    tail.text = r.text.substr(inside);
                    r.text.resize(inside);
                    Run added{std::string(text), typing, -1};
                    p.runs.insert(p.runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(added));
                    if (!tail.text.empty()) p.runs.insert(p.runs.begin() + static_cast<std::ptrdiff_t>(i) + 2, std::move(tail));
                }
                active.offset += text.size();
                anchor = active;
                return;
            }
            at += len;
            if (active.offset == at && r.picture >= 0 && i + 1 == p.runs.size()) break;
        }
        p.runs.push_back(Run{std::string(text), typing, -1});
        active.offset += text.size();
        anchor = active;
    }
    // The picture run is always appended at the end of the caret's paragraph, whatever the offset,
    // and the caret moves to that end.
    void insertPicture(int picture) {
        Paragraph& p = doc.paragraphs[active.para];
        p.runs.push_back(Run{{}, typing, picture});
        active.offset = p.length();
        anchor = active;
    }
    // Runs wholly before the caret stay, runs wholly after it move to a new following paragraph,
    // and a run straddling it is cut in two with its format on both halves. The new paragraph
    // copies alignment and shading but not table membership, and the caret lands at its start.
    void splitParagraph() {
        Paragraph& p = doc.paragraphs[active.para];
        Paragraph next;
        next.alignment = p.alignment;
        next.shadingForeground = p.shadingForeground;
        next.shadingBackground = p.shadingBackground;
        std::size_t at = 0;
        std::vector<Run> keep;
        for (Run& r : p.runs) {
            const std::size_t len = r.picture >= 0 ? 1 : r.text.size();
            if (at + len <= active.offset) keep.push_back(std::move(r));
            else if (at >= active.offset) next.runs.push_back(std::move(r));
            else {
                Run tail = r;
                tail.text = r.text.substr(active.offset - at);
                r.text.resize(active.offset - at);
                keep.push_back(std::move(r));
                next.runs.push_back(std::move(tail));
            }
            at += len;
        }
        p.runs = std::move(keep);
        doc.paragraphs.insert(doc.paragraphs.begin() + static_cast<std::ptrdiff_t>(active.para) + 1, std::move(next));
        collapseTo(Position{active.para + 1, 0});
    }
    // The selection is collapsed to its active end, not deleted, and the text is split at CR, LF
    // or CR LF, each making one paragraph break; e.g. "a\r\nb" inserts "a", splits, then inserts
    // "b", and "\n\n" splits twice.
    void type(std::string_view text) {
        collapseTo(active);
        std::size_t i = 0;
        while (i < text.size()) {
            const std::size_t brk = text.find_first_of("\r\n", i);
            if (brk == std::string_view::npos) {
                insertText(text.substr(i));
                return;
            }
            if (brk > i) insertText(text.substr(i, brk - i));
            splitParagraph();
            i = brk + 1;
            if (text[brk] == '\r' && i < text.size() && text[i] == '\n') ++i;
        }
    }
    // Lines are paragraphs here. Without extend the selection first collapses to its start when
    // moving up and its end when moving down, and both ends follow; with extend only active moves.
    // The target paragraph is clamped to the first and last.
    void move(std::int64_t lines, bool extend) {
        const auto last = static_cast<std::int64_t>(doc.paragraphs.size()) - 1;
        if (!extend) collapseTo(lines < 0 ? start() : end());
        Position p = active;
        const std::int64_t target = std::clamp<std::int64_t>(static_cast<std::int64_t>(p.para) + lines, 0, last);
        p.para = static_cast<std::size_t>(target);
        // The column is kept but clipped to the target's length: offset 10 into a 4-character
        // paragraph becomes 4.
        p.offset = std::min(p.offset, doc.paragraphs[p.para].length());
        active = p;
        if (!extend) anchor = active;
    }
    // Does nothing on a collapsed selection; otherwise it reaches every run of every touched
    // paragraph, including text before or after the selected range.
    template <class F>
    void forRuns(F f) {
        if (collapsed()) return;
        auto [a, b] = paragraphs();
        for (std::size_t i = a; i <= b; ++i)
            for (Run& r : doc.paragraphs[i].runs) f(r.format);
    }
    // Unlike forRuns, this also acts when collapsed, on the caret's own paragraph.
    template <class F>
    void forParagraphs(F f) {
        auto [a, b] = paragraphs();
        for (std::size_t i = a; i <= b; ++i) f(doc.paragraphs[i]);
    }
};

// Documents are kept in the order Add created them; the last is the active one.
struct WordState {
    std::vector<std::shared_ptr<DocState>> documents;
    bool visible = false;
    int windowState = 0;
    std::shared_ptr<DocState> active() const { return documents.empty() ? nullptr : documents.back(); }
};
using StatePtr = std::shared_ptr<WordState>;
using DocPtr = std::shared_ptr<DocState>;

Status noDocument() { return failure(kMemberFailed, "no hay un documento abierto"); }

// Reads come from the document's typing format; each write sets that format and, through forRuns,
// every run of the touched paragraphs.
class FontObject final : public Object {
public:
    explicit FontObject(DocPtr d) : d_(std::move(d)) {}
    const Member* find(std::string_view name) const override {
        static const Member table[] = {
            {"Name", 1, MemberKind::Property, 0, 0, ValueKind::Text},
            {"Size", 2, MemberKind::Property, 0, 0, ValueKind::Number},
            {"ColorIndex", 3, MemberKind::Property, 0, 0, ValueKind::Integer},
            {"Bold", 4, MemberKind::Property, 0, 0, ValueKind::Integer},
            {"Italic", 5, MemberKind::Property, 0, 0, ValueKind::Integer},
        };
        return findMember(table, name);
    }
    Status invoke(const Member& m, Invoke how, std::span<const Value>, Value& v) override {
        CharFormat& t = d_->typing;
        if (how == Invoke::Get) {
            switch (m.id) {
                // Bold and Italic are reported as -1 for on and 0 for off.
                case 1: v = t.font; break;
                case 2: v = t.size; break;
                case 3: v = std::int64_t(t.colorIndex); break;
                case 4: v = std::int64_t(t.bold ? -1 : 0); break;
                case 5: v = std::int64_t(t.italic ? -1 : 0); break;
            }
            return {};
        }
        switch (m.id) {
            case 1: {
                // Trailing spaces are trimmed, so a name of only spaces is refused as empty.
                std::string name = std::get<std::string>(v);
                while (!name.empty() && name.back() == ' ') name.pop_back();
                if (name.empty()) return failure(kMemberFailed, "nombre de fuente vac\xEDo");
                t.font = name;
                d_->forRuns([&](CharFormat& f) { f.font = name; });
                return {};
            }
            case 2: {
                const double size = std::get<double>(v);
                // The negated test accepts 1 to 1638 inclusive and also refuses NaN.
                if (!(size >= 1 && size <= 1638)) return failure(kMemberFailed, "tama\xF1o de fuente fuera de rango");
                t.size = size;
                d_->forRuns([&](CharFormat& f) { f.size = size; });
                return {};
            }
            case 3: {
                const std::int64_t c = std::get<std::int64_t>(v);
                // 0 means automatic and 1 to 16 are the palette colours writeRtf puts first in its
                // colour table.
                if (c < 0 || c > 16) return failure(kMemberFailed, "\xEDndice de color fuera de rango: " + std::to_string(c));
                t.colorIndex = static_cast<int>(c);
                d_->forRuns([&](CharFormat& f) { f.colorIndex = static_cast<int>(c); });
                return {};
            }
            case 4:
            case 5: {
                const std::int64_t n = std::get<std::int64_t>(v);
                bool CharFormat::*flag = m.id == 4 ? &CharFormat::bold : &CharFormat::italic;
                // Any value other than kToggle sets the flag to whether it is non-zero.
                const bool on = n == kToggle ? !(t.*flag) : n != 0;
                t.*flag = on;
                d_->forRuns([&](CharFormat& f) { f.*flag = on; });
                return {};
            }
        }
        return failure(kUnknownName, m.name);
    }

private:
    DocPtr d_;
};

// Reads the first touched paragraph's shading; writes store the value on every touched paragraph.
class ShadingObject final : public Object {
public:
    explicit ShadingObject(DocPtr d) : d_(std::move(d)) {}
    const Member* find(std::string_view name) const override {
        static const Member table[] = {
            {"ForegroundPatternColor", 1, MemberKind::Property, 0, 0, ValueKind::Integer},
            {"BackgroundPatternColor", 2, MemberKind::Property, 0, 0, ValueKind::Integer},
        };
        return findMember(table, name);
    }
    Status invoke(const Member& m, Invoke how, std::span<const Value>, Value& v) override {
        Paragraph& first = d_->doc.paragraphs[d_->paragraphs().first];
        if (how == Invoke::Get) {
            v = m.id == 1 ? first.shadingForeground : first.shadingBackground;
            return {};
        }
        const std::int64_t c = std::get<std::int64_t>(v);
        // Besides a plain 0xRRGGBB value, only -16777216 is accepted, which is the automatic value
        // paragraphs start with.
        if (c != -16777216 && (c < 0 || c > 0xFFFFFF)) return failure(kMemberFailed, "color no v\xE1lido: " + std::to_string(c));
        d_->forParagraphs([&](Paragraph& p) { (m.id == 1 ? p.shadingForeground : p.shadingBackground) = c; });
        return {};
    }

private:
    DocPtr d_;
};

class ParagraphFormatObject final : public Object {
public:
    explicit ParagraphFormatObject(DocPtr d) : d_(std::move(d)) {}
    const Member* find(std::string_view name) const override {
        static const Member table[] = {
            {"Alignment", 1, MemberKind::Property, 0, 0, ValueKind::Integer},
            {"Shading", 2, MemberKind::ReadOnly},
        };
        return findMember(table, name);
    }
    Status invoke(const Member& m, Invoke how, std::span<const Value>, Value& v) override {
        if (m.id == 2) {
            v = std::make_shared<ShadingObject>(d_);
            return {};
        }
        if (how == Invoke::Get) {
            // A read reports only the first touched paragraph's alignment.
            v = std::int64_t(d_->doc.paragraphs[d_->paragraphs().first].alignment);
            return {};
        }
        const std::int64_t a = std::get<std::int64_t>(v);
        // Values 0 to 9 are accepted; anything above 3 is stored as 3, the justified alignment
        // writeRtf knows.
        if (a < 0 || a > 9) return failure(kMemberFailed, "alineaci\xF3n no v\xE1lida: " + std::to_string(a));
        d_->forParagraphs([&](Paragraph& p) { p.alignment = static_cast<int>(a > 3 ? 3 : a); });
        return {};
    }

private:
    DocPtr d_;
};

// AutoFit marks the table holding the first touched paragraph, and its column widths are then
// fitted to their texts when the document is saved.
class CellsObject final : public Object {
public:
    explicit CellsObject(DocPtr d) : d_(std::move(d)) {}
    const Member* find(std::string_view name) const override {
        static const Member table[] = {{"AutoFit", 1, MemberKind::Method}};
        return findMember(table, name);
    }
    Status invoke(const Member&, Invoke, std::span<const Value>, Value&) override {
        const int table = d_->doc.paragraphs[d_->paragraphs().first].table;
        if (table < 0) return failure(kMemberFailed, "la selecci\xF3n no est\xE1 en una tabla");
        d_->doc.tables[static_cast<std::size_t>(table)].autofit = true;
        return {};
    }

private:
    DocPtr d_;
};

class InlineShapesObject final : public Object {
public:
    explicit InlineShapesObject(DocPtr d) : d_(std::move(d)) {}
    const Member* find(std::string_view name) const override {
        static const Member table[] = {{"AddPicture", 1, MemberKind::Method, 1, 4}};
        return findMember(table, name);
    }
    Status invoke(const Member&, Invoke, std::span<const Value> args, Value& v) override {
        std::string error;
        PictureFile picture;
        // The first argument names the picture file; when it cannot be read, the document is left
        // unchanged.
        if (!readPictureAt(textOf(args[0]), picture, error))
            return failure(kMemberFailed, error);
        d_->doc.pictures.push_back(std::move(picture));
        // The selection collapses to its active end before the picture is appended, and the call
        // reports true.
        d_->collapseTo(d_->active);
        d_->insertPicture(static_cast<int>(d_->doc.pictures.size()) - 1);
        v = true;
        return {};
    }

private:
    DocPtr d_;
};

class SelectionObject final : public Object {
public:
    explicit SelectionObject(DocPtr d) : d_(std::move(d)) {}
    const Member* find(std::string_view name) const override {
        static const Member table[] = {
            {"Font", 1, MemberKind::ReadOnly},
            {"ParagraphFormat", 2, MemberKind::ReadOnly},
            {"TypeText", 3, MemberKind::Method, 1, 1},
            {"TypeParagraph", 4, MemberKind::Method},
            {"MoveUp", 5, MemberKind::Method, 0, 3},
            {"MoveDown", 6, MemberKind::Method, 0, 3},
            {"ConvertToTable", 7, MemberKind::Method, 0, 16},
            {"Cells", 8, MemberKind::ReadOnly},
            {"InlineShapes", 9, MemberKind::ReadOnly},
        };
        return findMember(table, name);
    }
    Status invoke(const Member& m, Invoke, std::span<const Value> args, Value& v) override {
        switch (m.id) {
            case 1: v = std::make_shared<FontObject>(d_); return {};
            case 2: v = std::make_shared<ParagraphFormatObject>(d_); return {};
            case 3:
                // A value held in variant alternative 5 is refused as a type mismatch; a string is
                // typed as it is and any other value through textOf.
                if (args[0].index() == 5) return failure(kTypeMismatch, "TypeText");
                if (const auto* text = std::get_if<std::string>(&args[0])) d_->type(*text);
                else d_->type(textOf(args[0]));
                return {};
            // Collapses to the active end and breaks the paragraph there; selected text is kept.
            case 4: d_->collapseTo(d_->active); d_->splitParagraph(); return {};
            case 5:
            case 6: {
                std::int64_t unit, count, extend;
                // Omitted arguments default to a line unit, a count of 1 and no extend.
                if (!integerArg(args, 0, kLineUnit, unit) || !integerArg(args, 1, 1, count) || !integerArg(args, 2, 0, extend))
                    return failure(kTypeMismatch, m.name);
                if (unit != kLineUnit) return failure(kMemberFailed, "solo se mueve por l\xEDneas (unidad 5)");
                if (count < 0) return failure(kMemberFailed, "cantidad de l\xEDneas negativa");
                // MoveUp goes by a negative count. The call reports the requested count, not the
                // distance moved: MoveDown 5 from the last paragraph still reports 5.
                d_->move(m.id == 5 ? -count : count, extend != 0);
                v = count;
                return {};
            }
            case 7: return convertToTable(args);
            case 8: v = std::make_shared<CellsObject>(d_); return {};
            case 9: v = std::make_shared<InlineShapesObject>(d_); return {};
        }
        return failure(kUnknownName, m.name);
    }

private:
    // Argument 0 is the separator, where only tabs (1) are accepted, and argument 4 becomes
    // Table::format. The new table's index is the table count before it is added. Every touched
    // paragraph joins it, and at save time their tabs become cell boundaries.
    Status convertToTable(std::span<const Value> args) {
        std::int64_t separator, format;
        if (!integerArg(args, 0, 1, separator) || !integerArg(args, 4, 0, format)) return failure(kTypeMismatch, "ConvertToTable");
        if (separator != 1) return failure(kMemberFailed, "solo se separan las celdas por tabulaciones (1)");
        if (d_->collapsed()) return failure(kMemberFailed, "no hay texto seleccionado");
        auto [a, b] = d_->paragraphs();
        for (std::size_t i = a; i <= b; ++i)
            if (d_->doc.paragraphs[i].table >= 0) return failure(kMemberFailed, "la selecci\xF3n ya est\xE1 en una tabla");
        const int table = static_cast<int>(d_->doc.tables.size());
        d_->doc.tables.push_back(word::Table{static_cast<int>(format), false});
        for (std::size_t i = a; i <= b; ++i) d_->doc.paragraphs[i].table = table;
        // A table needs a paragraph after it.
        if (b + 1 == d_->doc.paragraphs.size()) d_->doc.paragraphs.emplace_back();
        // The selection then spans the whole table, from the start of its first row to the end of
        // its last.
        d_->anchor = Position{a, 0};
        d_->active = Position{b, d_->doc.paragraphs[b].length()};
        return {};
    }

    DocPtr d_;
};

class DocumentObject final : public Object {
public:
    explicit DocumentObject(DocPtr d) : d_(std::move(d)) {}
    const Member* find(std::string_view name) const override {
        static const Member table[] = {
            {"SaveAs", 1, MemberKind::Method, 1, 16},
            {"Selection", 2, MemberKind::ReadOnly},
        };
        return findMember(table, name);
    }
    Status invoke(const Member& m, Invoke, std::span<const Value> args, Value& v) override {
        if (m.id == 2) {
            v = std::make_shared<SelectionObject>(d_);
            return {};
        }
        // The file name must be a non-empty string.
        if (args[0].index() != 4 || std::get<std::string>(args[0]).empty())
            return failure(kMemberFailed, "falta el nombre del archivo");
        std::filesystem::path file;
        std::string error;
        if (!resolveFile(std::get<std::string>(args[0]), file, error)) return failure(kMemberFailed, error);
        const Document& doc = d_->doc;
        // writeRtf writes to the path saveReplacing hands it, and an error from either is returned
        // as a member failure.
        if (!saveReplacing(file, [&](const std::filesystem::path& tmp, std::string& e) { return word::writeRtf(doc, tmp, e); },
                           error))
            return failure(kMemberFailed, error);
        return {};
    }

private:
    DocPtr d_;
};

class DocumentsObject final : public Object {
public:
    explicit DocumentsObject(StatePtr st) : st_(std::move(st)) {}
    const Member* find(std::string_view name) const override {
        static const Member table[] = {
            {"Add", 1, MemberKind::Method, 0, 4},
            {"Count", 2, MemberKind::ReadOnly},
        };
        return findMember(table, name);
    }
    Status invoke(const Member& m, Invoke, std::span<const Value>, Value& v) override {
        if (m.id == 2) {
            v = std::int64_t(st_->documents.size());
            return {};
        }
        // Add ignores its arguments and creates a document with one empty paragraph, which becomes
        // the active document because it is now last.
        st_->documents.push_back(std::make_shared<DocState>());
        v = std::make_shared<DocumentObject>(st_->documents.back());
        return {};
    }

private:
    StatePtr st_;
};

// enable_shared_from_this lets Application return this very object, which works only because
// makeWordApplication creates it in a shared_ptr.
class WordApplication final : public Object, public std::enable_shared_from_this<WordApplication> {
public:
    WordApplication() : st_(std::make_shared<WordState>()) {}
    const Member* find(std::string_view name) const override {
        static const Member table[] = {
            {"Selection", 1, MemberKind::ReadOnly},
            {"ActiveDocument", 2, MemberKind::ReadOnly},
            {"Documents", 3, MemberKind::ReadOnly},
            {"Visible", 4, MemberKind::Property, 0, 0, ValueKind::Bool},
            {"WindowState", 5, MemberKind::Property, 0, 0, ValueKind::Integer},
            {"Quit", 6, MemberKind::Method, 0, 3},
            {"Application", 7, MemberKind::ReadOnly},
        };
        return findMember(table, name);
    }
    Status invoke(const Member& m, Invoke how, std::span<const Value>, Value& v) override {
        switch (m.id) {
            case 1:
            case 2: {
                DocPtr d = st_->active();
                if (!d) return noDocument();
                if (m.id == 1) v = selectionOf(d);
                else v = std::make_shared<DocumentObject>(d);
                return {};
            }
            case 3: v = std::make_shared<DocumentsObject>(st_); return {};
            case 4:
                if (how == Invoke::Get) v = st_->visible;
                else st_->visible = std::get<bool>(v);
                return {};
            case 5:
                if (how == Invoke::Get) v = std::int64_t(st_->windowState);
                else st_->windowState = static_cast<int>(std::get<std::int64_t>(v));
                return {};
            // Quit accepts up to three arguments and does nothing.
            case 6: return {};
            case 7: v = shared_from_this(); return {};
        }
        return failure(kUnknownName, m.name);
    }

private:
    // Nearly every request goes through the selection: one object per document serves them all.
    ObjectPtr selectionOf(const DocPtr& d) {
        // The cached SelectionObject is reused while the active document stays the same; after
        // Add, the next Selection request builds a new one for the new document.
        if (selectionDoc_.lock() != d) {
            selection_ = std::make_shared<SelectionObject>(d);
            selectionDoc_ = d;
        }
        return selection_;
    }

    StatePtr st_;
    ObjectPtr selection_;
    std::weak_ptr<DocState> selectionDoc_;
};

}  // namespace

// The Host is not used.
ObjectPtr makeWordApplication(Host&) { return std::make_shared<WordApplication>(); }

}  // namespace automation
