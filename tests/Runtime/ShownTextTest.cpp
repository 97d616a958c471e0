/*
 * Feeds text with terminal escapes and control characters through ShownText::WithoutControls and
 * compares what is left. Tabs and line feeds stay, escape sequences go as a whole, and a text with
 * nothing to remove comes back as the same object.
 */
#include "Runtime/ShownText.h"

#include "Platform/CoreFoundation/NSString.h"
#include "RuntimeTestSupport.h"

#include <gtest/gtest.h>
#include <string>

using namespace RuntimeTest;

// What scripts written for a terminal print, and what the widget shows of it.
TEST(ShownTextTest, EscapesAndControlsAreLeftOut)
{
    struct Case {
        const char* what;
        std::u16string printed;
        std::string shown;
    };
    // Some literals are split because a hexadecimal escape takes in the hex digits that follow it:
    // a "b" written directly after \x07 would become part of that character.
    const Case cases[] = {
        {"plain text, tabs and line feeds", u"a\tb\nc\n", "a\tb\nc\n"},
        {"colours", u"\x1b[31mred\x1b[0m and \x1b[1;32mbold green\x1b[m\n", "red and bold green\n"},
        {"256 colours and true colour", u"\x1b[38;5;208mamber\x1b[48;2;10;20;30m!", "amber!"},
        {"cursor and erase sequences", u"\x1b[2J\x1b[H\x1b[?25lhome\x1b[K", "home"},
        {"a window title (OSC ended by BEL and by ST)", u"\x1b]0;title\x07one \x1b]2;t\x1b\\two", "one two"},
        {"a character set choice and a reset",
         u"\x1b(Bx\x1b"
         "cy",
         "xy"},
        {"line ends of another system", u"one\r\ntwo\r\n", "one\ntwo\n"},
        {"a progress line redrawn in place", u"10%\r50%\r100%\n", "10%50%100%\n"},
        {"bell, backspace, form feed, NUL and DEL",
         std::u16string(u"a\x07"
                        u"b\x08"
                        u"c\x0c"
                        u"d\0e\x7f",
                        10),
         "abcde"},
        {"C1 controls, the one-character CSI too", u"x\u0085y\u009b31mz", "xyz"},
        {"an escape cut off at the end", u"text\x1b[3", "text"},
        {"a lone escape at the end", u"text\x1b", "text"},
        {"letters of other scripts stay", u"\x1b[1mЗдравствуй, 世界 ✓\x1b[0m", "Здравствуй, 世界 ✓"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Passes the length along, so the NUL inside the ten-character row does not end the text
        // early.
        NSString* printed = NSString::stringWithCharacters(c.printed.data(), c.printed.size());
        EXPECT_EQ(str(ShownText::WithoutControls(printed)), c.shown);
    }
    NSString* clean = ns("nothing to leave out\n");
    // Compares pointers, not contents: no new string may be made here.
    EXPECT_EQ(ShownText::WithoutControls(clean), clean) << "a clean text is passed on as it is";
    EXPECT_EQ(ShownText::WithoutControls(nullptr), nullptr);
}
