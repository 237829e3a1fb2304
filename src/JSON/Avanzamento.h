// How far a transfer that runs off the interface thread has got, and the user's "Annulla":
// written by the transfer, read by whatever shows it.

#pragma once

#include <QtGlobal>
#include <atomic>

// The progress of one transfer (bytes received of those announced, bytes sent of those to
// send, or requests done of a batch) and the cancel asked by the user. Safe to write from the
// transfer's thread while the interface thread reads it.
class TAvanzamento {
public:
    // Bytes received so far and announced in all (0: not told).
    void ricevuti(qint64 fatti, qint64 totale) {
        FRicevuti = fatti;
        FDaRicevere = totale;
    }
    // Bytes of the request's body sent so far and in all.
    void inviati(qint64 fatti, qint64 totale) {
        FInviati = fatti;
        FDaInviare = totale;
    }
    // Requests of a batch ended so far and in all.
    void passi(int fatti, int totale) {
        FPassi = fatti;
        FPassiTotali = totale;
    }

    qint64 byteRicevuti() const { return FRicevuti; }
    qint64 byteDaRicevere() const { return FDaRicevere; }
    qint64 byteInviati() const { return FInviati; }
    qint64 byteDaInviare() const { return FDaInviare; }
    int passiFatti() const { return FPassi; }
    int passiTotali() const { return FPassiTotali; }

    // The user pressed "Annulla". Honoured only while the transfer is cancellable.
    void annulla() { FAnnullato = true; }
    bool annullato() const { return FAnnullato && FAnnullabile; }
    // Whether Annulla may still stop the transfer without changing anything: false once a
    // request's whole body has gone (the server may be storing it).
    bool annullabile() const { return FAnnullabile; }
    void setAnnullabile(bool si) { FAnnullabile = si; }

private:
    std::atomic<qint64> FRicevuti{0};
    std::atomic<qint64> FDaRicevere{0};
    std::atomic<qint64> FInviati{0};
    std::atomic<qint64> FDaInviare{0};
    std::atomic<int> FPassi{0};
    std::atomic<int> FPassiTotali{0};
    std::atomic<bool> FAnnullato{false};
    std::atomic<bool> FAnnullabile{true};
};
