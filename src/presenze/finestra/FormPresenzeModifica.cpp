// Attendance window: editing wired to the window — the write operation the grids write
// through and the causale lookups that share its gestures, the gestures of both grids, and
// the undo list.
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/griglie/GestiGriglia.h"
#include "presenze/griglie/GrigliaDipendenteModel.h"
#include "presenze/griglie/GrigliaPresenzeModel.h"
#include "presenze/griglie/GrigliaPresenzeView.h"
#include "presenze/importazione/DialogoMappatura.h"
#include "presenze/importazione/ImportaFile.h"
#include "presenze/model/CatalogoCausali.h"
#include "presenze/model/ListaCircolareU.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/pannelli/PannelloOre.h"
#include "presenze/pannelli/StatusBar.h"
#include "JSON/LocalOptionU.h"
#include "JSON/userinterface.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace {
using M = TGrigliaPresenzeModel;
} // namespace

// FGesto is bound to *FScrittura, so a gesture can be opened only after installaScrittura has
// created the write operation.
TFormPresenze::TGesto::TGesto(TFormPresenze& w) : FGesto(*w.FScrittura) {}

// Builds the write operation and connects its signals to the status bar, the modified flag, the
// error box and the undo list. cercaCausale, TGesto and the import all dereference FScrittura, so
// this must run before any of them.
void TFormPresenze::installaScrittura() {
    // Types and paths are handed over as functions rather than values, so the catalogue can ask
    // for them later, when the datasets have been filled.
    TCatalogoCausali catalogo(
        sorgenteCausaliServizio(*FJdCausali, [this](const QString& path) { return mkUrl(path); }),
        [this] { return tipiCausale(); });
    FScrittura = std::make_unique<TScritturaOre>(
        *FDocumento, std::move(catalogo), [this](int causale) { return cdcCoDatore(causale); });
    connect(FScrittura.get(), &TScritturaOre::cellaRifiutata, this,
            [this](const QString& motivo) { FStatusBar->setPanelText(0, motivo); });
    // Marked even when no hours get written.
    connect(FScrittura.get(), &TScritturaOre::cellaAccettata, this, [this] {
        // The flag is raised on the first accepted cell only; a fill over many cells does not
        // repeat setPresenzeModificate for each one.
        if (!isDatiModificati())
            setPresenzeModificate(true);
    });
    connect(FScrittura.get(), &TScritturaOre::erroreGesto, this, [](const QString& testo) {
        TUserInterface::current().messageBox(TUserInterface::Kind::Error, testo,
                                             TUserInterface::Ok);
    });
    // A gesture that accepted cells is one step of the undo list.
    connect(FScrittura.get(), &TScritturaOre::gestoConcluso, this, [this](bool accettata) {
        // A gesture whose cells were all refused adds no entry, otherwise the next undo would be a
        // step that changes nothing.
        if (accettata)
            pushStato();
    });
    // Comes last because the import takes a reference to the object FScrittura points to.
    installaImporta();
}

void TFormPresenze::installaImporta() {
    FImporta = new TImportaFile(
        *FDocumento, *FScrittura,
        [this](const TCartella& cartella, const TMappaturaImport& proposta, const QString& nome) {
            return TDialogoMappatura::chiedi(cartella, proposta, FDocumento->mese().inizio, nome,
                                             this);
        },
        this);
    // The columns of a company's files are kept in the options file, by company.
    FImporta->setMemoria(
        [this](int azienda) -> std::optional<TJson> {
            // With no options loaded the answer is the same as for a company that has no columns
            // stored: none.
            if (!ol || !ol->Data())
                return std::nullopt;
            const TJson& opts = *ol->Data();
            const auto tutte = opts.find("ImportazioneColonne");
            if (tutte == opts.end() || !tutte->is_object())
                return std::nullopt;
            // JSON object keys are text, so company 12 is looked up under "12"; the writing
            // function below uses the same form.
            const auto m = tutte->find(std::to_string(azienda));
            return m != tutte->end() ? std::optional(*m) : std::nullopt;
        },
        [this](int azienda, const TJson& mappatura) {
            if (!ol || !ol->Data())
                return;
            // The index operator creates the member as null when it is missing. The check that
            // follows turns that null, or a value of any other kind, into an empty object before
            // the company's key is set. Other companies' entries are kept.
            TJson& tutte = (*ol->Data())["ImportazioneColonne"];
            if (!tutte.is_object())
                tutte = TJson::object();
            tutte[std::to_string(azienda)] = mappatura;
        });
    connect(FImporta, &TImportaFile::messaggio, this, [this](const QString& testo) {
        FStatusBar->setPanelText(0, testo);
        log(testo);
    });
}

