// Qt's Italian translation loaded from Qt's translations folder and installed into the
// application.

#include "app/TraduzioniQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QTranslator* caricaTraduzioniQt(QCoreApplication& app) {
    const QString cartella = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale italiano(QLocale::Italian, QLocale::Italy);
    auto* traduzione = new QTranslator(&app);
    // "qtbase" holds the widgets' texts; "qt", the catalogue of all of Qt, where it is the
    // only one installed.
    for (const char* nome : {"qtbase", "qt"}) {
        if (traduzione->load(italiano, QString::fromLatin1(nome), QStringLiteral("_"), cartella) &&
            QCoreApplication::installTranslator(traduzione))
            return traduzione;
    }
    delete traduzione;
    return nullptr;
}
