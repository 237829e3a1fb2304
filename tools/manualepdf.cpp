// Writes the user manual as a PDF from its Markdown source:
//   manualepdf SOURCE.md OUTPUT.pdf
// Runs at build time on the offscreen platform.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace {

// The pictures, from the source's folder, no wider than the page's text (at the document's
// 96 dots per inch).
constexpr double kLarghezzaMassima = 600;

void adattaFigure(QTextDocument& documento, const QDir& cartella) {
    for (QTextBlock b = documento.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().isImageFormat())
                continue;
            QTextImageFormat figura = f.charFormat().toImageFormat();
            const QImage img(cartella.filePath(figura.name()));
            if (img.isNull()) {
                std::fprintf(stderr, "manualepdf: no picture %s\n", qPrintable(figura.name()));
                continue;
            }
            documento.addResource(QTextDocument::ImageResource, QUrl(figura.name()), img);
            const double larghezza = std::min<double>(img.width(), kLarghezzaMassima);
            figura.setWidth(larghezza);
            figura.setHeight(img.height() * larghezza / img.width());
            QTextCursor c(&documento);
            c.setPosition(f.position());
            c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(figura);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: manualepdf SOURCE.md OUTPUT.pdf\n");
        return 2;
    }
    QFile sorgente(QString::fromLocal8Bit(argv[1]));
    if (!sorgente.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "manualepdf: cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument documento;
    documento.setDefaultFont(QFont(QStringLiteral("Liberation Sans"), 11));
    const QString testo = QString::fromUtf8(sorgente.readAll());
    // Pictures are named relative to the source.
    const QDir cartella = QFileInfo(sorgente).absoluteDir();
    documento.setMarkdown(testo);
    adattaFigure(documento, cartella);
    // The title: the first heading.
    const QString titolo =
        testo.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('#')).trimmed();

    QPdfWriter pdf(QString::fromLocal8Bit(argv[2]));
    pdf.setTitle(titolo);
    pdf.setCreator(QStringLiteral("KRV58 4100 Presenze"));
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                  QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
    documento.print(&pdf);
    // A PDF without its end (a full disk) is no manual.
    if (QFile(QString::fromLocal8Bit(argv[2])).size() == 0) {
        std::fprintf(stderr, "manualepdf: nothing written to %s\n", argv[2]);
        return 1;
    }
    return 0;
}
