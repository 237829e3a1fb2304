// The month's attendance document: member names, compared values, validation and the
// rules by which hours are read and written. Reads never throw and never allocate: a
// member that is missing or holds another type counts as absent.

#pragma once

#include "JSON/jsonconst.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <string_view>

// Member names.
inline constexpr std::string_view K_CodiceAzienda = "codice_azienda";
inline constexpr std::string_view K_CodiceUnitaProduttiva = "codice_unita_produttiva";
inline constexpr std::string_view K_Dal = "dal";
inline constexpr std::string_view K_Al = "al";
inline constexpr std::string_view K_Dipendenti = "dipendenti";
inline constexpr std::string_view K_Codice = "codice";
inline constexpr std::string_view K_Cognome = "cognome";
inline constexpr std::string_view K_Nome = "nome";
inline constexpr std::string_view K_Assunzione = "assunzione";
inline constexpr std::string_view K_Licenziamento = "licenziamento";
inline constexpr std::string_view K_CodiceFiscale = "codice_fiscale";
inline constexpr std::string_view K_Inquadramento = "inquadramento";
inline constexpr std::string_view K_Comunicazioni = "comunicazioni";
inline constexpr std::string_view K_Stato = "stato";
inline constexpr std::string_view K_Operazione = "operazione";
inline constexpr std::string_view K_TipoGestionePresenze = "tipo_gestione_presenze";
inline constexpr std::string_view K_Hlv = "hlv";
inline constexpr std::string_view K_Cau = "cau";
inline constexpr std::string_view K_H = "h";
inline constexpr std::string_view K_Fs = "fs";
inline constexpr std::string_view K_Ccnl = "ccnl";
inline constexpr std::string_view K_CdC = "cdc";
inline constexpr std::string_view K_Cod = "cod";
inline constexpr std::string_view K_ITp = "iTp";
inline constexpr std::string_view K_IncOrd = "incOrd";
inline constexpr std::string_view K_DecOrd = "decOrd";
inline constexpr std::string_view K_Gg = "gg";
inline constexpr std::string_view K_G = "g";

// Values of "stato".
inline constexpr int C_PresenzeInalterate = 0;
inline constexpr int C_PresenzeDaRegistrare = 1;
inline constexpr int C_BustaEmessa = 2;
// Values of "operazione" (compared by value: the number 0 equals "0").
inline constexpr std::string_view C_Oper_Standard = "0";
inline constexpr std::string_view C_Oper_SoloAnnotazioni = "1";
// Value of "tipo_gestione_presenze" that makes the workable hours editable.
inline constexpr int C_HLV_Forza_Input = 2;
// Value of "iTp" of the ordinary-hours causali.
inline constexpr int TC_OreOrdinarie = 1;

// Cost centre of the co-employer table for a causale code, none when the company is not
// a co-employer company or the table has no row for that causale.
using TCdcCoDatore = std::function<std::optional<int>(int causaleCod)>;

// --- Reading members ---------------------------------------------------------------

// The member `key` of `obj`; nullptr when `obj` is not an object or lacks it.
const TJson* jMember(const TJson& obj, std::string_view key);
TJson* jMember(TJson& obj, std::string_view key);
// The member `key` when it is an array, else nullptr.
const TJson* jArray(const TJson& obj, std::string_view key);
TJson* jArray(TJson& obj, std::string_view key);
// A whole number (integer, or a decimal with no fraction); none for anything else.
std::optional<long long> jInt(const TJson* v);
// True only for the boolean true.
bool jTrue(const TJson* v);
// A number as double; 0 for anything else.
double jDouble(const TJson* v);
// "operazione" compared by value: a number equal to `value` or the same text.
bool jEqualsCode(const TJson* v, std::string_view value);
// The member as text: strings as they are, numbers as written, anything else empty.
QString jText(const TJson* v);
// An ISO date "yyyy-mm-dd[Thh:nn:ss]"; invalid for null or anything else.
QDate jDate(const TJson* v);

// --- Hours -------------------------------------------------------------------------

