// The grids' month calendar, day colours (holidays, unbalanced days, locked employees), cell
// data for the view, and typed hours checked and handed to the write operation.

#include "presenze/griglie/GrigliaModel.h"

#include "presenze/model/ObjDipendenteU.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/model/presenzedoc.h"
#include "JSON/userinterface.h"

#include <QApplication>
#include <QBrush>
#include <QLocale>
#include <QPalette>
#include <QStringList>

#include <algorithm>
#include <iterator>

// Supplies what the hour grids share: system colours, the month's calendar, the answers to Qt's
// roles and the way of an edit to the document. data() builds its answers from the cell, name and
// hours methods that each grid implements. An edit runs from setData() through grCellValidate()
// and setOreToCell() to the TScritturaOre object, and the document's signals come back through
// handlers that the grids override. While a gesture of the writer is open, changes passed to
// annuncia() are merged and held until it closes. A grid therefore needs a document to show hours
// and a writer to accept them.
TColoriSistema TColoriSistema::daPalette() {
    const QPalette p = QApplication::palette();
    TColoriSistema c;
    c.menu = QApplication::palette("QMenu").color(QPalette::Window);
    c.evidenziato = p.color(QPalette::Highlight);
    c.pulsante = p.color(QPalette::Button);
    c.normale = p.color(QPalette::Base);
    c.testo = p.color(QPalette::Text);
    // The border of an active window: the style's dark frame shade.
    c.bordoAttivo = p.color(QPalette::Active, QPalette::Mid);
    return c;
}

