// Draws the application's icon (an SVG) as square PNG pictures for the icon theme:
//   kelvanta-render-icon ICON.svg OUTDIR SIZE...  writes OUTDIR/SIZExSIZE.png for each SIZE.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: kelvanta-render-icon ICON.svg OUTDIR SIZE...\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "kelvanta-render-icon: %s is not a valid SVG picture\n", argv[1]);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    for (int i = 3; i < argc; ++i) {
        // A size that is not a whole number reads as 0 and so fails the range check; pictures
        // written for earlier sizes stay on disk.
        const int size = QByteArray(argv[i]).toInt();
        if (size < 8 || size > 1024) {
            std::fprintf(stderr, "kelvanta-render-icon: size %s is not from 8 to 1024\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage's pixels are not set, so it is cleared to transparent before the SVG is
        // painted over it.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The SVG is drawn scaled to the painter's whole area, here the full SIZE by SIZE image.
        renderer.render(&painter);
        // Painting is ended before the image is saved.
        painter.end();
        const QString name = out.filePath(QStringLiteral("%1x%1.png").arg(size));
        if (!image.save(name, "PNG")) {
            std::fprintf(stderr, "kelvanta-render-icon: cannot write %s\n", qPrintable(name));
            return 1;
        }
    }
    return 0;
}
