// The register window's controls, its rows from the companies, the register and the restore
// points of the month, a row opened in an attendance window, the CSV export and the batch
// commands on the rows selected.

#include "presenze/registro/FormRegistroMese.h"

#include "presenze/ErroriRichieste.h"
#include "presenze/aziende/ElencoAziende.h"
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/finestra/RegistroEventi.h"
#include "presenze/model/statisalvati.h"
#include "presenze/registro/DialogoRiepilogo.h"
#include "presenze/registro/RegistroMeseModel.h"
#include "JSON/LocalOptionU.h"
#include "JSON/conteggio.h"
#include "JSON/errors.h"
#include "JSON/memtable.h"
#include "JSON/userinterface.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <map>

namespace {

// Shows a month's companies in a table and runs batch commands on the rows selected. aggiorna()
// rebuilds the rows by joining the company list with the work register, the restore points and the
// results of the month's batches; it does nothing until the company list, requested at the first
// show, has arrived. The batch commands go through eseguiLotto(), which records the outcomes and
// then calls aggiorna() again. The joins use company and unit as key, with a negative unit taken
// as 0. Rows on screen are those of the filter model and must be mapped before they index
// FModello.
QLabel* etichetta(QWidget* parent, const QString& testo, QWidget* per) {
    auto* l = new QLabel(testo, parent);
    l->setBuddy(per);
    per->setAccessibleName(QString(testo).remove(QLatin1Char('&')));
    return l;
}

} // namespace

TFormRegistroMese::TFormRegistroMese(TJSONServerConnection& svcParms, TLogFn log,
                                     TApriPresenze apriPresenze, QWidget* parent)
    : QWidget(parent), FSvcParms(svcParms), FLog(std::move(log)),
      FApriPresenze(std::move(apriPresenze)) {
    setObjectName(QStringLiteral("FormRegistroMese"));
    setWindowTitle(QStringLiteral("Registro del mese"));
    setAccessibleName(windowTitle());
    // Made before the company list, which receives it by reference.
    FErrori = std::make_unique<TErroriRichieste>();
    FElenco = new TElencoAziende(
        FSvcParms, *FErrori,
        [this](const QString& s) {
            if (FLog)
                FLog(s);
        },
        this);
    QString file;
    // A missing path does not keep the window from opening: the reason is logged and the register
    // is created with no file name.
    try {
        file = TRegistroEventi::percorso();
    } catch (const std::exception& e) {
        if (FLog)
            FLog(QStringLiteral("Registro del lavoro: %1").arg(QString::fromUtf8(e.what())));
    }
    FRegistro = std::make_unique<TRegistroLavoro>(file);
    // The controls must exist before setMese(), which writes to the month and year boxes.
    costruisci();
    // The month last worked on, otherwise this one.
    const QDate oggi = QDate::currentDate();
    // With no month on record the first day of the current month is used. The refresh this starts
    // returns at once, since the company list has not been loaded yet.
    setMese(FRegistro->ultimoMese(FSvcParms.Group, host())
                .value_or(QDate(oggi.year(), oggi.month(), 1)));
}

TFormRegistroMese::~TFormRegistroMese() = default;

