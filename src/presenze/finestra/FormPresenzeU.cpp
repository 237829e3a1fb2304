// Attendance window: construction, lifecycle, period, options file and the base data
// (companies and their units, causale types, default hours).
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/aziende/ElencoAziende.h"

#include "presenze/ErroriRichieste.h"
#include "presenze/aziende/CompanySelector.h"
#include "presenze/finestra/PuntiRipristino.h"
#include "presenze/finestra/RegistroEventi.h"
#include "presenze/griglie/GrigliaDipendenteModel.h"
#include "presenze/griglie/GrigliaPresenzeModel.h"
#include "presenze/model/ListaCircolareU.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/model/statisalvati.h"
#include "presenze/pannelli/PannelloOre.h"
#include "presenze/pannelli/PannelloVerifica.h"
#include "presenze/pannelli/StatusBar.h"
#include "JSON/LocalOptionU.h"
#include "JSON/cliServiceU.h"
#include "JSON/jsonapi.h"
#include "JSON/memtable.h"
#include "JSON/memtablemodel.h"
#include "JSON/userinterface.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QSplitter>
#include <QTimer>

namespace {
// Builds the attendance window and feeds it the data needed before a month can be opened. The
// constructor only creates and wires objects; requests to the server wait for the first show, when
// showEvent leads through FormShow to caricaDatiBase. There the service clients come first, then
// companies, causale types and default hours, then the options file, which picks month, year and
// company from what was loaded. Replies land in tables owned by the request objects, and the
// success handlers copy them into the filter and the hours panel. On close the choices go back to
// the options file, unless unsaved work keeps the window open.
const QString kOptionsFile = QStringLiteral("krv584100Presenze-default.json");
} // namespace

TFormPresenze::TFormPresenze(TJSONServerConnection& svcParms, TLogFn log, QWidget* parent)
    : QMainWindow(parent), FSvcParms(svcParms), FLog(std::move(log)) {
    setObjectName(QStringLiteral("FormPresenze"));
    setWindowTitle(QStringLiteral("Presenze"));
    setAccessibleName(QStringLiteral("Presenze"));
    setContextMenuPolicy(Qt::NoContextMenu);

    // Created before the request objects below, because makeApi and the company list both take it
    // to report their failures.
    FErrori = std::make_unique<TErroriRichieste>();
    const auto makeApi = [this](const char* name, const QString& cosa) {
        return FErrori->componente(FSvcParms, name, cosa,
                                   [this](const QString& s) { this->log(s); });
    };
    FElencoAziende = new TElencoAziende(
        FSvcParms, *FErrori, [this](const QString& s) { this->log(s); }, this);
    // A plain pointer to the table inside FElencoAziende, not a copy: a reload shows through it
    // without being assigned again.
    FTBAziende = &FElencoAziende->tabella();
    // The handler uses SelAziende, still null at this point. That holds because the list is first
    // loaded by caricaDatiBase, after the build calls below have created the selector.
    connect(FElencoAziende, &TElencoAziende::caricato, this, [this] {
        SelAziende->reload();
        impostaAziendaCorrente();
    });
    FJdTipologieCausali = makeApi(
        "jdTipologieCausali", QStringLiteral("Tipologie delle causali non ricevute dal server."));
    FJdOrePredefinite =
        makeApi("jdOrePredefinite", QStringLiteral("Ore predefinite non ricevute dal server."));
    FJdAziendeCoDatori =
        makeApi("jdAziendeCoDatori", QStringLiteral("Dati dei co-datori non ricevuti dal server: "
                                                    "presenze non caricate."));
    FJdCausali = makeApi("jdCausali", QStringLiteral("Causale non ricevuta dal server."));
    FJdListaCausali =
        makeApi("jdListaCausali", QStringLiteral("Elenco delle causali non ricevuto dal server."));

    // The three kinds of edit the document announces, to a day's hours, an employee's causali or
    // an employee's data, all end in documentoModificato.
    FDocumento = new TDocumentoPresenze(this);
    connect(FDocumento, &TDocumentoPresenze::oreGiornoModificate, this,
            &TFormPresenze::documentoModificato);
    connect(FDocumento, &TDocumentoPresenze::causaliDipendenteModificate, this,
            &TFormPresenze::documentoModificato);
    connect(FDocumento, &TDocumentoPresenze::datiDipendenteModificati, this,
            &TFormPresenze::documentoModificato);
    installaScrittura();
    // Before the toolbar, which shows the panel's buttons.
    buildPannelloDipendente();
    buildToolbar();
    buildBody();
    buildVerifica();
    // Must follow the build calls, since SelAziende is null until they have run.
    SelAziende->setTable(FTBAziende);
}

