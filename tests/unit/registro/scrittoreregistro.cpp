// Records events in a register as an attendance window does: argument 1 the database file, or
// "--cartella-utente" for the register of the per-user folder (LOCALAPPDATA), 2 the company,
// 3 how many; with a 4th argument "--attendi" it first waits for a line on its input, so that
// several writers open the register at once. Exits 1 at the first event that is not recorded.
#include "registro/registrolavoro.h"

#include "JSON/errors.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    if (argc > 4 && std::strcmp(argv[4], "--attendi") == 0) {
        char riga[16];
        if (!std::fgets(riga, sizeof riga, stdin))
            return 2;
    }
    QString percorso = QString::fromLocal8Bit(argv[1]);
    if (percorso == QLatin1String("--cartella-utente")) {
        try {
            percorso = TRegistroLavoro::percorsoUtente();
        } catch (const TError& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.text()));
            return 1;
        }
    }
    TRegistroLavoro registro(percorso);
    if (!registro.isAperto() || !registro.avviso().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(registro.avviso()));
        return 1;
    }
    TEventoLavoro e;
    e.mese = {QStringLiteral("studio"), QStringLiteral("https://studio.example"),
              std::atoi(argv[2]), 0, QDate(2024, 3, 1)};
    e.tipo = TTipoEvento::Salvato;
    e.utente = QStringLiteral("demo");
    for (int i = 0, n = std::atoi(argv[3]); i < n; ++i) {
        e.quando = QDateTime::currentDateTimeUtc();
        if (!registro.registra(e)) {
            std::fprintf(stderr, "evento %d non registrato\n", i);
            return 1;
        }
    }
    return 0;
}
