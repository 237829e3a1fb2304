// The register window's controls, its rows from the companies, the register and the restore
// points of the month, a row opened in an attendance window, and the CSV export.

#include "presenze/registro/FormRegistroMese.h"

#include "presenze/ErroriRichieste.h"
#include "presenze/aziende/ElencoAziende.h"
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/finestra/RegistroEventi.h"
#include "presenze/model/statisalvati.h"
#include "presenze/registro/RegistroMeseModel.h"
#include "JSON/LocalOptionU.h"
#include "JSON/errors.h"
#include "JSON/memtable.h"
#include "JSON/userinterface.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include <exception>
#include <map>

namespace {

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
    FErrori = std::make_unique<TErroriRichieste>();
    FElenco = new TElencoAziende(
        FSvcParms, *FErrori,
        [this](const QString& s) {
            if (FLog)
                FLog(s);
        },
        this);
    QString file;
    try {
        file = TRegistroEventi::percorso();
    } catch (const std::exception& e) {
        if (FLog)
            FLog(QStringLiteral("Registro del lavoro: %1").arg(QString::fromUtf8(e.what())));
    }
    FRegistro = std::make_unique<TRegistroLavoro>(file);
    costruisci();
    // The month last worked on, otherwise this one.
    const QDate oggi = QDate::currentDate();
    setMese(FRegistro->ultimoMese(FSvcParms.Group, host())
                .value_or(QDate(oggi.year(), oggi.month(), 1)));
}

TFormRegistroMese::~TFormRegistroMese() = default;

void TFormRegistroMese::costruisci() {
    auto* barra = new QHBoxLayout;
    cbMese = new QComboBox(this);
    cbMese->setObjectName(QStringLiteral("cbMese"));
    cbMese->addItems(TFormPresenze::nomiMesi());
    sbAnno = new QSpinBox(this);
    sbAnno->setObjectName(QStringLiteral("sbAnno"));
    sbAnno->setRange(2000, 2100);
    cbStato = new QComboBox(this);
    cbStato->setObjectName(QStringLiteral("cbStato"));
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

    FModello = new TRegistroMeseModel(this);
    FModello->setScriviNota([this](const TRigaRegistro& r, const QString& testo) {
        if (FRegistro->impostaNota({FSvcParms.Group, host(), r.azienda, r.unita, mese()}, testo))
            return true;
        TUserInterface::current().messageBox(
            TUserInterface::Kind::Warning,
            QStringLiteral("Nota non salvata: il registro del lavoro non è disponibile."),
            TUserInterface::Ok);
        return false;
    });
    FFiltro = new TFiltroRegistro(this);
    FFiltro->setSourceModel(FModello);
    FVista = new QTableView(this);
    FVista->setObjectName(QStringLiteral("grRegistro"));
    FVista->setAccessibleName(QStringLiteral("Aziende del mese"));
    FVista->setModel(FFiltro);
    FVista->setSortingEnabled(true);
    FVista->sortByColumn(TRegistroMeseModel::cAzienda, Qt::AscendingOrder);
    FVista->setSelectionBehavior(QAbstractItemView::SelectRows);
    FVista->setSelectionMode(QAbstractItemView::SingleSelection);
    FVista->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    FVista->verticalHeader()->hide();
    FVista->verticalHeader()->setDefaultSectionSize(FVista->fontMetrics().height() + 6);
    FVista->horizontalHeader()->setStretchLastSection(true);
    // Wide enough for their texts, the note takes the rest.
    const QFontMetrics fm = FVista->fontMetrics();
    const auto larghezza = [&](int colonna, const QString& campione) {
        const QString titolo = FModello->headerData(colonna, Qt::Horizontal).toString();
        FVista->setColumnWidth(colonna, qMax(fm.horizontalAdvance(campione),
                                             fm.horizontalAdvance(titolo) + fm.height()) +
                                            fm.height());
    };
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
    layout->addWidget(FVista, 1);
    layout->addWidget(lbRiepilogo);

    connect(cbMese, &QComboBox::currentIndexChanged, this, &TFormRegistroMese::aggiorna);
    connect(sbAnno, &QSpinBox::valueChanged, this, &TFormRegistroMese::aggiorna);
    connect(cbStato, &QComboBox::currentIndexChanged, this, [this] {
        const QVariant s = cbStato->currentData();
        FFiltro->setStato(s.isValid() ? std::optional(TStatoLavoro(s.toInt())) : std::nullopt);
    });
    connect(edCerca, &QLineEdit::textChanged, FFiltro, &TFiltroRegistro::setCerca);
    connect(btAggiorna, &QPushButton::clicked, this, &TFormRegistroMese::aggiorna);
    connect(btEsporta, &QPushButton::clicked, this, &TFormRegistroMese::esportaCsv);
    // Double click and Enter; a double click on the note edits it instead.
    connect(FVista, &QTableView::activated, this,
            [this](const QModelIndex& i) { apriRiga(i.row()); });
    connect(FElenco, &TElencoAziende::caricato, this, [this] {
        FElencoPronto = true;
        aggiorna();
    });
}

