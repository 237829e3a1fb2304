// The writes of the month's copies, one at a time on a single worker thread: the document and
// its base made into text there, and any failure told as one Italian message.

#include "presenze/model/ScritturaStati.h"

#include "presenze/model/statisalvati.h"
#include "JSON/errors.h"

#include <exception>
#include <new>
#include <string>
#include <string_view>

TScritturaStati::TScritturaStati(QObject* parent) : QObject(parent) {
    // One thread: writes happen in the order asked, never two on one file.
    FPool.setMaxThreadCount(1);
}

TScritturaStati::~TScritturaStati() {
    FPool.waitForDone();
}

void TScritturaStati::scrivi(const TStatoPresenze& stato, const QString& nomeFile,
                             const TStatoPresenze& base, const QByteArray& bytesBase) {
    FPool.start([this, stato, nomeFile, base, bytesBase] {
        try {
            const std::string documento = stato.documento().dump(-1, ' ', true);
            std::string_view testoBase = statisalvati::valoreJson(
                std::string_view(bytesBase.constData(), std::size_t(bytesBase.size())));
            std::string decodificata;
            if (testoBase.empty() && !base.isEmpty()) {
                try {
                    decodificata = base.documento().dump(-1, ' ', true);
                } catch (const TJson::exception&) {
                    decodificata.clear(); // written without a base rather than not at all
                }
                testoBase = decodificata;
            }
            statisalvati::scriviStato(nomeFile, documento, testoBase);
        } catch (const TError& e) {
            Q_EMIT scritturaFallita(e.text());
        } catch (const TJson::exception& e) {
            Q_EMIT scritturaFallita(QStringLiteral("Impossibile scrivere il file %1: il documento "
                                                   "non si può scrivere come JSON (errore %2).")
                                        .arg(nomeFile)
                                        .arg(e.id));
        } catch (const std::bad_alloc&) {
            Q_EMIT scritturaFallita(
                QStringLiteral("Impossibile scrivere il file %1: memoria insufficiente.")
                    .arg(nomeFile));
        } catch (const std::exception&) {
            Q_EMIT scritturaFallita(
                QStringLiteral("Impossibile scrivere il file %1: errore imprevisto.")
                    .arg(nomeFile));
        }
    });
}

void TScritturaStati::attendi() {
    FPool.waitForDone();
}
