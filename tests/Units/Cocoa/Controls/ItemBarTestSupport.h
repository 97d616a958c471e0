// Helpers of the item-bar tests: a delegate and a data source that log what
// reaches them, items that count their frees, windows, and renderings.
#pragma once

#include "MainLoopTestSupport.h"
#include "PixelTestSupport.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSWindow.h"
#include "Units/Cocoa/Controls/UItemBar.h"
#include "WindowTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace ItemBarTest {

using Log = std::vector<std::string>;

using MainLoopTest::runUntil;
using WindowTest::makeWindow;

// Without a window the event carries window number 0. The last arguments make it a single click at
// full pressure.
inline NSEvent* mouse(NSEventType type, NSWindow* window, NSPoint location, NSEventModifierFlags flags = 0)
{
    return NSEvent::mouseEventWithType(type, location, flags, NSEventCurrentTimestamp(),
                                       window ? window->windowNumber() : 0, nullptr, 0, 1, 1);
}

// The name an item goes by in the logs: its represented object's text.
inline std::string nameOf(NSBarItem* item)
{
    // The cast is unchecked, so the class is tested before any text is read. A nil item, a missing
    // represented object and one that is not a string all give "?".
    auto* name = item ? static_cast<NSString*>(item->representedObject()) : nullptr;
    return name && name->isKindOfClass(NSString::classObject()) ? name->UTF8String() : "?";
}

// An item of a width, named by its represented object; counts its frees.
class NamedItem : public NSBarItem {
public:
    // The counter is optional and not owned. It must outlive the item, because the destructor
    // writes to it.
    NamedItem(const char* name, CGFloat width, int* frees = nullptr) : NSBarItem(width), m_frees(frees)
    {
        setRepresentedObject(NSString::stringWithUTF8String(name));
    }

protected:
    // Protected, so an item goes away through release and not through delete; the counter rises
    // when the last reference is gone.
    ~NamedItem() override
    {
        if (m_frees)
            ++*m_frees;
    }

private:
    int* m_frees;
};

// The item is autoreleased, so a test that expects its free to be counted has to let the
// surrounding pool drain first.
inline NamedItem* named(const char* name, CGFloat width, int* frees = nullptr)
{
    return NSAutorelease(new NamedItem(name, width, frees));
}

// The bar's item names in order.
inline std::vector<std::string> namesIn(NSItemBar* bar)
{
    std::vector<std::string> names;
    for (id item : *bar->items())
        names.push_back(nameOf(static_cast<NSBarItem*>(item)));
    return names;
}

// Logs the bar's calls in the order they come. Given the same Log as a RecordingDataSource, it
// also shows how the calls to the two interleave. The log is not owned and must outlive both.
class RecordingDelegate : public NSObject, public NSItemBarDelegate {
public:
    explicit RecordingDelegate(Log* log) : m_log(log) {}
    NSBarItem* itemBarAddItemForPasteboardItem(NSItemBar*, NSPasteboardItem* item) override
    {
        // Logged before the hook runs, so the request shows up even when makeItem is unset and the
        // answer is nullptr.
        m_log->push_back("add for pasteboard item");
        return makeItem ? makeItem(item) : nullptr;
    }
    BOOL itemBarWillPopupContextualMenu(NSItemBar*, NSMenu* menu) override
    {
        m_log->push_back("will popup");
        // The hook runs before showMenu is read, so it may still change the answer.
        if (fillMenu)
            fillMenu(menu);
        return showMenu;
    }
    void itemBarItemsChanged(NSItemBar*) override { m_log->push_back("changed"); }
    void itemBarResized(NSItemBar*) override { m_log->push_back("resized"); }
    void itemBarDidAddItemToBar(NSItemBar*, NSBarItem* item) override { m_log->push_back("did add " + nameOf(item)); }
    void itemBarWillAddItemToBar(NSItemBar*, NSBarItem* item) override { m_log->push_back("will add " + nameOf(item)); }
    void itemBarDidRemoveItemFromBar(NSItemBar*, NSBarItem* item) override
    {
        m_log->push_back("did remove " + nameOf(item));
    }
    void itemBarWillRemoveItemFromBar(NSItemBar*, NSBarItem* item) override
    {
        m_log->push_back("will remove " + nameOf(item));
    }

