/*
 * Turns the month's employee list into a table of hours with totals, colours and alignment.
 * mostra() wraps each employee in an accessor, popola() copies the day hours into FOre, and the
 * row and column sums are taken from that array, not from the document. data() answers the views
 * from these arrays, while colours are worked out per employee on first use. After a change to the
 * document the day cell must be refreshed before its row and column are summed, since the sums
 * read only FOre. The per-employee arrays follow the order of FDip and are rebuilt together with
 * it.
 */
#include "presenze/GrigliaPresenzeModel.h"

#include <QApplication>
#include <QBrush>
#include <QLocale>
#include <QPalette>

namespace {

const QColor kBianco(0xFF, 0xFF, 0xFF);
const QColor kNero(0x00, 0x00, 0x00);
const QColor kGrigio(0x80, 0x80, 0x80);
const QColor kBlu(0x00, 0x00, 0xFF);
const QColor kRosso(0xFF, 0x00, 0x00);
const QColor kVerde(0x00, 0x80, 0x00);

// Hours as a cell shows them: two decimals with a decimal comma, empty for 0 or less.
QString testoOre(double ore) {
    // Written as a negated test so that NaN also gives an empty cell. 7.5 gives 7,50.
    if (!(ore > 0.0))
        return {};
    return QString::number(ore, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Zero gives an empty cell, so a row without hours shows no day count.
QString testoConteggio(int n) {
    return n > 0 ? QString::number(n) : QString();
}

// Day 1 is bit 0 and day 31 is bit 30, so a month fits in 32 bits. Callers must check the day
// first: 0 would shift by a negative count, which is undefined.
std::uint32_t bitGiorno(int giorno) {
    return std::uint32_t(1) << (giorno - 1);
}

} // namespace

// Returns a copy of the palette's colours at this moment. A later change of theme reaches the grid
// only when setColoriSistema() is given a new copy.
TColoriSistema TColoriSistema::daPalette() {
    const QPalette p = QApplication::palette();
    TColoriSistema c;
    c.menu = QApplication::palette("QMenu").color(QPalette::Window);
    c.evidenziato = p.color(QPalette::Highlight);
    c.pulsante = p.color(QPalette::Button);
    c.normale = p.color(QPalette::Base);
    c.testo = p.color(QPalette::Text);
    return c;
}

TGrigliaPresenzeModel::TGrigliaPresenzeModel(QObject* parent)
    : QAbstractTableModel(parent), FColori(TColoriSistema::daPalette()) {
    setFont(QApplication::font());
}

TGrigliaPresenzeModel::~TGrigliaPresenzeModel() = default;

// Keeps the bold variant ready so that data() need not build a font for each cell. No change is
// announced to the views here.
void TGrigliaPresenzeModel::setFont(const QFont& font) {
    FFont = font;
    FFontGrassetto = font;
    FFontGrassetto.setBold(true);
}

void TGrigliaPresenzeModel::setColoriSistema(const TColoriSistema& colori) {
    FColori = colori;
    // The columns need no test of their own: whenever there are rows there is a document, and with
    // it the five fixed columns.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// --- Building ----------------------------------------------------------------------

void TGrigliaPresenzeModel::mostra(TJson& doc, const QDate& inizioMese, int tipoCausale,
                                   TRegistroModifiche* registro) {
    // A null list counts as no employees: n is 0 and the grid keeps only its two header rows.
    const TJson* dips = jArray(doc, K_Dipendenti);
    const std::size_t n = dips != nullptr ? dips->size() : 0;
    // Same frame (a change of type, a document of the same shape): the views keep their
    // geometry and repaint; otherwise they are reset.
    const bool stessaForma = FDoc != nullptr && inizioMese == FInizio && n == FDip.size();
    // Qt wants the begin call before the row or column count changes, so the shape is compared
    // while FInizio and FDip still describe the old grid.
    if (!stessaForma)
        beginResetModel();

    FDoc = &doc;
    FTipo = tipoCausale;
    // Weekdays and header texts depend on the month alone, so a rebuild of the same shape keeps
    // them.
    if (!stessaForma) {
        FInizio = inizioMese;
        // An invalid date gives zero days, which leaves only the fixed columns.
        FGiorni = inizioMese.isValid() ? inizioMese.daysInMonth() : 0;
        const QLocale italiano(QLocale::Italian, QLocale::Italy);
        FGiornoSettimana.resize(std::size_t(FGiorni));
        FIntestazioni.resize(std::size_t(FGiorni));
        for (int d = 0; d < FGiorni; ++d) {
            const QDate data = inizioMese.addDays(d);
            FGiornoSettimana[std::size_t(d)] = data.dayOfWeek();
            FIntestazioni[std::size_t(d)] = italiano.toString(data, QStringLiteral("ddd dd"));
        }
    }
    // Ends the life of the accessors that getODip() handed out, so pointers obtained before this
    // call must not be used afterwards.
    FDip.clear();
    FDip.reserve(n);
    if (dips != nullptr) {
        TJson& lista = *jArray(doc, K_Dipendenti);
        for (TJson& e : lista)
            FDip.emplace_back(e, registro);
    }
    popola();

    if (!stessaForma)
        endResetModel();
    else
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Needs FDip, FGiorni and FTipo to be set already. Sizes all the arrays afresh, fills the day
// cells, then sums them. The colour entries start as not valid, so they are worked out again the
// next time a colour is asked for.
void TGrigliaPresenzeModel::popola() {
    const std::size_t n = FDip.size();
    const std::size_t giorni = std::size_t(FGiorni);
    FOre.assign(n * giorni, 0.0);
    FOreRiga.assign(n, 0.0);
    FGiorniRiga.assign(n, 0);
    FOreColonna.assign(giorni, 0.0);
    FColoriRighe.assign(n, TColoriRiga{});
    for (std::size_t i = 0; i < n; ++i) {
        TObjDipendente& o = FDip[i];
        // The visible causale has to be chosen for the shown type before it is read. An employee
        // for whom none is found keeps a row of zeros.
        o.setVisCausaleByTipo(FTipo);
        const TJson* vis = o.JSONVisCausale();
        if (vis == nullptr)
            continue;
        const TJson* gg = jArray(*vis, K_Gg);
        if (gg == nullptr)
            continue;
        // Rows lie one after the other in FOre: with 30 days, employee 2 (counting from 0) starts
        // at element 60 and day 3 is element 62.
        double* riga = FOre.data() + i * giorni;
        std::uint32_t fatti = 0;
        for (const TJson& g : *gg) {
            const std::optional<long long> giorno = jInt(jMember(g, K_G));
            // Entries without a usable day number or outside the month are skipped, which also
            // keeps the shift and the array index below in range.
            if (!giorno || *giorno < 1 || *giorno > FGiorni)
                continue;
            const int d = int(*giorno);
            // The hours are looked up by day number and not taken from this entry, so one lookup
            // per day is enough and repeated days are skipped.
            if (fatti & bitGiorno(d))
                continue;
            fatti |= bitGiorno(d);
            riga[d - 1] = oreDaCella(oreCausaleGiorno(*vis, d));
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        sommaRiga(rigaDipendente(int(i)));
    for (int d = 1; d <= FGiorni; ++d)
        sommaColonna(colonnaGiorno(d));
}

void TGrigliaPresenzeModel::clear() {
    beginResetModel();
    // A null FDoc is what makes rowCount() and columnCount() return 0, so it has to change inside
    // the reset.
    FDoc = nullptr;
    FInizio = QDate();
    FGiorni = 0;
    FTipo = 0;
    FDip.clear();
    FOre.clear();
    FOreRiga.clear();
    FGiorniRiga.clear();
    FOreColonna.clear();
    FGiornoSettimana.clear();
    FIntestazioni.clear();
    FColoriRighe.clear();
    endResetModel();
}

// --- Model -------------------------------------------------------------------------

int TGrigliaPresenzeModel::rowCount(const QModelIndex& parent) const {
    // The grid is flat: a valid parent is a cell, and cells have no children.
    if (parent.isValid() || FDoc == nullptr)
        return 0;
    return kRigheFisse + numeroDipendenti();
}

int TGrigliaPresenzeModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || FDoc == nullptr)
        return 0;
    return kColonneFisse + FGiorni;
}

Qt::ItemFlags TGrigliaPresenzeModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant TGrigliaPresenzeModel::data(const QModelIndex& index, int role) const {
    // Turns away indexes of another model or outside the present grid before any array is read.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int r = index.row();
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return testoCella(r, c);
    case Qt::TextAlignmentRole:
        return int(grGetAlignment(r, c) | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return QBrush(grGetCellColor(r, c).sfondo);
    case Qt::ForegroundRole:
        return QBrush(grGetCellColor(r, c).testo);
    case Qt::FontRole:
        return grGetCellColor(r, c).grassetto ? FFontGrassetto : FFont;
    default:
        return {};
    }
}

// --- Rows and cells ----------------------------------------------------------------

TObjDipendente* TGrigliaPresenzeModel::getODip(int ARow) {
    // Row 2 is FDip[0], so row 5 is FDip[3]. The pointer lasts until the next mostra() or clear().
    return isRigaDipendente(ARow) ? &FDip[std::size_t(ARow - kRigheFisse)] : nullptr;
}

const TObjDipendente* TGrigliaPresenzeModel::getODip(int ARow) const {
    return isRigaDipendente(ARow) ? &FDip[std::size_t(ARow - kRigheFisse)] : nullptr;
}

bool TGrigliaPresenzeModel::IsRowSelected(int ARow) const {
    const TObjDipendente* o = getODip(ARow);
    return o != nullptr && o->Selected();
}

// Answers from the cached bits, so after a change to the document the result is current only once
// invalidaDipendente() has been called for the row.
bool TGrigliaPresenzeModel::IsFestivita(int Giorno, int ARow) const {
    if (Giorno < 1 || Giorno > FGiorni)
        return false;
    if (IsFixedRow(ARow)) {
        if (FDip.empty())
            return false;
        ARow = rigaDipendente(0);
    }
    if (!isRigaDipendente(ARow))
        return false;
    return (coloriRiga(ARow).festivi & bitGiorno(Giorno)) != 0;
}

void TGrigliaPresenzeModel::evidenziaDipendente(int ARow) {
    for (int i = 0; i < numeroDipendenti(); ++i) {
        TObjDipendente& o = FDip[std::size_t(i)];
        const int r = rigaDipendente(i);
        const bool sel = r == ARow;
        // Rows whose mark stays the same are skipped, so moving the mark from one employee to
        // another repaints two rows and not the whole grid.
        if (o.Selected() == sel)
            continue;
        o.setSelected(sel);
        Q_EMIT dataChanged(index(r, 0), index(r, kColonneFisse - 1));
    }
}

QString TGrigliaPresenzeModel::testoCella(int ARow, int ACol) const {
    // The array reads below rely on this check. It also covers the time without a document, when
    // both counts are 0.
    if (ARow < 0 || ARow >= rowCount() || ACol < 0 || ACol >= columnCount())
        return {};
    if (ARow == 0) {
        if (ACol == 0)
            return QStringLiteral("Totali");
        // Column 6 is element 1 of the totals, which is day 2. The fixed columns after the title
        // stay empty in this row.
        return isColonnaGiorno(ACol) ? testoOre(FOreColonna[std::size_t(ACol - kColonneFisse)])
                                     : QString();
    }
    if (ARow == 1) {
        static const char* const titoli[kColonneFisse] = {"Giorni", "Ore", "Cod", "Cognome",
                                                          "Nome"};
        if (ACol < kColonneFisse)
            return QString::fromLatin1(titoli[ACol]);
        return FIntestazioni[std::size_t(ACol - kColonneFisse)];
    }
    const std::size_t i = std::size_t(ARow - kRigheFisse);
    switch (ACol) {
    case 0:
        return testoConteggio(FGiorniRiga[i]);
    case 1:
        return testoOre(FOreRiga[i]);
    case 2:
        return jText(jMember(FDip[i].JSONDipendente(), K_Codice));
    case 3:
        return jText(jMember(FDip[i].JSONDipendente(), K_Cognome));
    case 4:
        return jText(jMember(FDip[i].JSONDipendente(), K_Nome));
    default:
        return testoOre(ore(ARow, ACol));
    }
}

double TGrigliaPresenzeModel::getOreFromCell(int ACol, int ARow) const {
    if (!isRigaDipendente(ARow) || !isColonnaGiorno(ACol))
        return 0.0;
    return ore(ARow, ACol);
}

void TGrigliaPresenzeModel::setOreToCellNoChk(int ACol, int ARow, double Ore) {
    if (!isRigaDipendente(ARow) || !isColonnaGiorno(ACol))
        return;
    // Goes through oreDaCella() as popola() does, so a cell refreshed here holds the same value as
    // one from a full rebuild.
    ore(ARow, ACol) = oreDaCella(Ore);
    const QModelIndex i = index(ARow, ACol);
    Q_EMIT dataChanged(i, i);
}

void TGrigliaPresenzeModel::aggiornaCella(int ACol, int ARow) {
    const TObjDipendente* o = getODip(ARow);
    if (o == nullptr || !isColonnaGiorno(ACol))
        return;
    // Column 5 is day 1: 5 - 5 + 1. The row and column sums still have to be taken afterwards with
    // RowSum() and ColSum().
    setOreToCellNoChk(ACol, ARow, o->getOreDelGiornoByTipo(ACol - kColonneFisse + 1));
}

void TGrigliaPresenzeModel::invalidaDipendente(int ARow) {
    if (!isRigaDipendente(ARow))
        return;
    FColoriRighe[std::size_t(ARow - kRigheFisse)].valido = false;
    // The header rows take their holidays from the first employee, so a change to that one
    // repaints from row 0. A change to another employee repaints its own row only.
    const int primaRiga = ARow == rigaDipendente(0) ? 0 : ARow;
    Q_EMIT dataChanged(index(primaRiga, 0), index(ARow, columnCount() - 1));
}

// --- Totals ------------------------------------------------------------------------

void TGrigliaPresenzeModel::sommaRiga(int ARow) {
    const std::size_t i = std::size_t(ARow - kRigheFisse);
    const double* riga = FOre.data() + i * std::size_t(FGiorni);
    double somma = 0.0;
    int giorni = 0;
    // Cells of 8, 0 and 4.5 give 12.5 hours over 2 days. The sum goes through arrotondaOre() once,
    // after the loop, and not at each addition.
    for (int d = 0; d < FGiorni; ++d) {
        if (riga[d] > 0.0)
            ++giorni;
        somma += riga[d];
    }
    FOreRiga[i] = arrotondaOre(somma);
    FGiorniRiga[i] = giorni;
}

void TGrigliaPresenzeModel::sommaColonna(int ACol) {
    const std::size_t d = std::size_t(ACol - kColonneFisse);
    const std::size_t giorni = std::size_t(FGiorni);
    double somma = 0.0;
    // Walks down one column: the same day of the next employee lies FGiorni elements further on.
    for (std::size_t i = 0; i < FDip.size(); ++i)
        somma += FOre[i * giorni + d];
    FOreColonna[d] = arrotondaOre(somma);
}

// Sums the row again from its cells and announces columns 0 and 1, the day count and the hours.
// The day's total in row 0 is not touched, so a changed cell needs ColSum() as well.
double TGrigliaPresenzeModel::RowSum(int ARow) {
    if (!isRigaDipendente(ARow))
        return 0.0;
    sommaRiga(ARow);
    Q_EMIT dataChanged(index(ARow, 0), index(ARow, 1));
    return FOreRiga[std::size_t(ARow - kRigheFisse)];
}

int TGrigliaPresenzeModel::RowGiorni(int ARow) const {
    return isRigaDipendente(ARow) ? FGiorniRiga[std::size_t(ARow - kRigheFisse)] : 0;
}

double TGrigliaPresenzeModel::ColSum(int ACol) {
    if (!isColonnaGiorno(ACol))
        return 0.0;
    sommaColonna(ACol);
    const QModelIndex i = index(0, ACol);
    Q_EMIT dataChanged(i, i);
    return FOreColonna[std::size_t(ACol - kColonneFisse)];
}

void TGrigliaPresenzeModel::AllSum() {
    if (FDoc == nullptr)
        return;
    for (int i = 0; i < numeroDipendenti(); ++i)
        sommaRiga(rigaDipendente(i));
    for (int d = 1; d <= FGiorni; ++d)
        sommaColonna(colonnaGiorno(d));
    // Two signals cover the totals only, columns 0 and 1 and then row 0, so that the day cells of
    // the employees are not repainted.
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 1));
    Q_EMIT dataChanged(index(0, 0), index(0, columnCount() - 1));
}

// --- Colours and alignment ---------------------------------------------------------

const TGrigliaPresenzeModel::TColoriRiga& TGrigliaPresenzeModel::coloriRiga(int ARow) const {
    // ARow must be an employee row: nothing is checked here, the callers do it. The array is
    // mutable so that this const method can fill an entry on first use.
    TColoriRiga& c = FColoriRighe[std::size_t(ARow - kRigheFisse)];
    if (c.valido)
        return c;
    const TObjDipendente& o = FDip[std::size_t(ARow - kRigheFisse)];
    c = TColoriRiga{};
    // An absent state compares unequal to any value, so such an employee counts as not locked.
    c.bloccato = jInt(jMember(o.JSONDipendente(), K_Stato)) == C_BustaEmessa;
    for (int d = 1; d <= FGiorni; ++d) {
        if (o.isFestivita(d))
            c.festivi |= bitGiorno(d);
        // Both a surplus and a shortage mark the day, since only an exact 0 counts as balanced.
        if (o.getOreOrdinarieRicalcolate(d) != 0.0)
            c.sbilanciati |= bitGiorno(d);
    }
    c.valido = true;
    return c;
}

// The first matching case wins for a day cell: locked, holiday, Sunday, Saturday, then unbalanced
// hours. An unbalanced Sunday therefore shows red on white like other Sundays, and not white on
// red. Moving a case changes what the user sees on days that match several.
TColoreCella TGrigliaPresenzeModel::grGetCellColor(int ARow, int ACol) const {
    const bool fissa = IsFixedRow(ARow) || IsFixedCol(ACol);
    TColoreCella c{fissa ? FColori.pulsante : FColori.normale, FColori.testo, false};
    if (ARow < 0 || ARow >= rowCount() || ACol < 0 || ACol >= columnCount())
        return c;
    const bool rigaDip = isRigaDipendente(ARow);
    if (isColonnaGiorno(ACol)) {
        const int giorno = ACol - kColonneFisse + 1;
        const int settimana = FGiornoSettimana[std::size_t(giorno - 1)];
        if (rigaDip && coloriRiga(ARow).bloccato) {
            c.sfondo = FColori.menu;
            c.testo = kGrigio;
        } else if (IsFestivita(giorno, ARow)) {
            c.sfondo = kBianco;
            c.testo = kBlu;
        } else if (settimana == Qt::Sunday) {
            c.testo = kRosso;
            // Header cells keep the button background at weekends and change only their text
            // colour.
            if (rigaDip)
                c.sfondo = kBianco;
        } else if (settimana == Qt::Saturday) {
            c.testo = kVerde;
            if (rigaDip)
                c.sfondo = kBianco;
        } else if (!rigaDip) {
            c.grassetto = true;
        } else if (coloriRiga(ARow).sbilanciati & bitGiorno(giorno)) {
            c.sfondo = kRosso;
            c.testo = kBianco;
        } else {
            c.sfondo = kBianco;
            c.testo = kNero;
        }
    } else {
        c.grassetto = true;
    }
    // Comes last so that the mark of the selected employee replaces the colours set above. The
    // bold weight of the fixed columns stays.
    if (rigaDip && IsFixedCol(ACol)) {
        if (IsRowSelected(ARow)) {
            c.sfondo = FColori.evidenziato;
            c.testo = kBianco;
        } else {
            c.sfondo = FColori.pulsante;
            c.testo = kNero;
        }
    }
    return c;
}

Qt::Alignment TGrigliaPresenzeModel::grGetAlignment(int ARow, int ACol) const {
    // The two header rows are tested before the columns, so the titles above surname and name are
    // centred although the names themselves are aligned left.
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

// Gives the same text and colours as data() without a call per role. The alignment is the
// horizontal one only: data() adds the vertical centring itself.
TGrigliaPresenzeModel::TCella TGrigliaPresenzeModel::cella(int ARow, int ACol) const {
    return TCella{testoCella(ARow, ACol), grGetCellColor(ARow, ACol), grGetAlignment(ARow, ACol)};
}
