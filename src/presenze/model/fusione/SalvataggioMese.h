// The save of a month open in a window, as one operation of the core: the server's month read
// again and merged with this clerk's work, reviewed when asked, sent on condition that the
// server still holds what was merged with. Its questions go through TUserInterface.

#pragma once

#include "presenze/model/verifica/testoverifica.h"

#include <QByteArray>
#include <QString>
#include <functional>

class TcliService;
class TDocumentoPresenze;
class TListaCircolare;

class TSalvataggioMese {
public:
    struct TAmbiente {
        TDocumentoPresenze& documento;
        // Reads the month again and sends it.
        TcliService& servizio;
        // The undo history, brought onto the server's month at every merge; may be null.
        TListaCircolare* storia = nullptr;
        // The version (ETag) of the base, the server's month last read; empty when the server
        // tells none. Kept up to date by every merge.
        QByteArray& etagBase;
        // Names of causali for the questions.
        TNomiVerifica nomi;
        // The review before the PUT: false, back to the month. None: no review.
        std::function<bool()> rivedi;
        std::function<void(const QString&)> log;
        // What a merge took from the server, for the window to tell (the status bar).
        std::function<void(const QString&)> avviso;
    };

    explicit TSalvataggioMese(TAmbiente ambiente);

    // Merges, asks, reviews and sends. The month is read again right before the PUT whenever
    // something was asked since the last re-read, and after a PUT the server refused because
    // the month changed meanwhile (three PUTs at most, then the clerk is told). True: stored;
    // false: nothing was (the month stays as merged so far).
    bool esegui();

    // What a re-read of the server's month came to.
    enum class TRilettura { Fusa, Annullata, NonRiuscita };
    // The server's month read again past any cache and merged into the document, conflicts
    // asked (`chiesto` set when something was asked). A failed re-read asks whether to send
    // anyway, unless `giaConfermato`; a month of another company, unit or period is refused.
    TRilettura fondiConServer(bool& chiesto, bool giaConfermato);

    // The PUT of the month as it stands, with If-Match of `etag` when it is not empty:
    // `modificatoNelFrattempo` when the server refused because the month changed.
    static bool invia(TcliService& servizio, const TDocumentoPresenze& documento,
                      const QByteArray& etag, bool& modificatoNelFrattempo,
                      const std::function<void(const QString&)>& log);

    // PUTs of one save: a month saved again by others before each of them is given up on.
    static constexpr int kMaxInvii = 3;

private:
    void scrivi(const QString& riga) const;

    TAmbiente A;
};