QString testoOre(double ore) {
    if (!(ore > 0.0))
        return {};
    return QString::number(ore, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString testoConteggio(int n) {
    return n > 0 ? QString::number(n) : QString();
}

TGrigliaModel::TGrigliaModel(QObject* parent) : QAbstractTableModel(parent) {
    // Prepares the bold font too, so both fonts exist before a view asks for the first cell.
    setFont(QApplication::font());
}

// Day d is stored at index d - 1. An invalid date gives 0 days and empties both arrays, which is
// how a grid drops its month.
void TGrigliaModel::impostaMese(const QDate& inizio) {
    FInizio = inizio;
    FGiorni = inizio.isValid() ? inizio.daysInMonth() : 0;
    // Day names are Italian whatever the system's locale.
    const QLocale italiano(QLocale::Italian, QLocale::Italy);
    FGiornoSettimana.resize(std::size_t(FGiorni));
    FIntestazioni.resize(std::size_t(FGiorni));
    for (int d = 0; d < FGiorni; ++d) {
        const QDate data = FInizio.addDays(d);
        FGiornoSettimana[std::size_t(d)] = data.dayOfWeek();
        FIntestazioni[std::size_t(d)] = italiano.toString(data, QStringLiteral("ddd dd"));
    }
}

// In the record, bit d stands for day d. Only bits of days in the shown month are carried over, so
// a 30-day month ignores bit 31.
std::uint32_t TGrigliaModel::giorniFestivi(const TDipendenteCompatto& o) const {
    std::uint32_t bit = 0;
    for (int d = 1; d <= FGiorni; ++d) {
        if ((o.festivi >> d) & 1u)
            bit |= bitGiorno(d);
    }
    return bit;
}

// Any remainder other than exactly zero marks the day, whether hours are in excess or short.
std::uint32_t TGrigliaModel::giorniSbilanciati(const TDipendenteCompatto& o) const {
    std::uint32_t bit = 0;
    for (int d = 1; d <= FGiorni; ++d) {
        if (o.oreOrdinarieRicalcolate(d) != 0.0)
            bit |= bitGiorno(d);
    }
    return bit;
}

bool TGrigliaModel::isBloccato(const TDipendenteCompatto& o) {
    return o.stato == C_BustaEmessa;
}

QString TGrigliaModel::descrizioneGiorno(int giorno, bool bloccato, bool festivo,
                                         bool sbilanciato) const {
    // The lock is told in addition to the day, while holiday, Sunday, Saturday and imbalance
    // exclude one another in that order. A locked employee's Sunday gives two parts joined by ";
    // ", and an imbalance on that Sunday is not mentioned.
    QStringList d;
    const int settimana = giornoSettimana(giorno);
    if (bloccato)
        d << QStringLiteral("dipendente bloccato: busta paga già emessa");
    if (festivo)
        d << QStringLiteral("festivo");
    else if (settimana == Qt::Sunday)
        d << QStringLiteral("domenica");
    else if (settimana == Qt::Saturday)
        d << QStringLiteral("sabato");
    else if (sbilanciato)
        d << QStringLiteral("ore ordinarie che non tornano con le ore lavorabili");
    return d.join(QStringLiteral("; "));
}

void TGrigliaModel::setColoriSistema(const TColoriSistema& colori) {
    FColori = colori;
    // An empty grid has no valid corner indexes to announce.
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                           {Qt::BackgroundRole, Qt::ForegroundRole});
}

void TGrigliaModel::setFont(const QFont& font) {
    FFont = font;
    // The bold variant is derived once here, not for each cell that data() serves.
    FFontGrassetto = font;
    FFontGrassetto.setBold(true);
}

QVariant TGrigliaModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int r = index.row();
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return cella(r, c).testo;
    case Qt::AccessibleTextRole:
        return nomeAccessibile(r, c);
    case Qt::AccessibleDescriptionRole:
    case Qt::ToolTipRole: {
        const QString d = descrizioneCella(r, c);
        // An invalid QVariant, not an empty string, tells the view that there is no tooltip.
        return d.isEmpty() ? QVariant() : QVariant(d);
    }
    case Qt::EditRole:
        // The hours as a number; the display text is "7,50".
        if (const std::optional<double> ore = oreCella(r, c))
            return *ore;
        // Cells that hold no hours, such as headings and codes, hand over their display text.
        return cella(r, c).testo;
    case Qt::TextAlignmentRole:
        // Grids choose only the horizontal alignment; vertical centring is added here for all
        // cells.
        return int(cella(r, c).allineamento | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return QBrush(cella(r, c).colore.sfondo);
    case Qt::ForegroundRole:
        return QBrush(cella(r, c).colore.testo);
    case Qt::FontRole:
        return cella(r, c).colore.grassetto ? fontGrassetto() : fontNormale();
    default:
        return {};
    }
}

bool TGrigliaModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Edits count only for the edit role, on a cell whose flags allow it, and with a writer
    // present.
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid) ||
        !(flags(index) & Qt::ItemIsEditable) || FScrittore == nullptr)
        return false;
    grCellValidate(index.row(), index.column(), value.toString());
    // True means the entry was dealt with, not that hours were stored: a refused text has already
    // been reported to the user. No dataChanged is sent from here.
    return true;
}

void TGrigliaModel::grCellValidate(int ARow, int ACol, const QString& Value) {
    // "7.5" and "7,5" alike; an exponent, a value past a day's hours or one that is not
    // finite are not hours: nothing is written, the cell keeps showing what the document
    // holds.
    const std::optional<double> ore = oreDaTesto(Value);
    // Parsing is tested first, since the range check needs a value. Either failure ends in the
    // message and leaves the document untouched.
    if (!ore || !isOreAmmesse(*ore)) {
        TUserInterface::current().messageBox(
            TUserInterface::Kind::Error,
            QStringLiteral("\"%1\" non è un numero di ore valido.").arg(Value), TUserInterface::Ok);
        return;
    }
    // Typed hours follow regoleDigitate(), those passed to scriviOre() follow regoleRiempite(), so
    // a grid can treat the two differently.
    setOreToCell(ARow, ACol, *ore, regoleDigitate());
}

void TGrigliaModel::scriviOre(int ARow, int ACol, double ore) {
    setOreToCell(ARow, ACol, ore, regoleRiempite());
}