// Runs one lookup through FJdCausali and passes a successful reply to onSuccess. Both handlers are
// replaced on each call, before the request starts. The test after the request counts on one of
// them having run by the time GetByFields returns. Failures go to the catalogue under the
// unexpanded path, the same key the first check uses.
void TFormPresenze::cercaCausale(const QString& path, const QString& fields, const QVariant& values,
                                 const TJSONApiArgs& args,
                                 void (TFormPresenze::*onSuccess)(const TJSONApiArgs&)) {
    // A lookup that failed is not asked again for every cell of the same gesture.
    TCatalogoCausali& catalogo = FScrittura->catalogo();
    if (catalogo.isFallita(path))
        return;
    // Shared ownership, because the handlers stay set on FJdCausali after this method has returned
    // and a reference to a local would then dangle.
    const auto risposto = std::make_shared<bool>(false);
    FJdCausali->SetOnSuccess(
        [this, onSuccess, risposto](TJSONApi&, const TJson*, const TJSONApiArgs& a) {
            *risposto = true;
            (this->*onSuccess)(a);
        });
    FJdCausali->SetOnError(
        [this, risposto, path](TJSONApi&, const TJson* risposta, const TJSONApiArgs&) {
            *risposto = true;
            FScrittura->catalogo().segnaFallita(path, testoErroreCausale(risposta, path));
        });
    FJdCausali->GetByFields(mkUrl(path), fields, values, args);
    // A reply that is neither success nor error (a redirect that went nowhere).
    if (!*risposto)
        catalogo.segnaFallita(path, testoErroreCausale(nullptr, path));
}

// Gives the co-employer's cost centre for a causale, or nothing when there are no co-employers, no
// row for the causale or a null cost centre. Locate moves the dataset's current row, and the field
// is then read from that row.
std::optional<int> TFormPresenze::cdcCoDatore(int causale) const {
    // The flag has to be tested before the dataset: caricaCoDatori clears it for a company without
    // co-employer data but leaves the dataset alone, so rows of an earlier company may still be
    // there.
    if (!FCoDatori)
        return std::nullopt;
    TMemTable& t = *FJdAziendeCoDatori->GetDataset();
    if (!t.Locate(QStringLiteral("CAUSALE"), causale))
        return std::nullopt;
    const TField* cdc = t.FindField(QStringLiteral("CODICE_CENTRO_COSTO"));
    if (cdc == nullptr || cdc->IsNull())
        return std::nullopt;
    return cdc->AsInteger();
}

// Reads the types by position in the view, translated to a stored row by ViewRow, so the dataset's
// current row is not moved. The list is empty while the dataset is inactive or lacks one of the
// two columns.
std::vector<TTipoCausale> TFormPresenze::tipiCausale() const {
    std::vector<TTipoCausale> tipi;
    const TMemTable& t = *FJdTipologieCausali->GetDataset();
    const TField* codice = t.FindField(QStringLiteral("codice"));
    const TField* nomecampo = t.FindField(QStringLiteral("nomecampo"));
    if (!t.Active() || codice == nullptr || nomecampo == nullptr)
        return tipi;
    const int righe = t.RecordCount();
    for (int p = 0; p < righe; ++p) {
        const int r = t.ViewRow(p);
        tipi.push_back({t.ValueAt(r, codice->Index()).toInt(), t.TextAt(r, nomecampo->Index())});
    }
    return tipi;
}