// Builds the controls, the model with its filter and view, and last the connections, so that
// setting up the boxes does not start refreshes.
void TFormRegistroMese::costruisci() {
    auto* barra = new QHBoxLayout;
    cbMese = new QComboBox(this);
    cbMese->setObjectName(QStringLiteral("cbMese"));
    // The names must run from January to December: mese() takes the position in the list, plus
    // one, as the month.
    cbMese->addItems(TFormPresenze::nomiMesi());
    sbAnno = new QSpinBox(this);
    sbAnno->setObjectName(QStringLiteral("sbAnno"));
    // The box brings a year outside this range to the nearest end, so setMese() cannot show one
    // beyond it.
    sbAnno->setRange(2000, 2100);
    cbStato = new QComboBox(this);
    cbStato->setObjectName(QStringLiteral("cbStato"));
    // This entry carries no data, unlike the states added after it; the filter's handler reads the
    // missing value as no restriction on the state.
    cbStato->addItem(QStringLiteral("Tutti"));
    for (const TStatoLavoro s : {TStatoLavoro::DaFare, TStatoLavoro::InCorso, TStatoLavoro::Salvato,
                                 TStatoLavoro::LavoriChiusi})
        cbStato->addItem(testoStato(s), int(s));
    edCerca = new QLineEdit(this);
    edCerca->setObjectName(QStringLiteral("edCerca"));
    edCerca->setClearButtonEnabled(true);
    edCerca->setPlaceholderText(QStringLiteral("codice o nome"));
    auto* btAggiorna = new QPushButton(QStringLiteral("Aggiorna"), this);
    btAggiorna->setObjectName(QStringLiteral("btAggiorna"));
    btAggiorna->setAccessibleName(btAggiorna->text());
    auto* btEsporta = new QPushButton(QStringLiteral("Esporta CSV"), this);
    btEsporta->setObjectName(QStringLiteral("btEsportaCsv"));
    btEsporta->setAccessibleName(btEsporta->text());
    barra->addWidget(etichetta(this, QStringLiteral("&Mese"), cbMese));
    barra->addWidget(cbMese);
    barra->addWidget(etichetta(this, QStringLiteral("A&nno"), sbAnno));
    barra->addWidget(sbAnno);
    barra->addSpacing(12);
    barra->addWidget(etichetta(this, QStringLiteral("S&tato"), cbStato));
    barra->addWidget(cbStato);
    barra->addWidget(etichetta(this, QStringLiteral("&Cerca azienda"), edCerca));
    barra->addWidget(edCerca, 1);
    barra->addWidget(btAggiorna);
    barra->addWidget(btEsporta);

    // The batch commands, on the rows selected.
    auto* comandi = new QHBoxLayout;
    // Buttons are added to the row at creation, so the order of the calls below is their order on
    // screen.
    const auto pulsante = [&](const char* nome, const QString& testo) {
        auto* b = new QPushButton(testo, this);
        b->setObjectName(QLatin1String(nome));
        b->setAccessibleName(QString(testo).remove(QLatin1Char('&')));
        comandi->addWidget(b);
        return b;
    };
    auto* btChiusura = pulsante("btChiusuraLavori", QStringLiteral("C&hiusura lavori"));
    auto* btStampa = pulsante("btStampaPresenze", QStringLiteral("&Stampa presenze"));
    auto* btVerifica = pulsante("btVerifica", QStringLiteral("&Verifica"));
    auto* btRiepilogo = pulsante("btRiepilogo", QStringLiteral("Riepilogo per &causale"));
    btRiprova = pulsante("btRiprova", QStringLiteral("&Riprova le non riuscite"));
    // Nothing to retry until a batch leaves companies failed or skipped.
    btRiprova->setEnabled(false);
    comandi->addStretch(1);

    FModello = new TRegistroMeseModel(this);
    // Called by the model to store an edited note. The result tells it whether the register took
    // the note; a refusal is also shown to the user.
    FModello->setScriviNota([this](const TRigaRegistro& r, const QString& testo) {
        if (FRegistro->impostaNota({FSvcParms.Group, host(), r.azienda, r.unita, mese()}, testo))
            return true;
        TUserInterface::current().messageBox(
            TUserInterface::Kind::Warning,
            QStringLiteral("Nota non salvata: il registro del lavoro non è disponibile."),
            TUserInterface::Ok);
        return false;
    });
    // The view works on the filter, not on the model. A row number from the view is therefore not
    // an index into FModello->righe() and has to go through mapToSource().
    FFiltro = new TFiltroRegistro(this);
    FFiltro->setSourceModel(FModello);
    FVista = new QTableView(this);
    FVista->setObjectName(QStringLiteral("grRegistro"));
    FVista->setAccessibleName(QStringLiteral("Aziende del mese"));
    FVista->setModel(FFiltro);
    FVista->setSortingEnabled(true);
    FVista->sortByColumn(TRegistroMeseModel::cAzienda, Qt::AscendingOrder);
    FVista->setSelectionBehavior(QAbstractItemView::SelectRows);
    FVista->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FVista->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    FVista->verticalHeader()->hide();
    FVista->verticalHeader()->setDefaultSectionSize(FVista->fontMetrics().height() + 6);
    FVista->horizontalHeader()->setStretchLastSection(true);
    // Wide enough for their texts, the note takes the rest.
    const QFontMetrics fm = FVista->fontMetrics();
    // The wider of the sample and the heading, with one font height added to the heading and one
    // more to the result as margin. With a sample of 120 pixels, a heading of 90 and a height of
    // 16, the column gets 120 against 106, plus 16, so 136.
    const auto larghezza = [&](int colonna, const QString& campione) {
        const QString titolo = FModello->headerData(colonna, Qt::Horizontal).toString();
        FVista->setColumnWidth(colonna, qMax(fm.horizontalAdvance(campione),
                                             fm.horizontalAdvance(titolo) + fm.height()) +
                                            fm.height());
    };
    // The sample texts are only measured, and do not appear in the table.
    larghezza(TRegistroMeseModel::cAzienda, QStringLiteral("1234/56 - Servizi Logistici Riuniti"));
    larghezza(TRegistroMeseModel::cStato, QStringLiteral("Lavori chiusi"));
    larghezza(TRegistroMeseModel::cUltimoSalvataggio, QStringLiteral("88/88/88, 88:88"));
    larghezza(TRegistroMeseModel::cUtente, QStringLiteral("utente"));
    for (const int c : {TRegistroMeseModel::cDipendenti, TRegistroMeseModel::cModificati,
                        TRegistroMeseModel::cAnomalie})
        larghezza(c, QStringLiteral("8888"));
    larghezza(TRegistroMeseModel::cUltimaOperazione,
              QStringLiteral("Modifiche scartate 88/88/88, 88:88"));
    FVista->setWordWrap(false);
    lbRiepilogo = new QLabel(this);
    lbRiepilogo->setObjectName(QStringLiteral("lbRiepilogo"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(barra);
    layout->addLayout(comandi);
    layout->addWidget(FVista, 1);
    layout->addWidget(lbRiepilogo);

    connect(cbMese, &QComboBox::currentIndexChanged, this, &TFormRegistroMese::aggiorna);
    connect(sbAnno, &QSpinBox::valueChanged, this, &TFormRegistroMese::aggiorna);
    // The state kept with the entry goes to the filter; the first entry has none, so the filter
    // gets an empty optional and shows every state.
    connect(cbStato, &QComboBox::currentIndexChanged, this, [this] {
        const QVariant s = cbStato->currentData();
        FFiltro->setStato(s.isValid() ? std::optional(TStatoLavoro(s.toInt())) : std::nullopt);
    });
    connect(edCerca, &QLineEdit::textChanged, FFiltro, &TFiltroRegistro::setCerca);
    connect(btAggiorna, &QPushButton::clicked, this, &TFormRegistroMese::aggiorna);
    connect(btEsporta, &QPushButton::clicked, this, &TFormRegistroMese::esportaCsv);
    connect(btChiusura, &QPushButton::clicked, this, &TFormRegistroMese::chiusuraLavori);
    connect(btStampa, &QPushButton::clicked, this, &TFormRegistroMese::stampaPresenze);
    connect(btVerifica, &QPushButton::clicked, this, &TFormRegistroMese::verifica);
    connect(btRiepilogo, &QPushButton::clicked, this, &TFormRegistroMese::riepilogo);
    connect(btRiprova, &QPushButton::clicked, this, &TFormRegistroMese::riprova);
    // Double click and Enter; a double click on the note edits it instead.
    connect(FVista, &QTableView::activated, this,
            [this](const QModelIndex& i) { apriRiga(i.row()); });
    // The flag has to be set before the refresh, because aggiorna() returns while it is false.
    connect(FElenco, &TElencoAziende::caricato, this, [this] {
        FElencoPronto = true;
        aggiorna();
    });
}

QString TFormRegistroMese::host() const {
    return TRegistroEventi::host(FSvcParms);
}

// The month is represented by its first day throughout. Position 2 in the box is March, as
// positions start at 0.
QDate TFormRegistroMese::mese() const {
    return QDate(sbAnno->value(), cbMese->currentIndex() + 1, 1);
}

void TFormRegistroMese::setMese(const QDate& mese) {
    // Without the blockers each box would start its own refresh, and the first would run for a mix
    // of the new month and the old year. Such a passing month would also drop the batch results
    // kept for the current one.
    const QSignalBlocker b1(cbMese), b2(sbAnno);
    cbMese->setCurrentIndex(mese.month() - 1);
    sbAnno->setValue(mese.year());
    aggiorna();
}

TFormPresenze* TFormRegistroMese::finestraPresenze() const {
    return FPresenze;
}

QString TFormRegistroMese::testoRiepilogo() const {
    return lbRiepilogo->text();
}

void TFormRegistroMese::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first show does the loading, and later ones skip it. By then the window has been placed
    // in its MDI frame, which the connection below needs and which the constructor could not count
    // on.
    if (!FAziendeCaricate) {
        // Set before the message and the request, so that a further show event during either does
        // not start the loading twice.
        FAziendeCaricate = true;
        if (!FRegistro->avviso().isEmpty())
            TUserInterface::current().messageBox(TUserInterface::Kind::Warning, FRegistro->avviso(),
                                                 TUserInterface::Ok);
        caricaAziende();
        // Back from an attendance window, what it did is shown.
        if (auto* finestra = qobject_cast<QMdiSubWindow*>(parentWidget()))
            connect(finestra, &QMdiSubWindow::aboutToActivate, this, &TFormRegistroMese::aggiorna);
    }
}

// Asks for the list and returns; the rows appear when the list signals that it has loaded. After
// an error FElencoPronto stays false and the table remains empty.
void TFormRegistroMese::caricaAziende() {
    const TErroriRichieste::TLotto lotto(*FErrori);
    try {
        FElenco->carica(FSvcParms.serviceUrl(QStringLiteral("aziende")));
    } catch (const TError& e) {
        TUserInterface::current().messageBox(TUserInterface::Kind::Error, e.text(),
                                             TUserInterface::Ok);
    }
}

// Rebuilds the rows from scratch on a change of month or year, on request, when the window is
// activated again and after a batch. What must survive a rebuild, such as the batch results, is
// kept outside the model.
void TFormRegistroMese::aggiorna() {
    // Nothing to show before the company list came.
    if (!FElencoPronto)
        return;
    const QDate m = mese();
    // The results of a batch belong to its month.
    if (m != FMeseEsiti) {
        // The command and its failed companies go together with the results; otherwise the retry
        // button would repeat the old month's batch on the new month.
        FEsiti.clear();
        FNonRiuscite.clear();
        FUltimoComando.reset();
        btRiprova->setEnabled(false);
        FMeseEsiti = m;
    }
    std::map<std::pair<int, int>, TRiepilogoMese> riepiloghi;
    // One summary per company and unit; should a key come twice, the first is kept.
    for (TRiepilogoMese& r : FRegistro->riepilogo(FSvcParms.Group, host(), m))
        riepiloghi.emplace(std::pair(r.azienda, r.unita), std::move(r));
    std::map<std::pair<int, int>, QDateTime> punti;
    // The restore points are an addition to the rows. If reading them fails, the error is logged
    // and the states are worked out without them.
    try {
        for (const statisalvati::TPuntoDelMese& p :
             statisalvati::puntiDelMese(TLocalOption::getInitialDir(), m,
                                        statisalvati::chiaveServer(FSvcParms.Group, host()))) {
            // A company can have several points, and the newest wins. The first lookup creates an
            // invalid time, which any point replaces; of two written at 9:00 and 14:30, the second
            // stays.
            QDateTime& ultimo = punti[{p.azienda, p.unita}];
            if (!ultimo.isValid() || p.scritto > ultimo)
                ultimo = p.scritto;
        }
    } catch (const TError& e) {
        if (FLog)
            FLog(e.text());
    }
    std::vector<TRigaRegistro> righe;
    TMemTable& t = FElenco->tabella();
    // The fields are looked up once and read inside the loop, where their values follow the record
    // that First() and Next() make current.
    const TField& azienda = t.FieldByName(QStringLiteral("CODICE_AZIENDA"));
    const TField& unita = t.FieldByName(QStringLiteral("CODICE_UNITA_PRODUT"));
    const TField& descrizione = t.FieldByName(QStringLiteral("DESCRIZIONE"));
    righe.reserve(size_t(t.RecordCount()));
    for (t.First(); !t.Eof(); t.Next()) {
        TRigaRegistro r;
        r.azienda = azienda.AsInteger();
        r.unita = unita.AsInteger();
        r.descrizione = descrizione.AsString();
        // A company without units may carry a negative unit in the list. Company 12 with unit -1
        // is looked up as 12 and 0, the same form eseguiLotto() uses for its results, while the
        // row itself keeps the original value.
        const std::pair chiave(r.azienda, qMax(r.unita, 0));
        if (const auto it = riepiloghi.find(chiave); it != riepiloghi.end())
            r.riepilogo = it->second;
        const auto p = punti.find(chiave);
        // A company missing from the register or without a restore point still gets a state: the
        // absence is passed on as a null pointer or an empty optional.
        r.stato = statoLavoro(r.riepilogo ? &*r.riepilogo : nullptr,
                              p != punti.end() ? std::optional(p->second) : std::nullopt);
        // The outcome of the month's last batch is put back on the new row, so a refresh does not
        // wipe it.
        if (const auto e = FEsiti.find(chiave); e != FEsiti.end())
            r.esito = e->second;
        righe.push_back(std::move(r));
    }
    FModello->imposta(std::move(righe));
    // The new rows are sorted again by the column and direction the heading shows, so the user's
    // choice holds after a refresh.
    FFiltro->sort(FVista->horizontalHeader()->sortIndicatorSection(),
                  FVista->horizontalHeader()->sortIndicatorOrder());
    // Names longer than the samples the columns were sized by widen them; never narrower.
    for (const int c : {TRegistroMeseModel::cAzienda, TRegistroMeseModel::cUtente,
                        TRegistroMeseModel::cUltimaOperazione, TRegistroMeseModel::cNota}) {
        // Fitting to the contents can also shrink a column, so the earlier width is kept as a
        // minimum. From 180 pixels, contents of 150 leave 180 and contents of 220 give 220.
        const int prima = FVista->columnWidth(c);
        FVista->resizeColumnToContents(c);
        FVista->setColumnWidth(c, qMax(prima, FVista->columnWidth(c)));
    }
    lbRiepilogo->setText(FModello->riepilogo());
    lbRiepilogo->setAccessibleName(lbRiepilogo->text());
}

// Opens the company at a row of the view, which is mapped to the model first. Nothing happens for
// an invalid row or when no way to open the attendance window was given.
void TFormRegistroMese::apriRiga(int riga) {
    const QModelIndex i = FFiltro->mapToSource(FFiltro->index(riga, 0));
    if (!i.isValid() || !FApriPresenze)
        return;
    // A copy, not a reference: aggiorna() replaces the model's rows, and a reference would dangle
    // if it ran before the last use below.
    const TRigaRegistro r = FModello->righe()[size_t(i.row())];
    // An attendance window already known is used again; a new one is requested only when there is
    // none.
    if (!FPresenze) {
        // The cast gives null when the callback returns nothing or a window of another class, and
        // the row is then not opened.
        FPresenze = qobject_cast<TFormPresenze*>(FApriPresenze());
        if (!FPresenze)
            return;
    }
    // The window is brought to the front before the month is opened in it. When it is not inside
    // an MDI area this step is left out.
    if (auto* finestra = qobject_cast<QMdiSubWindow*>(FPresenze->parentWidget());
        finestra && finestra->mdiArea())
        finestra->mdiArea()->setActiveSubWindow(finestra);
    // A month the register reviewed opens with its review shown.
    if (FPresenze->apriMese(r.azienda, r.unita, mese()) && r.riepilogo &&
        r.riepilogo->ultimaVerifica)
        FPresenze->mostraVerifica();
}

// Exports from the filter model and not from FModello, so the rows come from the list as filtered
// and sorted on screen.
void TFormRegistroMese::esportaCsv() {
    const QString proposto =
        QStringLiteral("registro-%1.csv").arg(mese().toString(QStringLiteral("yyyy-MM")));
    const QString nome = TUserInterface::current().nomeFileDaSalvare(
        QStringLiteral("Esporta CSV"), proposto, QStringLiteral("File CSV (*.csv)"));
    if (nome.isEmpty())
        return;
    // The named file is replaced only at commit(), so a failed export leaves an earlier one in
    // place.
    QSaveFile file(nome);
    // A byte-order mark: spreadsheets then read the accents right.
    const QByteArray testo = "\xEF\xBB\xBF" + TRegistroMeseModel::comeCsv(*FFiltro).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(testo) != testo.size() || !file.commit()) {
        TUserInterface::current().messageBox(
            TUserInterface::Kind::Error,
            QStringLiteral("Impossibile scrivere %1: %2").arg(nome, file.errorString()),
            TUserInterface::Ok);
        return;
    }
    if (FLog)
        FLog(QStringLiteral("Registro del mese esportato in %1").arg(nome));
}

