// The register's rows as texts and sort keys, the note written back, the summary line, the rows
// as CSV, and the filter by state and searched text.

#include "presenze/registro/RegistroMeseModel.h"

#include "presenze/model/appunti.h"
#include "JSON/conteggio.h"
#include "JSON/formatoitaliano.h"

namespace {

QString quando(const QDateTime& t) {
    // Shared by the last save and last operation columns, so both show a time in the same form.
    return testoDataOra(t);
}

QVariant numero(const std::optional<int>& n) {
    // A missing number becomes an invalid QVariant, not 0: the cell stays blank, and ordine() can
    // tell "no figure" from a counted zero.
    return n ? QVariant(*n) : QVariant();
}

const std::optional<TEventoLavoro>& salvataggio(const TRigaRegistro& r) {
    // The function returns a reference, so the empty case needs an object that outlives the call;
    // a temporary optional here would dangle.
    static const std::optional<TEventoLavoro> nessuno;
    return r.riepilogo ? r.riepilogo->ultimoSalvataggio : nessuno;
}

// The anomalies of the later of the last save and the last review.
std::optional<int> anomalie(const TRigaRegistro& r) {
    if (!r.riepilogo)
        return std::nullopt;
    const auto& s = r.riepilogo->ultimoSalvataggio;
    const auto& v = r.riepilogo->ultimaVerifica;
    // On equal times the review wins. With a save at 10:00 counting 3 and a review at 11:00
    // counting 0 the result is 0; a further save at 12:00 brings back the save's own count. The
    // later event decides even when it holds no count: the older figure is not used in its place.
    if (v && (!s || v->quando >= s->quando))
        return v->anomalie;
    return s ? s->anomalie : std::nullopt;
}

// A cell of the CSV file: a number as it is, any other value as a text that a spreadsheet
// never takes for a formula.
QString campoCsv(const QVariant& valore) {
    switch (valore.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return valore.toString();
    default:
        break;
    }
    // An invalid value, such as a missing count, also ends here and is written as an empty text.
    return appunti::campoTesto(valore.toString(), QLatin1Char(';'));
}

} // namespace

TRegistroMeseModel::TRegistroMeseModel(QObject* parent) : QAbstractTableModel(parent) {}

void TRegistroMeseModel::imposta(std::vector<TRigaRegistro> righe) {
    // The reset makes attached views drop their indexes and selection, so row numbers taken before
    // this call must not be used after it.
    beginResetModel();
    FRighe = std::move(righe);
    endResetModel();
}

// Counts all the rows held, whatever a filter hides. The anomaly count is independent of the
// state: a saved row with 2 anomalies adds one to both the first and the last figure.
QString TRegistroMeseModel::riepilogo() const {
    int salvate = 0, inCorso = 0, conAnomalie = 0;
    for (const TRigaRegistro& r : FRighe) {
        if (r.stato == TStatoLavoro::Salvato || r.stato == TStatoLavoro::LavoriChiusi)
            ++salvate;
        if (r.stato == TStatoLavoro::InCorso)
            ++inCorso;
        if (anomalie(r).value_or(0) > 0)
            ++conAnomalie;
    }
    return QStringLiteral("%1 su %2, %3 in corso, %4 con anomalie")
        .arg(conteggio(salvate, QStringLiteral("azienda salvata"),
                       QStringLiteral("aziende salvate")))
        .arg(FRighe.size())
        .arg(inCorso)
        .arg(conAnomalie);
}

// Reads through the model it is given, so passing the filter exports just the rows it lets
// through, in its order. Cells come from the display role, with numbers still typed as numbers for
// campoCsv().
QString TRegistroMeseModel::comeCsv(const QAbstractItemModel& vista) {
    QStringList righe;
    QStringList campi;
    for (int c = 0; c < vista.columnCount(); ++c)
        campi << campoCsv(vista.headerData(c, Qt::Horizontal));
    righe << campi.join(QLatin1Char(';'));
    for (int r = 0; r < vista.rowCount(); ++r) {
        campi.clear();
        for (int c = 0; c < vista.columnCount(); ++c)
            campi << campoCsv(vista.index(r, c).data());
        righe << campi.join(QLatin1Char(';'));
    }
    // The last line is ended too; with no rows the result is the header line alone.
    return righe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

int TRegistroMeseModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(FRighe.size());
}

int TRegistroMeseModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cColonne;
}

QVariant TRegistroMeseModel::testo(const TRigaRegistro& r, int colonna) const {
    const auto& s = salvataggio(r);
    switch (colonna) {
    case cAzienda:
        return r.descrizione;
    case cStato:
        return testoStato(r.stato);
    case cUltimoSalvataggio:
        return s ? quando(s->quando) : QString();
    case cUtente:
        return s ? s->utente : QString();
    case cDipendenti:
        // Blank in two cases: the month has no save, or its save carries no figure.
        return s ? numero(s->dipendenti) : QVariant();
    case cModificati:
        return s ? numero(s->modificati) : QVariant();
    case cAnomalie:
        return numero(anomalie(r));
    case cUltimaOperazione:
        if (r.riepilogo && r.riepilogo->ultimoEvento)
            return QString(testoEvento(r.riepilogo->ultimoEvento->tipo) + QLatin1Char(' ') +
                           quando(r.riepilogo->ultimoEvento->quando));
        return QString();
    case cNota:
        return r.riepilogo ? r.riepilogo->nota : QString();
    case cEsito:
        return r.esito ? r.esito->testo : QString();
    default:
        break;
    }
    return {};
}

