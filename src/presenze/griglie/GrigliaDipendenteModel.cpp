// The per-employee grid's rows built from the employee's causali, kept up to date from the
// document's signals, and its cells' totals, flags and write addresses.

#include "presenze/griglie/GrigliaDipendenteModel.h"
#include "presenze/griglie/GeometriaGriglie.h"

#include <QBrush>

#include <algorithm>

// Holds one employee's month as a flat array of hours copied from the document, with each row's
// sum and day count beside it, so that painting needs no read of the hours in the document. A full
// rebuild goes through costruisci(), which fills the causale accessors and the month before
// rileggiOre() sizes and fills the arrays from both. The document's signals then patch one day,
// insert or remove one row, or fall back to a rebuild. Colour flags are a lazy cache: changes only
// mark it stale, and colori() works it out again when next asked.
TGrigliaDipendenteModel::TGrigliaDipendenteModel(QObject* parent) : TGrigliaModel(parent) {}

TGrigliaDipendenteModel::~TGrigliaDipendenteModel() = default;

// --- Building ----------------------------------------------------------------------

void TGrigliaDipendenteModel::mostra(int dipendente) {
    // Compared before costruisci(), which changes what dipendente() returns. Showing the same
    // employee again, as a rebuild after a list change does, keeps the descriptions already looked
    // up.
    if (dipendente != this->dipendente())
        FDescrizioni.clear(); // another employee may have another contract
    beginResetModel();
    costruisci(dipendente);
    endResetModel();
}

void TGrigliaDipendenteModel::clear() {
    FDescrizioni.clear();
    beginResetModel();
    costruisci(-1);
    endResetModel();
}

// Sends no signals itself: callers run it between beginResetModel() and endResetModel(). With -1,
// or while no document is loaded, it leaves a grid of no rows and no columns.
void TGrigliaDipendenteModel::costruisci(int dipendente) {
    FODip.reset();
    FCau.clear();
    FPeriodo.reset();
    FColori = TColoriDipendente{};
    const bool documento = FDocumento != nullptr && FDocumento->isCaricato();
    if (documento && dipendente >= 0)
        FODip = FDocumento->dipendente(dipendente);
    // Has to come before rileggiOre(), which takes the array width from giorni(). The invalid date
    // used when there is no employee sets the month to 0 days.
    impostaMese(FODip ? FDocumento->mese().inizio : QDate());
    if (FODip) {
        FPeriodo = FDocumento->periodo();
        // For an employee who takes notes only, FCau stays empty and the grid keeps just the
        // header and workable-hours rows.
        if (!FODip->isSoloAnnotazioni()) {
            if (const TJson* lista = jArray(FODip->dipendente(), K_Cau)) {
                for (const TJson& c : *lista)
                    FCau.push_back(FODip->causale(c));
            }
        }
    }
    if (FODip) {
        rileggiOre();
    } else {
        FOre.clear();
        FOreRiga.clear();
        FGiorniRiga.clear();
    }
}

// Expects FODip to be set, a row from 1 to the last causale row and a day of the month; none of
// this is checked here. Causale row 2 reads FCau[0].
double TGrigliaDipendenteModel::oreDalDocumento(int ARow, int giorno) const {
    if (ARow == kRigaOreLavorabili)
        return oreDaCella(FODip->getOre(giorno));
    return oreDaCella(FCau[std::size_t(ARow - kPrimaRigaCausale)].getOreDelGiornoByTipo(giorno));
}

// Recomputes one row's totals from FOre, so the row's cells must be up to date first. The arrays
// start at the workable-hours row: with 30 days, row 3 has i = 2 and its hours start at element
// 60.
void TGrigliaDipendenteModel::sommaRiga(int ARow) {
    const std::size_t i = std::size_t(ARow - kRigaOreLavorabili);
    const double* riga = FOre.data() + i * std::size_t(giorni());
    double somma = 0.0;
    int conOre = 0;
    for (int d = 0; d < giorni(); ++d) {
        // Only hours above zero count: days of 8, 0 and 7.5 give 15.5 hours over 2 days.
        if (riga[d] > 0.0) {
            ++conOre;
            somma += riga[d];
        }
    }
    // Rounded once, after the whole sum, so that rounding of single days does not add up.
    FOreRiga[i] = arrotondaOre(somma);
    FGiorniRiga[i] = conOre;
}

