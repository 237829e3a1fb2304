// The register opened at the first event in the per-user folder, and an event recorded with
// the connection's group, server and user.

#include "presenze/finestra/RegistroEventi.h"

#include "JSON/userinterface.h"

#include <exception>

// Turns what was done with a month into a TEventoLavoro and passes it to a TRegistroLavoro that
// registra creates on its first call and then keeps. The connection is held by reference, so it
// must outlive this object, and its group, server and user are read again at each event. A failed
// write reaches only the log callback, as registra returns nothing.
TRegistroEventi::TRegistroEventi(const TJSONServerConnection& connessione, TLogFn log)
    : FConnessione(connessione), FLog(std::move(log)) {}

TRegistroEventi::~TRegistroEventi() = default;

QString TRegistroEventi::percorso() {
    return TRegistroLavoro::percorsoUtente();
}

QString TRegistroEventi::host(const TJSONServerConnection& connessione) {
    return QStringLiteral("%1:%2").arg(connessione.Host).arg(connessione.Port);
}

void TRegistroEventi::registra(TTipoEvento tipo, const TMesePresenze& mese,
                               const std::optional<TConteggi>& conteggi) {
    if (!FRegistro) {
        QString file;
        // If percorso throws, file stays empty and the register is still built with it, so later
        // calls do not try the path again.
        try {
            file = percorso();
        } catch (const std::exception& e) {
            FLog(QStringLiteral("Registro del lavoro: %1").arg(QString::fromUtf8(e.what())));
        }
        FRegistro = std::make_unique<TRegistroLavoro>(file);
        if (!FRegistro->avviso().isEmpty())
            TUserInterface::current().messageBox(TUserInterface::Kind::Warning, FRegistro->avviso(),
                                                 TUserInterface::Ok);
    }
    TEventoLavoro e;
    // The day is forced to 1: a period starting on 15 March is recorded under 1 March.
    e.mese = {FConnessione.Group, host(FConnessione), mese.azienda, mese.unita,
              QDate(mese.inizio.year(), mese.inizio.month(), 1)};
    e.tipo = tipo;
    e.quando = QDateTime::currentDateTimeUtc();
    e.utente = FConnessione.User;
    if (conteggi) {
        e.dipendenti = conteggi->dipendenti;
        e.modificati = conteggi->modificati;
        e.anomalie = conteggi->anomalie;
    }
    if (!FRegistro->registra(e))
        FLog(QStringLiteral("Registro del lavoro: evento non registrato"));
}
