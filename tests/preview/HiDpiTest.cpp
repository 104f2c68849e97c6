// On a screen of twice the pixels (QT_SCALE_FACTOR=2) the pages are drawn at twice the resolution,
// not drawn at one and blown up.
#include "PreviewFixture.h"
#include "platform/preview/PageView.h"
#include "platform/preview/PreviewWindow.h"

#include <gtest/gtest.h>

using namespace yvo::preview;

namespace {
// Set before the test's application object is made, which reads it once.
const bool scaled = qputenv("QT_SCALE_FACTOR", "2");
} // namespace

TEST(PreviewAtDevicePixelRatio2, PagesAreDrawnAtTheScreensResolution) {
    yvo::test::PreviewFixture fixture(60);
    PreviewWindow window;
    window.show();
    window.generate(fixture.report);
    yvo::test::finishGeneration(window);
    PageView& view = window.pageView();
    ASSERT_TRUE(scaled);
    ASSERT_DOUBLE_EQ(view.devicePixelRatioF(), 2.0);
    view.setZoom(100);
    const QImage page = view.pageImage(0);
    EXPECT_DOUBLE_EQ(page.devicePixelRatio(), 2.0);
    const double logicalWidth = 215.9 * view.logicalDpiX() / 25.4;
    EXPECT_NEAR(page.width(), 2 * logicalWidth, 2.0);

    // Text edges are steep at device pixels of either parity: a page drawn at half the resolution
    // and scaled up steps only between pixel pairs, or smoothly.
    int steepAt[2] = {0, 0};
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x + 1 < page.width(); ++x)
            if (std::abs(qGray(page.pixel(x, y)) - qGray(page.pixel(x + 1, y))) > 160)
                ++steepAt[x % 2];
    EXPECT_GT(steepAt[0], 0);
    EXPECT_GT(steepAt[1], 0);
}
