// The member texts that programs send to an automation container, parsed.
//
//     Range("A1:B1").Select             two names, the first with one quoted argument
//     Application.Selection.MoveDown(5,3,1)
//     Selection.ConvertToTable(1,,,,1)  omitted positions stay empty
//     Selection.InlineShapes.AddPicture(c:\logo.png, False, True)   an unquoted text
//     Selection.NumberFormat = "dd/mm/yyyy;@"                     an assignment
//     Selection.TypeText("say ""hi"", (twice)")                   one text: say "hi", (twice)
//
// Names are letters, digits and underscores, joined by dots, any letter case. An argument is a
// quoted text, a number (decimal point), True or False, an empty position, or an unquoted
// text up to the next comma. A quoted text holds any character; a double quote inside it is
// written twice, and a single one ends it, so that no text placed between quotes (by
// `quoted`) can end the text early or change the call around it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/object.h"

namespace automation {

struct MemberSegment {
    std::string_view name;
    bool hasArguments = false;    // written with parentheses
    std::string_view arguments;   // the text between them
};

struct MemberText {
    std::vector<MemberSegment> segments;
    bool assigns = false;
    std::string_view assigned;  // the value text after '=' (trimmed)
};

// Parses `text`; false with `error` set on a syntax error. The views point into `text`.
bool parseMemberText(std::string_view text, MemberText& out, std::string& error);

// Splits the arguments of a segment (the container checks their number against the member's,
// `maxArgs`). False with `error` set on a syntax error.
bool parseArguments(std::string_view arguments, int maxArgs, std::vector<Value>& out, std::string& error);

// One literal (an argument or an assigned value): quoted text, number, True/False, empty, or
// the unquoted text itself.
Value parseLiteral(std::string_view text);

// `text` as a quoted text of a member text: between double quotes, each quote in it doubled.
std::string quoted(std::string_view text);
void appendQuoted(std::string& out, std::string_view text);

}  // namespace automation
