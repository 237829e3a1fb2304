// Attendance window: the write operation the grids write through, wired to the window, and
// the causale lookups that share its gestures.
#include "presenze/FormPresenzeU.h"
#include "presenze/GrigliaPresenzeModel.h"
#include "presenze/GrigliaPresenzeView.h"
#include "presenze/StatusBar.h"
#include "presenze/model/documentopresenze.h"
#include "JSON/userinterface.h"

#include <memory>

// Connects the window to the write operation that applies hours, and looks up causali through the
// service. installaScrittura creates FScrittura and turns its signals into status text, the
// modified mark, error boxes and undo steps. It has to run before a TGesto is constructed,
// cercaCausale is called or the employee panel is built, since these use FScrittura directly.
// cercaCausale shares the catalogue's record of failed paths, while cdcCoDatore and tipiCausale
// supply data to the write operation through callbacks.
TFormPresenze::TGesto::TGesto(TFormPresenze& w) : FGesto(*w.FScrittura) {}

void TFormPresenze::installaScrittura() {
    // The types are passed as a callback, so the dataset is read when the catalogue asks, not
    // during this setup.
    TCatalogoCausali catalogo(
        sorgenteCausaliServizio(*FJdCausali, [this](const QString& path) { return mkUrl(path); }),
        [this] { return tipiCausale(); });
    FScrittura = std::make_unique<TScritturaOre>(
        *FDocumento, std::move(catalogo), [this](int causale) { return cdcCoDatore(causale); });
    connect(FScrittura.get(), &TScritturaOre::cellaRifiutata, this,
            [this](const QString& motivo) { FStatusBar->setPanelText(0, motivo); });
    // Marked even when no hours get written.
    connect(FScrittura.get(), &TScritturaOre::cellaAccettata, this, [this] {
        if (!isDatiModificati())
            setPresenzeModificate(true);
    });
    connect(FScrittura.get(), &TScritturaOre::erroreGesto, this, [](const QString& testo) {
        TUserInterface::current().messageBox(TUserInterface::Kind::Error, testo,
                                             TUserInterface::Ok);
    });
    // A gesture that accepted cells is one step of the undo list.
    connect(FScrittura.get(), &TScritturaOre::gestoConcluso, this, [this](bool accettata) {
        if (accettata)
            pushStato();
    });
}

// Callers rely on the outcome being settled on return: setDescrizioneCausale checks for the
// description right after this call. Failures are kept per path, so a failed
// contratti/5/causali/12 does not block contratti/5/causali/13.
void TFormPresenze::cercaCausale(const QString& path, const QString& fields, const QVariant& values,
                                 const TJSONApiArgs& args,
                                 void (TFormPresenze::*onSuccess)(const TJSONApiArgs&)) {
    // A lookup that failed is not asked again for every cell of the same gesture.
    TCatalogoCausali& catalogo = FScrittura->catalogo();
    if (catalogo.isFallita(path))
        return;
    // Shared ownership, because the handlers stay set on FJdCausali after this function's locals
    // are gone.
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

// Empty when co-employers are off, the causale has no row or its cost centre is null; a stored 0
// is still returned as a value.
std::optional<int> TFormPresenze::cdcCoDatore(int causale) const {
    if (!FCoDatori)
        return std::nullopt;
    TMemTable& t = *FJdAziendeCoDatori->GetDataset();
    // Locate also positions the dataset, and the field below is read from that row.
    if (!t.Locate(QStringLiteral("CAUSALE"), causale))
        return std::nullopt;
    const TField* cdc = t.FindField(QStringLiteral("CODICE_CENTRO_COSTO"));
    if (cdc == nullptr || cdc->IsNull())
        return std::nullopt;
    return cdc->AsInteger();
}

// Keeps the view order, the same order in which tipoCausaleDelRecord takes its first match. The
// list is empty while the dataset is inactive or lacks either column.
std::vector<TTipoCausale> TFormPresenze::tipiCausale() const {
    std::vector<TTipoCausale> tipi;
    const TMemTable& t = *FJdTipologieCausali->GetDataset();
    const TField* codice = t.FindField(QStringLiteral("codice"));
    const TField* nomecampo = t.FindField(QStringLiteral("nomecampo"));
    if (!t.Active() || codice == nullptr || nomecampo == nullptr)
        return tipi;
    const int righe = t.RecordCount();
    for (int p = 0; p < righe; ++p) {
        // p is a position in the view; ViewRow turns it into the row index that ValueAt and TextAt
        // take.
        const int r = t.ViewRow(p);
        tipi.push_back({t.ValueAt(r, codice->Index()).toInt(), t.TextAt(r, nomecampo->Index())});
    }
    return tipi;
}
