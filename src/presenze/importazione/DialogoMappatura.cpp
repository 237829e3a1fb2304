// The mapping dialog's preview of the file's first rows, its choices of layout and columns,
// and the mapping read back from them.

#include "presenze/importazione/DialogoMappatura.h"

#include "JSON/conteggio.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Rows of the file shown.
constexpr int kRigheMostrate = 20;

// Selects the entry whose item data is `colonna`, since a column's position in the list is one
// more than its number. findData gives -1 for a column the sheet lacks, and the choice then falls
// back to entry 0, "(nessuna)": column 7 in a sheet of five columns ends up there.
void scegli(QComboBox* combo, int colonna) {
    const int i = combo->findData(colonna);
    combo->setCurrentIndex(i < 0 ? 0 : i);
}

} // namespace

// Builds the controls, fills them from the sheet that `proposta` names and sets the proposal on
// them, and only then connects their signals. The sheet has to come before the mapping, because
// setMappatura() can pick only columns that mostraFoglio() has already put in the lists.
TDialogoMappatura::TDialogoMappatura(const TCartella& cartella, const TMappaturaImport& proposta,
                                     const QDate& mese, const QString& nomeFile, QWidget* parent)
    : QDialog(parent), FCartella(cartella), FMese(mese), FNomeFile(nomeFile) {
    setObjectName(QStringLiteral("DialogoMappatura"));
    setWindowTitle(QStringLiteral("Importa da file: colonne"));
    setAccessibleName(windowTitle());

    lbFile = new QLabel(this);
    cbFoglio = new QComboBox(this);
    cbFoglio->setObjectName(QStringLiteral("cbFoglio"));
    // The entries follow the order of `cartella.fogli`, so the index of this list is the index
    // mostraFoglio() takes.
    for (const TFoglio& f : cartella.fogli)
        cbFoglio->addItem(f.nome.isEmpty() ? QStringLiteral("(unico)") : f.nome);
    cbFoglio->setEnabled(cartella.fogli.size() > 1);
    rbPerGiorno =
        new QRadioButton(QStringLiteral("Una riga per dipendente, giorno e causale"), this);
    rbPerGiorno->setObjectName(QStringLiteral("rbPerGiorno"));
    rbInColonna = new QRadioButton(
        QStringLiteral("Una riga per dipendente e causale, giorni in colonna"), this);
    rbInColonna->setObjectName(QStringLiteral("rbInColonna"));
    rbTimbrature = new QRadioButton(
        QStringLiteral("Timbrature: una riga per timbratura (anche il registro dell'orologio)"),
        this);
    rbTimbrature->setObjectName(QStringLiteral("rbTimbrature"));
    for (QRadioButton* rb : {rbPerGiorno, rbInColonna, rbTimbrature})
        rb->setAccessibleName(rb->text());
    // The group is exclusive, so checking one layout clears the others. mappatura() relies on it:
    // when neither of the first two is checked, it takes the layout to be punches.
    auto* gruppo = new QButtonGroup(this);
    gruppo->addButton(rbPerGiorno);
    gruppo->addButton(rbInColonna);
    gruppo->addButton(rbTimbrature);

    sbIntestazione = new QSpinBox(this);
    sbIntestazione->setObjectName(QStringLiteral("sbIntestazione"));
    // Shown in place of the minimum, 0, which mappatura() turns into -1, no header row.
    sbIntestazione->setSpecialValueText(QStringLiteral("nessuna"));
    const auto combo = [&](const char* nome) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(nome));
        return c;
    };
    cbDipendente = combo("cbDipendente");
    cbData = combo("cbData");
    cbCausale = combo("cbCausale");
    cbOre = combo("cbOre");
    cbOra = combo("cbOra");
    cbVerso = combo("cbVerso");
    lbGiorni = new QLabel(this);
    lbGiorni->setObjectName(QStringLiteral("lbGiorni"));

    auto* campi = new QFormLayout;
    const auto riga = [&](const QString& etichetta, QWidget* w) {
        w->setAccessibleName(etichetta);
        campi->addRow(etichetta, w);
    };
    riga(QStringLiteral("Foglio"), cbFoglio);
    riga(QStringLiteral("Riga di intestazione"), sbIntestazione);
    riga(QStringLiteral("Dipendente (codice o codice fiscale)"), cbDipendente);
    riga(QStringLiteral("Causale (codice)"), cbCausale);
    riga(QStringLiteral("Data o giorno (timbrature: data, o data e ora)"), cbData);
    riga(QStringLiteral("Ore"), cbOre);
    riga(QStringLiteral("Giorni in colonna"), lbGiorni);
    riga(QStringLiteral("Ora della timbratura (se separata dalla data)"), cbOra);
    riga(QStringLiteral("Verso (entrata o uscita)"), cbVerso);

    // The rules of punches, with their defaults until the company keeps its own.
    gbRegole = new QGroupBox(QStringLiteral("Regole delle timbrature"), this);
    gbRegole->setObjectName(QStringLiteral("gbRegole"));
    gbRegole->setAccessibleName(gbRegole->title());
    auto* formaRegole = new QFormLayout(gbRegole);
    // Adds a labelled number to the form of rules. The range also bounds what setRegole() can
    // show: QSpinBox clamps, so a value of 90 set on a field that ends at 60 is shown, and read
    // back by regole(), as 60.
    const auto numero = [&](const char* nome, const QString& etichetta, int minimo, int massimo,
                            const QString& suffisso) {
        auto* sb = new QSpinBox(gbRegole);
        sb->setObjectName(QLatin1String(nome));
        sb->setRange(minimo, massimo);
        sb->setSuffix(suffisso);
        sb->setAccessibleName(etichetta);
        formaRegole->addRow(etichetta, sb);
        return sb;
    };
    const QString minuti = QStringLiteral(" min");
    sbDoppia = numero("sbDoppia", QStringLiteral("Timbrature doppie entro"), 0, 60, minuti);
    sbRiposo =
        numero("sbRiposo", QStringLiteral("Nuovo turno dopo un riposo di"), 1, 24 * 60, minuti);
    sbTurnoMassimo =
        numero("sbTurnoMassimo", QStringLiteral("Turno più lungo"), 60, 48 * 60, minuti);
    cbArrotondamento = new QComboBox(gbRegole);
    cbArrotondamento->setObjectName(QStringLiteral("cbArrotondamento"));
    // Each entry carries the enum's value as its data: setRegole() finds the entry by it and
    // regole() casts it back, so the order of the entries can change freely.
    cbArrotondamento->addItem(QStringLiteral("Nessuno"),
                              int(TRegoleTimbrature::TArrotondamento::Nessuno));
    cbArrotondamento->addItem(QStringLiteral("Entrate in su, uscite in giù"),
                              int(TRegoleTimbrature::TArrotondamento::EntrateSuUsciteGiu));
    cbArrotondamento->addItem(QStringLiteral("Al più vicino"),
                              int(TRegoleTimbrature::TArrotondamento::AlPiuVicino));
    cbArrotondamento->setAccessibleName(QStringLiteral("Arrotondamento"));
    formaRegole->addRow(cbArrotondamento->accessibleName(), cbArrotondamento);
    cbIntervallo = new QComboBox(gbRegole);
    cbIntervallo->setObjectName(QStringLiteral("cbIntervallo"));
    // The only intervals on offer. The item data is the number of minutes, which regole() reads
    // without parsing the text.
    for (int i : {5, 10, 15})
        cbIntervallo->addItem(QString::number(i) + minuti, i);
    cbIntervallo->setAccessibleName(QStringLiteral("Intervallo di arrotondamento"));
    formaRegole->addRow(cbIntervallo->accessibleName(), cbIntervallo);
    // The top is 14 because the tolerance stays below the interval and the longest interval is 15;
    // regole() lowers it further for the shorter ones.
    sbTolleranza = numero("sbTolleranza", QStringLiteral("Tolleranza"), 0, 14, minuti);
    sbPausaDopo =
        numero("sbPausaDopo", QStringLiteral("Pausa automatica dopo"), 0, 24 * 60, minuti);
    sbPausaMinuti =
        numero("sbPausaMinuti", QStringLiteral("Pausa automatica di"), 0, 4 * 60, minuti);
    // Stands for 0, the minimum; the two causale fields below use their 0 in the same way, each
    // with its own text.
    sbPausaMinuti->setSpecialValueText(QStringLiteral("nessuna"));
    sbCausale = numero("sbCausale", QStringLiteral("Causale delle ore"), 0, 999999, {});
    sbCausale->setSpecialValueText(QStringLiteral("la prima di ore ordinarie"));
    sbCausaleEccedenza =
        numero("sbCausaleEccedenza", QStringLiteral("Causale delle ore oltre le lavorabili"), 0,
               999999, {});
    sbCausaleEccedenza->setSpecialValueText(QStringLiteral("nessuna"));
    leCodiciVerso = new QLineEdit(gbRegole);
    leCodiciVerso->setObjectName(QStringLiteral("leCodiciVerso"));
    leCodiciVerso->setPlaceholderText(QStringLiteral("es. 4=E, 5=U"));
    leCodiciVerso->setAccessibleName(QStringLiteral("Codici del verso dell'orologio"));
    formaRegole->addRow(leCodiciVerso->accessibleName(), leCodiciVerso);
    lbCodiciVerso = new QLabel(gbRegole);
    lbCodiciVerso->setObjectName(QStringLiteral("lbCodiciVerso"));
    formaRegole->addRow(QString(), lbCodiciVerso);

    FRighe = new QStandardItemModel(this);
    FVista = new QTableView(this);
    FVista->setObjectName(QStringLiteral("grRigheFile"));
    FVista->setAccessibleName(QStringLiteral("Prime righe del file"));
    FVista->setModel(FRighe);
    FVista->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* pulsanti = new QDialogButtonBox(this);
    btContinua = pulsanti->addButton(QStringLiteral("Continua"), QDialogButtonBox::AcceptRole);
    btContinua->setObjectName(QStringLiteral("btContinua"));
    QPushButton* annulla =
        pulsanti->addButton(QStringLiteral("Annulla"), QDialogButtonBox::RejectRole);
    annulla->setObjectName(QStringLiteral("btAnnulla"));
    for (QPushButton* b : {btContinua, annulla})
        b->setAccessibleName(b->text());
    connect(pulsanti, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pulsanti, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbFile);
    layout->addWidget(rbPerGiorno);
    layout->addWidget(rbInColonna);
    layout->addWidget(rbTimbrature);
    auto* centro = new QHBoxLayout;
    centro->addLayout(campi, 1);
    centro->addWidget(gbRegole);
    layout->addLayout(centro);
    layout->addWidget(FVista, 1);
    layout->addWidget(pulsanti);
    resize(1000, 700);

    int primo = 0;
    // The first sheet of the proposed name wins, and sheet 0 is shown when there is none.
    for (int i = 0; i < int(cartella.fogli.size()); ++i) {
        if (cartella.fogli[std::size_t(i)].nome == proposta.foglio) {
            primo = i;
            break;
        }
    }
    // Set before the list is connected: its handler would otherwise replace `proposta` with a
    // mapping recognised afresh from the sheet.
    cbFoglio->setCurrentIndex(primo);
    mostraFoglio(primo);
    setMappatura(proposta);
    // Connected only now, so that filling the controls above does not run aggiorna() for each
    // value. The list of sheets is left out because a change there has to refill the columns
    // first, in its own handler below.
    for (QComboBox* c :
         {cbDipendente, cbData, cbCausale, cbOre, cbOra, cbVerso, cbArrotondamento, cbIntervallo})
        connect(c, &QComboBox::currentIndexChanged, this, &TDialogoMappatura::aggiorna);
    for (QRadioButton* rb : {rbPerGiorno, rbInColonna, rbTimbrature})
        connect(rb, &QRadioButton::toggled, this, &TDialogoMappatura::aggiorna);
    connect(leCodiciVerso, &QLineEdit::textChanged, this, &TDialogoMappatura::aggiorna);
    connect(sbIntestazione, &QSpinBox::valueChanged, this, &TDialogoMappatura::aggiorna);
    // Another sheet: its own columns, as recognised in it.
    connect(cbFoglio, &QComboBox::currentIndexChanged, this, [this](int i) {
        // The rules entered so far are read before the change and put into the new mapping, which
        // would otherwise bring its own and overwrite them in setMappatura().
        const TRegoleTimbrature r = this->regole();
        mostraFoglio(i);
        TMappaturaImport m = FFoglio
                                 ? riconosciMappatura(*FFoglio, FMese).value_or(TMappaturaImport())
                                 : TMappaturaImport();
        m.regole = r;
        setMappatura(m);
    });
    aggiorna();
}

