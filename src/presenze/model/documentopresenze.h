// The open month: which month it is, the month as received, and the owner of the document,
// through which every change of the attendance is made and announced.

#pragma once

#include "presenze/model/ObjDipendenteU.h"
#include "presenze/model/documentoricevuto.h"
#include "presenze/model/presenzedoc.h"
#include "presenze/model/statopresenze.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <cstdint>
#include <optional>

// Company, productive unit and month of a loaded document, as they were asked of the server.
struct TMesePresenze {
    int azienda = 0;
    int unita = 0; // 0 or less: the whole company
    QDate inizio;  // first day of the month
    QDate fine;    // last day of the month

    bool operator==(const TMesePresenze&) const = default;
};

// The resource path of the month's document ("presenze") or print-out ("presenze.pdf"):
// "aziende/<azienda>/<risorsa>?dal=<inizio>&al=<fine>", then "&codice_unita_produttiva=<unita>"
// when the unit is above 0.
QString percorsoMese(const TMesePresenze& mese, const QString& risorsa);

// A month's document read from the bytes the server sent, ready to be loaded: its root and
// each employee's compact form; an employee's tree is parsed when first needed. Bytes that
// cannot be indexed so are parsed whole.
class TMeseRicevuto {
public:
    static TMeseRicevuto leggi(const QByteArray& bytes);
    // The same, with the compact forms `noto` knows for employees of exactly those texts.
    static TMeseRicevuto leggi(const QByteArray& bytes,
                               const TDocumentoRicevuto::TCompattoNoto& noto);

    // The bytes are one JSON document.
    bool isJson() const { return FJson; }
    // What the document's check finds wrong (verificaDocumentoPresenze); empty: nothing.
    const QString& problema() const { return FProblema; }
    // The document's root members ("dipendenti" holds one null per employee not yet parsed).
    const TJson& radice() const { return FDoc; }
    // The bytes it was read from.
    const QByteArray& bytes() const { return FBytes; }
    std::size_t numeroDipendenti() const;
    // Employee `i`'s text: a view of bytes(), or his tree written into `appoggio` when the
    // bytes were parsed whole.
    std::string_view testoDipendente(std::size_t i, std::string& appoggio) const;
    // What the passes over the month read of employee `i`.
    TDipendenteCompatto compatto(std::size_t i) const;

private:
    friend class TDocumentoPresenze;
    bool FJson = false;
    QString FProblema;
    TJson FDoc;
    // Read lazily: the index and compact forms. Parsed whole: the tree and its bytes.
    TDocumentoRicevuto FRicevuto;
    std::vector<TDipendenteCompatto> FCompatti;
    QByteArray FBytes;
};

// The month's attendance document and its one owner. Every change goes through the owner or
// through the accessors it hands out, and it announces each one after it is made: one
// employee's day, causali or particulars, or the whole document replaced. The change
// register of the undo copies is kept here, so copies re-encode only what changed.
//
// An employee loaded from received bytes is kept as his text and compact form until he is
// first read as a tree or written; nobody outside sees which form he is in.
//
// Accessors and pointers into the document are valid until the next replacement:
// documentoInSostituzione() is the last moment to drop them, documentoSostituito() the first
// to obtain new ones.
class TDocumentoPresenze : public QObject, private TOsservatoreDipendente {
    Q_OBJECT
public:
    explicit TDocumentoPresenze(QObject* parent = nullptr);
    ~TDocumentoPresenze() override;

    // A new month: the document, and the company, unit and month it was asked for;
    // `ricevuto`, the bytes it was parsed from, when there are.
    void carica(TJson documento, const TMesePresenze& mese, const QByteArray& ricevuto = {});
    // A new month read from received bytes (its check passed).
    void carica(TMeseRicevuto letto, const TMesePresenze& mese);
    // The same month merged with the server's copy `server` (its check passed): that copy
    // becomes the month as loaded (the base), and the document holds the employees of
    // `elenco` in its order; those not taken from the server count as changed since.
    void fondi(TMeseRicevuto server, std::vector<TDipendenteFuso> elenco);
    // The same month gets another document (a restore point); the month stays.
    void sostituisci(TJson documento);
    // No document any more.
    void chiudi();

    bool isCaricato() const { return FCaricato; }
    // The whole document, read only; null when none is loaded. It parses every employee still
    // kept as text: read root members with radice(), employees with jsonDipendente().
    const TJson& documento() const;
    // The document's root members; "dipendenti" may hold nulls.
    const TJson& radice() const { return FDoc; }
    // The document to send: the bytes it was loaded from, each employee changed since then
    // serialised anew; the whole document serialised when there are no such bytes (a
    // restore point or a copy of the whole document put in its place).
    QByteArray daInviare() const;
    const TMesePresenze& mese() const { return FMese; }
    // Changes whenever the document is replaced (load, restore, close).
    std::uint64_t generazione() const { return FGenerazione; }
    // The document's editable period ("dal".."al"); none when either is not a date.
    std::optional<TPeriodoModificabile> periodo() const;