void TFormPresenze::installaGesti() {
    // Both grids share these functions, so the hours chosen in the panel apply to either, and they
    // are read when a gesture asks for them.
    const TGestiGriglia::TOreScelte ore{[this] { return FPannelloOre->OreSelezionate(); },
                                        [this] { FPannelloOre->SetUpBtCausali(); }};
    FGestiGr = new TGestiGriglia(*gr, ore, this);
    FGestiDip = new TGestiGriglia(*grDip, ore, this);
    // In employee selection mode the upper grid only chooses employees: no fills, no paste.
    FGestiGr->setRiempimentoPossibile([this] { return !isSelezioneDipendente(); });
    FGestiGr->setModificaPossibile(
        [this] { return ModificaPossibile(); },
        QStringLiteral("Scegliere una tipologia di causale per incollare le ore."));
    FGestiGr->setRiempimentoDoppioClic(true);
    // A press on an employee's row shows him below.
    connect(FGestiGr, &TGestiGriglia::cellaPremuta, this, [this](int ARow, int ACol) {
        if (ARow < M::kRigheFisse)
            return;
        // Within the same row the current cell is left to the grid; only a press on another row
        // moves it here.
        if (gr->currentIndex().row() != ARow)
            gr->setCurrentIndex(FGrModel->index(ARow, ACol));
        // Called even when the row was already current, a case in which no row change would bring
        // the employee up.
        SelDipendente(ARow);
    });
    for (TGestiGriglia* g : {FGestiGr, FGestiDip}) {
        // The grid under the mouse decides whether typing goes to the upper grid.
        connect(g, &TGestiGriglia::mossa, this,
                [this] { setModificaPossibile(!isSelezioneDipendente()); });
        connect(g, &TGestiGriglia::messaggio, this,
                [this](const QString& testo) { FStatusBar->setPanelText(0, testo); });
    }
    // The toolbar's copy and paste act on the upper grid only, whichever grid has the focus.
    connect(btCopia, &QAction::triggered, FGestiGr, &TGestiGriglia::btCopiaClick);
    connect(btIncollaRiga, &QAction::triggered, FGestiGr, &TGestiGriglia::btIncollaRigaClick);
    connect(btIncollaColonna, &QAction::triggered, FGestiGr, &TGestiGriglia::btIncollaColonnaClick);
}

// The filter value "0" stands for choosing employees; mostraGrigliaPerCausale then shows ordinary
// hours with the employee toolbar.
bool TFormPresenze::isSelezioneDipendente() const {
    return tipoCausaleText() == QLatin1String("0");
}

void TFormPresenze::pushStato() {
    if (jListaUndo == nullptr) {
        log(QStringLiteral("SalvaStatoUndo : nil"));
        return;
    }
    // A cheap copy: only the employees changed since the last one are encoded again.
    if (FDocumento->isCaricato())
        jListaUndo->add(FDocumento->scattaStato());
    log(QStringLiteral("SalvaStatoUndo : Len %1  Index %2 ")
            .arg(jListaUndo->count())
            .arg(jListaUndo->itemIndex()));
}

// btApriClick empties the list before it pushes the newly loaded month, so undo cannot reach back
// into the previous one.
void TFormPresenze::svuotaListaUndo() {
    if (jListaUndo != nullptr)
        jListaUndo->clear();
}

// Restores whatever entry the list currently stands on; the caller moves the position first.
void TFormPresenze::RipristinaDaListaUndo() {
    if (jListaUndo == nullptr || jListaUndo->isEmpty() || !FDocumento->isCaricato())
        return;
    // The owner announces the replacement: the grid rebuilds before it can paint again.
    FDocumento->ripristinaStato(jListaUndo->corrente());
}

// The order matters: the state before the step is compared with the one after it, then the month
// is restored and the grid rebuilt, and only then is the cursor placed, since the rebuild sets the
// current cell itself.
void TFormPresenze::passoUndo(bool indietro) {
    gr->setFocus();
    // Where the step changes the month: the cursor goes there, not back to the first row.
    const QModelIndex qui = gr->currentIndex();
    std::optional<std::pair<int, int>> cella;
    if (jListaUndo != nullptr) {
        const TStatoPresenze prima = jListaUndo->corrente();
        if (indietro)
            jListaUndo->prior();
        else
            jListaUndo->next();
        cella = primaCellaDiversa(prima, jListaUndo->corrente());
    }
    RipristinaDaListaUndo();
    log(QStringLiteral("%1 %2 ")
            .arg(indietro ? QStringLiteral("Undo") : QStringLiteral("Redo"))
            .arg(jListaUndo != nullptr ? jListaUndo->itemIndex() : -1));
    mostraGrigliaPerCausale();
    int riga = qui.row();
    int colonna = qui.column();
    if (cella) {
        // A pair {2, 15} leads to the third employee on day 15. With {2, 0} the column is kept,
        // but moved to day 1 if the cursor stood left of the days.
        riga = TGrigliaPresenzeModel::rigaDipendente(cella->first);
        colonna = cella->second > 0 ? TGrigliaPresenzeModel::colonnaGiorno(cella->second)
                                    : std::max(colonna, TGrigliaPresenzeModel::colonnaGiorno(1));
    }
    vaiACella(riga, colonna);
}