// Points FFoglio at the chosen sheet and refills whatever depends on its columns. An index out of
// range, such as the -1 of an empty list, gives the empty FNessuno, so FFoglio can be dereferenced
// after the first call. The column headers and the choices are left to setMappatura() and
// aggiorna(), which must follow.
void TDialogoMappatura::mostraFoglio(int indice) {
    FFoglio = indice >= 0 && std::size_t(indice) < FCartella.fogli.size()
                  ? &FCartella.fogli[std::size_t(indice)]
                  : &FNessuno;
    const TFoglio& foglio = *FFoglio;
    int colonne = 0;
    const int righe = std::min<int>(int(foglio.righe.size()), kRigheMostrate);
    // Measured over every row and not just those shown, so that a column first used far down the
    // file can still be chosen.
    for (const TRigaFoglio& r : foglio.righe)
        colonne = std::max(colonne, int(r.size()));
    lbFile->setText(QStringLiteral("File: %1 (%2, %3)")
                        .arg(FNomeFile, FCartella.formato,
                             conteggio(qint64(foglio.righe.size()), QStringLiteral("riga"),
                                       QStringLiteral("righe"))));
    lbFile->setAccessibleName(lbFile->text());

    // A new range can move the value and emit valueChanged, which would run aggiorna() while the
    // lists still hold the previous sheet's columns.
    const QSignalBlocker bloccoIntestazione(sbIntestazione);
    // Only a row that is shown can be the header: with 300 rows in the sheet the field goes from 0
    // to 20. An empty sheet still gets 0 to 1.
    sbIntestazione->setRange(0, std::max(1, righe));
    for (QComboBox* c : {cbDipendente, cbData, cbCausale, cbOre, cbOra, cbVerso}) {
        // Clearing a list and adding its first entry both change the current index. The blocker
        // lasts for this one list, until the end of the pass.
        const QSignalBlocker blocco(c);
        c->clear();
        // Entry 0 with data -1 means that no column has this role. It also becomes the current
        // entry, as the first one added to an empty list.
        c->addItem(QStringLiteral("(nessuna)"), -1);
        for (int i = 0; i < colonne; ++i)
            c->addItem(nomeColonna(i), i);
    }
    // Drops the header items too, so the previous sheet's "(nascosta)" marks and column roles do
    // not linger.
    FRighe->clear();
    FRighe->setRowCount(righe);
    FRighe->setColumnCount(colonne);
    for (int r = 0; r < righe; ++r) {
        const TRigaFoglio& x = foglio.righe[std::size_t(r)];
        // Rows may be shorter than the widest one; the cells past their end get no item and appear
        // empty.
        for (int c = 0; c < int(x.size()); ++c)
            FRighe->setItem(r, c, new QStandardItem(foglio::testoMostrato(x[std::size_t(c)])));
        // Hidden rows are shown all the same, with a mark beside their number. The number counts
        // from 1, like the view's default headers on the other rows.
        if (foglio.isNascosta(r))
            FRighe->setVerticalHeaderItem(
                r, new QStandardItem(QStringLiteral("%1 (nascosta)").arg(r + 1)));
    }
}

