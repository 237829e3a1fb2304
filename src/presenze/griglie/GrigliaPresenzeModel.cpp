// The per-causale grid's rows built for a causale type, kept up to date from the document's
// signals, and its cells' totals, flags, names and write addresses.

#include "presenze/griglie/GrigliaPresenzeModel.h"
#include "presenze/griglie/GeometriaGriglie.h"

#include <QApplication>
#include <QBrush>
#include <QPalette>

#include <algorithm>
#include <array>

// Shows the hours of one causale type, one row per employee and one column per day, below a row of
// totals and a row of titles. mostra() chooses the type and costruisci() copies the hours from the
// document into FOre, from which row totals are computed at once and day totals on first request.
// The document's announcements then mend single cells or rows of that copy together with the
// totals and cached colours that depend on them. For painting, cella() joins text, colours and
// alignment of one cell.
TGrigliaPresenzeModel::TGrigliaPresenzeModel(QObject* parent) : TGrigliaModel(parent) {}

TGrigliaPresenzeModel::~TGrigliaPresenzeModel() = default;

namespace G = geometriagriglie::percausale;
// The geometry tables need one entry per fixed row and fixed column; a change made on one side
// alone stops the build here.
static_assert(std::size(G::kAltezzaRighe) == TGrigliaPresenzeModel::kRigheFisse);
static_assert(std::size(G::kLarghezzaColonne) == TGrigliaPresenzeModel::kColonneFisse);

int TGrigliaPresenzeModel::larghezzaMinima(int ACol) const {
    return G::larghezzaMinima(ACol);
}

int TGrigliaPresenzeModel::altezzaRiga(int ARow) const {
    return G::altezzaRiga(ARow);
}

// --- Building ----------------------------------------------------------------------

void TGrigliaPresenzeModel::mostra(int tipoCausale) {
    // Without a loaded document the month is invalid and the count 0, and FMostrato becomes false
    // below, so the grid reports no rows and no columns.
    const bool documento = FDocumento != nullptr && FDocumento->isCaricato();
    const QDate inizio = documento ? FDocumento->mese().inizio : QDate();
    const int n = documento ? FDocumento->numeroDipendenti() : 0;
    // Same frame (a change of type): the views keep their geometry and repaint; otherwise
    // they are reset.
    const bool stessaForma =
        FMostrato && documento && inizio == inizioMese() && std::size_t(n) == FNumero;
    // The rows follow every change the owner announces: the same type of the same document
    // is shown already.
    if (stessaForma && tipoCausale == FTipo && FGenerazione == FDocumento->generazione())
        return;
    // The reset has to begin before costruisci() changes the sizes that rowCount() and
    // columnCount() report to the views.
    if (!stessaForma)
        beginResetModel();
    FTipo = tipoCausale;
    FMostrato = documento;
    costruisci();
    if (!stessaForma) {
        endResetModel();
    } else if (rowCount() > 0) {
        // Everything but the particulars (columns 2-4), which no type changes.
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 1));
        // In a month without days the first day column would lie past the last column, and the
        // range would be reversed.
        if (giorni() > 0)
            Q_EMIT dataChanged(index(0, kColonneFisse), index(rowCount() - 1, columnCount() - 1));
    }
}

// Rebuilds the whole copy from the document, or empties it when FMostrato is false. It emits
// nothing itself: callers set FMostrato and FTipo first, and either wrap the call in a model reset
// or announce the cells afterwards.
void TGrigliaPresenzeModel::costruisci() {
    FNumero = 0;
    FSelezionato.clear();
    FPeriodo.reset();
    // The month comes before popola(), which sizes its arrays by giorni().
    impostaMese(FMostrato ? FDocumento->mese().inizio : QDate());
    if (FMostrato) {
        // mostra() compares this value with the document's current one to decide whether the copy
        // can be shown again as it is.
        FGenerazione = FDocumento->generazione();
        FPeriodo = FDocumento->periodo();
        FNumero = std::size_t(FDocumento->numeroDipendenti());
    }
    FSelezionato.assign(FNumero, 0);
    popola();
}