void TGrigliaDipendenteModel::setOreLavorabiliModificabili(bool value) {
    // Setting the same value again must not reset the model, because a reset makes the views drop
    // their selection and current cell.
    if (FHlvModificabile == value)
        return;
    // The fixed rows change: the views lay the grid out again.
    beginResetModel();
    FHlvModificabile = value;
    endResetModel();
}

void TGrigliaDipendenteModel::setDescrizioneCausale(int cod, const QString& descrizione) {
    FDescrizioni.insert(cod, descrizione);
    // The loop goes on after a match, so if a code stands in several rows each of them is
    // repainted. Only column 3 shows the description.
    for (std::size_t i = 0; i < FCau.size(); ++i) {
        if (FCau[i].getCodice() != cod)
            continue;
        const int r = int(i) + kPrimaRigaCausale;
        Q_EMIT dataChanged(index(r, 3), index(r, 3));
    }
}

// --- Signals of the document -------------------------------------------------------

void TGrigliaDipendenteModel::documentoInSostituzione() {
    if (!FODip)
        return;
    // This reset stays open until documentoSostituito() closes it. Meanwhile the grid is empty and
    // holds no accessors into the content being replaced.
    beginResetModel();
    FInSostituzione = true;
    // Saved before costruisci(-1), after which dipendente() is already -1.
    FDaRipristinare = dipendente();
    costruisci(-1);
}

void TGrigliaDipendenteModel::documentoSostituito() {
    // Without a reset opened by documentoInSostituzione() there is nothing to close, and an
    // unpaired endResetModel() would break the model's protocol.
    if (!FInSostituzione)
        return;
    FInSostituzione = false;
    // The employee is found again by position alone. If index 4 was shown and the new document has
    // 4 employees, 4 < 4 fails and the grid stays empty.
    const bool presente =
        FDocumento->isCaricato() && FDaRipristinare < FDocumento->numeroDipendenti();
    costruisci(presente ? FDaRipristinare : -1);
    FDaRipristinare = -1;
    endResetModel();
}

void TGrigliaDipendenteModel::oreGiornoModificate(int dipendente, int giorno) {
    // The day is used as an index into FOre, so one outside the month is turned away here.
    if (!FODip || dipendente != this->dipendente() || giorno < 1 || giorno > giorni())
        return;
    const int c = colonnaGiorno(giorno);
    // The balance the views painted, when it is known.
    const std::optional<bool> sbilanciato =
        FColori.valido ? std::optional<bool>((FColori.sbilanciati & bitGiorno(giorno)) != 0)
                       : std::nullopt;
    // Must follow the reading of the old balance and precede the call to colori() below, which
    // recomputes the flags. If the cache was already stale, sbilanciato is empty; an empty
    // optional differs from both true and false, so the causale cells of the day are repainted in
    // any case.
    FColori.valido = false;
    for (int r = kRigaOreLavorabili; r < rowCount(); ++r) {
        // Row 3, day 5 in a month of 31 days is element 2 * 31 + 4 = 66.
        double& cella = FOre[std::size_t(r - kRigaOreLavorabili) * std::size_t(giorni()) +
                             std::size_t(giorno - 1)];
        const double dopo = oreDalDocumento(r, giorno);
        // Rows whose hours did not change send no signal and keep their totals.
        if (cella == dopo)
            continue;
        cella = dopo;
        sommaRiga(r);
        Q_EMIT dataChanged(index(r, c), index(r, c));
        // Columns 0 and 1 show the row's day count and hours, which sommaRiga() has just changed.
        Q_EMIT dataChanged(index(r, 0), index(r, 1));
    }
    // A day that balances now, or no longer: its cells change colour.
    if (sbilanciato != ((colori().sbilanciati & bitGiorno(giorno)) != 0) &&
        rowCount() > kPrimaRigaCausale)
        Q_EMIT dataChanged(index(kPrimaRigaCausale, c), index(rowCount() - 1, c),
                           {Qt::BackgroundRole, Qt::ForegroundRole});
}