QString TFormRegistroMese::host() const {
    return TRegistroEventi::host(FSvcParms);
}

QDate TFormRegistroMese::mese() const {
    return QDate(sbAnno->value(), cbMese->currentIndex() + 1, 1);
}

void TFormRegistroMese::setMese(const QDate& mese) {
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
    if (!FAziendeCaricate) {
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

void TFormRegistroMese::caricaAziende() {
    const TErroriRichieste::TLotto lotto(*FErrori);
    try {
        FElenco->carica(FSvcParms.serviceUrl(QStringLiteral("aziende")));
    } catch (const TError& e) {
        TUserInterface::current().messageBox(TUserInterface::Kind::Error, e.text(),
                                             TUserInterface::Ok);
    }
}

void TFormRegistroMese::aggiorna() {
    // Nothing to show before the company list came.
    if (!FElencoPronto)
        return;
    const QDate m = mese();
    std::map<std::pair<int, int>, TRiepilogoMese> riepiloghi;
    for (TRiepilogoMese& r : FRegistro->riepilogo(FSvcParms.Group, host(), m))
        riepiloghi.emplace(std::pair(r.azienda, r.unita), std::move(r));
    std::map<std::pair<int, int>, QDateTime> punti;
    try {
        for (const statisalvati::TPuntoDelMese& p :
             statisalvati::puntiDelMese(TLocalOption::getInitialDir(), m,
                                        statisalvati::chiaveServer(FSvcParms.Group, host()))) {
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
    const TField& azienda = t.FieldByName(QStringLiteral("CODICE_AZIENDA"));
    const TField& unita = t.FieldByName(QStringLiteral("CODICE_UNITA_PRODUT"));
    const TField& descrizione = t.FieldByName(QStringLiteral("DESCRIZIONE"));
    righe.reserve(size_t(t.RecordCount()));
    for (t.First(); !t.Eof(); t.Next()) {
        TRigaRegistro r;
        r.azienda = azienda.AsInteger();
        r.unita = unita.AsInteger();
        r.descrizione = descrizione.AsString();
        const std::pair chiave(r.azienda, qMax(r.unita, 0));
        if (const auto it = riepiloghi.find(chiave); it != riepiloghi.end())
            r.riepilogo = it->second;
        const auto p = punti.find(chiave);
        r.stato = statoLavoro(r.riepilogo ? &*r.riepilogo : nullptr,
                              p != punti.end() ? std::optional(p->second) : std::nullopt);
        righe.push_back(std::move(r));
    }
    FModello->imposta(std::move(righe));
    FFiltro->sort(FVista->horizontalHeader()->sortIndicatorSection(),
                  FVista->horizontalHeader()->sortIndicatorOrder());
    // Names longer than the samples the columns were sized by widen them; never narrower.
    for (const int c : {TRegistroMeseModel::cAzienda, TRegistroMeseModel::cUtente,
                        TRegistroMeseModel::cUltimaOperazione}) {
        const int prima = FVista->columnWidth(c);
        FVista->resizeColumnToContents(c);
        FVista->setColumnWidth(c, qMax(prima, FVista->columnWidth(c)));
    }
    lbRiepilogo->setText(FModello->riepilogo());
    lbRiepilogo->setAccessibleName(lbRiepilogo->text());
}

void TFormRegistroMese::apriRiga(int riga) {
    const QModelIndex i = FFiltro->mapToSource(FFiltro->index(riga, 0));
    if (!i.isValid() || !FApriPresenze)
        return;
    const TRigaRegistro r = FModello->righe()[size_t(i.row())];
    if (!FPresenze) {
        FPresenze = qobject_cast<TFormPresenze*>(FApriPresenze());
        if (!FPresenze)
            return;
    }
    if (auto* finestra = qobject_cast<QMdiSubWindow*>(FPresenze->parentWidget());
        finestra && finestra->mdiArea())
        finestra->mdiArea()->setActiveSubWindow(finestra);
    FPresenze->apriMese(r.azienda, r.unita, mese());
}

void TFormRegistroMese::esportaCsv() {
    const QString proposto =
        QStringLiteral("registro-%1.csv").arg(mese().toString(QStringLiteral("yyyy-MM")));
    const QString nome = TUserInterface::current().nomeFileDaSalvare(
        QStringLiteral("Esporta CSV"), proposto, QStringLiteral("File CSV (*.csv)"));
    if (nome.isEmpty())
        return;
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
