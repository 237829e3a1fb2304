// The reading of a restore point on a single worker thread and the hand-over of its result to
// the object's thread, a failure of any kind told as an Italian message naming the file.

#include "presenze/model/LetturaRipristino.h"

#include "presenze/model/statisalvati.h"

#include <QDir>
#include <exception>
#include <new>
#include <utility>

// Runs one statisalvati::leggiStato at a time on a pool thread: the worker leaves its Esito in
// FEsito under FMutex, then posts consegna to the object's thread, which empties FEsito and calls
// FLetto. attendi reaches consegna directly, so the posted call then finds nothing to deliver.
// FInCorso needs no lock because the worker does not touch it.
TLetturaRipristino::TLetturaRipristino(TLetto letto, QObject* parent)
    : QObject(parent), FLetto(std::move(letto)) {
    FPool.setMaxThreadCount(1);
}

TLetturaRipristino::~TLetturaRipristino() {
    // The worker uses FMutex and FEsito, which are destroyed before FPool; waiting only in the
    // pool's own destructor would come too late. The posted consegna dies with the object.
    FPool.waitForDone();
}

bool TLetturaRipristino::leggi(const QString& percorso, qint64 limite) {
    if (FInCorso)
        return false;
    FInCorso = true;
    FPool.start([this, percorso, limite] {
        Esito esito{percorso, std::nullopt, {}, std::nullopt};
        try {
            if (auto letto = statisalvati::leggiStato(percorso, limite, esito.errore)) {
                esito.documento = std::move(letto->documento);
                esito.base = std::move(letto->base);
            }
        } catch (const std::bad_alloc&) {
            esito.errore = QStringLiteral("Impossibile leggere il punto di ripristino %1: "
                                          "memoria insufficiente.")
                               .arg(QDir::toNativeSeparators(percorso));
        } catch (const std::exception&) {
            esito.errore = QStringLiteral("Impossibile leggere il punto di ripristino %1: "
                                          "errore imprevisto.")
                               .arg(QDir::toNativeSeparators(percorso));
        }
        {
            const std::lock_guard lock(FMutex);
            FEsito = std::move(esito);
        }
        QMetaObject::invokeMethod(this, &TLetturaRipristino::consegna, Qt::QueuedConnection);
    });
    return true;
}

void TLetturaRipristino::attendi() {
    FPool.waitForDone();
    consegna();
}

void TLetturaRipristino::consegna() {
    std::optional<Esito> esito;
    {
        const std::lock_guard lock(FMutex);
        esito.swap(FEsito);
    }
    if (!esito)
        return; // delivered already by attendi
    // Cleared before the callback, so that FLetto may start another reading from within it.
    FInCorso = false;
    FLetto(std::move(*esito));
}
