// What a text widget shows of a script's standard output: scripts written
// for a terminal colour their words with escape sequences, and a text view
// draws every control character as a box.
#pragma once

class NSString;

namespace ShownText {

// The text without escape sequences (CSI, OSC and string sequences, and
// two- or three-character ones) and without control characters other than
// tab and line feed; the text itself when it holds none.
NSString* WithoutControls(NSString* text);

}   // namespace ShownText
