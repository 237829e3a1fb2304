// The register of the work done on each month, read by the "Registro del mese" window and
// written by the attendance windows.

#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// The work done on each month, kept in a local SQLite database: every load, save, discard,
// close of work and print-out of an attendance window, and the clerk's note on a month.
// Two program instances may record at once, or make a new database at once (WAL, busy timeout,
// the schema made and every write done in an immediate transaction). A damaged database is
// moved aside with its journal and a new one started: the attendance work never fails because
// of the register.

// One month of one company or productive unit on one server.
struct TMeseRegistro {
    QString gruppo;
    QString host;
    int azienda = 0;
    int unita = 0; // 0 or less: the whole company
    QDate mese;    // first day of the month
    bool operator==(const TMeseRegistro&) const = default;
};

enum class TTipoEvento {
    Caricato = 1,
    Salvato = 2,
    Scartato = 3,
    ChiusuraLavori = 4,
    Stampato = 5,
    // The month as the server holds it reviewed by the register's "Verifica".
    Verificato = 6
};

struct TEventoLavoro {
    TMeseRegistro mese;
    TTipoEvento tipo = TTipoEvento::Caricato;
    QDateTime quando;
    QString utente;
    // For a save: the month's employees, those changed and the anomalies left (from the
    // review); for a review, the employees and the anomalies; none otherwise.
    std::optional<int> dipendenti;
    std::optional<int> modificati;
    std::optional<int> anomalie;
};

// What the register knows of one company or unit in a month.
struct TRiepilogoMese {
    int azienda = 0;
    int unita = 0;
    std::optional<TEventoLavoro> ultimoCaricamento;
    std::optional<TEventoLavoro> ultimoSalvataggio;
    std::optional<TEventoLavoro> chiusuraLavori;
    std::optional<TEventoLavoro> ultimoScarto;
    std::optional<TEventoLavoro> ultimaVerifica;
    // The latest event of any kind.
    std::optional<TEventoLavoro> ultimoEvento;
    QString nota;

    // Takes in `e`, later than the events taken so far.
    void aggiungi(const TEventoLavoro& e);
};

// Where the work on a month stands.
enum class TStatoLavoro { DaFare, InCorso, Salvato, LavoriChiusi };

// "In corso" while a restore point of the month (`ultimoPunto`: when it was last written) is
// later than its last save: work that was never sent. Otherwise "Lavori chiusi" once the close
// of work was sent, "Salvato" once saved, "Da fare". `r` may be null: nothing recorded.
TStatoLavoro statoLavoro(const TRiepilogoMese* r, const std::optional<QDateTime>& ultimoPunto);
QString testoStato(TStatoLavoro stato);
// "Caricato", "Salvato", ... as the register lists them.
QString testoEvento(TTipoEvento tipo);

class TRegistroLavoro {
public:
    // Opens or creates the database file `percorso` (readable by the user only).
    explicit TRegistroLavoro(const QString& percorso);
    ~TRegistroLavoro();
    TRegistroLavoro(const TRegistroLavoro&) = delete;
    TRegistroLavoro& operator=(const TRegistroLavoro&) = delete;

    // The register's file in the per-user folder; raises TError when the folder cannot be made.
    static QString percorsoUtente();

    // The schema version this program writes.
    static constexpr int kVersione = 2;

    bool isAperto() const { return FAperto; }
    // What the user is to be told once about the database (moved aside, not usable); empty
    // when nothing.
    const QString& avviso() const { return FAvviso; }

    // Records `evento` in one transaction; false when the database is not usable.
    bool registra(const TEventoLavoro& evento);
    // The clerk's note on a month; an empty text removes it.
    bool impostaNota(const TMeseRegistro& mese, const QString& testo);

    // The month of the latest event recorded for server (`gruppo`, `host`); none when nothing
    // is.
    std::optional<QDate> ultimoMese(const QString& gruppo, const QString& host) const;
    // Every company or unit of server (`gruppo`, `host`) with something recorded for `mese`,
    // by company and unit.
    std::vector<TRiepilogoMese> riepilogo(const QString& gruppo, const QString& host,
                                          const QDate& mese) const;

private:
    // Opens the database; left open on failure only when it is damaged.
    bool apri();
    // Checks the file and brings its schema up to date; on failure `riprova` tells a database
    // another connection holds for now.
    bool prepara(bool& riprova);
    // Moves the damaged file, still open, aside with its -wal and -shm, and closes it; false
    // (with the reason in FAvviso) when it stays where it is.
    bool spostaDanneggiato(const QString& motivo);
    void chiudi();

    QString FPercorso;
    QString FConnessione;
    bool FAperto = false;
    // The last failure to open found the file damaged or not a database.
    bool FDanneggiato = false;
    QString FAvviso;
};
