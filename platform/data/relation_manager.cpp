/*
 * Enforces a table's declared relations on top of its file manager. relations() builds the list
 * once through addRelations(), or borrows it from the manager this one aliases. open() and close()
 * keep the table's own open, each related table's lazy use and the count opens_ in step. Before
 * deleteRecord() and update() hand the row to the file manager, each keyed restrict relation is
 * probed through hasRelatedRows(). That check starts from the declaring row as stored, which
 * storedRecord() rereads on a second instance of this table.
 */
#include "platform/data/relation_manager.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/core/numbers.h"

namespace data {

namespace {

// An answer that reports no problem becomes Notify, so a refusal is never passed back as success;
// any other level is kept as it is.
Level failed(Level answer) { return answer == Level::Benign ? Level::Notify : answer; }

// Copies only when both records are the same size; otherwise `to` is left untouched.
void copyBytes(Record& to, const Record& from) {
    auto t = to.bytes();
    auto f = from.bytes();
    if (t.size() == f.size()) std::memcpy(t.data(), f.data(), t.size());
}

void copyField(Record& to, const Record& from, int field) {
    auto t = to.fieldBytes(field);
    auto f = from.fieldBytes(field);
    if (t.size() == f.size()) std::memcpy(t.data(), f.data(), t.size());
}

// Fields of different sizes count as changed without comparing any bytes.
bool fieldChanged(const Record& a, const Record& b, int field) {
    auto x = a.fieldBytes(field);
    auto y = b.fieldBytes(field);
    return x.size() != y.size() || std::memcmp(x.data(), y.data(), x.size()) != 0;
}

}  // namespace

// The width comes through the format's `*`: width 4 and 23 give "0023". A number with more digits
// than `width` is written in full, up to the 31 characters the buffer holds.
LinkValue digitsLink(int width) {
    return [width](const Record& from, int fromField, Record& to, int toField) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(from.integer(fromField)));
        to.setText(toField, buf);
    };
}

// The text goes through core::textToInteger before it is stored in the related field.
LinkValue numberLink() {
    return [](const Record& from, int fromField, Record& to, int toField) {
        to.setInteger(toField, core::textToInteger(from.text(fromField)));
    };
}

// Links are applied in declared order. A link without a converter copies the field's value through
// value() and setValue().
void applyLinks(const std::vector<Link>& links, const Record& from, Record& to) {
    for (const Link& l : links) {
        if (l.convert) l.convert(from, l.field, to, l.relatedField);
        else to.setValue(l.relatedField, from.value(l.field));
    }
}

RelationManager::RelationManager(FileManager& file) : file_(file) {}

RelationManager::~RelationManager() = default;

void RelationManager::init() { file_.init(); }

// Closes once per counted open, so every related lazy use has ended before the file manager is
// killed.
void RelationManager::kill() {
    while (opens_ > 0) close();
    file_.kill();
}

// The flag is set before addRelations() runs, so a call to relations() from inside it returns the
// list as built so far instead of adding the relations twice.
void RelationManager::ensureRelations() {
    if (relationsAdded_) return;
    relationsAdded_ = true;
    addRelations();
}

void RelationManager::addRelation(RelationManager& related) {
    // Key -1 and no links make keyed() false, so no update or delete rule ever applies to a
    // back-reference.
    relations_.push_back(Relation{&related, -1, {}, Rule::None, Rule::None});
}

void RelationManager::addRelation(RelationManager& related, int relatedKey, std::vector<Link> links,
                                  Rule onUpdate, Rule onDelete) {
    relations_.push_back(Relation{&related, relatedKey, std::move(links), onUpdate, onDelete});
}

// An alias never builds its own list: it returns the one of the manager it aliases, following the
// chain.
const std::vector<Relation>& RelationManager::relations() {
    if (aliasOf_) return aliasOf_->relations();
    ensureRelations();
    return relations_;
}

// Returns the first relation whose target is `related`, as a pointer into the list that
// relations() returns.
const Relation* RelationManager::relationTo(const RelationManager& related) {
    for (const Relation& r : relations())
        if (r.related == &related) return &r;
    return nullptr;
}

// Relations are gathered first. A failed open of the table returns its level and touches neither
// the related tables nor the count. Otherwise each related table gets a lazy open and opens_ rises
// by one, which close() and kill() undo.
Level RelationManager::open() {
    const auto& rels = relations();
    if (Level l = file_.open(); l != Level::Benign) return l;
    for (const Relation& r : rels) r.related->file().openLazy();
    ++opens_;
    return Level::Benign;
}

// A close without a counted open does nothing and reports Benign, so the loop in kill() stops at
// zero. The related uses end before the table's own close, whose level is returned.
Level RelationManager::close() {
    if (opens_ <= 0) return Level::Benign;
    --opens_;
    for (const Relation& r : relations()) r.related->file().close();
    return file_.close();
}