// Qt deletes child widgets in the base class destructor, when this class's own members, FScrittura
// among them, are already gone. The models are therefore detached here, while everything still
// exists.
TFormPresenze::~TFormPresenze() {
    // A cell editor still open commits when the window goes, after its members: nothing is
    // written any more.
    FGrModel->setScrittore(nullptr);
    FGrDipModel->setScrittore(nullptr);
}

void TFormPresenze::log(const QString& s) const {
    if (FLog)
        FLog(s);
}

// FCliser exists only from the first show on; before that the URL is built from the connection
// parameters.
QString TFormPresenze::mkUrl(const QString& req) const {
    // The window's URLs are those of its document service.
    return FCliser ? FCliser->mkUrl(req) : FSvcParms.serviceUrl(req);
}

// The month is the position of the text in the pick list plus one, ignoring case: the third entry
// has index 2 and gives 3. A text that is not in the list counts as January and raises no error,
// unlike the year.
int TFormPresenze::Mese_presenze() const {
    const int index = cbMese->findText(cbMese->currentText(), Qt::MatchFixedString);
    return index < 0 ? 1 : qMin(index + 1, 12);
}

// The box accepts typed text, so the year is parsed rather than taken from the index. Text that is
// not a number throws TError, which also passes through Inizio_Mese and Fine_Mese to their
// callers.
int TFormPresenze::Anno_presenze() const {
    bool ok = false;
    const int year = cbAnno->currentText().trimmed().toInt(&ok);
    if (!ok)
        throw TError(QStringLiteral("'%1' non è un anno valido").arg(cbAnno->currentText()));
    return year;
}

QDate TFormPresenze::Inizio_Mese() const {
    return QDate(Anno_presenze(), Mese_presenze(), 1);
}

// The last day comes from the calendar, so February 2024 ends on the 29th and February 2023 on the
// 28th.
QDate TFormPresenze::Fine_Mese() const {
    const QDate first = Inizio_Mese();
    return QDate(first.year(), first.month(), first.daysInMonth());
}

// Needs the company table already loaded, because the saved company is looked up in it. Each
// option has its own fallback, so a file with missing keys still gives a usable period and
// company.
void TFormPresenze::caricaOpzioniLocali() {
    const int year = QDate::currentDate().year();
    cbAnno->clear();
    // Eight years around the current one: in 2024 the list runs from 2019 to 2026.
    for (int y = year - 5; y <= year + 2; ++y)
        cbAnno->addItem(QString::number(y));

    ol = std::make_unique<TLocalOption>();
    ol->setFileName(kOptionsFile);
    bool loaded = false;
    try {
        loaded = ol->Load() && ol->Data() && ol->Data()->is_object();
    } catch (const TError&) {
        loaded = false; // a file that is not an object is replaced by the defaults
    }
    // Asked after the load whatever its outcome, so the user is told of a refusal even though the
    // window goes on with defaults.
    if (!ol->Rifiuto().isEmpty())
        TUserInterface::current().messageBox(TUserInterface::Kind::Warning, ol->Rifiuto(),
                                             TUserInterface::Ok);
    if (!loaded) {
        ol->setData(std::make_shared<TJson>(TJson{{"MesePresenze", "Gennaio"},
                                                  {"AnnoPresenze", std::to_string(year)},
                                                  {"Azienda", "0"},
                                                  {"FiltroTipoCausale", "01"}}));
    }
    const TJson& opts = *ol->Data();
    // Reads any option as text, whatever its JSON type: a missing or null key gives an empty
    // string, a string its content, anything else its JSON form, so 12 becomes "12" and a boolean
    // true becomes "true".
    auto text = [&opts](const char* key) {
        const auto it = opts.find(key);
        if (it == opts.end() || it->is_null())
            return QString();
        return it->is_string() ? QString::fromStdString(it->get<std::string>())
                               : QString::fromStdString(it->dump());
    };

    QString mese = text("MesePresenze");
    if (mese.isEmpty())
        mese = QStringLiteral("Gennaio");
    const int monthIndex = cbMese->findText(mese, Qt::MatchFixedString);
    cbMese->setCurrentIndex(monthIndex);
    if (monthIndex < 0)
        cbMese->setEditText(mese); // shown as it is; the period is January

    QString anno = text("AnnoPresenze");
    if (anno.isEmpty())
        anno = QString::number(year);
    // A year outside the list, such as 2015 kept from an old file, gives index -1. Selecting -1
    // clears the box, so the text has to be set afterwards.
    const int yearIndex = cbAnno->findText(anno);
    cbAnno->setCurrentIndex(yearIndex);
    if (yearIndex < 0)
        cbAnno->setEditText(anno);

    // Missing or non-numeric text converts to 0. When no company has the code, the first row
    // becomes the current one.
    const int azienda = text("Azienda").toInt();
    if (!FTBAziende->Locate(QStringLiteral("CODICE_AZIENDA"), azienda))
        FTBAziende->First();
    impostaAziendaCorrente();
    // Off unless the file says true.
    FPannelloVerifica->opzioneRivedi().setChecked(text("RivediPrimaDiSalvare") ==
                                                  QLatin1String("true"));
}

