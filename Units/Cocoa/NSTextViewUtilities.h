// NSTextViewUtilities: the range of a text view's whole text, the
// attributes at its selection, and a size measured character by character.
#pragma once

#include "Platform/AppKit/NSTextView.h"

namespace NSTextViewUtilities {

// (0, length of the text storage).
NSRange entireRange(const NSTextView* self);
// The text storage's attributes at the selection's location; a location at
// the end of the text reads the last character. An empty text gives an
// empty dictionary.
NSDictionary* textAttributesForSelection(const NSTextView* self);
// Walks the characters: for each, the first rectangle the layout manager
// gives for an empty range at it. The height is that rectangle's minY less
// the bounds' minY, for the last character that has one; the width is the
// largest maxX. So the height is the top of the line holding the last
// character (0 for one line without an inset), not the text's full height;
// kept so, as no caller reads it. An empty text gives (0, 0).
NSSize textSize(const NSTextView* self);
float textWidth(const NSTextView* self);
float textHeight(const NSTextView* self);

}   // namespace NSTextViewUtilities