// Returns rows of the model, in the order the user sees them. If the view shows model row 7 above
// row 2 and both are selected, the result is 7, 2, and a batch runs in that order.
std::vector<int> TFormRegistroMese::righeSelezionate() const {
    std::vector<int> righe;
    QModelIndexList scelte = FVista->selectionModel()->selectedRows();
    // The selection need not come in screen order. The sort uses the view's rows and so must
    // precede the mapping.
    std::sort(scelte.begin(), scelte.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& i : scelte) {
        const QModelIndex s = FFiltro->mapToSource(i);
        if (s.isValid())
            righe.push_back(s.row());
    }
    return righe;
}

// Tells whether the company's month has changes not yet saved, in the attendance window this
// register opened or, through the optional callback, elsewhere.
bool TFormRegistroMese::nonSalvato(const TRigaRegistro& r) const {
    const int unita = qMax(r.unita, 0);
    if (FPresenze && FPresenze->isDatiModificati() && FPresenze->documento().isCaricato()) {
        // Company, unit and month must all match, with negative units brought to 0 on both sides;
        // unsaved changes to another month do not hold the company back.
        const TMesePresenze& m = FPresenze->documento().mese();
        if (m.azienda == r.azienda && qMax(m.unita, 0) == unita && m.inizio == mese())
            return true;
    }
    return FLavoroNonSalvato && FLavoroNonSalvato(r.azienda, unita, mese());
}

