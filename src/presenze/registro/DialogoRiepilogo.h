#pragma once

// The "Riepilogo per causale" window: the hours per causale of the companies chosen, and its
// export as XLSX and CSV.

#include "presenze/model/lotto/RiepilogoCausali.h"

#include <QDate>
#include <QDialog>
#include <vector>

class QStandardItemModel;
class QTableView;

// Shows the rows of a summary per causale; "Esporta XLSX" and "Esporta CSV" write them to a
// file the user names.
class TDialogoRiepilogo : public QDialog {
    Q_OBJECT
public:
    TDialogoRiepilogo(std::vector<TRigaRiepilogo> righe, const QDate& mese,
                      QWidget* parent = nullptr);

    QTableView& vista() const { return *FVista; }
    void esportaXlsx();
    void esportaCsv();

private:
    QString nomeProposto(const QString& estensione) const;

    std::vector<TRigaRiepilogo> FRighe;
    QDate FMese;
    QStandardItemModel* FModello = nullptr;
    QTableView* FVista = nullptr;
};
