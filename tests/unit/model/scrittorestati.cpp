// Writes one state file again and again, as the auto-save does (the month as edited beside the
// month as loaded), until it is killed; prints a line before and after each write.
// LOCALAPPDATA chooses the folder; the argument, the employees.
#include "modelfixture.h"
#include "presenze/model/ScritturaStati.h"
#include "presenze/model/documentopresenze.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int dipendenti = argc > 1 ? std::atoi(argv[1]) : 1000;
    std::vector<TJson> lista;
    for (int i = 0; i < dipendenti; ++i) {
        TJson d = fixture::dipendente();
        d["codice"] = i;
        d["cau"].push_back(fixture::causale(1, 1, false, {{4, {8}}, {5, {8}}, {6, {7.5}}}));
        lista.push_back(std::move(d));
    }
    TJson mese = fixture::documento(std::move(lista));
    const QByteArray ricevuto = QByteArray::fromStdString(mese.dump());
    TDocumentoPresenze documento;
    documento.carica(std::move(mese), {12, 3, QDate(2024, 3, 1), QDate(2024, 3, 31)}, ricevuto);
    TScritturaStati scrittura;
    for (int n = 1;; ++n) {
        documento.dipendente(n % dipendenti)->setComunicazioni(QString::number(n));
        std::printf("scrivo %d\n", n);
        std::fflush(stdout);
        scrittura.scrivi(documento.scattaStato(), QStringLiteral("K58Pres_1.~json"),
                         documento.statoCaricato(), documento.bytesCaricati());
        scrittura.attendi();
        std::printf("scritto %d\n", n);
        std::fflush(stdout);
    }
}
