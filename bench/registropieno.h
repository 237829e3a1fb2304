// A register of the work done filled with a year of events, for the benchmarks of the register
// and of its window.

#pragma once

#include "registro/registrolavoro.h"

#include <QDate>
#include <QString>

// A register holding a year of work for `aziende` companies of one server: for each company
// and each of the 12 months up to `ultimoMese`, two loads, two saves and a close of work.
inline void riempiRegistro(TRegistroLavoro& registro, const QString& gruppo, const QString& host,
                           const QDate& ultimoMese, int aziende = 1000) {
    int i = 0;
    for (int m = 11; m >= 0; --m) {
        const QDate mese = ultimoMese.addMonths(-m);
        for (int azienda = 1; azienda <= aziende; ++azienda) {
            for (const TTipoEvento t :
                 {TTipoEvento::Caricato, TTipoEvento::Salvato, TTipoEvento::Caricato,
                  TTipoEvento::Salvato, TTipoEvento::ChiusuraLavori}) {
                ++i;
                TEventoLavoro e;
                e.mese = {gruppo, host, azienda, 0, mese};
                e.tipo = t;
                e.quando = QDateTime(mese.addDays(i % 28), QTime(9, i % 60), Qt::UTC);
                e.utente = QStringLiteral("demo");
                if (t == TTipoEvento::Salvato) {
                    e.dipendenti = 40;
                    e.modificati = i % 40;
                    e.anomalie = i % 3;
                }
                registro.registra(e);
            }
        }
    }
}