void TFormPresenze::vaiACella(int riga, int colonna) {
    // A position outside the grid is ignored. This covers a step with no current cell and no
    // difference found, where row and column are both -1.
    if (riga < TGrigliaPresenzeModel::rigaDipendente(0) || riga >= FGrModel->rowCount() ||
        colonna < 0 || colonna >= FGrModel->columnCount())
        return;
    const QModelIndex indice = FGrModel->index(riga, colonna);
    gr->setCurrentIndex(indice);
    gr->scrollTo(indice);
}

// Searches employee by employee, each from day 1 on. If no cell takes hours, the grid has the
// focus and the cursor stays where it was.
void TFormPresenze::vaiAllaPrimaCellaModificabile() {
    gr->setFocus();
    for (int r = TGrigliaPresenzeModel::rigaDipendente(0); r < FGrModel->rowCount(); ++r) {
        for (int g = 1; g <= FGrModel->giorni(); ++g) {
            // Whatever the grid lets type now (the type shown): a cell that takes hours.
            const int c = TGrigliaPresenzeModel::colonnaGiorno(g);
            // Asks with a trial value of 1; an empty reason for refusal means the cell would
            // accept it.
            if (FGrModel->motivoRifiuto(r, c, 1).isEmpty()) {
                vaiACella(r, c);
                return;
            }
        }
    }
}

// Returns the employee's index, from 0, and the day, from 1. Employees are matched by position,
// and only the first one that differs is expanded to his compact form.
std::optional<std::pair<int, int>> TFormPresenze::primaCellaDiversa(const TStatoPresenze& a,
                                                                    const TStatoPresenze& b) {
    const std::size_t n = std::min(a.numeroDipendenti(), b.numeroDipendenti());
    for (std::size_t i = 0; i < n; ++i) {
        if (a.stessoDipendente(b, i))
            continue;
        // The first day whose hours (of any causale, or workable) differ; 0 when only other
        // members of the employee do.
        const TDipendenteCompatto x = a.compatto(i);
        const TDipendenteCompatto y = b.compatto(i);
        // A causale the employee does not have counts as 0 hours. Eight hours on one side and no
        // such row on the other differ, while an added row holding only zeros does not and ends as
        // day 0.
        const auto ore = [](const TDipendenteCompatto& d, long long cod, int g) {
            for (const TDipendenteCompatto::TCausale& c : d.causali)
                if (c.cod == cod)
                    return c.ore[std::size_t(g)];
            return 0.0;
        };
        // Days form the outer loop so that the earliest one wins: if one causale differs on day 9
        // and a later one on day 4, the result is day 4.
        for (int g = 1; g <= TDipendenteCompatto::kGiorni; ++g) {
            if (x.lavorabili[std::size_t(g)] != y.lavorabili[std::size_t(g)])
                return std::pair{int(i), g};
            // Both sides are walked, since a causale removed by the step exists only in x and one
            // added only in y. Rows without a code are skipped.
            for (const auto* d : {&x, &y})
                for (const TDipendenteCompatto::TCausale& c : d->causali)
                    if (c.cod && ore(x, *c.cod, g) != ore(y, *c.cod, g))
                        return std::pair{int(i), g};
        }
        return std::pair{int(i), 0};
    }
    // All shared positions are equal, so the difference starts at the first extra employee: 3
    // against 4 gives {3, 0}.
    if (a.numeroDipendenti() != b.numeroDipendenti())
        return std::pair{int(n), 0};
    return std::nullopt;
}

void TFormPresenze::btUndoClick() {
    passoUndo(true);
}

void TFormPresenze::btRedoClick() {
    passoUndo(false);
}
