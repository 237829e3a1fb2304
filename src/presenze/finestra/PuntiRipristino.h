// The attendance window's state file and restore points, so that no typed work is lost to a
// crash, a discard or a failed save.

#pragma once

#include "presenze/model/LetturaRipristino.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QTimer;
class TDocumentoPresenze;
class TFileStato;
class TScritturaStati;
class TWaitCursor;

// The open month's safety net: a state file written every two minutes while there is unsaved
// work, archived as a restore point when the month is put away, and restore points read back
// on a worker and put in place of the document.
class TPuntiRipristino : public QObject {
    Q_OBJECT
public:
    using TLogFn = std::function<void(const QString&)>;

    TPuntiRipristino(TDocumentoPresenze& documento, TLogFn log, QObject* parent);
    ~TPuntiRipristino() override;

    // Takes this window's state file for server `server` (its key, statisalvati::chiaveServer)
    // and turns what windows that never closed their month left behind into restore points.
    // Without a folder the month is edited without them.
    void impostaFile(const QString& server);
    // This window's state file, in the options folder; empty before impostaFile.
    QString fileStato() const { return FNomeFile; }

    // Auto-save runs while there is unsaved work. A running timer keeps its interval, or
    // typing would postpone the auto-save for ever.
    void setAutoSalvataggio(bool attivo);
    // Writes the state file now (what the timer does).
    void salvaOra();
    // The state file becomes a restore point of the loaded month.
    void archivia();
    // The restore points of the loaded month made from this window's server or named without
    // a server: the oldest first.
    QStringList punti() const;

    // Asks (naming the point as statisalvati::descrizionePunto does), then reads the restore
    // point at `punto` on a worker with the wait cursor on; the document is replaced when the
    // reading is done, the window answering meanwhile.
    void ripristina(const QString& punto);
    // What puts a restore point read (its document, and the month it was edited against when
    // the file keeps it) in place of the document; false: nothing was changed. Without it the
    // document is replaced as it is.
    using TMettiAlPosto =
        std::function<bool(const TJson& documento, const std::optional<QByteArray>& base)>;
    void setMettiAlPosto(TMettiAlPosto f) { FMettiAlPosto = std::move(f); }
    bool lettura() const { return FAttesa != nullptr; }
    // "Salva Stato": the document to krv584100PresenzeDATI.json.
    void salvaDati();

    // Returns when the auto-saves asked so far are on disk.
    void attendiSalvataggi();
    // Returns when the restore point asked is read and handled.
    void attendiRipristino();

Q_SIGNALS:
    // The document was replaced by restore point `punto`.
    void ripristinato(const QString& punto);
    // A reading started or ended.
    void letturaCambiata();

private:
    void puntoLetto(TLetturaRipristino::Esito esito);

    TDocumentoPresenze& FDocumento;
    TLogFn FLog;
    std::unique_ptr<TFileStato> FFile;
    QString FNomeFile;
    QString FServer;
    TScritturaStati* FScrittura = nullptr;
    TLetturaRipristino* FLettura = nullptr;
    QTimer* FTimer = nullptr;
    std::unique_ptr<TWaitCursor> FAttesa;
    TMettiAlPosto FMettiAlPosto;
};