// Does nothing before the first show or after a close, when no options object exists. A failed
// write throws TError, which closeEvent catches.
void TFormPresenze::salvaOpzioniLocali() {
    if (!ol || !ol->Data())
        return;
    // Edited in place, so keys not set here, such as FiltroTipoCausale, keep the value they were
    // loaded with.
    TJson& opts = *ol->Data();
    opts["MesePresenze"] = cbMese->currentText().toStdString();
    opts["AnnoPresenze"] = cbAnno->currentText().toStdString();
    QString azienda;
    if (FTBAziende->CurrentRow() >= 0)
        azienda = FTBAziende->FieldByName(QStringLiteral("CODICE_AZIENDA")).AsString();
    opts["Azienda"] = (azienda.isEmpty() ? QStringLiteral("0") : azienda).toStdString();
    // Stored as a JSON boolean, not a string; the reader in caricaOpzioniLocali turns it into
    // "true" before comparing.
    opts["RivediPrimaDiSalvare"] = FPannelloVerifica->opzioneRivedi().isChecked();
    ol->Save();
}

// Qt sends a show event each time the window reappears. The flag limits the initial load to the
// first, so hiding and showing again does not reset the period or the undo list.
void TFormPresenze::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TFormPresenze::FormShow() {
    caricaDatiBase();
    setToolBar(sfIniziale);
    const int total = FSplitter->height();
    // The lower part gets 200 pixels and the upper the rest: a height of 700 gives 500 and 200.
    // Below 200 the upper size stops at 0 instead of going negative.
    FSplitter->setSizes({qMax(0, total - 200), 200});
}

void TFormPresenze::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TFormPresenze::FormResize() {
    // The popup takes 80% of the window's height less 100 pixels, and at least 100: a height of
    // 600 gives 400, while 200 would give 80 and is raised to 100.
    SelAziende->setPopupHeight(qMax(100, int(qRound((height() - 100) * 0.8))));
}

// The question about unsaved work comes first, since a refusal must leave the window and its
// options untouched. Dropping the options object afterwards means a later close writes nothing.
void TFormPresenze::closeEvent(QCloseEvent* event) {
    if (!okPersistenzaDati()) {
        event->ignore();
        return;
    }
    try {
        salvaOpzioniLocali();
    } catch (const TError& e) {
        log(e.text()); // the window closes even when its options cannot be written
    }
    ol.reset();
    event->accept();
}

// --- Base data -------------------------------------------------------------------

void TFormPresenze::caricaDatiBase() {
    // One message for a cause; a server that did not answer is not asked again.
    const TErroriRichieste::TLotto lotto(*FErrori);
    // First, because mkUrl takes the addresses of the requests below from FCliser.
    impostaClientService();
    impostaAziende();
    // Types and default hours are skipped when the companies got no answer. The options and the
    // undo list are still set up, so the window stays usable.
    if (!FErrori->senzaRisposta()) {
        impostaFiltroTipologiaGiornata();
        impostaOrePredefinite();
    }
    caricaOpzioniLocali();
    impostaListaUndo();
}

void TFormPresenze::impostaClientService() {
    FCliser = std::make_unique<TcliService>(FSvcParms);
    FPdfser = std::make_unique<TcliService>(FSvcParms);
    FRegistroEventi =
        std::make_unique<TRegistroEventi>(FSvcParms, [this](const QString& s) { log(s); });
}

void TFormPresenze::impostaAziende() {
    FElencoAziende->carica(mkUrl(QStringLiteral("aziende")));
}