// FOre holds the rows one after another, giorni() values each: in a month of 30 days, day 7 of
// employee 2 (counted from 0) lies at 2 * 30 + 6 = 66. Row totals are summed here, while day
// totals and colours only start as not valid and are computed when first asked for.
void TGrigliaPresenzeModel::popola() {
    const std::size_t n = FNumero;
    const std::size_t nGiorni = std::size_t(giorni());
    FOre.assign(n * nGiorni, 0.0);
    FOreRiga.assign(n, 0.0);
    FGiorniRiga.assign(n, 0);
    FOreColonna.assign(nGiorni, 0.0);
    FColonnaValida.assign(nGiorni, 0);
    FColoriRighe.assign(n, TColoriDipendente{});
    for (std::size_t i = 0; i < n; ++i) {
        leggiRiga(i);
        sommaRiga(i);
    }
}

// The row's day cells from the employee's visible causale.
void TGrigliaPresenzeModel::leggiRiga(std::size_t i) {
    const std::size_t nGiorni = std::size_t(giorni());
    double* riga = FOre.data() + i * nGiorni;
    const TDipendenteCompatto& d = dip(i);
    // An employee without a causale of this type still has a row, filled with zeros that show as
    // empty cells; cellaOre() addresses such a row by type.
    const int k = d.primaDelTipo(FTipo);
    if (k < 0) {
        std::fill(riga, riga + nGiorni, 0.0);
        return;
    }
    // The document's hours are indexed by the day's number and the row from 0, hence the shift by
    // one: g = 0 reads ore[1], the first of the month.
    const TDipendenteCompatto::TOreMese& ore = d.causali[std::size_t(k)].ore;
    for (std::size_t g = 0; g < nGiorni; ++g)
        riga[g] = oreDaCella(ore[g + 1]);
}

// FMostrato is false before costruisci() runs, so the empty grid is built without reading
// FDocumento, which may be null.
void TGrigliaPresenzeModel::clear() {
    beginResetModel();
    FMostrato = false;
    FTipo = 0;
    costruisci();
    endResetModel();
}

// This switch is one of the conditions that flags() joins for an editable cell, besides a write
// operation and a day and employee open to changes. Setting the value it already has announces
// nothing.
void TGrigliaPresenzeModel::setModificabile(bool value) {
    if (FModificabile == value)
        return;
    FModificabile = value;
    // Flags changed for every day cell.
    if (FMostrato && FNumero > 0 && giorni() > 0)
        Q_EMIT dataChanged(index(kRigheFisse, kColonneFisse),
                           index(rowCount() - 1, columnCount() - 1));
}

// --- Signals of the document -------------------------------------------------------

void TGrigliaPresenzeModel::documentoInSostituzione() {
    // Nothing may read the old document from here on: the accessors go now.
    if (!FMostrato)
        return;
    // Ranges held back during a gesture address the rows about to disappear; told after the reset,
    // they would refer to cells of another document.
    dimenticaAnnunci();
    beginResetModel();
    // The reset begun above stays open until documentoSostituito() ends it. This flag records
    // that, so that beginResetModel() and endResetModel() stay paired.
    FInSostituzione = true;
    FMostrato = false;
    costruisci();
}

void TGrigliaPresenzeModel::documentoSostituito() {
    // When no grid was shown at the first announcement, no reset was begun and none may be ended
    // here; the grid stays empty until mostra() is called.
    if (!FInSostituzione)
        return;
    FInSostituzione = false;
    // FTipo was not touched, so the new document appears with the causale type shown before. If no
    // document is loaded now, the grid stays empty.
    FMostrato = FDocumento->isCaricato();
    costruisci();
    endResetModel();
}

// Reads one cell again and mends what depends on it. The old hours are kept before the cell is
// overwritten, because the day total moves by the difference: a total of 120 with a cell going
// from 8 to 6 becomes 120 + 6 - 8 = 118.
void TGrigliaPresenzeModel::oreGiornoModificate(int dipendente, int giorno) {
    if (!FMostrato || dipendente < 0 || std::size_t(dipendente) >= FNumero || giorno < 1 ||
        giorno > giorni())
        return;
    const std::size_t i = std::size_t(dipendente);
    const int r = rigaDipendente(dipendente);
    const int c = colonnaGiorno(giorno);
    double& cella = ore(r, c);
    const double prima = cella;
    const int k = visibile(i);
    cella = oreDaCella(k >= 0 ? dip(i).causali[std::size_t(k)].ore[std::size_t(giorno)] : 0.0);
    sommaRiga(i);
    correggiTotaleGiorno(std::size_t(giorno - 1), prima, cella);
    // The mask of unbalanced days depends on the hours, so the row's colours are computed again at
    // their next use.
    FColoriRighe[i].valido = false;
    // Three places change: the cell itself, the row's count and sum in columns 0 and 1, and the
    // day's total in row 0. Going through annuncia() lets a gesture over many cells hold these
    // back until its end.
    annuncia(r, c, r, c);
    annuncia(r, 0, r, 1);
    annuncia(0, c, 0, c);
}

