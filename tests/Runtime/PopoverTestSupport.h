// What the tests of the instance popovers share: clicks and drags on a
// view through its window, the cells of a parameter table, a count of
// "NSApp.scriptInstancesChanged", and window pictures kept for a look.
#pragma once

#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSTableView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSObject.h"

#include <string>

namespace PopoverTest {

void click(NSView* view, NSPoint point, NSInteger clicks = 1);
void drag(NSView* view, NSPoint from, NSPoint to);
// The middle of the cell, in the table, scrolled into sight.
NSPoint centerOf(NSTableView* table, NSInteger column, NSInteger row);
// The same at a fraction of the cell's width from its left edge.
NSPoint pointIn(NSTableView* table, NSInteger column, NSInteger row, double fraction);
// Types the text into the table's edit field of the cell and ends the edit.
void typeInto(NSTableView* table, NSInteger column, NSInteger row, const char* text);

// Counts "NSApp.scriptInstancesChanged" while it lives.
class InstancesChangedCounter : public NSObject {
    NS_DECLARE_CLASS(InstancesChangedCounter, NSObject)
public:
    InstancesChangedCounter();
    void changed(id notification);
    int count = 0;

protected:
    ~InstancesChangedCounter() override;
};

// The window as it is drawn now, saved as NAME.png in the folder of
// PENDRELS_KEEP_TEST_IMAGES when that is set; false when nothing could be
// drawn. Runs the loop briefly first, so the window has painted.
bool keepWindowImage(NSWindow* window, const std::string& name);

}   // namespace PopoverTest