    int numeroDipendenti() const;
    // The accessor of employee `i` (0-based), bound to this owner; none outside the list.
    std::optional<TObjDipendente> dipendente(int i);
    // An employee's object, read only; nullptr outside the list and when his received text
    // turns out not to be JSON.
    const TJson* jsonDipendente(int i) const;
    // Parses on every core the trees of these employees still kept as their text, ahead of a
    // write to each of them (positions outside the list are passed over).
    void preparaScrittura(const std::vector<int>& dipendenti);
    // What the passes over every employee read of employee `i`; nullptr outside the list.
    // Valid until he or the document changes.
    const TDipendenteCompatto* compatto(int i) const;

    // The copy of the document taken when the last month was loaded (empty once closed),
    // kept across replacements; and the generation that load installed.
    const TStatoPresenze& statoCaricato() const { return FStatoCaricato; }
    std::uint64_t generazioneCaricata() const { return FGenerazioneCaricata; }
    // The bytes that copy was read from; empty when it was not read from bytes.
    const QByteArray& bytesCaricati() const { return FBytesCaricati; }
    // Employee `i` is, for certain, employee `i` of statoCaricato(): nobody changed him
    // since (false when that cannot be told without comparing them).
    bool comeCaricato(int i) const;

    // Waits until every document replaced so far is freed.
    void attendiRilascio() { FRilascio.waitForDone(); }

    // Undo copies: a copy of the document now; a copy taken back as the document.
    TStatoPresenze scattaStato();
    void ripristinaStato(const TStatoPresenze& stato);

Q_SIGNALS:
    // The document is about to be replaced (or closed): drop every accessor and pointer.
    void documentoInSostituzione();
    // A new document is in place; obtain accessors again.
    void documentoSostituito();
    // Hours of a day of employee `dipendente` changed (a causale's or the workable hours).
    void oreGiornoModificate(int dipendente, int giorno);
    // The employee's causali list grew or shrank.
    void causaliDipendenteModificate(int dipendente);
    // The employee's particulars ("stato", "comunicazioni") changed.
    void datiDipendenteModificati(int dipendente);

private:
    void giornoModificato(std::size_t dipendente, int giorno) override;
    void causaliModificate(std::size_t dipendente) override;
    void datiModificati(std::size_t dipendente) override;
    void segnaCambiato(std::size_t dipendente);
    // The received text of the employees nobody changed; none when there are no bytes to use.
    bool ricevutiUtilizzabili() const;
    std::optional<TTestiRicevuti> testiRicevuti() const;
    void installa(TJson documento, bool caricato);
    // Installs `letto` as the month as loaded; `dopo` runs once its copy is taken, before the
    // readers are told.
    template <class G> void installaRicevuto(TMeseRicevuto letto, G&& dopo);
    // Employee `i`'s tree, parsed from his text when it is not yet (nullptr outside the list
    // or when the text is not JSON).
    TJson* apri(std::size_t i) const;
    void apriTutti() const;
    // The compact forms are read again from the trees when asked.
    void rileggiCompatti();
    template <class F> void sostituisciCon(F&& cambia);
    template <class F, class G> void sostituisciCon(F&& cambia, G&& installato);
    // Puts `documento` in place of the current one, which is freed on the worker: freeing a
    // large tree takes as long as building it.
    void rimpiazza(TJson documento);

    // Employees kept as text stand null here until apri() parses them: a cache of what
    // FRicevuto holds, filled by const readers.
    mutable TJson FDoc;
    // Per employee: his tree is in FDoc; empty when every employee is.
    mutable std::vector<char> FAperto;
    // Per employee, valid where FCompattoValido.
    mutable std::vector<TDipendenteCompatto> FCompatti;
    mutable std::vector<char> FCompattoValido;
    TDocumentoRicevuto FRicevuto;
    // Employees changed since the load, by position (`FRicevuto` is kept for the others).
    std::vector<bool> FCambiati;
    TMesePresenze FMese;
    bool FCaricato = false;
    std::uint64_t FGenerazione = 0;
    TRegistroModifiche FRegistro;
    TArchivioStati FArchivio;
    TStatoPresenze FStatoCaricato;
    std::uint64_t FGenerazioneCaricata = 0;
    QByteArray FBytesCaricati;
    // Frees replaced documents; waits for them when the owner goes.
    QThreadPool FRilascio;
};