void TGrigliaPresenzeModel::causaliDipendenteModificate(int dipendente) {
    if (!FMostrato || dipendente < 0 || std::size_t(dipendente) >= FNumero)
        return;
    const std::size_t i = std::size_t(dipendente);
    // The row shows what a grid built now would show: a removed causale leaves the row to
    // the next of its type, an added one may be the first, and an undo puts back the one
    // that was first before.
    const std::size_t nGiorni = std::size_t(giorni());
    // leggiRiga() writes into FOre without resizing it, so this pointer stays good: after the call
    // it sees the new hours, while prima keeps the old ones.
    const double* riga = FOre.data() + i * nGiorni;
    // 31 places hold the longest month; a shorter one leaves the rest unused.
    std::array<double, 31> prima{};
    std::copy(riga, riga + nGiorni, prima.begin());
    leggiRiga(i);
    sommaRiga(i);
    for (std::size_t d = 0; d < nGiorni; ++d)
        correggiTotaleGiorno(d, prima[d], riga[d]);
    FColoriRighe[i].valido = false;
    const int r = rigaDipendente(dipendente);
    Q_EMIT dataChanged(index(r, 0), index(r, columnCount() - 1));
    // Each day total may have moved with the row, so the totals in row 0 are repainted too.
    if (giorni() > 0)
        Q_EMIT dataChanged(index(0, kColonneFisse), index(0, columnCount() - 1));
}

void TGrigliaPresenzeModel::datiDipendenteModificati(int dipendente) {
    if (!FMostrato || dipendente < 0 || std::size_t(dipendente) >= FNumero)
        return;
    // The hours and totals of the row stand as they are. Only the cached colours are dropped,
    // because holidays and the lock come from the employee's data.
    FColoriRighe[std::size_t(dipendente)].valido = false;
    const int r = rigaDipendente(dipendente);
    Q_EMIT dataChanged(index(r, 0), index(r, columnCount() - 1));
}

// --- Model -------------------------------------------------------------------------

int TGrigliaPresenzeModel::rowCount(const QModelIndex& parent) const {
    // A table has rows only under the root, so a valid parent, which is a cell, has none.
    if (parent.isValid() || !FMostrato)
        return 0;
    return kRigheFisse + numeroDipendenti();
}

int TGrigliaPresenzeModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !FMostrato)
        return 0;
    return kColonneFisse + giorni();
}

std::optional<TGrigliaModel::TIndirizzoCella> TGrigliaPresenzeModel::indirizzo(int ARow,
                                                                               int ACol) const {
    if (!isRigaDipendente(ARow) || !isColonnaGiorno(ACol))
        return std::nullopt;
    return TIndirizzoCella{ARow - kRigheFisse, codiceCausaleVisibile(ARow), giornoColonna(ACol)};
}

std::optional<TCellaOre> TGrigliaPresenzeModel::cellaOre(int ARow, int ACol) const {
    if (!isRigaDipendente(ARow) || !isColonnaGiorno(ACol))
        return std::nullopt;
    const int dipendente = ARow - kRigheFisse;
    const int giorno = giornoColonna(ACol);
    // A row that shows no causale has no code to name, so its cell is addressed by the type on
    // show instead.
    return visibile(std::size_t(dipendente)) >= 0
               ? TCellaOre::causale(dipendente, giorno, codiceCausaleVisibile(ARow))
               : TCellaOre::primaDelTipo(dipendente, giorno, FTipo);
}

QString TGrigliaPresenzeModel::motivoFuori(int ARow, int ACol) const {
    return isRigaDipendente(ARow) && isColonnaGiorno(ACol) ? QString()
                                                           : QStringLiteral("fuori dalla griglia");
}

QString TGrigliaPresenzeModel::nomeCella(int ARow, int ACol) const {
    // Trimming removes the stray space left when the surname or the name is empty.
    const QString chi =
        isRigaDipendente(ARow)
            ? QString(testoCella(ARow, 3) + QLatin1Char(' ') + testoCella(ARow, 4)).trimmed()
            : QStringLiteral("oltre l'ultimo dipendente");
    return chi + QStringLiteral(", ") + posizioneColonna(ACol);
}

