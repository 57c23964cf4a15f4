// Relation managers: a table's relations to other tables on one thread.
//
// A relation names a related table and, unless it is only a back-reference, the related
// table's key and the linking pairs (declaring field = related field) that select the related
// rows of a declaring row. Opening a table through its relation manager opens the table and
// counts a lazy use of every related table; closing ends them. Deleting or changing a row
// through the relation manager applies the rules of its keyed relations: restrict refuses to
// delete a row that related rows still reference (message 36) or to change its linking fields
// (message 37, the fields are reset to their stored values and nothing is written).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/data/file_manager.h"

namespace data {

enum class Rule { None = 0, Restrict = 2 };

// How a declaring row's field gives the related field its value. Empty: the value is
// assigned as it is (a number to a number, a text to a text).
using LinkValue = std::function<void(const Record& from, int fromField, Record& to, int toField)>;

// The number written as `width` digits with leading zeros (an employee number 23 links to the
// payroll code "0023").
LinkValue digitsLink(int width);
// The text read as a number ("0023" links to 23).
LinkValue numberLink();

struct Link {
    int field = 0;         // declaring table's field number
    int relatedField = 0;  // related table's field number
    LinkValue convert;
};

// Writes each link's value from `from` into `to`.
void applyLinks(const std::vector<Link>& links, const Record& from, Record& to);

class RelationManager;

struct Relation {
    RelationManager* related = nullptr;
    int key = -1;  // -1: back-reference
    std::vector<Link> links;
    Rule onUpdate = Rule::None;
    Rule onDelete = Rule::None;
    bool keyed() const { return key >= 0; }
};

class RelationManager {
public:
    explicit RelationManager(FileManager& file);
    virtual ~RelationManager();
    RelationManager(const RelationManager&) = delete;
    RelationManager& operator=(const RelationManager&) = delete;

    // Thread life cycle: init() initialises the file manager first, then this manager.
    // kill() ends the uses this manager still holds, then kills the file manager.
    virtual void init();
    virtual void kill();

    FileManager& file() { return file_; }
    Table& table() { return file_.table(); }
    Record& record() { return file_.record(); }
    const std::string& name() const { return file_.name(); }

    // Declaring relations; a table's manager does it in addRelations(), which runs once, on
    // first need.
    void addRelation(RelationManager& related);  // back-reference
    void addRelation(RelationManager& related, int relatedKey, std::vector<Link> links,
                     Rule onUpdate, Rule onDelete);
    const std::vector<Relation>& relations();
    // The relation towards `related`, or nothing.
    const Relation* relationTo(const RelationManager& related);

    // An alias uses the relations of the manager it aliases, with its own record (the two
    // declarations share one layout).
    void setAliasOf(RelationManager* real) { aliasOf_ = real; }
    RelationManager* aliasOf() const { return aliasOf_; }

    // Opens the table now (counted) and counts a lazy use of each related table.
    Level open();
    Level close();
    int openCount() const { return opens_; }

    // Deletes the row last read under the delete rules; message 36 when refused.
    Level deleteRecord();
    // Rewrites the row last read under the update rules (message 37 when refused, linking
    // fields reset), then through the file manager (validation, message 15).
    Level update();

    // Whether `relation`'s related table holds a row linked to `from` (a record of this
    // manager's layout). The related buffer and position are kept.
    bool hasRelatedRows(const Relation& relation, const Record& from, Level* error = nullptr);

protected:
    virtual void addRelations() {}

private:
    void ensureRelations();
    bool storedRecord(Record& stored);

    FileManager& file_;
    RelationManager* aliasOf_ = nullptr;
    std::vector<Relation> relations_;
    bool relationsAdded_ = false;
    int opens_ = 0;
};

}  // namespace data
