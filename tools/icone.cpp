// Renders the program's SVG icon as PNG icons and as the JPEG logo:
//   icone ICON.svg OUTPUT_FOLDER
// writes OUTPUT_FOLDER/<size>x<size>/krv58-presenze.png for the freedesktop sizes and
// OUTPUT_FOLDER/logo-presenze.jpg (256 pixels, white background). Runs at build time.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

// Paints the SVG on a new square of lato x lato pixels. The fill must come first, since a new
// QImage holds uninitialised memory. The drawing is stretched to the whole square, so a source
// that isn't square comes out distorted.
QImage disegna(QSvgRenderer& svg, int lato, const QColor& sfondo) {
    QImage img(lato, lato, QImage::Format_ARGB32_Premultiplied);
    img.fill(sfondo);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p, QRectF(0, 0, lato, lato));
    return img;
}

} // namespace

int main(int argc, char** argv) {
    // Must precede QGuiApplication, which picks its platform plugin when constructed. Offscreen
    // needs no display; a value already set wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: icone ICON.svg OUTPUT_FOLDER\n");
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "icone: %s is not an SVG image\n", argv[1]);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    for (int lato : {16, 24, 32, 48, 64, 128, 256}) {
        const QString cartella = QStringLiteral("%1x%1").arg(lato);
        // mkpath also succeeds on an existing folder, so a rerun overwrites: 16 gives
        // 16x16/krv58-presenze.png. The first failure stops the run and leaves the smaller sizes
        // on disk.
        if (!out.mkpath(cartella) ||
            !disegna(svg, lato, Qt::transparent)
                 .save(out.filePath(cartella + QStringLiteral("/krv58-presenze.png")))) {
            std::fprintf(stderr, "icone: cannot write the %d-pixel icon\n", lato);
            return 1;
        }
    }
    // JPEG has no alpha channel, hence the opaque white; 90 is the quality out of 100.
    if (!disegna(svg, 256, Qt::white)
             .convertToFormat(QImage::Format_RGB32)
             .save(out.filePath(QStringLiteral("logo-presenze.jpg")), "JPG", 90)) {
        std::fprintf(stderr, "icone: cannot write the logo\n");
        return 1;
    }
    return 0;
}
