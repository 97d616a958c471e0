// agendrix: prints the coming events, or the uncompleted tasks, of the user's
// calendars as indented tagged text on standard output.
//
//   agendrix [-cals "Work, Home"] -events 30 [-df medium] [-tf short]
//   agendrix [-cals "Work"] -tasks
//
// The program's routines and its state; main.cpp only calls Main.
#pragma once

#include "Platform/CoreFoundation/NSDate.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/ShortString.h"

#include <cstdint>
#include <iosfwd>

class CalEvent;
class CalTask;
class NSMutableArray;

namespace Agendrix {

// Program-wide state: set while the arguments are read, read by the printers.
extern int32_t GlobalTagIndent;   // indentation level of the tag printer
extern uint32_t DateFormatStyle;   // formatter style of date parts, 2 (medium) at start
extern uint32_t TimeFormatStyle;   // formatter style of time parts, 1 (short) at start
extern NSMutableArray* ReqestedCalendars;   // the calendars the queries search (owned)

// Four spaces per indentation level.
ShortString IndentString();
// "short", "medium", "long", "full" in any letter case give 1 to 4; anything else 0.
uint32_t DateFormatStyleFromString(const ShortString& text);
// "None" for 0, "High" for 1 to 4, "Medium" for 5, "Low" for 6 to 9, as iCalendar
// groups them; a number above 9 as its digits.
ShortString PriorityString(uint32_t priority);

// Each prints one line through the program's output.
void OpenTag(const ShortString& name);
void CloseTag(const ShortString& name);
// "<name>value</name>", the value escaped as XML character data; nil prints "(null)".
void PrintTag(const ShortString& name, const NSString* value);
void PrintTag(const ShortString& name, const ShortString& value);

// Autoreleased. "date at time"; the range adds " - time", or " - date at time"
// when the end falls on another day.
NSString* FormattedDate(const NSDate* date);
NSString* FormattedDateRange(const NSDate* start, const NSDate* end);

void PrintEvents(int32_t days);
void PrintTasks();
// One item of a listing, at the current indentation.
void PrintEvent(CalEvent* event);
void PrintTask(CalTask* task);

// Where every line goes: standard output unless set (nil goes back to it).
void SetOutput(std::ostream* out);

// Reads a signed 32-bit integer the way the "-events" value is read: blanks
// and tabs first, a sign, then decimal digits or "$", "x", "0x" (hexadecimal),
// "%" (binary) or "&" (octal) digits, and nothing after them. Non-decimal
// values may use all 32 bits ("$FFFFFFFF" is -1). False when the text is no
// such number.
bool StringToInteger(const ShortString& text, int32_t& value);

// The program: reads the arguments, prints the usage, a message or one
// listing to out, and answers the exit status (0, or 217 for a bad "-events"
// value). Writes nothing anywhere else. Every run starts from the globals'
// start values.
int Main(int argc, const char* const* argv, std::ostream& out);

// Tests fix "now" here (retained); nil goes back to the clock.
void SetNowForTesting(NSDate* now);

}   // namespace Agendrix
