// A restore point read off the window's thread and handed back to it, so that the window
// keeps answering while a large file is read.

#pragma once

#include "JSON/jsonconst.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <mutex>
#include <optional>

// Reads a restore point on a worker thread, so that a large file does not hold up the
// window; one reading at a time. The result is handed to `letto` on the object's thread.
class TLetturaRipristino : public QObject {
    Q_OBJECT
public:
    struct Esito {
        QString percorso;
        std::optional<TJson> documento;
        // Why there is no document: an Italian message naming the file.
        QString errore;
        // The text of the month the document was edited against, when the file has it.
        std::optional<QByteArray> base;
    };

    using TLetto = std::function<void(Esito)>;

    explicit TLetturaRipristino(TLetto letto, QObject* parent = nullptr);
    // Waits for the reading asked; its result is not delivered.
    ~TLetturaRipristino() override;

    // Starts reading `percorso` (statisalvati::leggiStato with `limite`); false, and
    // nothing started, while another reading runs.
    bool leggi(const QString& percorso, qint64 limite);
    // From leggi until the result has been handed over.
    bool inCorso() const { return FInCorso; }
    // Waits for the reading asked and delivers its result before returning.
    void attendi();

private:
    // Hands the result over, if it is there and not handed over yet.
    void consegna();

    TLetto FLetto;
    QThreadPool FPool;
    std::mutex FMutex;
    std::optional<Esito> FEsito; // guarded by FMutex
    bool FInCorso = false;
};
