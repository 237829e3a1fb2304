// Writes the user manual as a PDF from its Markdown source:
//   manualepdf SOURCE.md OUTPUT.pdf
// Runs at build time on the offscreen platform.

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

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
    documento.setMarkdown(testo);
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