// Sets the controls from `m` for the sheet already shown. `m.foglio` and `m.colonneGiorni` are not
// used: the caller has shown the sheet, and mappatura() works the day columns out again from the
// header row. The closing aggiorna() is needed even with the signals connected, since a control
// that already has its new value emits nothing.
void TDialogoMappatura::setMappatura(const TMappaturaImport& m) {
    switch (m.disposizione) {
    case TMappaturaImport::TDisposizione::PerGiorno:
        rbPerGiorno->setChecked(true);
        break;
    case TMappaturaImport::TDisposizione::GiorniInColonna:
        rbInColonna->setChecked(true);
        break;
    case TMappaturaImport::TDisposizione::Timbrature:
        rbTimbrature->setChecked(true);
        break;
    }
    scegli(cbOra, m.colonnaOra);
    scegli(cbVerso, m.colonnaVerso);
    setRegole(m.regole);
    // Shown from 1, as the spreadsheet numbers rows; 0: none.
    sbIntestazione->setValue(m.rigaIntestazione + 1);
    scegli(cbDipendente, m.colonnaDipendente);
    scegli(cbData, m.colonnaData);
    scegli(cbCausale, m.colonnaCausale);
    scegli(cbOre, m.colonnaOre);
    aggiorna();
}

// Puts the rules in their controls. An arrotondamento or interval that the lists do not have falls
// back to the first entry: an interval of 7 shows as 5. Without the max, findData's -1 would leave
// the list with no choice, and regole() would read an interval of 0 and a tolerance of -1.
void TDialogoMappatura::setRegole(const TRegoleTimbrature& r) {
    sbDoppia->setValue(r.minutiDoppia);
    sbRiposo->setValue(r.minutiRiposo);
    sbTurnoMassimo->setValue(r.minutiTurnoMassimo);
    cbArrotondamento->setCurrentIndex(
        std::max(0, cbArrotondamento->findData(int(r.arrotondamento))));
    cbIntervallo->setCurrentIndex(std::max(0, cbIntervallo->findData(r.intervallo)));
    sbTolleranza->setValue(r.tolleranza);
    sbPausaDopo->setValue(r.pausaDopo);
    sbPausaMinuti->setValue(r.pausaMinuti);
    sbCausale->setValue(r.causale);
    sbCausaleEccedenza->setValue(r.causaleEccedenza);
    leCodiciVerso->setText(testoCodiciVerso(r.codiciVerso));
}

