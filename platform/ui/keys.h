// Key codes of the window runtime.
//
// A key code is the virtual-key number of the key in the low byte plus modifier bits: 0x100
// Shift, 0x200 Ctrl, 0x400 Alt. Ctrl+' is 0x2DE (734), Shift+Tab 0x109. Letters and digits use
// their upper-case character code.
#pragma once

#include <string>

namespace ui::key {

constexpr int Shift = 0x100;
constexpr int Ctrl = 0x200;
constexpr int Alt = 0x400;

constexpr int Backspace = 0x08;
constexpr int Tab = 0x09;
constexpr int Enter = 0x0D;
constexpr int ShiftKey = 0x10;
constexpr int CtrlKey = 0x11;
constexpr int AltKey = 0x12;
constexpr int Esc = 0x1B;
constexpr int Space = 0x20;
constexpr int PgUp = 0x21;
constexpr int PgDn = 0x22;
constexpr int End = 0x23;
constexpr int Home = 0x24;
constexpr int Left = 0x25;
constexpr int Up = 0x26;
constexpr int Right = 0x27;
constexpr int Down = 0x28;
constexpr int Insert = 0x2D;
constexpr int Delete = 0x2E;
constexpr int F1 = 0x70;
constexpr int F12 = 0x7B;
constexpr int Quote = 0xDE;  // the ' key

// A typed character that has no key of its own here (an accented letter, À to ÿ): Char plus
// its code in the program's code page (Windows-1252). Its case is in the character, not in Shift.
constexpr int Char = 0x800;

constexpr int ShiftTab = Shift | Tab;
constexpr int ShiftEnter = Shift | Enter;
constexpr int CtrlHome = Ctrl | Home;
constexpr int CtrlEnd = Ctrl | End;

constexpr int fn(int n) { return F1 + n - 1; }
// 'a' and 'A' give the same key; Shift is a modifier of its own.
constexpr int letter(char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
constexpr int ctrl(int k) { return Ctrl | k; }
constexpr int shift(int k) { return Shift | k; }
constexpr int alt(int k) { return Alt | k; }

constexpr int character(unsigned char c) { return Char | c; }
// The Windows-1252 letters that come as character codes: À to ÿ but × and ÷.
constexpr bool typedLetter(unsigned char c) { return c >= 0xC0 && c != 0xD7 && c != 0xF7; }

constexpr int base(int code) { return code & 0xFF; }
constexpr int modifiers(int code) { return code & 0x700; }

// A readable name such as "Ctrl+H" or "Shift+Tab", for menus and messages.
std::string name(int code);

}  // namespace ui::key
