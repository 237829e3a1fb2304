// Attendance window: the guarded write of hours into the per-causale grid, the causale
// lookups it needs, and copy and paste.
#include "presenze/FormPresenzeU.h"
#include "presenze/GrigliaPresenzeModel.h"
#include "presenze/GrigliaPresenzeView.h"
#include "presenze/StatusBar.h"
#include "presenze/model/documentopresenze.h"
#include "JSON/userinterface.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

using M = TGrigliaPresenzeModel;

int giornoDi(int ACol) {
    return ACol - M::kColonneFisse + 1;
}

// The text of an error reply: its "msg" or "error" member, else `altrimenti`.
QString testoErrore(const TJson* risposta, const QString& altrimenti) {
    if (risposta != nullptr) {
        for (std::string_view k : {"msg", "error"}) {
            const QString t = jText(jMember(*risposta, k));
            if (!t.isEmpty())
                return t;
        }
    }
    return altrimenti;
}

} // namespace

TFormPresenze::TGesto::TGesto(TFormPresenze& w) : FW(w) {
    if (FW.FGesti++ == 0) {
        FW.FErroreGesto.clear();
        FW.FCausaliMancanti.clear();
    }
}

TFormPresenze::TGesto::~TGesto() {
    if (--FW.FGesti > 0 || FW.FErroreGesto.isEmpty())
        return;
    const QString testo = std::exchange(FW.FErroreGesto, QString());
    TUserInterface::current().messageBox(TUserInterface::Kind::Error, testo, TUserInterface::Ok);
}

// --- Typed hours -------------------------------------------------------------------

std::optional<double> TFormPresenze::oreDigitate(const QString& Value) {
    // "7.5" and "7,5" alike; an exponent, a value past a day's hours or one that is not
    // finite are not hours.
    const std::optional<double> ore = oreDaTesto(Value);
    if (!ore || !isOreAmmesse(*ore)) {
        TUserInterface::current().messageBox(
            TUserInterface::Kind::Error,
            QStringLiteral("\"%1\" non è un numero di ore valido.").arg(Value), TUserInterface::Ok);
        return std::nullopt;
    }
    return ore;
}

void TFormPresenze::grCellValidate(int ACol, int ARow, const QString& Value) {
    const TGesto gesto(*this);
    const std::optional<double> ore = oreDigitate(Value);
    // Not a number: nothing is written, the cell keeps showing what the document holds.
    if (!ore)
        return;
    setOreToCell(ACol, ARow, 1, *ore);
    pushStato();
}

double TFormPresenze::getOreFromCell(int ACol, int ARow) const {
    return FGrModel->getOreFromCell(ACol, ARow);
}

// --- The guarded write -------------------------------------------------------------

void TFormPresenze::rifiutaCella(const QString& motivo) {
    FStatusBar->setPanelText(0, motivo);
}

bool TFormPresenze::accettaCella(const TObjDipendente& o, int giorno) {
    if (!o.isModificabile()) {
        rifiutaCella(jInt(jMember(o.dipendente(), K_Stato)) == C_BustaEmessa
                         ? QStringLiteral("Dipendente bloccato: busta paga già emessa.")
                         : QStringLiteral("Dipendente non modificabile."));
        return false;
    }
    if (!IsEditableDay(giorno)) {
        rifiutaCella(QStringLiteral("Giorno fuori dal periodo modificabile."));
        return false;
    }
    return true;
}

void TFormPresenze::setOreToCell(int ACol, int ARow, int ricalcolo, double Ore) {
    TObjDipendente* o = FGrModel->getODip(ARow);
    if (o == nullptr || ACol < M::kColonneFisse || ACol >= FGrModel->columnCount())
        return;
    if (!accettaCella(*o, giornoDi(ACol)))
        return;
    // A write outside a fill is a gesture of its own.
    const TGesto gesto(*this);
    // Marked even when no hours get written.
    o->segnaModificato();
    if (!isDatiModificati())
        setPresenzeModificate(true);
    if (o->JSONVisCausale() == nullptr)
        addCausale(FGrModel->tipoCausale(), ACol, ricalcolo, Ore, ARow);
    else
        _setOreToCell(ACol, ARow, ricalcolo, Ore);
}

void TFormPresenze::_setOreToCell(int ACol, int ARow, int ricalcolo, double Ore) {
    TObjDipendente* o = FGrModel->getODip(ARow);
    if (o == nullptr)
        return;
    const int giorno = giornoDi(ACol);
    if (Ore <= 0) {
        sincCellJson(ACol, ARow, 0);
        if (ricalcolo == 0 && o->getTipoCausale() != TC_OreOrdinarie)
            o->ricalcolaOreOrdinarie(giorno);
        return;
    }
    const int ccnl = o->getCCNL(giorno);
    const int causale = o->getCausale();
    if (ccnl == 0 || causale == 0)
        return; // no contract that day, or a causale without a code: nothing stored
    cercaCausale(QStringLiteral("contratti/%1/causali/%2").arg(ccnl).arg(causale),
                 QStringLiteral("CODICE_CONTRATTO;CODICE"), QVariantList{ccnl, causale},
                 TJSONApiArgs{ACol, ARow, giorno, o->getOre(giorno), Ore, ricalcolo},
                 &TFormPresenze::getCausaleSuccess);
}

