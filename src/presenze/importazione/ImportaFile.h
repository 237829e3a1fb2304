// The attendance window's import of a client's file of hours into the open month.

#pragma once

#include "presenze/model/importazione/importazione.h"

#include <QObject>
#include <functional>
#include <optional>

class TDocumentoPresenze;
class TScritturaOre;

// "Importa da file…": a client's file of hours chosen, read, its columns confirmed in the
// mapping step, the changes and refusals shown, and the changes written as one undo step.
// Nothing is sent: the clerk saves as after any edit.
class TImportaFile : public QObject {
    Q_OBJECT
public:
    // The mapping step: the file as read, the mapping proposed (its sheet named), the file's
    // name; the mapping confirmed, none when the user stopped.
    using TChiediMappatura = std::function<std::optional<TMappaturaImport>(
        const TCartella& cartella, const TMappaturaImport& proposta, const QString& nomeFile)>;
    // The mapping kept for a company: read (none when there is none) and written.
    using TLeggiMemoria = std::function<std::optional<TJson>(int azienda)>;
    using TScriviMemoria = std::function<void(int azienda, const TJson& mappatura)>;

    TImportaFile(TDocumentoPresenze& documento, TScritturaOre& scrittura,
                 TChiediMappatura chiediMappatura, QObject* parent = nullptr);

    void setMemoria(TLeggiMemoria leggi, TScriviMemoria scrivi);
    void setChiediMappatura(TChiediMappatura chiedi) { FChiediMappatura = std::move(chiedi); }

    // Asks for a file, then importa(percorso).
    void importaDaFile();
    // The whole import of `percorso`; the cells written, -1 when nothing was (a file refused,
    // the user stopped, nothing to change).
    int importa(const QString& percorso);

    // The text of the preview: the summary and, below it, the changes and the refusals.
    QString testoAnteprima(const TAnteprimaImport& anteprima) const;
    QString dettagliAnteprima(const TAnteprimaImport& anteprima) const;

Q_SIGNALS:
    // A line for the status bar and the log.
    void messaggio(const QString& testo);

private:
    QString nomeDipendente(int dipendente) const;
    // The employee a key of the punches names, as the month knows him; the key when unknown.
    QString nomeChiave(const TAnteprimaImport& anteprima, const QString& chiave) const;
    // The punches' anomalies, then each day's punches, pairs and hours.
    QStringList righeTimbrature(const TAnteprimaImport& anteprima) const;

    TDocumentoPresenze& FDocumento;
    TScritturaOre& FScrittura;
    TChiediMappatura FChiediMappatura;
    TLeggiMemoria FLeggiMemoria;
    TScriviMemoria FScriviMemoria;
};
