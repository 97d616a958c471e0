// TLineNumberRulerView: a vertical ruler that numbers the lines of its
// client text view: each number at the top of the first line fragment of its
// line (a wrapped line gets one number), right-aligned in a grey beside the
// text, the ruler growing to fit the widest number. Main thread only.
#pragma once

#include "Platform/AppKit/NSRulerView.h"

#include <vector>

class NSTextView;

class TLineNumberRulerView : public NSRulerView {
    NS_DECLARE_CLASS(TLineNumberRulerView, NSRulerView)
public:
    // A vertical ruler of the scroll view for its document view.
    explicit TLineNumberRulerView(NSScrollView* scrollView);

    // The start of each line of the client's text, in characters: 0 first;
    // a text ending in a line break has an empty last line.
    static std::vector<NSUInteger> lineStarts(const NSString* text);

    void drawHashMarksAndLabelsInRect(NSRect rect) override;
    // The width the largest number needs, with margins.
    CGFloat thicknessForLines(NSUInteger count) const;
    // The client's text changed: fits the ruler to its number of lines
    // (never narrower than two digits) and redraws.
    void updateThickness();

private:
    NSTextView* textView() const;
};