void TGrigliaDipendenteModel::causaliDipendenteModificate(int dipendente) {
    if (!FODip || dipendente != this->dipendente())
        return;
    // One causale appended or removed: that row comes or goes, the views keep their place.
    // Anything else (an undo step) rebuilds the grid.
    const TJson* lista = FODip->isSoloAnnotazioni() ? nullptr : jArray(FODip->dipendente(), K_Cau);
    // A notes-only employee counts as having an empty list, in step with costruisci(), which gives
    // such an employee no causale rows.
    const std::size_t dopo = lista != nullptr ? lista->size() : 0;
    const std::size_t prima = FCau.size();
    // Compares addresses, not codes: a row is in place only while its accessor points at the very
    // element that now stands at that position of the list.
    auto allineata = [&](std::size_t riga, std::size_t posizione) {
        return FCau[riga].JSONCausale() == &(*lista)[posizione];
    };
    // k ends at the first row that no longer matches its element, or at the shorter of the two
    // lengths.
    std::size_t k = 0;
    while (k < prima && k < dopo && allineata(k, k))
        ++k;
    // An append is accepted only if every old row is still in place. With 3 causali and a list of
    // 4, k is 3 and the new row is 3 + 2 = 5.
    if (dopo == prima + 1 && k == prima) {
        const int r = int(prima) + kPrimaRigaCausale;
        // rowCount() follows FCau.size(), so FCau may grow only after this call. The hours are
        // read again before endInsertRows(), because views may ask for the new row's cells at
        // once.
        beginInsertRows(QModelIndex(), r, r);
        FCau.push_back(FODip->causale((*lista)[prima]));
        rileggiOre();
        endInsertRows();
    } else if (dopo + 1 == prima && k < prima) {
        // Each row after the missing one must match the element one place earlier. With rows A B C
        // D and a list A C D, k is 1, C matches position 1, D matches position 2, and grid row 3
        // is removed. A single mismatch means more than one removal took place, and the grid is
        // rebuilt.
        for (std::size_t i = k + 1; i < prima; ++i) {
            if (!allineata(i, i - 1)) {
                mostra(dipendente);
                return;
            }
        }
        const int r = int(k) + kPrimaRigaCausale;
        beginRemoveRows(QModelIndex(), r, r);
        FCau.erase(FCau.begin() + std::ptrdiff_t(k));
        rileggiOre();
        endRemoveRows();
    } else {
        // The reset inside mostra() already makes the views read everything again, hence the
        // return before the signal below.
        mostra(dipendente);
        return;
    }
    // Hours of the other rows may have changed with the list (an undo step), and so has the
    // balance of the days.
    if (rowCount() > kRigaOreLavorabili)
        Q_EMIT dataChanged(index(kRigaOreLavorabili, 0), index(rowCount() - 1, columnCount() - 1));
}

// Sends no signals; each caller announces the change through a reset, a row insertion or removal,
// or dataChanged. FCau and the month must be final, since they give the array sizes: element 0 is
// the workable-hours row, which exists even without causali.
void TGrigliaDipendenteModel::rileggiOre() {
    const std::size_t righe = 1 + FCau.size();
    FOre.assign(righe * std::size_t(giorni()), 0.0);
    FOreRiga.assign(righe, 0.0);
    FGiorniRiga.assign(righe, 0);
    for (std::size_t i = 0; i < righe; ++i) {
        const int r = int(i) + kRigaOreLavorabili;
        for (int g = 1; g <= giorni(); ++g)
            FOre[i * std::size_t(giorni()) + std::size_t(g - 1)] = oreDalDocumento(r, g);
        sommaRiga(r);
    }
    // The unbalanced days may change along with the hours, so the cached flags cannot be kept.
    FColori.valido = false;
}

// Hours and totals are left as they are. Editability needs no refresh of its own, because
// isCellaModificabile() asks FODip each time.
void TGrigliaDipendenteModel::datiDipendenteModificati(int dipendente) {
    if (!FODip || dipendente != this->dipendente() || rowCount() == 0)
        return;
    // "stato": colours and editability of every cell.
    FColori.valido = false;
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// --- Model -------------------------------------------------------------------------

int TGrigliaDipendenteModel::rowCount(const QModelIndex& parent) const {
    // A table has no children, so a valid parent has 0 rows.
    if (parent.isValid() || !FODip)
        return 0;
    // The first causale row index equals the number of rows above it: 5 causali give 7 rows, none
    // give 2.
    return kPrimaRigaCausale + numeroCausali();
}

int TGrigliaDipendenteModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !FODip)
        return 0;
    return kColonneFisse + giorni();
}