// Reads the rules from the controls, also while their group is disabled, so that they travel with
// a mapping of any layout.
TRegoleTimbrature TDialogoMappatura::regole() const {
    TRegoleTimbrature r;
    r.minutiDoppia = sbDoppia->value();
    r.minutiRiposo = sbRiposo->value();
    r.minutiTurnoMassimo = sbTurnoMassimo->value();
    r.arrotondamento = TRegoleTimbrature::TArrotondamento(cbArrotondamento->currentData().toInt());
    r.intervallo = cbIntervallo->currentData().toInt();
    // Less than the interval, as the rules require.
    r.tolleranza = std::min(sbTolleranza->value(), r.intervallo - 1);
    r.pausaDopo = sbPausaDopo->value();
    r.pausaMinuti = sbPausaMinuti->value();
    r.causale = sbCausale->value();
    r.causaleEccedenza = sbCausaleEccedenza->value();
    // Text that cannot be parsed counts as no codes here. For punches aggiorna() keeps "Continua"
    // disabled until the text is valid, so going on does not silently lose codes.
    r.codiciVerso = codiciVerso(leCodiciVerso->text()).value_or(std::map<QString, TVerso>());
    return r;
}

// Joins the codes in the map's sorted order, in the form that codiciVerso() reads back.
QString TDialogoMappatura::testoCodiciVerso(const std::map<QString, TVerso>& codici) {
    QStringList parti;
    for (const auto& [codice, verso] : codici)
        parti << codice + (verso == TVerso::Entrata ? QStringLiteral("=E") : QStringLiteral("=U"));
    return parti.join(QStringLiteral(", "));
}