void TFormRegistroMese::chiusuraLavori() {
    const std::vector<int> righe = righeSelezionate();
    if (righe.empty()) {
        TUserInterface::current().messageBox(
            TUserInterface::Kind::Information,
            QStringLiteral("Seleziona le aziende di cui chiudere i lavori."), TUserInterface::Ok);
        return;
    }
    // The closing of the works is the one batch command that asks for confirmation, with the
    // number of companies in the question.
    const int risposta = TUserInterface::current().messageBox(
        TUserInterface::Kind::Confirmation,
        QStringLiteral("Confermi la chiusura dei lavori di %1?")
            .arg(conteggio(qint64(righe.size()), QStringLiteral("azienda"),
                           QStringLiteral("aziende"))),
        TUserInterface::Yes | TUserInterface::No);
    if (risposta != TUserInterface::Yes)
        return;
    eseguiLotto(TLottoAziende::TComando::ChiusuraLavori, righe);
}

void TFormRegistroMese::stampaPresenze() {
    const std::vector<int> righe = righeSelezionate();
    if (righe.empty()) {
        TUserInterface::current().messageBox(
            TUserInterface::Kind::Information,
            QStringLiteral("Seleziona le aziende di cui stampare le presenze."),
            TUserInterface::Ok);
        return;
    }
    // The folder is chosen once and serves the whole batch.
    const QString cartella = TUserInterface::current().cartella(
        QStringLiteral("Cartella delle stampe di %1")
            .arg(conteggio(qint64(righe.size()), QStringLiteral("azienda"),
                           QStringLiteral("aziende"))));
    if (cartella.isEmpty())
        return;
    // Checked before the batch starts, so a missing folder gives one message here instead of a run
    // with nowhere to write.
    if (!QDir(cartella).exists()) {
        TUserInterface::current().messageBox(
            TUserInterface::Kind::Error,
            QStringLiteral("La cartella %1 non esiste.").arg(QDir::toNativeSeparators(cartella)),
            TUserInterface::Ok);
        return;
    }
    eseguiLotto(TLottoAziende::TComando::Stampa, righe, cartella);
}