QVariant TRegistroMeseModel::ordine(const TRigaRegistro& r, int colonna) const {
    const auto& s = salvataggio(r);
    switch (colonna) {
    // Company 12 with unit -1 gives 12000000000, with unit 0 12000000001 and with unit 3
    // 12000000004, all below company 13. The 64-bit type is needed because such keys do not fit an
    // int.
    case cAzienda:
        // Companies by code, each followed by its units.
        return qint64(r.azienda) * 1'000'000'000LL + qMax(r.unita, -1) + 1;
    case cStato:
        return int(r.stato);
    case cUltimoSalvataggio:
        // The time itself is the key, so the order does not depend on how the text writes dates.
        return s ? s->quando : QDateTime();
    case cUltimaOperazione:
        return r.riepilogo && r.riepilogo->ultimoEvento ? r.riepilogo->ultimoEvento->quando
                                                        : QDateTime();
    case cDipendenti:
    case cModificati:
    case cAnomalie: {
        // Rows without a figure after those with one.
        const QVariant n = testo(r, colonna);
        // The -1 keeps a missing figure apart from a real 0 and below it, so it comes last in
        // descending order.
        return n.isValid() ? n.toInt() : -1;
    }
    default:
        break;
    }
    // The remaining columns sort by their text, lowered so that case does not split equal words.
    return testo(r, colonna).toString().toLower();
}

QVariant TRegistroMeseModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(FRighe.size()))
        return {};
    const TRigaRegistro& r = FRighe[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    // The edit role gives the same text as the display, so editing a note starts from the current
    // one.
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
        return testo(r, index.column());
    case RuoloOrdine:
        return ordine(r, index.column());
    case RuoloStato:
        return int(r.stato);
    case Qt::ToolTipRole:
        // A batch's failure may be longer than its column.
        if (index.column() == cEsito && r.esito)
            return r.esito->testo;
        break;
    case Qt::TextAlignmentRole:
        // This range test relies on the count columns being adjacent; a column placed between them
        // would be right-aligned too.
        if (index.column() >= cDipendenti && index.column() <= cAnomalie)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    default:
        break;
    }
    return {};
}

QVariant TRegistroMeseModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers are left to the base class, which numbers the rows from 1.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case cAzienda:
        return QStringLiteral("Azienda");
    case cStato:
        return QStringLiteral("Stato");
    case cUltimoSalvataggio:
        return QStringLiteral("Ultimo salvataggio");
    case cUtente:
        return QStringLiteral("Utente");
    case cDipendenti:
        return QStringLiteral("Dipendenti");
    case cModificati:
        return QStringLiteral("Modificati");
    case cAnomalie:
        return QStringLiteral("Anomalie");
    case cUltimaOperazione:
        return QStringLiteral("Ultima operazione");
    case cNota:
        return QStringLiteral("Nota");
    case cEsito:
        return QStringLiteral("Esito");
    default:
        break;
    }
    return {};
}

Qt::ItemFlags TRegistroMeseModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Notes can be edited only once a function to write them has been set; setData() checks the
    // same condition.
    if (index.isValid() && index.column() == cNota && FScriviNota)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TRegistroMeseModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() != cNota || !FScriviNota ||
        index.row() >= int(FRighe.size()))
        return false;
    TRigaRegistro& r = FRighe[size_t(index.row())];
    const QString nota = value.toString().trimmed();
    // An unchanged note counts as success without being written again, so closing the editor with
    // only outer spaces added writes nothing.
    if (r.riepilogo && r.riepilogo->nota == nota)
        return true;
    // The note is written out before the row changes: if that fails, the row keeps its old note
    // and the view is not notified.
    if (!FScriviNota(r, nota))
        return false;
    // A row without a summary gets one to hold the note. A negative unit is stored as 0 there,
    // while the row keeps its own value, which ordine() uses.
    if (!r.riepilogo) {
        r.riepilogo.emplace();
        r.riepilogo->azienda = r.azienda;
        r.riepilogo->unita = qMax(r.unita, 0);
    }
    r.riepilogo->nota = nota;
    Q_EMIT dataChanged(index, index);
    return true;
}

TFiltroRegistro::TFiltroRegistro(QObject* parent) : QSortFilterProxyModel(parent) {
    setSortRole(TRegistroMeseModel::RuoloOrdine);
    // Rows are not sorted or filtered again whenever the source data changes, so a row stays in
    // place while its note is edited.
    setDynamicSortFilter(false);
}

void TFiltroRegistro::setStato(std::optional<TStatoLavoro> stato) {
    // An empty optional lifts the condition on the state.
    FStato = stato;
    invalidateFilter();
}

void TFiltroRegistro::setCerca(const QString& testo) {
    // Trimmed so that a search of only spaces counts as empty and hides nothing.
    FCerca = testo.trimmed();
    invalidateFilter();
}

bool TFiltroRegistro::filterAcceptsRow(int row, const QModelIndex& parent) const {
    // Both tests read the company column: the state has its own role there, and the search looks
    // at the description alone, not at notes or users. A row must pass both.
    const QModelIndex i = sourceModel()->index(row, TRegistroMeseModel::cAzienda, parent);
    if (FStato && i.data(TRegistroMeseModel::RuoloStato).toInt() != int(*FStato))
        return false;
    return FCerca.isEmpty() || i.data().toString().contains(FCerca, Qt::CaseInsensitive);
}