void TGrigliaModel::setScrittore(TScritturaOre* scrittore) {
    // The old writer's signals are cut first, so that it can no longer open or close a gesture on
    // this grid.
    for (const QMetaObject::Connection& c : FConnessioniScrittore)
        disconnect(c);
    FConnessioniScrittore.clear();
    // The closing signal of the old writer will not arrive any more, so what it left waiting is
    // sent now. FInGesto must fall as well, or annuncia() would go on holding changes back.
    annunciaRinviati();
    FInGesto = false;
    FScrittore = scrittore;
    if (scrittore == nullptr)
        return;
    FConnessioniScrittore = {
        connect(scrittore, &TScritturaOre::gestoIniziato, this, [this] { FInGesto = true; }),
        connect(scrittore, &TScritturaOre::gestoInChiusura, this,
                [this] {
                    // Cleared before the held changes are sent, so that a change announced by a
                    // slot during that time goes out directly and is not queued again.
                    FInGesto = false;
                    annunciaRinviati();
                }),
    };
}

// Ranges are grouped by column pair, each group mapping first row to last row. Ranges in a group
// never overlap or touch, since a new one absorbs its neighbours. With 2-4 and 8-9 held, adding
// 5-7 joins the first into 2-7, then the second, leaving 2-9.
void TGrigliaModel::annuncia(int r0, int c0, int r1, int c1) {
    if (!FInGesto) {
        Q_EMIT dataChanged(index(r0, c0), index(r1, c1));
        return;
    }
    std::map<int, int>& righe = FRinviati[{c0, c1}];
    auto it = righe.upper_bound(r0);
    if (it != righe.begin()) {
        const auto prima = std::prev(it);
        // The + 1 also joins ranges that merely touch: 2-4 takes in one that starts at 5.
        if (prima->second + 1 >= r0) {
            r0 = prima->first;
            r1 = std::max(r1, prima->second);
            it = righe.erase(prima);
        }
    }
    // r1 may grow with each range absorbed, so the test is repeated against the new end.
    while (it != righe.end() && it->first <= r1 + 1) {
        r1 = std::max(r1, it->second);
        it = righe.erase(it);
    }
    // The key is free here: a range that started at r0 was merged and erased above.
    righe.emplace(r0, r1);
}

// The queue is emptied before anything is sent, so slots that call annuncia() cannot alter the map
// being walked.
void TGrigliaModel::annunciaRinviati() {
    const auto rinviati = std::exchange(FRinviati, {});
    const int nRighe = rowCount();
    const int nColonne = columnCount();
    for (const auto& [colonne, righe] : rinviati) {
        // The grid may have shrunk since the range was noted. A range reaching past its present
        // size is dropped whole: rows 4-9 are not announced in a grid of 8 rows.
        if (colonne.second >= nColonne)
            continue;
        for (const auto& [r0, r1] : righe) {
            if (r1 < nRighe)
                Q_EMIT dataChanged(index(r0, colonne.first), index(r1, colonne.second));
        }
    }
}

void TGrigliaModel::preparaScrittura(int r0, int r1, int c0, int c1) {
    if (FDocumento == nullptr || FScrittore == nullptr)
        return;
    std::vector<int> dipendenti;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            // Cells without an address, such as headings and fixed columns, are passed over.
            const std::optional<TIndirizzoCella> a = indirizzo(r, c);
            const TDipendenteCompatto* o = a ? FDocumento->compatto(a->dipendente) : nullptr;
            if (o != nullptr && o->modificabile) {
                dipendenti.push_back(a->dipendente);
                // One modifiable cell is enough for a row. Rows are not compared with each other,
                // so a grid whose rows all belong to one employee lists that employee once per
                // row.
                break;
            }
        }
    }
    FDocumento->preparaScrittura(dipendenti);
}