void TFormRegistroMese::verifica() {
    const std::vector<int> righe = righeSelezionate();
    if (righe.empty()) {
        TUserInterface::current().messageBox(
            TUserInterface::Kind::Information,
            QStringLiteral("Seleziona le aziende di cui verificare il mese."), TUserInterface::Ok);
        return;
    }
    eseguiLotto(TLottoAziende::TComando::Verifica, righe);
}

// Runs the summary batch and opens its rows in a separate window that does not block this one.
void TFormRegistroMese::riepilogo() {
    const std::vector<int> righe = righeSelezionate();
    if (righe.empty()) {
        TUserInterface::current().messageBox(TUserInterface::Kind::Information,
                                             QStringLiteral("Seleziona le aziende da riepilogare."),
                                             TUserInterface::Ok);
        return;
    }
    TLottoEseguito fatto = eseguiLotto(TLottoAziende::TComando::Riepilogo, righe);
    // One summary at a time: the earlier window is closed, and so deleted, before its pointer is
    // replaced.
    if (FRiepilogo)
        FRiepilogo->close();
    FRiepilogo = new TDialogoRiepilogo(
        TRiepilogoCausali::righe(fatto.voci, fatto.esiti, fatto.causali, fatto.tipi), mese(), this);
    // The window deletes itself when closed; as a child of this one it also goes away with it.
    FRiepilogo->setAttribute(Qt::WA_DeleteOnClose);
    FRiepilogo->show();
}