// The result also decides editing: IsFixedRowDip() compares with it, so returning 1 frees row 1
// for indirizzo(), cellaOre() and isCellaModificabile().
int TGrigliaDipendenteModel::righeFisse() const {
    // The workable hours are typed into where the plan is the employee's own.
    if (FODip && (FHlvModificabile || FODip->isHlvForzaInput()))
        return 1;
    return 2;
}

namespace G = geometriagriglie::dipendente;
// Compilation stops if the width table and the number of fixed columns drift apart.
static_assert(std::size(G::kLarghezzaColonne) == TGrigliaDipendenteModel::kColonneFisse);

int TGrigliaDipendenteModel::larghezzaMinima(int ACol) const {
    return G::larghezzaMinima(ACol);
}

int TGrigliaDipendenteModel::altezzaRiga(int ARow) const {
    return G::altezzaRiga(ARow);
}

// The pointer goes into the FCau vector, so it must not be kept across a change of the causali
// list or a rebuild.
TObjCausale* TGrigliaDipendenteModel::getOCau(int ARow) {
    const int i = ARow - kPrimaRigaCausale;
    return i >= 0 && i < numeroCausali() ? &FCau[std::size_t(i)] : nullptr;
}

std::optional<TGrigliaModel::TIndirizzoCella> TGrigliaDipendenteModel::indirizzo(int ARow,
                                                                                 int ACol) const {
    // isRigaOre() also guards the access to FCau below. Fixed rows have no address, which is what
    // keeps them from being written.
    if (!FODip || !isRigaOre(ARow) || IsFixedRowDip(ARow) || !isColonnaGiorno(ACol))
        return std::nullopt;
    // Code 0 stands for the workable-hours row in the address.
    const int causale =
        IsHlvRowDip(ARow) ? 0 : FCau[std::size_t(ARow - kPrimaRigaCausale)].getCodice();
    return TIndirizzoCella{int(FODip->indice()), causale, giornoColonna(ACol)};
}

std::optional<TCellaOre> TGrigliaDipendenteModel::cellaOre(int ARow, int ACol) const {
    const std::optional<TIndirizzoCella> a = indirizzo(ARow, ACol);
    if (!a)
        return std::nullopt;
    return IsHlvRowDip(ARow) ? TCellaOre::oreLavorabili(a->dipendente, a->giorno)
                             : TCellaOre::causale(a->dipendente, a->giorno, a->causale);
}

// Covers only the shape of the grid; an empty result means no objection from it. The header row
// counts as outside, and a locked workable-hours row gets its own reason.
QString TGrigliaDipendenteModel::motivoFuori(int ARow, int ACol) const {
    if (ARow >= rowCount() || ARow < kRigaOreLavorabili || !isColonnaGiorno(ACol))
        return QStringLiteral("fuori dalla griglia");
    if (IsFixedRowDip(ARow))
        return QStringLiteral("ore lavorabili non modificabili");
    return {};
}

QString TGrigliaDipendenteModel::nomeCella(int ARow, int ACol) const {
    const QString riga = ARow < rowCount() ? testoCella(ARow, 3).trimmed()
                                           : QStringLiteral("oltre l'ultima causale");
    // A row without a description is named by its 1-based number: ARow 4 becomes "riga 5".
    return (riga.isEmpty() ? QStringLiteral("riga %1").arg(ARow + 1) : riga) +
           QStringLiteral(", ") + posizioneColonna(ACol);
}

bool TGrigliaDipendenteModel::isCellaModificabile(int ARow, int ACol) const {
    if (!FODip || !isRigaOre(ARow) || IsFixedRowDip(ARow) || !isColonnaGiorno(ACol) || !FPeriodo)
        return false;
    // Column 4 adds 0 days and gives the first of the month. Both the employee and the day's place
    // in the period must allow the edit.
    return FODip->isModificabile() &&
           FPeriodo->contiene(inizioMese().addDays(ACol - kColonneFisse));
}