// Hours are held to hundredths: sums and differences are rounded to two decimals so that
// binary noise (8 - 0.1 - 2.2 - 5.7) never shows as a mismatch.
double arrotondaOre(double ore);
// Hours as a cell stores them: two decimals, and 0 for anything not above 0.
double oreDaCella(double ore);
// Hours typed, pasted or imported: blanks around them ignored, a plain decimal number
// with a comma or a point (no exponent, no group separator), empty is 0; none when the
// text is not such a number.
std::optional<double> oreDaTesto(const QString& testo);
// The most hours one causale takes on one day, and the value that stands for the day's
// workable hours ("Max").
inline constexpr double C_OreGiornoMassime = 24;
inline constexpr double C_OreMax = 99;
// Hours that may be entered for a day: finite, at most C_OreGiornoMassime, or C_OreMax.
bool isOreAmmesse(double ore);

// --- The document ------------------------------------------------------------------

// Presence of the four root members (values not examined).
bool IsValidJSON(const TJson& AData);
bool IsValidJSON(const std::optional<TJson>& AData);
// Checks a document before it is shown: an empty text when it can be edited, otherwise
// an Italian message saying what is wrong.
QString verificaDocumentoPresenze(const TJson& doc);
// The same check of employee `indice` alone (its message names him); empty when he passes.
QString verificaDipendenteDelDocumento(const TJson& dip, std::size_t indice);

// The editable period: the document's "dal" .. "al", both inclusive.
struct TPeriodoModificabile {
    QDate dal;
    QDate al;
    bool contiene(const QDate& d) const { return d.isValid() && dal <= d && d <= al; }
};
// The document's period; none when "dal" or "al" is not a date.
std::optional<TPeriodoModificabile> periodoModificabile(const TJson& doc);

// --- Rules on one employee ---------------------------------------------------------

// The plan entry ("hlv") of day `giorno` (1-based); nullptr when missing.
const TJson* pianoGiorno(const TJson& dip, int giorno);
// Hours of causale `cau` on `giorno`: the sum of every split of every day object of that day.
double oreCausaleGiorno(const TJson& cau, int giorno);
// First causale of the employee with "cod" `cod`; nullptr when there is none.
const TJson* causaleByCodice(const TJson& dip, long long cod);
TJson* causaleByCodice(TJson& dip, long long cod);

// Hours of the employee may be edited: "stato" is a number other than 2 and
// "operazione" equals "0".
bool isDipendenteModificabile(const TJson& dip);
// Hours of day `data` may be edited: the employee may be edited, the day lies in the
// period and has a plan entry.
bool isGiornoModificabile(const TJson& dip, const QDate& data, const TPeriodoModificabile& periodo);
// "stato" := 1.
void segnaModificato(TJson& dip);
// "comunicazioni" := `testo`, and "stato" := 1 (also for a locked employee).
void setComunicazioni(TJson& dip, const QString& testo);

// Writes the hours of causale `cau` of employee `dip` on `giorno`: `ore` (as a cell stores
// it, see oreDaCella) becomes the day's total. The splits of the day, over its day objects in
// order, keep their cost centres: the first takes what the others leave; when the others
// alone hold more, they give it up from the last one back, and a split left with nothing
// stays at 0. Without a split one is made, in the day's first day object or in one appended,
// on the co-employer cost centre of the causale, or else on the day's default cost centre.
// False when nothing could be written (no cost centre known for a new split, or "gg"
// present but not an array).
bool scriviOreCausale(TJson& dip, TJson& cau, int giorno, double ore,
                      const TCdcCoDatore& coDatore = {});
// Gives causale `cau` a day object for `giorno` holding 0 hours when it has none; the
// splits of an existing one keep their hours. False when none could be made (as
// scriviOreCausale).
bool aggiungiGiornoCausale(TJson& dip, TJson& cau, int giorno, const TCdcCoDatore& coDatore = {});
// Sets the workable hours of `giorno` (two decimals, never below 0). False when the day
// has no plan entry.
bool setOreLavorabili(TJson& dip, int giorno, double ore);
// Appends {"cod","iTp","incOrd","decOrd","gg":[]} to "cau" and returns it; nullptr when
// the employee already has a causale with that code or "cau" is not an array.
TJson* aggiungiCausale(TJson& dip, int cod, int iTp, bool incOrd, bool decOrd);
// Removes the first causale with that code; false when there is none.
bool rimuoviCausale(TJson& dip, int cod);
