/*
 * Checks the CarbonUtilities calls for menus, views, windows and alerts against the AppKit objects
 * behind them. One fixture builds a menu with a submenu, the other a window with several kinds of
 * controls. Tests often change an object through its Carbon reference and read it through Cocoa,
 * or the other way round, to show that both share one state. Carbon counts items and segments from
 * 1 and Cocoa from 0, so item 2 is itemAtIndex(1). Many calls leave their status in Err, which has
 * to be read before the next call can change it.
 */
#include "Units/Utilities/CarbonUtilities.h"

#include "Platform/AppKit/NSAlert.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSComboBox.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSPopUpButton.h"
#include "Platform/AppKit/NSSegmentedControl.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/PanelPresenter.h"
#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/HIToolbox/MacWindows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace CarbonUtilities;

namespace {

// The menu is built anew for each test, so marks, tags and fonts set by one test do not reach the
// next.
class CarbonMenusTest : public testing::Test {
protected:
    // Open, Save, Close, and Recent with a submenu of One and Two.
    void SetUp() override
    {
        m_menu = new NSMenu("File"_ns);
        for (const char* title : {"Open", "Save", "Close"})
            m_menu->addItemWithTitle(NSString::stringWithUTF8String(title), nullptr, nullptr);
        m_sub = new NSMenu("Recent"_ns);
        // The Cocoa tag serves as the Carbon command ID, which is how the command tests find their
        // items. Save and Close are given none.
        m_sub->addItemWithTitle("One"_ns, nullptr, nullptr)->setTag(NSInteger(FOUR_CHAR_CODE("one ")));
        m_sub->addItemWithTitle("Two"_ns, nullptr, nullptr)->setTag(NSInteger(FOUR_CHAR_CODE("two ")));
        NSMenuItem* recent = m_menu->addItemWithTitle("Recent"_ns, nullptr, nullptr);
        recent->setSubmenu(m_sub);
        recent->setTag(NSInteger(FOUR_CHAR_CODE("rcnt")));
        m_menu->itemAtIndex(0)->setTag(NSInteger(FOUR_CHAR_CODE("open")));
    }
    void TearDown() override
    {
        // Gives up the references from new; both menus had to stay alive until here, as the tests
        // use the bare pointers.
        m_sub->release();
        m_menu->release();
    }
    MenuRef menu() const { return MenuRefFromNSMenu(m_menu); }
    MenuRef sub() const { return MenuRefFromNSMenu(m_sub); }
    // Flags for one level only, without the submenus. Items count from 1, so item i is entry i - 1
    // of the result.
    std::vector<bool> marks(MenuRef of) const
    {
        std::vector<bool> marked;
        for (MenuItemIndex i = 1; i <= CountMenuItems(of); ++i)
            marked.push_back(IsMenuItemChecked(of, i));
        return marked;
    }

    // Autoreleased strings and items live until the fixture is destroyed, which is after TearDown.
    NSAutoreleaseScope m_pool;
    NSMenu* m_menu = nullptr;
    NSMenu* m_sub = nullptr;
};

}   // namespace

TEST_F(CarbonMenusTest, TheCarbonMenuIsTheCocoaMenu)
{
    SetMenuItemEnabled(menu(), 2, false);
    EXPECT_FALSE(m_menu->itemAtIndex(1)->isEnabled());
    SetMenuItemEnabled(menu(), 2, true);
    EXPECT_TRUE(m_menu->itemAtIndex(1)->isEnabled());

    m_menu->itemAtIndex(2)->setState(NSOnState);
    EXPECT_TRUE(IsMenuItemChecked(menu(), 3));
    // Selected means checked here: the call gives 3 while Close is marked, and 0 with an empty
    // text once nothing is.
    EXPECT_EQ(GetSelectedMenuItem(menu()), 3);
    EXPECT_EQ(GetSelectedMenuItemText(menu()), ShortString("Close"));
    m_menu->itemAtIndex(2)->setState(NSOffState);
    EXPECT_EQ(GetSelectedMenuItem(menu()), 0);
    EXPECT_TRUE(GetSelectedMenuItemText(menu()).empty());

    SetItemMark(menu(), 1, diamondMark);
    // To Cocoa the diamond is simply the on state, while GetItemMark still gives back the
    // character itself.
    EXPECT_EQ(m_menu->itemAtIndex(0)->state(), NSOnState);
    CharParameter mark = 0;
    GetItemMark(menu(), 1, &mark);
    EXPECT_EQ(mark, diamondMark);
}