// Parses a list such as "4=e, 5 = U" into 4 for Entrata and 5 for Uscita; spaces around the parts
// and letter case do not matter. Empty text and a trailing comma are valid, the former giving an
// empty map, while one bad part refuses the whole text.
std::optional<std::map<QString, TVerso>> TDialogoMappatura::codiciVerso(const QString& testo) {
    std::map<QString, TVerso> out;
    for (const QString& parte : testo.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList cv = parte.split(QLatin1Char('='));
        // Exactly one equals sign is required: "4" gives one piece and "4=E=U" three, and both are
        // refused.
        if (cv.size() != 2)
            return std::nullopt;
        const QString codice = cv[0].trimmed().toUpper();
        const QString verso = cv[1].trimmed().toUpper();
        if (codice.isEmpty() || codice.size() > 20)
            return std::nullopt;
        // A code written twice keeps its last direction, as the assignment replaces the earlier
        // one.
        if (verso == QLatin1String("E"))
            out[codice] = TVerso::Entrata;
        else if (verso == QLatin1String("U"))
            out[codice] = TVerso::Uscita;
        else
            return std::nullopt;
    }
    return out;
}

// Builds the mapping from the controls, filling in only the columns that the checked layout uses.
// The lists of the other layouts keep their choices on screen while disabled, and copying those
// too would give the mapping roles it must not have.
TMappaturaImport TDialogoMappatura::mappatura() const {
    TMappaturaImport m;
    m.foglio = FFoglio->nome;
    m.disposizione = rbPerGiorno->isChecked()   ? TMappaturaImport::TDisposizione::PerGiorno
                     : rbInColonna->isChecked() ? TMappaturaImport::TDisposizione::GiorniInColonna
                                                : TMappaturaImport::TDisposizione::Timbrature;
    // Back to counting from 0: row 1 on screen is 0 here, and "nessuna" is -1.
    m.rigaIntestazione = sbIntestazione->value() - 1;
    m.colonnaDipendente = cbDipendente->currentData().toInt();
    m.regole = regole();
    if (m.disposizione == TMappaturaImport::TDisposizione::Timbrature) {
        m.colonnaData = cbData->currentData().toInt();
        m.colonnaOra = cbOra->currentData().toInt();
        m.colonnaVerso = cbVerso->currentData().toInt();
        return m;
    }
    m.colonnaCausale = cbCausale->currentData().toInt();
    if (m.disposizione == TMappaturaImport::TDisposizione::PerGiorno) {
        m.colonnaData = cbData->currentData().toInt();
        m.colonnaOre = cbOre->currentData().toInt();
    } else {
        // Worked out at each call from the header row chosen now, for the month of the import, so
        // that changing that row changes the days at once.
        m.colonneGiorni = colonneGiorni(*FFoglio, m.rigaIntestazione, FMese);
        // A column chosen as employee or causale is not a day, even when its header could be read
        // as one. Erasing a key that the map lacks does nothing.
        m.colonneGiorni.erase(m.colonnaDipendente);
        m.colonneGiorni.erase(m.colonnaCausale);
    }
    return m;
}

