// Copies of the month written to files of the per-user folder (the auto-save's state file, the
// "Salva Stato" file) off the window's thread, so that a large month does not hold up typing.

#pragma once

#include "presenze/model/statopresenze.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThreadPool>

// Writes copies of the document to files of the per-user folder on a worker thread, one
// after the other in the order asked; each file is replaced whole or not at all, and is
// readable by the user only.
class TScritturaStati : public QObject {
    Q_OBJECT
public:
    explicit TScritturaStati(QObject* parent = nullptr);
    // Waits for the writes asked.
    ~TScritturaStati() override;

    // Writes the document of `stato` to `nomeFile` with the month it was edited against:
    // `bytesBase` when given (the text as it is, without a leading byte-order mark and the
    // blanks around it), else the document of `base`; without either, or when the base
    // cannot be written as JSON, the file holds the document alone. Decoding and writing
    // happen on the worker.
    void scrivi(const TStatoPresenze& stato, const QString& nomeFile,
                const TStatoPresenze& base = {}, const QByteArray& bytesBase = {});
    // Returns when every write asked so far is done.
    void attendi();

Q_SIGNALS:
    // A write failed; emitted from the worker thread.
    void scritturaFallita(const QString& messaggio);

private:
    QThreadPool FPool;
};