Qt::ItemFlags TGrigliaDipendenteModel::flags(const QModelIndex& index) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Without a writer no cell is editable, and the base class's setData() refuses cells that lack
    // this flag.
    if (haScrittura() && isCellaModificabile(index.row(), index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

// An empty result makes data() fall back to the cell's text for the edit role.
std::optional<double> TGrigliaDipendenteModel::oreCella(int ARow, int ACol) const {
    if (isRigaOre(ARow) && isColonnaGiorno(ACol))
        return ore(ARow, ACol);
    return std::nullopt;
}

QString TGrigliaDipendenteModel::testoCella(int ARow, int ACol) const {
    // The array accesses below rely on this check; in an empty grid every cell is turned away
    // here.
    if (ARow < 0 || ARow >= rowCount() || ACol < 0 || ACol >= columnCount())
        return {};
    // The header is dealt with before the row index is computed, as row 0 has no entry in the
    // totals.
    if (ARow == 0) {
        static const char* const titoli[kColonneFisse] = {"Giorni", "Ore", "Co", "Causali"};
        if (ACol < kColonneFisse)
            return QString::fromLatin1(titoli[ACol]);
        return intestazioneGiorno(giornoColonna(ACol));
    }
    if (isColonnaGiorno(ACol))
        return testoOre(ore(ARow, ACol));
    const std::size_t i = std::size_t(ARow - kRigaOreLavorabili);
    // Only columns 0 to 3 get this far, day columns having returned above.
    switch (ACol) {
    case 0:
        return testoConteggio(FGiorniRiga[i]);
    case 1:
        return testoOre(FOreRiga[i]);
    default:
        break;
    }
    if (ARow == kRigaOreLavorabili)
        return ACol == 3 ? QStringLiteral("Ore Lavorabili") : QString();
    const TObjCausale& oc = FCau[std::size_t(ARow - kPrimaRigaCausale)];
    if (ACol == 2) {
        const TJson* cau = oc.JSONCausale();
        return cau != nullptr ? jText(jMember(*cau, K_Cod)) : QString();
    }
    // Stays empty until setDescrizioneCausale() has supplied this code.
    return FDescrizioni.value(oc.getCodice());
}

QString TGrigliaDipendenteModel::nomeAccessibile(int ARow, int ACol) const {
    if (!isRigaOre(ARow) || !isColonnaGiorno(ACol))
        return TGrigliaModel::nomeAccessibile(ARow, ACol);
    const QString ore = testoCella(ARow, ACol);
    const QString riga =
        QString(testoCella(ARow, 2) + QLatin1Char(' ') + testoCella(ARow, 3)).trimmed();
    // Hours of 7.5 end the name with "7,50 ore", an empty cell with "nessuna ora". Line breaks in
    // the day heading become spaces so that it reads as one phrase.
    return QStringLiteral("%1, %2: %3")
        .arg(riga, testoCella(0, ACol).replace(QLatin1Char('\n'), QLatin1Char(' ')),
             ore.isEmpty() ? QStringLiteral("nessuna ora") : ore + QStringLiteral(" ore"));
}

QString TGrigliaDipendenteModel::descrizioneCella(int ARow, int ACol) const {
    if (!isRigaOre(ARow) || !isColonnaGiorno(ACol))
        return {};
    const int g = giornoColonna(ACol);
    // The balance is told on the first causale row only, as its colour shows it.
    return descrizioneGiorno(g, colori().bloccato, IsFestivitaDip(g),
                             ARow == kPrimaRigaCausale &&
                                 (colori().sbilanciati & bitGiorno(g)) != 0);
}

// Takes the column first and the row second, the reverse of the other methods here.
double TGrigliaDipendenteModel::getOreFromCell(int ACol, int ARow) const {
    return isRigaOre(ARow) && isColonnaGiorno(ACol) ? ore(ARow, ACol) : 0.0;
}

double TGrigliaDipendenteModel::RowSumDip(int ARow) const {
    return isRigaOre(ARow) ? FOreRiga[std::size_t(ARow - kRigaOreLavorabili)] : 0.0;
}

int TGrigliaDipendenteModel::RowGiorniDip(int ARow) const {
    return isRigaOre(ARow) ? FGiorniRiga[std::size_t(ARow - kRigaOreLavorabili)] : 0;
}

// --- Colours and alignment ---------------------------------------------------------

bool TGrigliaDipendenteModel::IsFestivitaDip(int Giorno) const {
    // The range check keeps days outside the month away from the bit mask. Without an employee
    // giorni() is 0, so the answer is false.
    return Giorno >= 1 && Giorno <= giorni() && (colori().festivi & bitGiorno(Giorno)) != 0;
}

// Fills the mutable cache on demand, so whatever changes hours or state must clear valido. Without
// an employee it returns the defaults that costruisci() put there.
const TGrigliaModel::TColoriDipendente& TGrigliaDipendenteModel::colori() const {
    if (FColori.valido || !FODip)
        return FColori;
    const TDipendenteCompatto* o = FDocumento->compatto(int(FODip->indice()));
    const TDipendenteCompatto* primo = FDocumento->compatto(0);
    // If there is no compact record, the employee counts as neither locked nor unbalanced.
    FColori.bloccato = o != nullptr && isBloccato(*o);
    FColori.festivi = primo != nullptr ? giorniFestivi(*primo) : 0;
    FColori.sbilanciati = o != nullptr ? giorniSbilanciati(*o) : 0;
    FColori.valido = true;
    return FColori;
}

TColoreCella TGrigliaDipendenteModel::grDipGetCellColor(int ARow, int ACol) const {
    const TColoriSistema& s = coloriSistema();
    const bool fissa = IsFixedRowDip(ARow) || IsFixedColDip(ACol);
    // The starting colours, also returned for cells outside the grid and wherever a branch below
    // leaves a value alone.
    TColoreCella c{fissa ? s.pulsante : s.normale, s.testo, false};
    if (ARow < 0 || ARow >= rowCount() || ACol < 0 || ACol >= columnCount())
        return c;
    const bool giorno = isColonnaGiorno(ACol);
    // Gives -3 to 0 for columns 0 to 3. Those columns are fixed, so they never reach a test that
    // uses g as a day.
    const int g = giornoColonna(ACol);
    const int settimana = giorno ? giornoSettimana(g) : 0;
    const bool rigaFissa = IsFixedRowDip(ARow);
    // The first matching branch wins, so their order is the priority: locked, workable hours,
    // holiday, Sunday, Saturday, then balance. A holiday on a Sunday is blue, not red.
    if (!fissa && colori().bloccato) {
        c.sfondo = s.menu;
        c.testo = kGrigio;
    } else if (ARow == kRigaOreLavorabili) {
        c.sfondo = s.bordoAttivo;
        c.testo = kNero;
        c.grassetto = true;
    } else if (giorno && IsFestivitaDip(g)) {
        c.sfondo = kBianco;
        c.testo = kBlu;
    } else if (giorno && settimana == Qt::Sunday) {
        // In a fixed row only the text takes the weekend colour; the background stays that of a
        // button.
        c.testo = kRosso;
        if (!rigaFissa)
            c.sfondo = kBianco;
    } else if (giorno && settimana == Qt::Saturday) {
        c.testo = kVerde;
        if (!rigaFissa)
            c.sfondo = kBianco;
    } else if (fissa) {
        c.grassetto = true;
    } else if ((colori().sbilanciati & bitGiorno(g)) == 0) {
        c.sfondo = kBianco;
        c.testo = kNero;
    } else if (ARow == kPrimaRigaCausale) {
        // Only the first causale row turns red on an unbalanced weekday; the rows under it keep
        // the starting colours.
        c.sfondo = kRosso;
        c.testo = kBianco;
    }
    return c;
}

Qt::Alignment TGrigliaDipendenteModel::grDipGetAlignment(int ARow, int ACol) const {
    if (ARow == 0 || ACol == 0)
        return Qt::AlignHCenter;
    return ACol == 3 ? Qt::AlignLeft : Qt::AlignRight;
}

TGrigliaModel::TCella TGrigliaDipendenteModel::cella(int ARow, int ACol) const {
    return TCella{testoCella(ARow, ACol), grDipGetCellColor(ARow, ACol),
                  grDipGetAlignment(ARow, ACol)};
}

void TGrigliaDipendenteModel::testiDaMisurare(int ACol, int ARow0, int ARow1,
                                              const TMisura& misura) const {
    // A handful of rows: every text is measured.
    ARow0 = std::max(ARow0, 0);
    // Clamped to the rows that exist, so a range past the end, or an empty grid, measures nothing.
    ARow1 = std::min(ARow1, rowCount() - 1);
    // The bold flag goes along because bold text takes more width.
    for (int r = ARow0; r <= ARow1; ++r)
        misura(r, testoCella(r, ACol), grDipGetCellColor(r, ACol).grassetto);
}
