// The "Riepilogo per causale" window: the hours per causale of the companies chosen, a chart
// of one company's hours per causale type, and the export as XLSX and CSV.

#pragma once

#include "presenze/model/lotto/RiepilogoCausali.h"

#include <QDate>
#include <QDialog>
#include <vector>

class QBarSeries;
class QBarCategoryAxis;
class QChart;
class QChartView;
class QStandardItemModel;
class QValueAxis;
class QTableView;

// Shows the rows of a summary per causale and, for the company of the current row, a bar of
// its hours per causale type; "Esporta XLSX" and "Esporta CSV" write the rows to a file the
// user names.
class TDialogoRiepilogo : public QDialog {
    Q_OBJECT
public:
    TDialogoRiepilogo(std::vector<TRigaRiepilogo> righe, const QDate& mese,
                      QWidget* parent = nullptr);

    QTableView& vista() const { return *FVista; }
    void esportaXlsx();
    void esportaCsv();
    // The chart's company, and its hours per causale type as the bars show them.
    QString aziendaGrafico() const;
    std::vector<std::pair<QString, double>> barreGrafico() const;

private:
    QString nomeProposto(const QString& estensione) const;
    // The chart shows the company (and unit) of row `riga`.
    void mostraGrafico(int riga);

    std::vector<TRigaRiepilogo> FRighe;
    QDate FMese;
    QStandardItemModel* FModello = nullptr;
    QTableView* FVista = nullptr;
    QChartView* FGrafico = nullptr;
    QString FAziendaGrafico;
    std::vector<std::pair<QString, double>> FBarre;
};