bool TGrigliaPresenzeModel::isCellaModificabile(int ARow, int ACol) const {
    if (!isRigaDipendente(ARow) || !isColonnaGiorno(ACol) || !FPeriodo)
        return false;
    // The first day column stands for the first of the month, so the distance from it is the
    // number of days to add: six columns further on is the 7th.
    return dip(std::size_t(ARow - kRigheFisse)).modificabile &&
           FPeriodo->contiene(inizioMese().addDays(ACol - kColonneFisse));
}

Qt::ItemFlags TGrigliaPresenzeModel::flags(const QModelIndex& index) const {
    // checkIndex() also turns away an index of another model or one beyond the current size,
    // before its row is used to reach an employee.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (FModificabile && haScrittura() && isCellaModificabile(index.row(), index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

std::optional<double> TGrigliaPresenzeModel::oreCella(int ARow, int ACol) const {
    if (isRigaDipendente(ARow) && isColonnaGiorno(ACol))
        return ore(ARow, ACol);
    return std::nullopt;
}

// --- Rows and cells ----------------------------------------------------------------

std::optional<TObjDipendente> TGrigliaPresenzeModel::getODip(int ARow) const {
    return isRigaDipendente(ARow) ? FDocumento->dipendente(ARow - kRigheFisse) : std::nullopt;
}

// The position k found in the compact data is used unchanged in the JSON array, so both must list
// the causali in the same order; the size check covers a shorter array. The result points into the
// document's own data and must not be kept across changes to it.
const TJson* TGrigliaPresenzeModel::causaleVisibile(int ARow) const {
    const int i = dipendenteRiga(ARow);
    const int k = i >= 0 ? visibile(std::size_t(i)) : -1;
    const TJson* d = k >= 0 ? FDocumento->jsonDipendente(i) : nullptr;
    const TJson* cau = d != nullptr ? jArray(*d, K_Cau) : nullptr;
    return cau != nullptr && std::size_t(k) < cau->size() ? &(*cau)[std::size_t(k)] : nullptr;
}

int TGrigliaPresenzeModel::codiceCausaleVisibile(int ARow) const {
    if (!isRigaDipendente(ARow))
        return 0;
    const std::size_t i = std::size_t(ARow - kRigheFisse);
    const int k = visibile(i);
    // The answer 0 covers three cases alike: a row that is no employee's, an employee with no
    // causale on show, and a causale without a code.
    const std::optional<long long> cod = k >= 0 ? dip(i).causali[std::size_t(k)].cod : std::nullopt;
    return cod ? int(*cod) : 0;
}

bool TGrigliaPresenzeModel::IsRowSelected(int ARow) const {
    return isRigaDipendente(ARow) && FSelezionato[std::size_t(ARow - kRigheFisse)] != 0;
}

bool TGrigliaPresenzeModel::IsFestivita(int Giorno, int ARow) const {
    // bitGiorno() shifts by the day less one, so days outside the month must be turned away first:
    // day 0 would give a negative shift.
    if (Giorno < 1 || Giorno > giorni())
        return false;
    // The header rows belong to no employee and take their holidays from the first employee's
    // plan; without employees no day of theirs is a holiday.
    if (IsFixedRow(ARow)) {
        if (FNumero == 0)
            return false;
        ARow = rigaDipendente(0);
    }
    if (!isRigaDipendente(ARow))
        return false;
    return (coloriRiga(ARow).festivi & bitGiorno(Giorno)) != 0;
}

// Marks the employee of row ARow and unmarks any other; a row that is no employee's, such as -1,
// leaves none marked. Rows whose mark stays the same are skipped, so moving from one employee to
// another announces two rows, and only their fixed columns, since the colours of day cells ignore
// the mark.
void TGrigliaPresenzeModel::evidenziaDipendente(int ARow) {
    for (int i = 0; i < numeroDipendenti(); ++i) {
        char& selezionato = FSelezionato[std::size_t(i)];
        const int r = rigaDipendente(i);
        const bool sel = r == ARow;
        if ((selezionato != 0) == sel)
            continue;
        selezionato = sel ? 1 : 0;
        Q_EMIT dataChanged(index(r, 0), index(r, kColonneFisse - 1));
    }
}

QString TGrigliaPresenzeModel::testoCella(int ARow, int ACol) const {
    // An empty grid has a row count of 0, so every request ends here. Past this check and the two
    // header rows, i is a valid employee and the default case below is a day column.
    if (ARow < 0 || ARow >= rowCount() || ACol < 0 || ACol >= columnCount())
        return {};
    if (ARow == 0) {
        if (ACol == 0)
            return QStringLiteral("Totali");
        return isColonnaGiorno(ACol) ? testoOre(ColSum(ACol)) : QString();
    }
    if (ARow == 1) {
        static const char* const titoli[kColonneFisse] = {"Giorni", "Ore", "Cod", "Cognome",
                                                          "Nome"};
        if (ACol < kColonneFisse)
            return QString::fromLatin1(titoli[ACol]);
        return intestazioneGiorno(giornoColonna(ACol));
    }
    const std::size_t i = std::size_t(ARow - kRigheFisse);
    switch (ACol) {
    case 0:
        return testoConteggio(FGiorniRiga[i]);
    case 1:
        return testoOre(FOreRiga[i]);
    case 2:
        return dip(i).codice;
    case 3:
        return dip(i).cognome;
    case 4:
        return dip(i).nome;
    default:
        return testoOre(ore(ARow, ACol));
    }
}

// For columns of numbers only the largest value of each weight is measured, as the one with the
// most digits: of 8, 7.5 and 12.25 hours only "12,25" is passed on. A view can so fit a column
// without measuring every row. Titles, names and codes have no such order and are measured one by
// one.
void TGrigliaPresenzeModel::testiDaMisurare(int ACol, int ARow0, int ARow1,
                                            const TMisura& misura) const {
    if (ACol < 0 || ACol >= columnCount())
        return;
    ARow0 = std::max(ARow0, 0);
    ARow1 = std::min(ARow1, rowCount() - 1);
    const bool colonnaGiorno = isColonnaGiorno(ACol);
    const bool colonnaNumeri = colonnaGiorno || ACol == 0 || ACol == 1;
    struct TMassimo {
        double valore = 0.0;
        int riga = -1;
    };
    // The weights are kept apart because bold text is wider: the day total in row 0 may be bold,
    // while the hours below it are not.
    TMassimo massimi[2]; // normal, bold
    for (int r = ARow0; r <= ARow1; ++r) {
        double valore = 0.0;
        if (isRigaDipendente(r) && colonnaNumeri) {
            const std::size_t i = std::size_t(r - kRigheFisse);
            valore = colonnaGiorno ? ore(r, ACol) : ACol == 0 ? FGiorniRiga[i] : FOreRiga[i];
        } else if (r == 0 && colonnaGiorno) {
            valore = ColSum(ACol);
        } else {
            misura(r, testoCella(r, ACol), isGrassetto(r, ACol));
            continue;
        }
        TMassimo& m = massimi[isGrassetto(r, ACol) ? 1 : 0];
        // Starting from 0 with a strict comparison, a column without positive values keeps row -1
        // and measures nothing, which fits because zeros show as empty text.
        if (valore > m.valore)
            m = {valore, r};
    }
    for (int peso = 0; peso < 2; ++peso) {
        const TMassimo& m = massimi[peso];
        if (m.riga >= 0)
            misura(m.riga, testoCella(m.riga, ACol), peso == 1);
    }
}

// Takes the column before the row, the reverse of oreCella() and testoCella(), and answers 0
// rather than none for a cell that holds no hours.
double TGrigliaPresenzeModel::getOreFromCell(int ACol, int ARow) const {
    if (!isRigaDipendente(ARow) || !isColonnaGiorno(ACol))
        return 0.0;
    return ore(ARow, ACol);
}

// --- Totals ------------------------------------------------------------------------

void TGrigliaPresenzeModel::sommaRiga(std::size_t i) {
    const double* riga = FOre.data() + i * std::size_t(giorni());
    double somma = 0.0;
    int conOre = 0;
    for (int d = 0; d < giorni(); ++d) {
        if (riga[d] > 0.0)
            ++conOre;
        somma += riga[d];
    }
    // Rounding once after the sum removes the binary remainder of adding decimal fractions, as in
    // 0.1 + 0.2, which gives slightly more than 0.3.
    FOreRiga[i] = arrotondaOre(somma);
    FGiorniRiga[i] = conOre;
}

// A known day total follows a changed cell by the difference (hundredths both): no new sum of
// the column, which a day filled for every employee would pay once per employee.
void TGrigliaPresenzeModel::correggiTotaleGiorno(std::size_t giorno, double prima, double dopo) {
    // A total nobody has asked for yet needs no correction: ColSum() will sum the column from
    // FOre, which already holds the new hours.
    if (FColonnaValida[giorno])
        FOreColonna[giorno] = arrotondaOre(FOreColonna[giorno] + dopo - prima);
}

double TGrigliaPresenzeModel::sommaColonna(int ACol) const {
    const std::size_t d = std::size_t(ACol - kColonneFisse);
    const std::size_t nGiorni = std::size_t(giorni());
    double somma = 0.0;
    for (std::size_t i = 0; i < FNumero; ++i)
        somma += FOre[i * nGiorni + d];
    return arrotondaOre(somma);
}

double TGrigliaPresenzeModel::RowSum(int ARow) const {
    return isRigaDipendente(ARow) ? FOreRiga[std::size_t(ARow - kRigheFisse)] : 0.0;
}

int TGrigliaPresenzeModel::RowGiorni(int ARow) const {
    return isRigaDipendente(ARow) ? FGiorniRiga[std::size_t(ARow - kRigheFisse)] : 0;
}

// The first request for a day sums its column over the employees and keeps the result, later ones
// read it back. popola() marks all totals as not valid and correggiTotaleGiorno() adjusts the
// known ones, so code that changes FOre must go through one of the two or the total goes stale.
double TGrigliaPresenzeModel::ColSum(int ACol) const {
    if (!isColonnaGiorno(ACol))
        return 0.0;
    const std::size_t d = std::size_t(ACol - kColonneFisse);
    if (!FColonnaValida[d]) {
        FOreColonna[d] = sommaColonna(ACol);
        FColonnaValida[d] = 1;
    }
    return FOreColonna[d];
}

// --- Colours and alignment ---------------------------------------------------------

const TGrigliaModel::TColoriDipendente& TGrigliaPresenzeModel::coloriRiga(int ARow) const {
    // The row must be an employee's, which callers check beforehand. The entry is filled on first
    // use and then serves the row's other day cells, until an announcement about the employee or a
    // rebuild marks it as not valid.
    TColoriDipendente& c = FColoriRighe[std::size_t(ARow - kRigheFisse)];
    if (c.valido)
        return c;
    const TDipendenteCompatto& o = dip(std::size_t(ARow - kRigheFisse));
    c.bloccato = isBloccato(o);
    c.festivi = giorniFestivi(o);
    c.sbilanciati = giorniSbilanciati(o);
    c.valido = true;
    return c;
}

QString TGrigliaPresenzeModel::nomeAccessibile(int ARow, int ACol) const {
    if (!isRigaDipendente(ARow) || !isColonnaGiorno(ACol))
        return TGrigliaModel::nomeAccessibile(ARow, ACol);
    const QString ore = testoCella(ARow, ACol);
    // All markers are replaced in one pass, so a percent sign inside a name is not taken for a
    // marker. A line break in the day's header becomes a space, and an empty cell reads "nessuna
    // ora" rather than ending in silence.
    return QStringLiteral("%1 %2, %3: %4")
        .arg(testoCella(ARow, 3), testoCella(ARow, 4),
             testoCella(1, ACol).replace(QLatin1Char('\n'), QLatin1Char(' ')),
             ore.isEmpty() ? QStringLiteral("nessuna ora") : ore + QStringLiteral(" ore"));
}

// The meanings of a day cell's colours, in words.
QString TGrigliaPresenzeModel::descrizioneCella(int ARow, int ACol) const {
    if (!isRigaDipendente(ARow) || !isColonnaGiorno(ACol))
        return {};
    const int giorno = giornoColonna(ACol);
    const TColoriDipendente& c = coloriRiga(ARow);
    QString d = descrizioneGiorno(giorno, c.bloccato, IsFestivita(giorno, ARow),
                                  (c.sbilanciati & bitGiorno(giorno)) != 0);
    // Why hours cannot be typed there, as its muted colour shows.
    const QString motivo = c.bloccato ? QString() : motivoRifiuto(ARow, ACol, 1);
    if (!motivo.isEmpty())
        d += (d.isEmpty() ? QString() : QStringLiteral("; ")) +
             QStringLiteral("non modificabile: ") + motivo;
    return d;
}

// The first matching case decides a day cell's colours: locked employee, holiday, Sunday,
// Saturday, unbalanced hours, ordinary day. An unbalanced Sunday is therefore red on white, not
// white on red. Two later steps can override the result: the muting of days that take no hours,
// and the colours of an employee's fixed columns.
TColoreCella TGrigliaPresenzeModel::grGetCellColor(int ARow, int ACol) const {
    const bool fissa = IsFixedRow(ARow) || IsFixedCol(ACol);
    TColoreCella c{fissa ? coloriSistema().pulsante : coloriSistema().normale,
                   coloriSistema().testo, false};
    // Coordinates outside the grid get the plain colours before any row or day array is indexed
    // with them.
    if (ARow < 0 || ARow >= rowCount() || ACol < 0 || ACol >= columnCount())
        return c;
    c.grassetto = isGrassetto(ARow, ACol);
    const bool rigaDip = isRigaDipendente(ARow);
    if (isColonnaGiorno(ACol)) {
        const int giorno = giornoColonna(ACol);
        const int settimana = giornoSettimana(giorno);
        if (rigaDip && coloriRiga(ARow).bloccato) {
            c.sfondo = coloriSistema().menu;
            c.testo = kGrigio;
        } else if (IsFestivita(giorno, ARow)) {
            c.sfondo = kBianco;
            c.testo = kBlu;
        } else if (settimana == Qt::Sunday) {
            c.testo = kRosso;
            // In the header rows a weekend changes only the text colour, and the background stays
            // that of fixed cells.
            if (rigaDip)
                c.sfondo = kBianco;
        } else if (settimana == Qt::Saturday) {
            c.testo = kVerde;
            if (rigaDip)
                c.sfondo = kBianco;
        } else if (!rigaDip) {
            // Bold (isGrassetto), colours unchanged.
        } else if (coloriRiga(ARow).sbilanciati & bitGiorno(giorno)) {
            c.sfondo = kRosso;
            c.testo = kBianco;
        } else {
            c.sfondo = kBianco;
            c.testo = kNero;
        }
        // A day that takes no hours (out of the period, of the plan or of the contract) is
        // muted like a locked employee's.
        if (rigaDip && !coloriRiga(ARow).bloccato && !motivoRifiuto(ARow, ACol, 1).isEmpty()) {
            // One hour serves as the trial value for the refusal. Only black text turns grey, so
            // holidays, Saturdays and Sundays keep their own text colour on the muted background.
            c.sfondo = coloriSistema().menu;
            if (c.testo == kNero)
                c.testo = kGrigio;
        }
    }
    if (rigaDip && IsFixedCol(ACol)) {
        // This is the mark set by evidenziaDipendente(), not the view's selection, which the
        // delegate paints itself and only on cells that are not fixed.
        if (IsRowSelected(ARow)) {
            c.sfondo = coloriSistema().evidenziato;
            c.testo = kBianco;
        } else {
            c.sfondo = coloriSistema().pulsante;
            c.testo = kNero;
        }
    }
    return c;
}

// Both grGetCellColor() and testiDaMisurare() take the weight from here, so a text is measured in
// the weight it is painted with.
bool TGrigliaPresenzeModel::isGrassetto(int ARow, int ACol) const {
    if (ARow < 0 || ARow >= rowCount() || ACol < 0 || ACol >= columnCount())
        return false;
    if (!isColonnaGiorno(ACol))
        return true;
    if (isRigaDipendente(ARow))
        return false;
    // A day of the header rows, unless a holiday, Saturday or Sunday colours it.
    const int giorno = giornoColonna(ACol);
    return !IsFestivita(giorno, ARow) && !isFineSettimana(giorno);
}

// Gives the horizontal part only; the delegate adds vertical centring and word wrap when it draws.
Qt::Alignment TGrigliaPresenzeModel::grGetAlignment(int ARow, int ACol) const {
    if (ARow == 0)
        return Qt::AlignRight;
    if (ARow == 1)
        return Qt::AlignHCenter;
    switch (ACol) {
    case 0:
        return Qt::AlignHCenter;
    case 3:
    case 4:
        return Qt::AlignLeft;
    default:
        return Qt::AlignRight;
    }
}

TGrigliaPresenzeModel::TCella TGrigliaPresenzeModel::cella(int ARow, int ACol) const {
    return TCella{testoCella(ARow, ACol), grGetCellColor(ARow, ACol), grGetAlignment(ARow, ACol)};
}