TDialogoRiepilogo* TFormRegistroMese::dialogoRiepilogo() const {
    return FRiepilogo;
}

// Repeats the last command on the companies that failed or were skipped. They are remembered by
// key and not by row, since the refresh after a batch has rebuilt the model, so their rows are
// looked up again here.
void TFormRegistroMese::riprova() {
    if (!FUltimoComando || FNonRiuscite.empty())
        return;
    std::vector<int> righe;
    const std::vector<TRigaRegistro>& tutte = FModello->righe();
    for (int i = 0; i < int(tutte.size()); ++i) {
        const std::pair chiave(tutte[size_t(i)].azienda, qMax(tutte[size_t(i)].unita, 0));
        if (std::find(FNonRiuscite.begin(), FNonRiuscite.end(), chiave) != FNonRiuscite.end())
            righe.push_back(i);
    }
    // None of those companies is in the list now, so there is nothing to repeat.
    if (righe.empty())
        return;
    // A separate copy, because eseguiLotto() takes the folder by reference and writes
    // FUltimaCartella itself.
    const QString cartella = FUltimaCartella;
    eseguiLotto(*FUltimoComando, righe, cartella);
}

// The common path of the batch commands: it turns model rows into batch entries, runs them,
// records each outcome, refreshes the table and returns what the summary needs. The rows are
// indices into FModello, not into the view.
TFormRegistroMese::TLottoEseguito TFormRegistroMese::eseguiLotto(TLottoAziende::TComando comando,
                                                                 const std::vector<int>& righe,
                                                                 const QString& cartella) {
    std::vector<TVoceLotto> voci;
    voci.reserve(righe.size());
    for (const int i : righe) {
        const TRigaRegistro& r = FModello->righe()[size_t(i)];
        // The data is copied out of the model, as the entries are still needed after aggiorna()
        // has replaced its rows.
        TVoceLotto v{r.azienda, qMax(r.unita, 0), r.descrizione, {}};
        // A company with unsaved changes stays in the batch with the reason attached and is not
        // left out, so entries and results keep the same positions.
        if (nonSalvato(r))
            v.motivoSalto = QStringLiteral("Saltata: il mese è aperto con modifiche non salvate");
        voci.push_back(std::move(v));
    }
    // The month is read once, so the batch and the events recorded for it carry the same one even
    // if the boxes change meanwhile.
    const QDate m = mese();
    TLottoAziende lotto(FSvcParms, m);
    lotto.setCartella(cartella);
    if (FLog)
        FLog(QStringLiteral("%1 di %2")
                 .arg(TLottoAziende::titolo(comando),
                      conteggio(qint64(voci.size()), QStringLiteral("azienda"),
                                QStringLiteral("aziende"))));
    std::vector<TEsitoLotto> esiti = lotto.esegui(comando, voci);
    // Remembered for riprova(), together with the folder, which is empty for the commands that
    // need none.
    FUltimoComando = comando;
    FUltimaCartella = cartella;
    // Only the failures of this run can be retried; those of an earlier batch are dropped.
    FNonRiuscite.clear();
    int riuscite = 0;
    // Entry and result are paired by position, so the batch must return one result per entry, in
    // the same order.
    for (size_t k = 0; k < voci.size(); ++k) {
        const TVoceLotto& v = voci[k];
        const TEsitoLotto& e = esiti[k];
        // Replaces the company's earlier result; companies outside this batch keep theirs until
        // the month changes.
        FEsiti[{v.azienda, v.unita}] = e;
        switch (e.stato) {
        case TEsitoLotto::TStato::Riuscito: {
            ++riuscite;
            TEventoLavoro evento;
            evento.mese = {FSvcParms.Group, host(), v.azienda, v.unita, m};
            // A summary has no event type of its own here: like a review, it is recorded as
            // Verificato.
            evento.tipo = comando == TLottoAziende::TComando::ChiusuraLavori
                              ? TTipoEvento::ChiusuraLavori
                          : comando == TLottoAziende::TComando::Stampa ? TTipoEvento::Stampato
                                                                       : TTipoEvento::Verificato;
            evento.dipendenti = e.dipendenti;
            evento.anomalie = e.anomalie;
            evento.quando = e.quando;
            evento.utente = FSvcParms.User;
            FRegistro->registra(evento);
            break;
        }
        // Failed and skipped companies are both offered for a retry. A skipped one can go through
        // once its changes have been saved.
        case TEsitoLotto::TStato::NonRiuscito:
        case TEsitoLotto::TStato::Saltato:
            FNonRiuscite.emplace_back(v.azienda, v.unita);
            break;
        // A cancelled company is neither counted as done nor kept for a retry, and no event is
        // recorded for it.
        case TEsitoLotto::TStato::Annullato:
            break;
        }
        if (FLog)
            FLog(QStringLiteral("%1: %2").arg(v.descrizione, e.testo));
    }
    btRiprova->setEnabled(!FNonRiuscite.empty());
    // After the events are recorded, so that the new rows already include them. If the month shown
    // has changed meanwhile, this also clears the results and disables the retry button.
    aggiorna();
    // The folder is opened only when at least one print succeeded, since otherwise it may hold
    // nothing new.
    if (comando == TLottoAziende::TComando::Stampa && riuscite > 0) {
        QString errore;
        if (!TUserInterface::current().openWithSystem(cartella, errore))
            TUserInterface::current().messageBox(TUserInterface::Kind::Warning, errore,
                                                 TUserInterface::Ok);
    }
    // Entries and results are moved out, as nothing here uses them any more; riepilogo() builds
    // its rows from them and from the descriptions, while the other commands ignore the returned
    // value.
    return {std::move(voci), std::move(esiti), lotto.descrizioniCausali(), lotto.descrizioniTipi()};
}