// Brings everything that depends on the choices up to date: which controls are enabled, the texts,
// the roles in the preview's headers and the "Continua" button. It changes no value of a control
// connected to it, so it does not set itself off again.
void TDialogoMappatura::aggiorna() {
    const TMappaturaImport m = mappatura();
    const bool perGiorno = m.disposizione == TMappaturaImport::TDisposizione::PerGiorno;
    const bool timbrature = m.disposizione == TMappaturaImport::TDisposizione::Timbrature;
    cbData->setEnabled(perGiorno || timbrature);
    cbOre->setEnabled(perGiorno);
    cbCausale->setEnabled(!timbrature);
    cbOra->setEnabled(timbrature);
    cbVerso->setEnabled(timbrature);
    gbRegole->setEnabled(timbrature);
    // Within a disabled group this takes effect when the group is enabled again. The tolerance
    // applies to one way of rounding only, the interval to both.
    sbTolleranza->setEnabled(m.regole.arrotondamento ==
                             TRegoleTimbrature::TArrotondamento::EntrateSuUsciteGiu);
    cbIntervallo->setEnabled(m.regole.arrotondamento !=
                             TRegoleTimbrature::TArrotondamento::Nessuno);
    // Asked of the parser directly, because regole() gives an empty map both for no codes and for
    // unreadable ones.
    const bool codiciValidi = codiciVerso(leCodiciVerso->text()).has_value();
    lbCodiciVerso->setText(codiciValidi ? QStringLiteral("Oltre a E/U, I/U, IN/OUT, "
                                                         "Entrata/Uscita, 0/1.")
                                        : QStringLiteral("Scrivere i codici come 4=E, 5=U."));
    lbCodiciVerso->setAccessibleName(lbCodiciVerso->text());
    if (perGiorno || timbrature) {
        lbGiorni->setText(QStringLiteral("-"));
    } else if (m.colonneGiorni.empty()) {
        lbGiorni->setText(QStringLiteral("nessuna colonna della riga di intestazione nomina un "
                                         "giorno del mese"));
    } else {
        // The map is not empty here, so its first and last keys exist. It is sorted by column:
        // days in columns 3 to 33 name those two as the ends, and the count tells whether some
        // column between them is not a day.
        const qint64 giorni = qint64(m.colonneGiorni.size());
        const QString prima = nomeColonna(m.colonneGiorni.begin()->first);
        lbGiorni->setText(conteggio(giorni, QStringLiteral("giorno"), QStringLiteral("giorni")) +
                          (isSingolare(giorni)
                               ? QStringLiteral(", colonna ") + prima
                               : QStringLiteral(", colonne %1 – %2")
                                     .arg(prima, nomeColonna(m.colonneGiorni.rbegin()->first))));
    }
    // The headers say what each column was taken for.
    for (int c = 0; c < FRighe->columnCount(); ++c) {
        QString ruolo;
        // The first match names the column, so one chosen as both employee and causale is shown as
        // "Dipendente". A role without a column is -1 and matches nothing, as `c` starts at 0. For
        // punches, the date column is said to hold the time too when no separate column is chosen
        // for it.
        if (c == m.colonnaDipendente)
            ruolo = QStringLiteral("Dipendente");
        else if (c == m.colonnaCausale)
            ruolo = QStringLiteral("Causale");
        else if (timbrature && c == m.colonnaData)
            ruolo = m.colonnaOra < 0 ? QStringLiteral("Data e ora") : QStringLiteral("Data");
        else if (timbrature && c == m.colonnaOra)
            ruolo = QStringLiteral("Ora");
        else if (timbrature && c == m.colonnaVerso)
            ruolo = QStringLiteral("Verso");
        else if (perGiorno && c == m.colonnaData)
            ruolo = QStringLiteral("Data");
        else if (perGiorno && c == m.colonnaOre)
            ruolo = QStringLiteral("Ore");
        else if (const auto g = m.colonneGiorni.find(c); g != m.colonneGiorni.end())
            ruolo = QStringLiteral("Giorno %1").arg(g->second);
        // The model owns the header item and deletes the one it replaces, so a new one at each
        // update does not pile up.
        FRighe->setHorizontalHeaderItem(
            c, new QStandardItem(ruolo.isEmpty() ? nomeColonna(c)
                                                 : nomeColonna(c) + QStringLiteral(": ") + ruolo));
    }
    // After the headers, because their texts count in the widths.
    FVista->resizeColumnsToContents();
    // The codes matter only for punches: in another layout their field is disabled, and a bad text
    // there could not be corrected.
    btContinua->setEnabled(m.isCompleta() && (!timbrature || codiciValidi));
}

std::optional<TMappaturaImport>
TDialogoMappatura::chiedi(const TCartella& cartella, const TMappaturaImport& proposta,
                          const QDate& mese, const QString& nomeFile, QWidget* parent) {
    // The dialog keeps a reference to `cartella`, which is enough here because it is gone before
    // this call returns.
    TDialogoMappatura dialogo(cartella, proposta, mese, nomeFile, parent);
    if (dialogo.exec() != QDialog::Accepted)
        return std::nullopt;
    const TMappaturaImport m = dialogo.mappatura();
    // Checked again on the mapping being returned, so the caller gets a complete one or none,
    // whatever way the dialog was accepted.
    return m.isCompleta() ? std::optional(m) : std::nullopt;
}
