// A new user's first start: the browser and the built-in widgets.
#include "ProgramTest.h"

using namespace Program;

namespace {

class StartJourneyTest : public ProgramDesktopTest {};

}   // namespace

TEST_P(StartJourneyTest, AFreshHomeShowsTheBrowserAndTheBuiltInWidgets)
{
    Pendrels& pendrels = start();
    const std::optional<Window> browser = pendrels.waitForWindow("^Pendrels$", 30);
    ASSERT_TRUE(browser) << "the browser opens on a fresh home";
    EXPECT_TRUE(screen().grab().rect().contains(browser->frame)) << "fully on screen";

    // The clock (260 x 100) and two smaller widgets show their text.
    std::vector<Window> widgets;
    const bool shown = waitUntil(
        [&] {
            widgets.clear();
            for (const Window& window : pendrels.windows())
                if (window.id != browser->id && window.frame.width() == 260 &&
                    brightPixels(screen().grab(QRect(window.frame.topLeft(), QSize(180, window.frame.height())))) > 40)
                    widgets.push_back(window);
            return widgets.size() == 3;
        },
        30);
    shot("fresh-home");
    EXPECT_TRUE(shown) << widgets.size() << " widgets show text";
}

INSTANTIATE_TEST_SUITE_P(Desktops, StartJourneyTest, testing::Values(composited(), plain()), desktopName);