void TFormPresenze::cercaCausale(const QString& path, const QString& fields, const QVariant& values,
                                 const TJSONApiArgs& args,
                                 void (TFormPresenze::*onSuccess)(const TJSONApiArgs&)) {
    // A lookup that failed is not asked again for every cell of the same gesture.
    if (FCausaliMancanti.contains(path))
        return;
    const auto risposto = std::make_shared<bool>(false);
    FJdCausali->SetOnSuccess(
        [this, onSuccess, risposto](TJSONApi&, const TJson*, const TJSONApiArgs& a) {
            *risposto = true;
            (this->*onSuccess)(a);
        });
    FJdCausali->SetOnError(
        [this, risposto, path](TJSONApi&, const TJson* risposta, const TJSONApiArgs&) {
            *risposto = true;
            FCausaliMancanti.append(path);
            if (FErroreGesto.isEmpty())
                FErroreGesto = testoErrore(
                    risposta, QStringLiteral("Causale non disponibile dal server (%1).").arg(path));
        });
    FJdCausali->GetByFields(mkUrl(path), fields, values, args);
    // A reply that is neither success nor error (a redirect that went nowhere).
    if (!*risposto) {
        FCausaliMancanti.append(path);
        if (FErroreGesto.isEmpty())
            FErroreGesto = QStringLiteral("Causale non disponibile dal server (%1).").arg(path);
    }
}

void TFormPresenze::getCausaleSuccess(const TJSONApiArgs& AArgs) {
    const int ACol = AArgs.value(0).toInt();
    const int ARow = AArgs.value(1).toInt();
    const int giorno = AArgs.value(2).toInt();
    const double lavorabili = AArgs.value(3).toDouble();
    double Ore = AArgs.value(4).toDouble();
    const int ricalcolo = AArgs.value(5).toInt();
    TObjDipendente* o = FGrModel->getODip(ARow);
    if (o == nullptr)
        return;
    if (Ore == C_OreMax)
        Ore = lavorabili;
    double wOre = Ore;
    TMemTable& causali = *FJdCausali->GetDataset();
    if (!causali.Eof() && ricalcolo == 0) {
        const TField* sottrae = causali.FindField(QStringLiteral("SOTTRAEOREORD"));
        const TField* codice = causali.FindField(QStringLiteral("CODICE"));
        if (sottrae != nullptr && sottrae->AsString() == QLatin1String("Y")) {
            const int cod = codice != nullptr ? codice->AsInteger() : 0;
            wOre = std::min(Ore, lavorabili - o->getOreAssenzaAltriCodici(giorno, cod));
        }
    }
    sincCellJson(ACol, ARow, wOre);
    if (ricalcolo == 0 && o->getTipoCausale() != TC_OreOrdinarie)
        o->ricalcolaOreOrdinarie(giorno);
}

std::optional<int> TFormPresenze::cdcCoDatore(int causale) const {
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

void TFormPresenze::sincCellJson(int ACol, int ARow, double Ore) {
    TObjDipendente* o = FGrModel->getODip(ARow);
    if (o == nullptr)
        return;
    // Stored as the cell shows it: two decimals, 0 for nothing.
    o->setOreVisCausale(giornoDi(ACol), Ore, [this](int causale) { return cdcCoDatore(causale); });
    setToolBar(sfModifica);
}

// --- Adding the shown causale ------------------------------------------------------

void TFormPresenze::addCausale(int TipoCausale, int ACol, int ricalcolo, double Ore, int ARow) {
    TObjDipendente* o = FGrModel->getODip(ARow);
    if (o == nullptr)
        return;
    TMemTable& tipi = *FJdTipologieCausali->GetDataset();
    if (!tipi.Locate(QStringLiteral("codice"), TipoCausale))
        return;
    const TField* nomecampo = tipi.FindField(QStringLiteral("nomecampo"));
    if (nomecampo == nullptr || nomecampo->AsString().isEmpty())
        return;
    const int ccnl = o->getCCNL(o->primoGiorno());
    // The accessor is named by its row: it is obtained again when the reply arrives.
    cercaCausale(QStringLiteral("contratti/%1/causali?tipo_causale=%2").arg(ccnl).arg(TipoCausale),
                 QStringLiteral("CODICE_CONTRATTO;") + nomecampo->AsString(),
                 QVariantList{ccnl, QStringLiteral("Y")},
                 TJSONApiArgs{ARow, TipoCausale, ACol, ARow, Ore, ricalcolo},
                 &TFormPresenze::getCausaleForAddSuccess);
}

void TFormPresenze::getCausaleForAddSuccess(const TJSONApiArgs& AArgs) {
    const int ARow = AArgs.value(0).toInt();
    const int TipoCausale = AArgs.value(1).toInt();
    const int ACol = AArgs.value(2).toInt();
    const double Ore = AArgs.value(4).toDouble();
    const int ricalcolo = AArgs.value(5).toInt();
    TObjDipendente* o = FGrModel->getODip(ARow);
    TMemTable& causali = *FJdCausali->GetDataset();
    if (o == nullptr || causali.Eof())
        return; // the contract has no causale of this type
    const TField* codice = causali.FindField(QStringLiteral("CODICE"));
    if (codice == nullptr || codice->IsNull())
        return;
    // The grid makes the new causale the row's visible one (the first of the shown type).
    if (o->aggiungiCausale(codice->AsInteger(), TipoCausale,
                           isSi(causali, QStringLiteral("GENERAOREORD")),
                           isSi(causali, QStringLiteral("SOTTRAEOREORD"))) == nullptr ||
        o->JSONVisCausale() == nullptr)
        return;
    _setOreToCell(ACol, ARow, ricalcolo, Ore);
}