    std::function<NSBarItem*(NSPasteboardItem*)> makeItem;
    std::function<void(NSMenu*)> fillMenu;
    BOOL showMenu = YES;

private:
    Log* m_log;
};

// A data source over a list of names; widths 40.
class RecordingDataSource : public NSObject, public NSItemBarDataSource {
public:
    explicit RecordingDataSource(Log* log) : m_log(log) {}
    NSInteger itemBarItemCount(NSItemBar* bar) override
    {
        // The suffix tells a count asked for during a reload from one asked for at another time.
        m_log->push_back(std::string("count") + (bar->isReloadingData() ? " while reloading" : ""));
        return NSInteger(names.size());
    }
    NSBarItem* itemBarCreatetem(NSItemBar*, NSInteger index) override
    {
        m_log->push_back("create " + std::to_string(index));
        // An empty name makes the data source return no item for that index, just as an index out
        // of range does.
        if (index < 0 || size_t(index) >= names.size() || names[size_t(index)].empty())
            return nullptr;
        return named(names[size_t(index)].c_str(), 40);
    }
    BOOL itemBarInsertObjectForPasteboardItem(NSItemBar*, NSPasteboardItem* item, NSInteger index) override
    {
        // Refused before anything is logged, so with takesDrops off a drop leaves no entry.
        if (!takesDrops)
            return NO;
        std::string name = describe ? describe(item) : "dropped";
        m_log->push_back("insert " + name + " at " + std::to_string(index));
        // An index equal to the size is allowed and appends: with two names, 0 to 2 are accepted.
        // An index of 3 is refused, though the attempt is already in the log.
        if (index < 0 || size_t(index) > names.size())
            return NO;
        names.insert(names.begin() + index, name);
        return YES;
    }
    BOOL itemBarInsertObjectForIdentifier(NSItemBar*, const NSString* identifier, NSInteger index) override
    {
        // Only logs and answers; names stays as it was, so the item count does not change even
        // when the answer is YES.
        m_log->push_back(std::string("insert identifier ") + identifier->UTF8String() + " at " + std::to_string(index));
        return takesSeparators;
    }

    std::vector<std::string> names;
    std::function<std::string(NSPasteboardItem*)> describe;
    bool takesDrops = false;
    BOOL takesSeparators = NO;

private:
    Log* m_log;
};

// +1: what the view draws, subviews included, at one pixel per point, as
// an RGBA context (device y from the bottom).
inline CGContextRef render(NSView* view)
{
    const NSRect bounds = view->bounds();
    CGImageRef image = view->copyImageOfRect(bounds);
    // No image means no context, so callers have to check for nullptr before reading pixels.
    if (!image)
        return nullptr;
    // Sized from the image and not from the view's bounds, so drawing it does not scale it and
    // pixels can be compared exactly.
    CGContextRef context = PixelTest::makeContext(CGImageGetWidth(image), CGImageGetHeight(image));
    CGContextDrawImage(context, CGRectMake(0, 0, CGFloat(CGImageGetWidth(image)), CGFloat(CGImageGetHeight(image))),
                       image);
    // The copied image belongs to this function and is released once drawn; the context passes to
    // the caller, who releases it.
    CGImageRelease(image);
    return context;
}

}   // namespace ItemBarTest

namespace ItemBarTest {

// Saves the context's image under PENDRELS_KEEP_TEST_IMAGES, when set, for
// looking at.
inline void keepImage(CGContextRef context, const std::string& name)
{
    if (const char* keep = std::getenv("PENDRELS_KEEP_TEST_IMAGES")) {
        // Takes over the reference that the Create call returns, so the image needs no release
        // here. The caller keeps its context.
        auto image = CFRef<CGImageRef>::adopt(CGBitmapContextCreateImage(context));
        PixelTest::savePNG(image, std::string(keep) + "/" + name);
    }
}

}   // namespace ItemBarTest