void TGrigliaModel::setOreToCell(int ARow, int ACol, double Ore, TRegoleGriglia regole) {
    // A cell that cannot be addressed, or a missing writer, ends the call without a message.
    const std::optional<TCellaOre> cella = cellaOre(ARow, ACol);
    if (FScrittore == nullptr || !cella)
        return;
    // The named object lives until the method returns, so the write below happens within its
    // lifetime.
    const TScritturaOre::TGesto gesto(*FScrittore);
    FScrittore->scrivi(*cella, Ore, regole);
}

// Returns the first reason that applies, from the cell to the employee to the day; an empty string
// means no objection. Zero hours pass even on a day without contract, so such a cell can still be
// emptied.
QString TGrigliaModel::motivoRifiuto(int ARow, int ACol, double ore) const {
    const std::optional<TIndirizzoCella> a = indirizzo(ARow, ACol);
    const TDipendenteCompatto* o =
        a && FDocumento != nullptr ? FDocumento->compatto(a->dipendente) : nullptr;
    if (o == nullptr)
        return QStringLiteral("fuori dalla griglia");
    if (!o->modificabile)
        return QStringLiteral("dipendente non modificabile");
    // A day of the period that the employee's plan has (isGiornoModificabile).
    const QDate data = FInizio.addDays(a->giorno - 1);
    // Bit n of conPiano stands for day n of the month. Without a period, no day is modifiable.
    if (!FPeriodo || !FPeriodo->contiene(data) || ((o->conPiano >> data.day()) & 1u) == 0)
        return QStringLiteral("giorno fuori dal periodo modificabile");
    // Hours on a day without contract are not stored: told, not lost silently.
    if (ore > 0 && ((o->conContratto >> a->giorno) & 1u) == 0)
        return QStringLiteral("giorno senza contratto");
    return {};
}

QString TGrigliaModel::posizioneColonna(int ACol) const {
    if (ACol >= columnCount())
        return QStringLiteral("oltre l'ultimo giorno");
    // Days and columns are counted from 1: with 4 fixed columns, column 6 is "giorno 3" and column
    // 1 is "colonna 2".
    if (ACol >= colonneFisse())
        return QStringLiteral("giorno %1").arg(ACol - colonneFisse() + 1);
    return QStringLiteral("colonna %1").arg(ACol + 1);
}

void TGrigliaModel::setDocumento(TDocumentoPresenze* documento) {
    // Setting the same document again keeps the rows and the connections.
    if (documento == FDocumento)
        return;
    for (const QMetaObject::Connection& c : FConnessioni)
        disconnect(c);
    FConnessioni.clear();
    // Runs while FDocumento still points to the old document, so the grid lets go of its accessors
    // before the pointer changes.
    clear();
    FDocumento = documento;
    if (documento == nullptr)
        return;
    using D = TDocumentoPresenze;
    // The signals are passed on to virtual handlers, so each grid reacts by overriding them. The
    // connections are kept so that they can be cut when the document changes.
    FConnessioni = {
        connect(documento, &D::documentoInSostituzione, this,
                [this] { documentoInSostituzione(); }),
        connect(documento, &D::documentoSostituito, this, [this] { documentoSostituito(); }),
        connect(documento, &D::oreGiornoModificate, this,
                [this](int dipendente, int giorno) { oreGiornoModificate(dipendente, giorno); }),
        connect(documento, &D::causaliDipendenteModificate, this,
                [this](int dipendente) { causaliDipendenteModificate(dipendente); }),
        connect(documento, &D::datiDipendenteModificati, this,
                [this](int dipendente) { datiDipendenteModificati(dipendente); }),
        connect(documento, &QObject::destroyed, this,
                [this] {
                    FConnessioni.clear();
                    // Must be null before clear() runs. destroyed is sent from the QObject
                    // destructor, when the document's own part is already gone, and the
                    // per-employee grid's rebuild would otherwise call isCaricato() on it.
                    FDocumento = nullptr;
                    clear();
                }),
    };
}