// Company and unit are read before the reload, which replaces the rows they come from. Both are
// needed to find the row again, as one company may have several units.
void TFormPresenze::aggiornaAziende() {
    const bool conRiga = !FTBAziende->IsEmpty();
    const QVariantList corrente =
        conRiga
            ? QVariantList{FTBAziende->FieldByName(QStringLiteral("CODICE_AZIENDA")).AsInteger(),
                           FTBAziende->FieldByName(QStringLiteral("CODICE_UNITA_PRODUT"))
                               .AsInteger()}
            : QVariantList{};
    const TErroriRichieste::TLotto lotto(*FErrori);
    FElencoAziende->carica(mkUrl(QStringLiteral("aziende")), true);
    // When the row is gone, or there was none, nothing is restored and the selector keeps what the
    // reload left.
    if (conRiga &&
        FTBAziende->Locate(QStringLiteral("CODICE_AZIENDA;CODICE_UNITA_PRODUT"), corrente))
        impostaAziendaCorrente();
}

void TFormPresenze::impostaFiltroTipologiaGiornata() {
    // The columns come with the first reply: the sort order is set as they are made.
    FJdTipologieCausali->SetOnCreateFields([](TJSONApi& sender) {
        TMemTable& table = *sender.GetDataset();
        if (table.FindField(QStringLiteral("descrizione")))
            table.SetSortField(QStringLiteral("descrizione"));
    });
    // Set before the request is sent, so that the handler is in place when the reply arrives.
    FJdTipologieCausali->SetOnSuccess(
        [this](TJSONApi&, const TJson*, const TJSONApiArgs&) { jdTipologieCausaliSuccess(); });
    FJdTipologieCausali->Get(mkUrl(QStringLiteral("tipologie_causali_presenza")));
}

void TFormPresenze::impostaOrePredefinite() {
    FJdOrePredefinite->SetOnSuccess(
        [this](TJSONApi&, const TJson*, const TJSONApiArgs&) { jdOrePredefiniteSuccess(); });
    FJdOrePredefinite->Get(mkUrl(QStringLiteral("ore_predefinite_presenze")));
}

// Runs on the first show; until then listaUndo() returns null. The server key given to FPunti goes
// into the names of the restore points and the search for them.
void TFormPresenze::impostaListaUndo() {
    jListaUndo = std::make_unique<TListaCircolare>(20);
    connect(jListaUndo.get(), &TListaCircolare::cambiata, this, &TFormPresenze::aggiornaAzioni);
    FPunti->impostaFile(
        statisalvati::chiaveServer(FSvcParms.Group, TRegistroEventi::host(FSvcParms)));
}

void TFormPresenze::jdTipologieCausaliSuccess() {
    // Signals stay blocked until the method returns; otherwise clearing and refilling the box
    // would announce selection changes the user never made.
    const QSignalBlocker blocker(TipoCausale);
    TipoCausale->clear();
    // Entry 0 is added before the server's types, so it is there even when the reply is empty or
    // lacks the "codice" column.
    aggiungiElemento(0, QStringLiteral("(Modalità selezione dipendente)"));
    TMemTable& reply = *FJdTipologieCausali->GetDataset();
    // Looked up once outside the loop: a field reads the record the table currently stands on, so
    // its value follows Next().
    const TField* codice = reply.FindField(QStringLiteral("codice"));
    const TField* descrizione = reply.FindField(QStringLiteral("descrizione"));
    if (codice) {
        for (reply.First(); !reply.Eof(); reply.Next())
            aggiungiElemento(codice->AsInteger(),
                             descrizione ? descrizione->AsString() : QString());
    }
}

void TFormPresenze::aggiungiElemento(int valore, const QString& descrizione) {
    // The code is stored as a string, so a search by item data must use "3", not the number 3.
    TipoCausale->addItem(descrizione, QString::number(valore));
}

void TFormPresenze::jdOrePredefiniteSuccess() {
    TMemTable& reply = *FJdOrePredefinite->GetDataset();
    const TField* cod = reply.FindField(QStringLiteral("cod"));
    const TField* ore = reply.FindField(QStringLiteral("ore"));
    // Without both columns the panel keeps the hours it already has.
    if (!cod || !ore)
        return;
    for (reply.First(); !reply.Eof(); reply.Next())
        FPannelloOre->setOrePredefinite(cod->AsInteger(), ore->AsFloat());
}

void TFormPresenze::BtCausaliClick() {
    setModificaPossibile(true);
    if (FPannelloOre->OreSelezionate() >= 0)
        setModificaPossibile(false);
}

// Only updates the selector's text from the table's current row, so it has to be called after each
// move of that row. Without a row the text is emptied.
void TFormPresenze::impostaAziendaCorrente() {
    const bool hasRow = FTBAziende->CurrentRow() >= 0;
    SelAziende->setText(hasRow ? FTBAziende->FieldByName(QStringLiteral("DESCRIZIONE")).AsString()
                               : QString());
}
