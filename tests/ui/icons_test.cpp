// The tool's pictures: drawn when they are asked for, at the size asked.

#include "ui/icons.h"
#include "uisupport.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

using namespace kelvanta;
using kelvanta::test::app;

namespace {

int drawnPixels(const QImage& image)
{
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += qAlpha(image.pixel(x, y)) > 0;
    return drawn;
}

// Not only at a few sizes made in advance: a picture asked for at any size is drawn at that
// size, and a disabled picture is the greyed form of the normal one.
TEST(Pictures, DrawnAtTheSizeAsked)
{
    app();
    const QIcon run = toolbarPicture(QStringLiteral("run"));
    for (int side : {16, 40, 100}) {
        const QImage image = run.pixmap(side).toImage();
        EXPECT_EQ(image.size(), QSize(side, side)) << side;
        EXPECT_GT(drawnPixels(image), side * side / 20) << side;
    }
    EXPECT_NE(run.pixmap(QSize(24, 24), QIcon::Disabled).toImage(), run.pixmap(24).toImage());
    const QImage line = linePicture(5).pixmap(33).toImage();
    EXPECT_EQ(line.size(), QSize(33, 33));
    EXPECT_GT(drawnPixels(line), 33 * 33 / 20);
}

TEST(Pictures, OneApplicationIconWhoeverAsks)
{
    app();
    EXPECT_EQ(applicationIcon().cacheKey(), applicationIcon().cacheKey());
    EXPECT_FALSE(applicationIcon().pixmap(48).isNull());
}

}  // namespace
