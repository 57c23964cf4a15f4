// Every field and key number of tables.h against the declarations by name: the constants are
// written by hand beside the add* calls of tables.cpp, and a slip would read or write another
// field of a stored record without a word. The header is read as text so that a constant added
// later is checked without being listed here.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "attendance/dictionary/tables.h"

namespace attendance {
namespace {

struct Constant {
    std::string name;
    int value;
    int line;
};

struct HeaderConstants {
    std::map<std::string, std::vector<Constant>> byNamespace;  // "TAR" -> its constants
    std::map<std::string, std::string> aliases;                // "EMP2" -> "EPD"
};

HeaderConstants readHeader() {
    HeaderConstants h;
    std::ifstream in(TABLES_HEADER);
    EXPECT_TRUE(in) << TABLES_HEADER;
    const std::regex open(R"(^namespace (\w+) \{)");
    const std::regex alias(R"(^namespace (\w+) = (\w+);)");
    const std::regex constant(R"(^inline constexpr int (\w+) = (\d+);)");
    std::string line, current;
    int number = 0;
    std::smatch m;
    while (std::getline(in, line)) {
        ++number;
        if (std::regex_search(line, m, alias)) h.aliases[m[1]] = m[2];
        else if (std::regex_search(line, m, open) && m[1] != "attendance") current = m[1];
        else if (line.starts_with("}  // namespace")) current.clear();
        else if (std::regex_search(line, m, constant)) {
            EXPECT_FALSE(current.empty()) << "line " << number << " stands outside a table's namespace";
            h.byNamespace[current].push_back({m[1], std::stoi(m[2]), number});
        }
    }
    return h;
}

const data::TableDecl* declWithPrefix(const std::string& prefix) {
    for (const data::TableDecl* d : tableDecls())
        if (d->layout.prefix() == prefix) return d;
    return nullptr;
}

// What stands at `value` in the declaration: the field's or the key's name.
bool namesMatch(const data::TableDecl& decl, const Constant& c) {
    const bool field = c.value >= 1 && c.value <= static_cast<int>(decl.layout.fieldCount()) &&
                       decl.layout.qualifiedName(c.value) == decl.layout.prefix() + ":" + c.name;
    const bool key = c.value >= 0 && c.value < static_cast<int>(decl.keys.size()) &&
                     decl.keys[static_cast<std::size_t>(c.value)].label == c.name;
    return field || key;
}

TEST(Declarations, EveryFieldAndKeyConstantNamesWhatStandsAtItsNumber) {
    const HeaderConstants h = readHeader();
    // The reading itself: every table's namespace, and a constant as the compiler sees it.
    ASSERT_EQ(h.byNamespace.size() + h.aliases.size(), tableDecls().size());
    ASSERT_FALSE(h.byNamespace.at("TAR").empty());
    EXPECT_EQ(h.byNamespace.at("TAR").front().name, "TAR_Legajo");
    EXPECT_EQ(h.byNamespace.at("TAR").front().value, TAR::TAR_Legajo);

    std::map<std::string, std::string> checked = h.aliases;  // table prefix -> namespace
    for (const auto& [ns, constants] : h.byNamespace) checked[ns] = ns;
    for (const auto& [prefix, ns] : checked) {
        SCOPED_TRACE(prefix);
        const data::TableDecl* decl = declWithPrefix(prefix);
        ASSERT_NE(decl, nullptr) << "no table declares the prefix " << prefix;
        for (const Constant& c : h.byNamespace.at(ns)) {
            EXPECT_TRUE(namesMatch(*decl, c))
                << "tables.h:" << c.line << " " << ns << "::" << c.name << " = " << c.value << ", but the field of "
                << "that name is " << decl->layout.find(c.name) << " and its key " << decl->findKey(c.name);
        }
    }
}

}  // namespace
}  // namespace attendance
