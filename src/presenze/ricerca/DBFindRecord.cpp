// The table checked for the columns the search needs, shown in the search dialog, and moved
// onto the record chosen.

#include "presenze/ricerca/DBFindRecord.h"

#include "presenze/ricerca/FormDBFindRecord.h"
#include "JSON/memtable.h"

#include <memory>

namespace {

// Gives the user a copy of the caller's rows to choose from and turns the choice back into a
// cursor move. FindRecord refuses an unusable table, copies ID, code and description of the
// visible rows, then runs the dialog modally. The dialog sorts and searches its own copy, so the
// ID alone leads back to the caller's record.
QString virgolette(const QString& nome) {
    return QLatin1Char('"') + nome + QLatin1Char('"');
}

QString nomeTabella(const TMemTable& t) {
    return virgolette(t.objectName());
}

// A null field fails like one of another table, with an empty name in the message. The owner is
// compared by address because FindRecord uses the field's Index() to read this very table.
void controllaCampo(const TField* campo, const TMemTable& tabella) {
    if (campo != nullptr && &campo->DataSet() == &tabella)
        return;
    throw EDBFindRecord(QStringLiteral("Il campo %1 non è associato a %2")
                            .arg(virgolette(campo != nullptr ? campo->FieldName() : QString()),
                                 nomeTabella(tabella)));
}

} // namespace

TDBFindRecord::TDBFindRecord(QWidget* parent) : QObject(parent), FParent(parent) {}

void TDBFindRecord::FindRecord(int CurrentIDValue) {
    if (FDataSet == nullptr || !FDataSet->Active())
        throw EDBFindRecord(
            QStringLiteral("Il dataSet %1 non è attivo.")
                .arg(virgolette(FDataSet != nullptr ? FDataSet->objectName() : QString())));
    const auto form = std::make_unique<TFormDBFindRecord>(FParent);
    controllaCampo(FFieldCode, *FDataSet);
    controllaCampo(FFieldDescription, *FDataSet);
    const TField* id = FDataSet->FindField(QStringLiteral("ID"));
    if (id == nullptr)
        throw EDBFindRecord(QStringLiteral("Nel dataSet %1 non è presente il campo %2.")
                                .arg(nomeTabella(*FDataSet), virgolette(QStringLiteral("ID"))));

    // The visible rows, in the table's order, read where they are: the table's cursor does
    // not move.
    TMemTable& tabella = form->Tabella();
    tabella.Close();
    tabella.Open();
    tabella.DisableControls();
    TField& idForm = tabella.FieldByName(QStringLiteral("ID"));
    TField& codice = tabella.FieldByName(QStringLiteral("Codice"));
    TField& descrizione = tabella.FieldByName(QStringLiteral("Descrizione"));
    const int righe = FDataSet->RecordCount();
    for (int p = 0; p < righe; ++p) {
        // p counts visible rows, while ValueAt and TextAt take the stored row it stands for.
        const int r = FDataSet->ViewRow(p);
        tabella.Append();
        idForm.SetAsInteger(FDataSet->ValueAt(r, id->Index()).toInt());
        codice.SetAsInteger(FDataSet->ValueAt(r, FFieldCode->Index()).toInt());
        descrizione.SetAsString(FDataSet->TextAt(r, FFieldDescription->Index()));
        tabella.Post();
    }
    tabella.EnableControls();

    form->posizionaSu(CurrentIDValue > 0 ? std::optional<int>(CurrentIDValue) : std::nullopt);
    // Cleared before the dialog runs, so that cancelling does not leave an earlier choice
    // reported.
    FSelezionato = false;
    form->exec();
    if (!form->Risultato())
        return;
    // An empty list gives no ID; then, or when Locate fails, Selezionato stays false although the
    // user confirmed.
    const std::optional<int> scelto = form->idCorrente();
    if (scelto && FDataSet->Locate(QStringLiteral("ID"), *scelto))
        FSelezionato = true;
}