// Answers true whenever it cannot tell, so callers refuse rather than lose referenced rows.
// Otherwise the probe record is cleared, filled from the links and set to the lowest key value
// past the linked prefix. The first row at or after that bound is then read, and it counts only if
// every linked field equals the wanted value, compared without case when the key says so.
bool RelationManager::hasRelatedRows(const Relation& relation, const Record& from, Level* error) {
    if (error) *error = Level::Benign;
    if (!relation.keyed()) return false;
    FileManager& rf = relation.related->file();
    // The related table's own instance keeps its buffer and walk: a second one looks.
    const Level opened = rf.useFile();
    Table* probe = opened == Level::Benign ? rf.probe() : nullptr;
    if (!probe) {
        // Whether references exist cannot be told: say they do, so that nothing is lost.
        if (error)
            *error = opened != Level::Benign ? opened : failed(rf.throwMessage(core::msg::kOpenError));
        return true;
    }
    // relation.key is a valid index here because keyed() returned true above.
    const KeyDecl& key = rf.decl().keys[static_cast<std::size_t>(relation.key)];
    Record& r = probe->record();
    r.clear();
    applyLinks(relation.links, from, r);
    // The leading key components that the links fix; the rest start at their lowest value.
    std::size_t fixed = 0;
    // Example: key components (A, B, C) with links filling A and B give fixed = 2, and C starts at
    // its lowest value. A link filling only C gives fixed = 0, and the comparison of linked fields
    // below decides.
    while (fixed < key.components.size()) {
        bool linked = false;
        for (const Link& l : relation.links)
            if (l.relatedField == key.components[fixed]) linked = true;
        if (!linked) break;
        ++fixed;
    }
    setKeyBound(r, key, fixed, false);
    // The wanted values are copied before set() and next() overwrite the probe's record.
    const Record wanted = r;
    // No row at or past the bound means no related row; a nonzero result from set() or next() is
    // read the same way.
    if (probe->set(relation.key) != 0 || probe->next() != 0) return false;
    for (const Link& l : relation.links)
        if (!sameValue(r, l.relatedField, wanted, l.relatedField, key.attributes & kNoCase)) return false;
    return true;
}

// Returns false when the table is closed, has no position, or the reread fails. In that case
// `stored` keeps what the caller put in it, which callers set to the current record.
bool RelationManager::storedRecord(Record& stored) {
    Table& t = table();
    if (!t.isOpen()) return false;
    const std::string pos = t.position();
    if (pos.empty()) return false;
    // Read through a second instance: the table's own stays on the row as the procedure read
    // it, which is what its write is checked against.
    Table* p = file_.probe();
    if (!p || p->reget(pos) != 0) return false;
    copyBytes(stored, p->record());
    return true;
}

// The checks use the row as stored, or the record in memory when it cannot be reread. Only keyed
// restrict relations are checked, in declared order. The first one with related rows refuses the
// delete with the related table's message, and an error from the probe itself is returned as it
// is.
Level RelationManager::deleteRecord() {
    const auto& rels = relations();
    if (Level l = file_.useFile(); l != Level::Benign) return l;
    Record stored = record();
    storedRecord(stored);
    for (const Relation& r : rels) {
        if (!r.keyed() || r.onDelete != Rule::Restrict) continue;
        Level error = Level::Benign;
        if (hasRelatedRows(r, stored, &error)) {
            if (error != Level::Benign) return error;
            return failed(r.related->file().throwMessage(core::msg::kRestrictDelete));
        }
    }
    return file_.deleteRecord();
}

Level RelationManager::update() {
    const auto& rels = relations();
    if (Level l = file_.useFile(); l != Level::Benign) return l;
    bool restricts = false;
    for (const Relation& r : rels)
        if (r.keyed() && r.onUpdate == Rule::Restrict) restricts = true;
    // When the stored row cannot be reread, no restrict check is made and the update goes straight
    // to the file manager.
    if (restricts) {
        Record stored = record();
        if (storedRecord(stored)) {
            for (const Relation& r : rels) {
                if (!r.keyed() || r.onUpdate != Rule::Restrict) continue;
                // Only relations whose linking fields differ between the record being written and
                // the stored row are probed. The probe uses the stored values, since those are
                // what related rows reference.
                bool changed = false;
                for (const Link& l : r.links)
                    if (fieldChanged(record(), stored, l.field)) changed = true;
                if (!changed) continue;
                Level error = Level::Benign;
                if (hasRelatedRows(r, stored, &error)) {
                    if (error != Level::Benign) return error;
                    // The refused relation's linking fields are put back to their stored values,
                    // and nothing is written.
                    for (const Link& l : r.links) copyField(record(), stored, l.field);
                    return failed(r.related->file().throwMessage(core::msg::kRestrictUpdate));
                }
            }
        }
    }
    return file_.update();
}

}  // namespace data
