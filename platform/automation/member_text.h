// The member texts that programs send to an automation container, parsed.
//
//     Range("A1:B1").Select             two names, the first with one quoted argument
//     Application.Selection.MoveDown(5,3,1)
//     Selection.ConvertToTable(1,,,,1)  omitted positions stay empty
//     Selection.InlineShapes.AddPicture(c:\logo.png, False, True)   an unquoted text
//     Selection.NumberFormat = "dd/mm/yyyy;@"                     an assignment
//     Selection.TypeText("say "hi", (twice)")                       one text, as it stands
//
// Names are letters, digits and underscores, joined by dots, any letter case. An argument is a
// quoted text, a number (decimal point), True or False, an empty position, or an unquoted
// text up to the next comma. Inside quotes a double quote ends the text only when the next
// character that is not a blank is a comma or the closing parenthesis; and a member that takes
// one argument and is given a text that starts and ends with a quote gets exactly the text
// between those outer quotes, inner quotes, commas, parentheses, tabs and line breaks
// included. When the arguments of the last name cannot end where quotes say (text follows the
// closing parenthesis), they run to the text's last parenthesis.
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

// Splits the arguments of a segment for a member that takes at most `maxArgs` arguments.
// False with `error` set on a syntax error.
bool parseArguments(std::string_view arguments, int maxArgs, std::vector<Value>& out, std::string& error);

// One literal (an argument or an assigned value): quoted text, number, True/False, empty, or
// the unquoted text itself.
Value parseLiteral(std::string_view text);

}  // namespace automation
