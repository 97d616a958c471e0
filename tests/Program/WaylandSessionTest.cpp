// A Wayland session, as GNOME's and KDE's are by default: KWin's compositor
// with its XWayland. Pendrels chooses X11 by itself there, so its widgets
// stand where the pendspace has them and stay below a normal window.
// Judged by the X windows XWayland shows and the stacking KWin gives them.
#include "DesktopSessions.h"
#include "ProgramTest.h"

#include <algorithm>

using namespace Program;

namespace {

class WaylandSessionTest : public ProgramTest {
protected:
    DesktopOptions desktopOptions() const override
    {
        DesktopOptions options;
        options.wayland = true;
        options.windowManager.clear();
        options.currentDesktop = "KDE";
        return options;
    }
};

}   // namespace

TEST_F(WaylandSessionTest, WidgetsStandAtTheirFramesBelowANormalWindow)
{
    Pendrels& pendrels = start();
    std::vector<Window> widgets;
    const bool shown = waitUntil(
        [&] {
            widgets.clear();
            for (const Window& window : pendrels.windows())
                if (window.title != "Pendrels" && window.frame.width() == 260)
                    widgets.push_back(window);
            return widgets.size() == 3;
        },
        40);
    ASSERT_TRUE(shown) << widgets.size() << " widgets on XWayland; the program said:\n" << pendrels.output();
    std::sort(widgets.begin(), widgets.end(),
              [](const Window& a, const Window& b) { return a.frame.y() < b.frame.y(); });
    // The built-in pendspace's frames, from the top of the screen.
    const QRect expected[] = {{40, 160, 260, 100}, {40, 270, 260, 50}, {40, 330, 260, 50}};
    for (size_t i = 0; i < widgets.size(); ++i)
        EXPECT_EQ(widgets[i].frame, expected[i]) << widgets[i].title;

    Display& x = screen();
    // Managed windows here, saying they belong in no taskbar or pager, below
    // the others on every workspace.
    for (const Window& widget : widgets) {
        SCOPED_TRACE(widget.frame.y());
        const std::optional<Window> now = x.window(widget.id);
        ASSERT_TRUE(now);
        EXPECT_TRUE(now->hasState("_NET_WM_STATE_SKIP_TASKBAR"));
        EXPECT_TRUE(now->hasState("_NET_WM_STATE_SKIP_PAGER"));
        EXPECT_TRUE(now->hasState("_NET_WM_STATE_BELOW"));
    }

    OtherWindow other(x, QRect(20, 140, 400, 300), 0x3060c0, "a normal window");
    other.raise();
    const bool below = waitUntil(
        [&] {
            const int over = x.stackIndex(other.id());
            return over >= 0 && std::all_of(widgets.begin(), widgets.end(), [&](const Window& widget) {
                       const int index = x.stackIndex(widget.id);
                       return index >= 0 && index < over;
                   });
        },
        10);
    EXPECT_TRUE(below) << "every widget is stacked below the normal window";
    // Clicking the normal window where a widget lies beneath keeps it on top.
    x.click(100, 200);
    EXPECT_FALSE(waitUntil(
        [&] {
            return std::any_of(widgets.begin(), widgets.end(), [&](const Window& widget) {
                return x.stackIndex(widget.id) > x.stackIndex(other.id());
            });
        },
        2))
        << "a click does not bring a widget over the window";
}
