// The "Registro del mese" window, where the office sees how far each company's month has got.

#pragma once

#include "presenze/model/lotto/LottoAziende.h"
#include "JSON/jsonconst.h"

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QPushButton;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableView;
class TDialogoRiepilogo;
class TElencoAziende;
class TErroriRichieste;
class TFiltroRegistro;
class TFormPresenze;
class TRegistroLavoro;
class TRegistroMeseModel;
struct TRigaRegistro;

// "Registro del mese": every company and unit of the group in the month chosen here, with
// where its work stands (from the register of the work done and the restore points), the
// last save and a note. Opening a row (double click, Enter) loads that month in an attendance
// window: the one this window opened last while it is still open, otherwise a new one.
// "Chiusura lavori", "Stampa presenze" and "Verifica" act on the rows selected (TLottoAziende),
// each row showing what came of it.
class TFormRegistroMese : public QWidget {
    Q_OBJECT
public:
    using TLogFn = std::function<void(const QString&)>;
    // Opens an attendance window as "Presenze" does and returns it.
    using TApriPresenze = std::function<QWidget*()>;
    // Whether the month of company `azienda` (`unita` above 0: that unit) is open in an
    // attendance window with unsaved work.
    using TLavoroNonSalvato = std::function<bool(int azienda, int unita, const QDate& mese)>;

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
    // Tells which months are open with unsaved work in attendance windows other than the
    // one this window opened (which it asks itself).
    void setLavoroNonSalvato(TLavoroNonSalvato fn) { FLavoroNonSalvato = std::move(fn); }
    // "Chiusura lavori", "Stampa presenze" on the rows selected: one question, then each
    // company in turn.
    void chiusuraLavori();
    void stampaPresenze();
    // "Verifica": each month read as the server holds it, its anomalies counted by the
    // review's rules and recorded; a row opened afterwards shows its review.
    void verifica();
    // "Riepilogo per causale": the months of the rows selected read as "Verifica" reads them,
    // their hours per causale shown in a window that exports them.
    void riepilogo();
    // The summary's window last opened; null before or once closed.
    TDialogoRiepilogo* dialogoRiepilogo() const;
    // "Riprova le non riuscite": the last batch command again, on the rows it did not do.
    void riprova();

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
    // The rows of the model (not of the view) selected, in the view's order.
    std::vector<int> righeSelezionate() const;
    // Runs `comando` on the model's rows `righe`; their results shown, the work recorded.
    // What a batch did: the companies, their results, and for Riepilogo the descriptions.
    struct TLottoEseguito {
        std::vector<TVoceLotto> voci;
        std::vector<TEsitoLotto> esiti;
        std::map<int, QString> causali;
        std::map<int, QString> tipi;
    };
    TLottoEseguito eseguiLotto(TLottoAziende::TComando comando, const std::vector<int>& righe,
                               const QString& cartella = {});
    bool nonSalvato(const TRigaRegistro& r) const;

    TJSONServerConnection& FSvcParms;
    TLogFn FLog;
    TApriPresenze FApriPresenze;
    std::unique_ptr<TErroriRichieste> FErrori;
    std::unique_ptr<TRegistroLavoro> FRegistro;
    TElencoAziende* FElenco = nullptr;
    TRegistroMeseModel* FModello = nullptr;
    TFiltroRegistro* FFiltro = nullptr;
    QPointer<TFormPresenze> FPresenze;
    TLavoroNonSalvato FLavoroNonSalvato;
    // What the batch commands did with each company and unit of FMeseEsiti.
    std::map<std::pair<int, int>, TEsitoLotto> FEsiti;
    QDate FMeseEsiti;
    // The last batch command and the rows it did not do, for "Riprova".
    std::optional<TLottoAziende::TComando> FUltimoComando;
    std::vector<std::pair<int, int>> FNonRiuscite;
    QString FUltimaCartella;
    bool FAziendeCaricate = false;
    // The company list came from the server.
    bool FElencoPronto = false;

    QComboBox* cbMese = nullptr;
    QSpinBox* sbAnno = nullptr;
    QComboBox* cbStato = nullptr;
    QLineEdit* edCerca = nullptr;
    QTableView* FVista = nullptr;
    QLabel* lbRiepilogo = nullptr;
    QPushButton* btRiprova = nullptr;
    QPointer<TDialogoRiepilogo> FRiepilogo;
};
