#pragma once

// The "Registro del mese" window, where the office sees how far each company's month has got.

#include "JSON/jsonconst.h"

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableView;
class TElencoAziende;
class TErroriRichieste;
class TFiltroRegistro;
class TFormPresenze;
class TRegistroLavoro;
class TRegistroMeseModel;

// "Registro del mese": every company and unit of the group in the month chosen here, with
// where its work stands (from the register of the work done and the restore points), the
// last save and a note. Opening a row (double click, Enter) loads that month in an attendance
// window: the one this window opened last while it is still open, otherwise a new one.
class TFormRegistroMese : public QWidget {
    Q_OBJECT
public:
    using TLogFn = std::function<void(const QString&)>;
    // Opens an attendance window as "Presenze" does and returns it.
    using TApriPresenze = std::function<QWidget*()>;

    TFormRegistroMese(TJSONServerConnection& svcParms, TLogFn log, TApriPresenze apriPresenze,
                      QWidget* parent = nullptr);
    ~TFormRegistroMese() override;

    QDate mese() const;
    void setMese(const QDate& mese);
    // Reads the register and the restore points again for the month shown.
    void aggiorna();
    // Loads the month of the row `riga` of the view in an attendance window.
    void apriRiga(int riga);
    // "Esporta CSV": the rows shown, to a file the user names.
    void esportaCsv();

    TRegistroMeseModel& modello() const { return *FModello; }
    QTableView& vista() const { return *FVista; }
    QString testoRiepilogo() const;
    // The attendance window the rows open; null before the first or once it is closed.
    TFormPresenze* finestraPresenze() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void costruisci();
    void caricaAziende();
    QString host() const;

    TJSONServerConnection& FSvcParms;
    TLogFn FLog;
    TApriPresenze FApriPresenze;
    std::unique_ptr<TErroriRichieste> FErrori;
    std::unique_ptr<TRegistroLavoro> FRegistro;
    TElencoAziende* FElenco = nullptr;
    TRegistroMeseModel* FModello = nullptr;
    TFiltroRegistro* FFiltro = nullptr;
    QPointer<TFormPresenze> FPresenze;
    bool FAziendeCaricate = false;
    // The company list came from the server.
    bool FElencoPronto = false;

    QComboBox* cbMese = nullptr;
    QSpinBox* sbAnno = nullptr;
    QComboBox* cbStato = nullptr;
    QLineEdit* edCerca = nullptr;
    QTableView* FVista = nullptr;
    QLabel* lbRiepilogo = nullptr;
};