TEST_F(CarbonMenusTest, FindingItemsByText)
{
    // Case is ignored, but the whole title has to match: "Clos" finds nothing, and neither does an
    // empty text.
    const std::pair<const char*, MenuItemIndex> cases[] = {
        {"open", 1}, {"SAVE", 2}, {"Close", 3}, {"Clos", 0}, {"", 0}};
    for (const auto& [text, item] : cases) {
        SCOPED_TRACE(text);
        // The flag is tried both ways and must make no difference for these texts.
        EXPECT_EQ(FindMenuItem(ShortString(text), true, menu()), item);
        EXPECT_EQ(FindMenuItem(ShortString(text), false, menu()), item);
    }
    // All zero, so it names no menu; the text is then empty.
    HICommand command{};
    EXPECT_TRUE(GetCommandMenuItemText(command).empty());
    command.menu.menuRef = sub();
    command.menu.menuItemIndex = 2;
    EXPECT_EQ(GetCommandMenuItemText(command), ShortString("Two"));
    // Past the submenu's two items: the text is empty again, and this time Err must show a
    // failure.
    command.menu.menuItemIndex = 9;
    EXPECT_TRUE(GetCommandMenuItemText(command).empty());
    EXPECT_NE(Err, noErr);
}

TEST_F(CarbonMenusTest, ToggleMarksOneLevelAndUncheckGoesDeep)
{
    // Marked first, so that the toggle on the level above has something it could wrongly clear.
    CheckMenuItem(sub(), 1, true);
    ToggleMenuItem(2, menu());
    EXPECT_EQ(marks(menu()), (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(marks(sub()), (std::vector<bool>{true, false})) << "submenus keep their marks";
    // No item has the number 0, so this clears the marks of the level without setting one.
    ToggleMenuItem(0, menu());
    EXPECT_EQ(marks(menu()), (std::vector<bool>{false, false, false, false}));

    CheckMenuItem(menu(), 3, true);
    // The mark on One is still there from the start of the test; clearing it along with Close
    // shows that this call goes into submenus.
    UncheckMenu(menu());
    EXPECT_EQ(marks(menu()), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(marks(sub()), (std::vector<bool>{false, false}));
}

TEST_F(CarbonMenusTest, CommandsAreFoundInSubmenusAndInTheMenuBar)
{
    // The command belongs to the submenu, but the top menu is passed: the search has to go down to
    // find it.
    CheckMenuCommand(menu(), FOUR_CHAR_CODE("two "));
    EXPECT_EQ(marks(sub()), (std::vector<bool>{false, true}));
    // Two is marked, so the toggle clears it; Open is unmarked, so the next toggle marks it.
    ToggleMenuCommand(menu(), FOUR_CHAR_CODE("two "));
    EXPECT_EQ(marks(sub()), (std::vector<bool>{false, false}));
    ToggleMenuCommand(menu(), FOUR_CHAR_CODE("open"));
    EXPECT_TRUE(IsMenuItemChecked(menu(), 1));
    CheckMenuCommand(menu(), FOUR_CHAR_CODE("none"));
    EXPECT_EQ(Err, menuItemNotFoundErr);

    // The result is the submenu of the item with this ID. An item without a submenu and an unknown
    // ID both give nil.
    EXPECT_EQ(GetHierarchicalMenuWithCommandID(menu(), FOUR_CHAR_CODE("rcnt")), sub());
    EXPECT_EQ(GetHierarchicalMenuWithCommandID(menu(), FOUR_CHAR_CODE("open")), nullptr);
    EXPECT_EQ(GetHierarchicalMenuWithCommandID(menu(), FOUR_CHAR_CODE("none")), nullptr);

    // IsMenuCommandChecked takes no menu and looks in the application's main menu, so the
    // fixture's menu has to be installed first.
    NSApplication::sharedApplication()->setMainMenu(m_menu);
    EXPECT_TRUE(IsMenuCommandChecked(FOUR_CHAR_CODE("open")));
    EXPECT_FALSE(IsMenuCommandChecked(FOUR_CHAR_CODE("one ")));
    EXPECT_FALSE(IsMenuCommandChecked(FOUR_CHAR_CODE("none")));
    // The application object outlives the test, so the menu is taken out before TearDown releases
    // it.
    NSApplication::sharedApplication()->setMainMenu(nullptr);
}

TEST_F(CarbonMenusTest, HelpTagsIconsAndFonts)
{
    SetMenuItemHelp(menu(), 2, ShortString("Saves the file"));
    EXPECT_EQ(Err, noErr);
    ASSERT_NE(m_menu->itemAtIndex(1)->toolTip(), nullptr);
    EXPECT_STREQ(m_menu->itemAtIndex(1)->toolTip()->UTF8String(), "Saves the file");

    SetMenuItemIconRef(menu(), 1, kSystemIconsCreator, FOUR_CHAR_CODE("fldr"));
    EXPECT_EQ(Err, noErr);
    EXPECT_NE(m_menu->itemAtIndex(0)->image(), nullptr);
    UInt8 kind = 0;
    void* icon = nullptr;
    GetMenuItemIconHandle(menu(), 1, &kind, &icon);
    EXPECT_EQ(kind, kMenuIconRefType);
    ASSERT_NE(icon, nullptr);
    // The four-character icon code "fldr" has been turned into the theme icon name "folder".
    EXPECT_EQ(IconsDetail::themeName(static_cast<IconRef>(icon)), "folder");
    // Balanced by the release below, so the item keeps its own hold on the icon.
    RetainMenuIcon(icon, kMenuIconRefType);
    EXPECT_EQ(Err, noErr);
    ReleaseMenuIcon(icon, kMenuIconRefType);
    // Any write to Err would show, even of noErr, because the value starts as neither.
    Err = 1;
    ReleaseMenuIcon(icon, 3);   // neither kind: nothing happens
    EXPECT_EQ(Err, 1);

    EXPECT_EQ(SetContextualMenuFont(menu()), 0);
    ASSERT_NE(m_menu->font(), nullptr);
    // Only the top menu was passed, so the submenu's font shows that the call goes down to it.
    ASSERT_NE(m_sub->font(), nullptr);
    EXPECT_EQ(m_menu->font()->pointSize(), 11.0);
    EXPECT_EQ(m_sub->font()->pointSize(), 11.0);
}

TEST_F(CarbonMenusTest, CommandParametersFallBackToTheMenuItemsProperties)
{
    const UInt32 stored = 0x12345678;
    // Stored on the menu item, not in the event, under creator "mine" and tag "long".
    ASSERT_EQ(SetMenuItemProperty(sub(), 2, FOUR_CHAR_CODE("mine"), FOUR_CHAR_CODE("long"), sizeof stored, &stored),
              noErr);
    EventRef event = nullptr;
    ASSERT_EQ(CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, 0, &event), noErr);
    HICommand command{};
    command.commandID = FOUR_CHAR_CODE("two ");
    command.menu.menuRef = sub();
    command.menu.menuItemIndex = 2;
    // The event carries only the command. The value therefore has to be found by way of the
    // command's menu and item number, in the property stored above.
    SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof command, &command);
    UInt32 read = 0;
    EXPECT_EQ(GetCommandParameter(event, FOUR_CHAR_CODE("mine"), FOUR_CHAR_CODE("long"), sizeof read, &read), noErr);
    EXPECT_EQ(read, stored);
    ReleaseEvent(event);
}

namespace {

// A window whose content view holds a pop-up, a bevel button, a check box,
// an edit field and a segmented view, and a box with a label inside.
class CarbonViewsTest : public testing::Test {
protected:
    // The views are added in an order the search and applier tests rely on: both expect to meet
    // them in this sequence, with the label right after its group.
    void SetUp() override
    {
        m_window = new NSWindow(NSRect{{100, 100}, {400, 300}}, NSWindowStyleMaskTitled, NSBackingStoreBuffered, NO);
        NSView* content = m_window->contentView();
        m_popUp = add<NSPopUpButton>(content, NSRect{{10, 260}, {120, 24}});
        m_popUp->addItemsWithTitles(array({"Red", "Green", "Blue"}));
        m_bevel = add<NSButton>(content, NSRect{{140, 260}, {60, 24}});
        // The bezel style is what makes this a bevel button to Carbon; the button type does the
        // same for the check box below.
        m_bevel->setBezelStyle(NSRegularSquareBezelStyle);
        m_check = add<NSButton>(content, NSRect{{210, 260}, {60, 24}});
        m_check->setButtonType(NSSwitchButton);
        m_field = add<NSTextField>(content, NSRect{{10, 200}, {200, 22}});
        m_field->setStringValue("hello world"_ns);
        m_segments = add<NSSegmentedControl>(content, NSRect{{10, 150}, {200, 24}});
        m_segments->setSegmentCount(3);
        m_group = add<NSView>(content, NSRect{{220, 20}, {160, 120}});
        m_label = add<NSTextField>(m_group, NSRect{{5, 5}, {100, 20}});
    }
    void TearDown() override { m_window->release(); }
    // Puts a new view into parent and leaves it there: addSubview retains it, so the release gives
    // up only the reference from new. The pointer stays good as long as the parent keeps the view.
    template <class T>
    T* add(NSView* parent, NSRect frame)
    {
        auto* view = new T(frame);
        parent->addSubview(view);
        view->release();
        return view;
    }
    // The array is autoreleased, so tests pass it on without releasing it; it lasts as long as
    // m_pool.
    static NSArray* array(std::initializer_list<const char*> titles)
    {
        NSMutableArray* list = NSMutableArray::array();
        for (const char* title : titles)
            list->addObject(NSString::stringWithUTF8String(title));
        return list;
    }
    static HIViewRef ref(NSView* view) { return HIViewRefFromNSView(view); }
    WindowRef window() const { return WindowRefFromNSWindow(m_window); }
    // Writes the property that HIViewGetTag reads. The size counts the terminating zero, hence the
    // + 1.
    static void setTag(NSView* view, const std::string& text)
    {
        SetControlProperty(ref(view), FOUR_CHAR_CODE("view"), FOUR_CHAR_CODE("ntag"), text.size() + 1, text.c_str());
    }

    NSAutoreleaseScope m_pool;
    NSWindow* m_window = nullptr;
    NSPopUpButton* m_popUp = nullptr;
    NSButton* m_bevel = nullptr;
    NSButton* m_check = nullptr;
    NSTextField* m_field = nullptr;
    NSSegmentedControl* m_segments = nullptr;
    NSView* m_group = nullptr;
    NSTextField* m_label = nullptr;
};

}   // namespace

TEST_F(CarbonViewsTest, MenusOfPopUpsAndBevelButtonsOnly)
{
    EXPECT_EQ(HIViewGetMenu(ref(m_popUp)), MenuRefFromNSMenu(m_popUp->menu()));
    // A bevel button can have a menu but starts without one, unlike the pop-up, which brings its
    // own.
    EXPECT_EQ(HIViewGetMenu(ref(m_bevel)), nullptr);
    NSMenu* bevelMenu = new NSMenu;
    HIViewSetMenu(ref(m_bevel), MenuRefFromNSMenu(bevelMenu));
    EXPECT_EQ(Err, noErr);
    EXPECT_EQ(HIViewGetMenu(ref(m_bevel)), MenuRefFromNSMenu(bevelMenu));
    bevelMenu->release();

    for (NSView* other : {static_cast<NSView*>(m_check), static_cast<NSView*>(m_field)}) {
        EXPECT_EQ(HIViewGetMenu(ref(other)), nullptr);
        HIViewSetMenuWithArray(ref(other), CFArrayRef(array({"x"})));   // changes nothing
        // Without a pop-up menu there is nothing to search or copy.
        EXPECT_EQ(HIViewGetMenuItem(ref(other), "x"_cf), 0);
        EXPECT_EQ(HIViewCopyMenuText(ref(other)), nullptr);
        EXPECT_TRUE(HIViewGetMenuText(ref(other)).empty());
    }

    HIViewSetMenuWithArray(ref(m_popUp), CFArrayRef(array({"Small", "Medium", "Large"})));
    // The pop-up had three items before as well, so the title check below is what proves that the
    // new list replaced the colours.
    ASSERT_EQ(m_popUp->numberOfItems(), 3);
    EXPECT_STREQ(m_popUp->itemAtIndex(2)->title()->UTF8String(), "Large");
    EXPECT_EQ(UInt32(m_popUp->itemAtIndex(2)->tag()), FOUR_CHAR_CODE("????"));
    // The search ignores case and gives an item number from 1; 0 means not found.
    EXPECT_EQ(HIViewGetMenuItem(ref(m_popUp), "medium"_cf), 2);
    EXPECT_EQ(HIViewGetMenuItem(ref(m_popUp), "huge"_cf), 0);
}

TEST_F(CarbonViewsTest, SelectingPopUpItems)
{
    struct Case {
        const char* how;
        // Used only when text is null; otherwise the row selects by text.
        MenuItemIndex item;
        const char* text;
        const char* expected;
    };
    // Index 0 and an unknown text both end on the first item, Red, rather than leaving the old
    // selection.
    const Case cases[] = {{"index", 3, nullptr, "Blue"},
                          {"index 0", 0, nullptr, "Red"},
                          {"text", 0, "green", "Green"},
                          {"unknown text", 0, "purple", "Red"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Starts on Green, so the rows that expect Red or Blue must really change the selection.
        m_popUp->selectItemAtIndex(1);
        if (c.text) {
            CFStringRef text = CFStringCreateWithCString(nullptr, c.text, kCFStringEncodingUTF8);
            HIViewSetMenuItem(ref(m_popUp), text);
            CFRelease(text);
        } else {
            HIViewSelectMenuItem(ref(m_popUp), c.item);
        }
        // The maximum of a pop-up is its number of items.
        EXPECT_EQ(HIViewGetMaximum(ref(m_popUp)), 3);
        EXPECT_EQ(HIViewGetMenuText(ref(m_popUp)), ShortString(c.expected));
        CFStringRef copied = HIViewCopyMenuText(ref(m_popUp));
        ASSERT_NE(copied, nullptr);
        EXPECT_STREQ(copied->UTF8String(), c.expected);
        // Copy in the name means the caller owns the text, so it is released in each round.
        CFRelease(copied);
    }
}

TEST_F(CarbonViewsTest, ValuesTextAndFrames)
{
    HIViewSetBooleanValue(ref(m_check), true);
    EXPECT_EQ(m_check->state(), NSOnState);
    EXPECT_TRUE(HIViewGetBooleanValue(ref(m_check)));
    // The HIView and Control calls work on the same state: what one family sets, the other reads
    // back.
    SetControlBooleanValue(ref(m_check), false);
    EXPECT_FALSE(GetControlBooleanValue(ref(m_check)));
    HIViewSetValue(ref(m_check), 1);
    EXPECT_TRUE(GetControlBooleanValue(ref(m_check)));

    EXPECT_EQ(HIViewGetText(ref(m_field)), ShortString("hello world"));
    // A plain view has no text to give, which reads as empty.
    EXPECT_TRUE(HIViewGetText(ref(m_group)).empty());

    // Frames are y down in the superview: the pop-up's top is 300 - 284 = 16.
    const CGRect frame = HIViewFrame(ref(m_popUp));
    EXPECT_EQ(frame.origin.x, 10);
    // In Cocoa's coordinates the pop-up's upper edge is at 260 + 24 = 284 in a content view 300
    // high.
    EXPECT_EQ(frame.origin.y, 16);
    EXPECT_EQ(frame.size.width, 120);
    EXPECT_TRUE(HIViewIsValid(ref(m_popUp)));
    // Belongs to no window, which is what makes it invalid here.
    NSView* loose = new NSView(NSRect{{0, 0}, {5, 5}});
    EXPECT_FALSE(HIViewIsValid(ref(loose)));
    loose->release();
}

TEST_F(CarbonViewsTest, FocusingAnEditFieldSelectsAllItsText)
{
    HIViewFocusEditText(ref(m_field));
    EXPECT_TRUE(HIViewSubtreeContainsFocus(ref(m_field)));
    const NSRange selection = m_field->selectedRange();
    EXPECT_EQ(selection.location, 0u);
    // All 11 characters of "hello world" are selected, counted from 0.
    EXPECT_EQ(selection.length, 11u);
}

TEST_F(CarbonViewsTest, StringPropertiesAreCountedStrings)
{
    setTag(m_field, "main");
    EXPECT_EQ(HIViewGetTag(ref(m_field)), ShortString("main"));
    EXPECT_TRUE(HIViewGetTag(ref(m_check)).empty());
    // A property of one byte, just the zero: it exists, but reads like one that was never set.
    SetControlProperty(ref(m_check), FOUR_CHAR_CODE("view"), FOUR_CHAR_CODE("ntag"), 1, "");
    EXPECT_TRUE(HIViewGetTag(ref(m_check)).empty());

    const std::string longText(300, 'x');
    SetControlProperty(ref(m_label), FOUR_CHAR_CODE("mine"), FOUR_CHAR_CODE("long"), longText.size() + 1,
                       longText.c_str());
    // HIViewGetProperty takes the tag before the creator, the reverse of SetControlProperty. The
    // 300 characters are cut to the 255 a ShortString can hold.
    const ShortString cut = HIViewGetProperty(ref(m_label), FOUR_CHAR_CODE("long"), FOUR_CHAR_CODE("mine"));
    EXPECT_EQ(cut.length(), 255u);
    EXPECT_EQ(cut, ShortString(std::string(255, 'x')));
}

TEST_F(CarbonViewsTest, SearchesEndAtTheFirstMatchDepthFirst)
{
    // The group comes after the segmented view: its label is found later.
    setTag(m_label, "target");
    // Both views now match, and the segmented view comes first in the order of subviews.
    setTag(m_segments, "target");
    EXPECT_EQ(HIViewFindByProperty(FOUR_CHAR_CODE("ntag"), FOUR_CHAR_CODE("view"), ShortString("target"), window()),
              ref(m_segments));
    // A match inside an earlier subview's subtree is not replaced by a later
    // subview's own.
    NSView* later = add<NSView>(m_window->contentView(), NSRect{{0, 0}, {5, 5}});
    // Leaves two matches: the label, one level down inside the group, and a view added directly to
    // the content view after the group.
    RemoveControlProperty(ref(m_segments), FOUR_CHAR_CODE("view"), FOUR_CHAR_CODE("ntag"));
    setTag(later, "target");
    EXPECT_EQ(HIViewFindByProperty(FOUR_CHAR_CODE("ntag"), FOUR_CHAR_CODE("view"), ShortString("target"), window()),
              ref(m_label));
    // The value has to match in full; the beginning of it is not enough.
    EXPECT_EQ(HIViewFindByProperty(FOUR_CHAR_CODE("ntag"), FOUR_CHAR_CODE("view"), ShortString("targe"), window()),
              nullptr);

    HIViewSetID(ref(m_label), HIViewID{FOUR_CHAR_CODE("Pndr"), 7});
    // HIViewFind takes the number first and the signature second, while HIViewID holds them the
    // other way round. Both must match, as number 8 shows.
    EXPECT_EQ(HIViewFind(7, FOUR_CHAR_CODE("Pndr"), window()), ref(m_label));
    EXPECT_EQ(HIViewFind(8, FOUR_CHAR_CODE("Pndr"), window()), nullptr);
}

TEST_F(CarbonViewsTest, TheApplierSeesEachViewOnce)
{
    struct Visit {
        std::vector<HIViewRef> views;
        std::vector<OSType> kinds;
    } visit;
    // The function given here captures nothing, so it can be passed as a plain function pointer;
    // its results travel through the data pointer to visit.
    HIViewApplyFunction(
        HIViewGetRoot(window()),
        [](HIViewRef view, ControlKind* kind, void* data) {
            static_cast<Visit*>(data)->views.push_back(view);
            static_cast<Visit*>(data)->kinds.push_back(kind->kind);
        },
        &visit);
    // A parent comes before its children, and a subtree is finished before the next sibling.
    const std::vector<HIViewRef> expected{ref(m_window->contentView()),
                                          ref(m_popUp),
                                          ref(m_bevel),
                                          ref(m_check),
                                          ref(m_field),
                                          ref(m_segments),
                                          ref(m_group),
                                          ref(m_label)};
    EXPECT_EQ(visit.views, expected);
    // Plain views such as the content view and the group count as user panes, and both text fields
    // as edit text, the label included.
    const std::vector<OSType> kinds{kControlKindUserPane, kControlKindPopupButton,     kControlKindBevelButton,
                                    kControlKindCheckBox, kControlKindEditUnicodeText, kControlKindHISegmentedView,
                                    kControlKindUserPane, kControlKindEditUnicodeText};
    EXPECT_EQ(visit.kinds, kinds);
}

TEST_F(CarbonViewsTest, GlobalPointsBecomeLocalToTheGivenWindow)
{
    NSWindow* other = new NSWindow(NSRect{{500, 50}, {100, 100}}, NSWindowStyleMaskTitled, NSBackingStoreBuffered, NO);
    SetPort(GetWindowPort(WindowRefFromNSWindow(other)));   // another window's port is current
    ::Rect bounds{};
    ASSERT_EQ(::GetWindowBounds(window(), kWindowContentRgn, &bounds), noErr);
    // 25 right of and 40 below the top left corner of the window's content, so exactly these two
    // numbers must remain after the conversion.
    CGPoint point{CGFloat(bounds.left + 25), CGFloat(bounds.top + 40)};
    HIViewGlobalToLocal(point, window());
    EXPECT_EQ(point.x, 25);
    EXPECT_EQ(point.y, 40);
    GrafPtr current = nullptr;
    GetPort(&current);
    EXPECT_EQ(current, GetWindowPort(WindowRefFromNSWindow(other))) << "the current port is put back";
    // Otherwise the port of the window released on the next line would stay current for later
    // tests.
    SetPort(nullptr);
    other->release();
}

TEST_F(CarbonViewsTest, WindowBoundsRoundTrip)
{
    const CGRect wanted{{40, 60}, {320, 200}};
    SetWindowBounds(window(), wanted);
    const CGRect bounds = GetWindowBounds(window());
    EXPECT_EQ(bounds.origin.x, 40);
    EXPECT_EQ(bounds.origin.y, 60);
    EXPECT_EQ(bounds.size.width, 320);
    EXPECT_EQ(bounds.size.height, 200);
    // Read from the Cocoa window too, since a pair of calls that merely remembered the rectangle
    // would pass the checks above.
    EXPECT_EQ(m_window->frame().size.width, 320);
}

TEST_F(CarbonViewsTest, SegmentContent)
{
    HISegmentedViewSetContent(ref(m_segments), 2, kSystemIconsCreator, FOUR_CHAR_CODE("trsh"),
                              kHISegmentBehaviorToggles, FOUR_CHAR_CODE("dele"));
    EXPECT_EQ(Err, noErr);
    EXPECT_NE(m_segments->imageForSegment(1), nullptr);
    // Segment 2 here is index 1 in the Cocoa calls around it.
    EXPECT_EQ(HISegmentedViewGetSegmentBehavior(ref(m_segments), 2), kHISegmentBehaviorToggles);
    // In Cocoa the tracking mode belongs to the whole control, so the toggle behavior given for
    // one segment shows up here.
    EXPECT_EQ(m_segments->trackingMode(), NSSegmentSwitchTrackingSelectAny);
    EXPECT_EQ(UInt32(m_segments->tagForSegment(1)), FOUR_CHAR_CODE("dele"));
    HISegmentedViewSetContentWithImage(ref(m_segments), 3, ShortString("no such image.png"), ShortString("Images"),
                                       kHISegmentBehaviorRadio, FOUR_CHAR_CODE("none"));
    // An image that cannot be found leaves the segment without one, but the command is set all the
    // same.
    EXPECT_EQ(m_segments->imageForSegment(2), nullptr);
    EXPECT_EQ(UInt32(m_segments->tagForSegment(2)), FOUR_CHAR_CODE("none"));
    EXPECT_EQ(HIComboBoxSetMenu(ref(m_field), CFArrayRef(array({"a"}))), errDataNotSupported);
}

TEST_F(CarbonViewsTest, AComboBoxTakesItsListAndAnswersIt)
{
    auto* box = add<NSComboBox>(m_window->contentView(), NSRect{{10, 100}, {200, 24}});
    // Typed before the list is set, to see that the list does not overwrite it.
    box->setStringValue("typed"_ns);
    EXPECT_EQ(HIComboBoxSetMenu(ref(box), CFArrayRef(array({"one", "two"}))), noErr);
    ASSERT_EQ(box->numberOfItems(), 2);
    EXPECT_STREQ(static_cast<NSString*>(box->itemObjectValueAtIndex(1))->UTF8String(), "two");
    EXPECT_STREQ(box->stringValue()->UTF8String(), "typed") << "the list is not the value";
    EXPECT_EQ(HIComboBoxSetMenu(ref(box), CFArrayRef(array({"three"}))), noErr);
    EXPECT_EQ(box->numberOfItems(), 1) << "the list is replaced, not added to";

    Size size = 0;
    EXPECT_EQ(GetControlDataSize(ref(box), kControlEntireControl, kHIComboBoxListTag, &size), noErr);
    // The data is a reference to the list, so its size stays that of a pointer however long the
    // list is.
    EXPECT_EQ(size, Size(sizeof(CFArrayRef)));
    CFArrayRef list = nullptr;
    EXPECT_EQ(GetControlData(ref(box), kControlEntireControl, kHIComboBoxListTag, sizeof list, &list, &size), noErr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(CFArrayGetCount(list), 1);
    // One byte is too small for an array reference, so the call must refuse it with paramErr.
    EXPECT_EQ(SetControlData(ref(box), kControlEntireControl, kHIComboBoxListTag, 1, &list), paramErr);
    // Other views have no list.
    EXPECT_EQ(HIComboBoxSetMenu(ref(m_field), CFArrayRef(array({"a"}))), errDataNotSupported);
    EXPECT_EQ(HIComboBoxSetMenu(ref(m_popUp), CFArrayRef(array({"a"}))), errDataNotSupported);
}

TEST_F(CarbonViewsTest, SimpleAlertsGoThroughThePresenter)
{
    // While this is in scope, alerts are recorded instead of shown, and the responder answers each
    // with the first button, so the test does not wait for a click.
    AppKitDetail::ScopedHeadlessPanels panels;
    panels->setAlertResponder([](NSAlert*) { return std::optional<NSModalResponse>(NSAlertFirstButtonReturn); });
    // Set to a failure beforehand, so noErr afterwards must come from the call.
    Err = 1;
    UserNotificationDialog(ShortString("Disk full"));
    EXPECT_EQ(Err, noErr);
    ShowError(ShortString("Cannot save"));
    const std::vector<NSAlert*> alerts = panels->alerts();
    ASSERT_EQ(alerts.size(), 2u);
    // The notification puts its text below the fixed heading "Alert", in critical style. ShowError
    // makes its text the heading, with a single space below, in warning style.
    EXPECT_STREQ(alerts[0]->messageText()->UTF8String(), "Alert");
    EXPECT_STREQ(alerts[0]->informativeText()->UTF8String(), "Disk full");
    EXPECT_EQ(alerts[0]->alertStyle(), NSAlertStyleCritical);
    EXPECT_STREQ(alerts[1]->messageText()->UTF8String(), "Cannot save");
    EXPECT_STREQ(alerts[1]->informativeText()->UTF8String(), " ");
    EXPECT_EQ(alerts[1]->alertStyle(), NSAlertStyleWarning);
}
