// The attendance window, where a clerk enters the month's attendance of one company, and the
// states it passes through.

#pragma once

#include "JSON/jsonconst.h"

#include "presenze/model/scritturaore.h"
#include "JSON/jsonapi.h"

#include <QDate>
#include <QMainWindow>
#include <QModelIndex>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QItemSelectionModel;
class QComboBox;
class QDockWidget;
class QLabel;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class TcliService;
class TDocumentoPresenze;
class TFusioneMese;
struct TMesePresenze;
struct TPeriodoModificabile;
class TCompanySelector;
class TElencoAziende;
class TErroriRichieste;
class TGrigliaDipendenteModel;
class TGestiGriglia;
class TImportaFile;
class TPuntiRipristino;
class TRegistroEventi;
class TGrigliaPresenzeModel;
class TGrigliaPresenzeView;
class TObjCausale;
class TObjDipendente;
class TJSONApi;
class TListaCircolare;
class TLocalOption;
class TMemTable;
class TPannelloDipendente;
class TPannelloOre;
class TPannelloVerifica;
class TVerificaPresenze;
class TStatusBar;
class TStatoPresenze;

// States of the attendance window, in this order.
enum TStatoForm {
    sfIniziale,
    sfSelezioneAzienda,
    sfSelezioneDipendente,
    sfSelezioneTipologia,
    sfModifica,
    sfSalvato,
    sfSalvaEdEsci,
    sfAnnulla
};

// The attendance window: one company's month, chosen, loaded, edited and saved.
// Implemented across FormPresenze*.cpp, one file per concern.
class TFormPresenze : public QMainWindow {
    Q_OBJECT
public:
    using TLogFn = std::function<void(const QString&)>;

    TFormPresenze(TJSONServerConnection& svcParms, TLogFn log, QWidget* parent = nullptr);
    ~TFormPresenze() override;

    // Period (toolbar row 1): the months as the pick list names them.
    static QStringList nomiMesi();
    int Mese_presenze() const;
    int Anno_presenze() const;
    QDate Inizio_Mese() const;
    QDate Fine_Mese() const;

    // State and toolbar.
    TStatoForm Stato() const { return FStato; }
    void setPresenzeModificate(bool isModificato);
    bool isDatiModificati() const { return FIsPresenzeModificate; }
    bool ModificaPossibile() const { return FModificaPossibile; }
    // Text of the causale-type filter: the value of the chosen entry, "0" before any.
    QString tipoCausaleText() const;

    // Base data and company selection.
    TMemTable& TBAziende() const { return *FTBAziende; }
    void impostaAziendaCorrente();
    // The companies and their units asked anew (the session's copy of the units replaced),
    // the current company kept when it is still there.
    void aggiornaAziende();

    // Month: load, save, discard, print, close of work.
    QString urlGetPresenze();
    QString urlGetPresenzePDF(bool email);
    bool SalvaPresenze();
    // A save: the month merged with the server's copy, reviewed when asked, sent.
    bool salvaMese();
    // Chooses the month of `mese` and company `azienda` (`unita`: one of its units, -1 for
    // the company) and loads it, as the user does; a month open here is put away first, asking
    // about unsaved work. False when the month is not loaded.
    bool apriMese(int azienda, int unita, const QDate& mese);
    // Shows the review's dock over the month open (nothing when none is).
    void mostraVerifica();
    // The loaded month: its document and the company, unit and month it belongs to.
    TDocumentoPresenze& documento() const { return *FDocumento; }

    // Per-causale grid.
    int TipoCausaleSel() const { return tipoCausaleSel; }
    TGrigliaPresenzeView& griglia() const { return *gr; }
    TGrigliaPresenzeModel& grigliaModel() const { return *FGrModel; }
    // Undo and redo.
    const TListaCircolare* listaUndo() const { return jListaUndo.get(); }

    // The auto-saved state and the restore points of the open month.
    TPuntiRipristino& puntiRipristino() const { return *FPunti; }

    // Fixed rows of the per-employee grid: 1 where the workable hours may be typed into.
    int fixedRowDip() const;
    // The panel below the per-causale grid: header, notes, the per-employee grid, its height.
    TPannelloDipendente& pannelloDipendente() const { return *FPanelDip; }

    // The type of the current record of `causali` (a contract's causali list): the code of
    // the first type, in the order of `tipi`, whose "nomecampo" names a column holding "Y";
    // 0 when none does or when `tipi` is not loaded.
    static int tipoCausaleDelRecord(const TMemTable& tipi, const TMemTable& causali);

    // The gestures of each grid: mouse and hour buttons, clipboard, Delete, and the copy of
    // a cell over a row or a column (GestiGriglia.h).
    TGestiGriglia& gestiGriglia() const { return *FGestiGr; }
    TGestiGriglia& gestiGrigliaDipendente() const { return *FGestiDip; }

    // The review of the loaded month: "Verifica" (Ctrl+Shift+V) shows it in a dock that
    // follows the edits; a line activated selects the cell it names (and the employee and
    // causale below). With "Rivedi prima di salvare" on, a save first shows it and asks.
    TPannelloVerifica& pannelloVerifica() const { return *FPannelloVerifica; }
    TVerificaPresenze& verifica() const { return *FVerifica; }

    TPannelloOre& PannelloOre() const { return *FPannelloOre; }
    // "Importa da file…": a client's file of hours into the open month.
    TImportaFile& importaFile() const { return *FImporta; }
    TStatusBar& statusBar() const { return *FStatusBar; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setToolBar(TStatoForm stato);
    void setModificaPossibile(bool value);
    // Adding asks the contract's causali list and lets the user choose in the search dialog
    // ("+"); "-" removes the causale of the current row of the per-employee grid.
    void addCausaleDip();
    void delCausaleDip();
    QString mkUrl(const QString& req) const;
    // The employee of a row of the per-causale grid is shown in the panel below it.
    void evidenziaDipendente(int ARow);
    static QString iifstr(bool achk, const QString& atrue, const QString& afalse) {
        return achk ? atrue : afalse;
    }
    // Options file.
    void caricaOpzioniLocali();
    void salvaOpzioniLocali();
    void caricaDatiBase();
    bool okPersistenzaDati();
    // The PUT of the month, on condition that the server still holds the base (where it tells
    // its version): `modificatoNelFrattempo` when it refused because the month changed.
    bool SalvaPresenze(bool& modificatoNelFrattempo);
    // A save's merges, questions, review and PUT (TSalvataggioMese). False: nothing was
    // stored, the month stays open.
    bool inviaFuso();
    // A restore point read from disk put in place of the document: what it changed against its
    // own base (none: every difference is asked) merged with the month as loaded here. False
    // when the clerk cancelled.
    bool fondiPuntoRipristino(const TJson& documento, const std::optional<QByteArray>& base);
    bool isAziendaCoDatoriale() const { return FCoDatori; }
    TcliService& cliser() const { return *FCliser; }
    // Company, unit and month that the selector and the period choose now.
    TMesePresenze meseSelezionato() const;
    TJSONApi& jdAziendeCoDatori() const { return *FJdAziendeCoDatori; }
    void mostraGrigliaPerCausale();
    void TipoCausaleChange();
    void SelDipendente(int ARow);
    void mostraGrigliaDipendente(int Arow);
    // A causale row of the per-employee grid (it follows the document): its description.
    void mostraCausaleGrigliaDipendente(int Arow);
    void jdListaCausaliSuccess(const TJSONApiArgs& AArgs);
    // The current record of `t` holds "Y" in column `campo` (false without a record or
    // column).
    static bool isSi(const TMemTable& t, const QString& campo);
    void vaiAllaCella(int dipendente, int giorno, int causale);

    // What the toolbar's actions and the panel's buttons do.
    void btApriClick();
    void btSalvaClick();
    void btAnnullaModificheClick();
    void ChiusuraLavori();
    void StampaPresenze();
    void btCauPriorClick();
    void btCauNextClick();
    void mostraTipoCausale();
    void btUndoClick();
    void btRedoClick();

    // Layout.
    void buildToolbar();
    void buildBody();
    QAction* addButton(QToolBar* bar, const QString& name, const QString& caption,
                       bool separatorBefore);
    // Every enabled state of the toolbar rows and the panels, from the state, the document
    // and the undo list; re-run on their changes.
    void aggiornaAzioni();
    // An edit announced by the document's owner.
    void documentoModificato();

    // Lifecycle.
    void FormShow();
    void FormResize();

    // Base data.
    void impostaClientService();
    void impostaAziende();
    void impostaFiltroTipologiaGiornata();
    void impostaOrePredefinite();
    void impostaListaUndo();
    void jdTipologieCausaliSuccess();
    void jdOrePredefiniteSuccess();
    void aggiungiElemento(int valore, const QString& descrizione);
    void BtCausaliClick();

    // Month.
    void caricaCoDatori();
    bool caricaDipendenti();
    void ClearGriglia();
    QString urlPresenze(const TMesePresenze& mese, const QString& resource);

    // Per-causale grid.
    void grRowChanging(int OldRow, int NewRow);
    void grKeyUp(int Key);
    void impostaTipoCausale(int valore);

    // Write path.
    // One gesture of the user (a typed value, a fill, a paste): a failed lookup is told once,
    // when the outermost gesture ends, however many cells it touched.
    class TGesto {
    public:
        explicit TGesto(TFormPresenze& w);

    private:
        TScritturaOre::TGesto FGesto;
    };
    // The write operation and what the window shows of it.
    void installaScrittura();
    void installaImporta();
    // Looks a causale up on jdCausali with `onSuccess` as its handler; a failure is kept
    // with the gesture's, and not asked again within it.
    void cercaCausale(const QString& path, const QString& fields, const QVariant& values,
                      const TJSONApiArgs& args,
                      void (TFormPresenze::*onSuccess)(const TJSONApiArgs&));
    std::optional<int> cdcCoDatore(int causale) const;
    // The causale types of the base data, in the order of their table.
    std::vector<TTipoCausale> tipiCausale() const;

    // The review's dock.
    void buildVerifica();

    // Per-employee panel.
    void buildPannelloDipendente();
    void setDescrizioneCausale(int ARow);
    void getDescrizioneCausaleSuccess(const TJSONApiArgs& AArgs);
    void setAltezzaPannelloDip(int altezza);

    // Causali of an employee.
    void aggiungiCausaleScelta(int ARow, const TMemTable& causali);
    // The causale's hours may all be taken away: the employee and every day that holds
    // them may be edited.
    bool isCausaleRimovibile(const TObjDipendente& o, const TObjCausale& oc) const;

    // The grids' gestures wired to the window.
    void installaGesti();
    bool isSelezioneDipendente() const;

    // Undo list.
    void pushStato();
    void svuotaListaUndo();
    void RipristinaDaListaUndo();
    // One step back (undo) or forward (redo) in the list, then the grid shown again with the
    // cursor on the first cell the step changed.
    void passoUndo(bool indietro);
    // Employee and day (0: none in particular) of the first value that differs between two
    // copies of the month; none when they are the same.
    static std::optional<std::pair<int, int>> primaCellaDiversa(const TStatoPresenze& a,
                                                                const TStatoPresenze& b);
    // The per-causale grid's cursor on a cell, shown.
    void vaiACella(int riga, int colonna);
    // The focus on the per-causale grid, its cursor on the first cell that may be typed into.
    void vaiAllaPrimaCellaModificabile();

    // The restore points of the part shown in the toolbar.
    void installaPuntiRipristino();
    void caricaPuntiDiRipristino();

    void log(const QString& s) const;

    TJSONServerConnection& FSvcParms;
    TLogFn FLog;

    std::unique_ptr<TcliService> FCliser;
    // The version (ETag) of the base, the server's month last read; empty when the server
    // tells none.
    QByteArray FEtagBase;
    std::unique_ptr<TcliService> FPdfser;
    // Loads, saves, discards, closes of work and print-outs, into the register of the work.
    std::unique_ptr<TRegistroEventi> FRegistroEventi;
    TDocumentoPresenze* FDocumento = nullptr;
    std::unique_ptr<TLocalOption> ol;
    std::unique_ptr<TJSONApi> FJdTipologieCausali;
    std::unique_ptr<TJSONApi> FJdOrePredefinite;
    std::unique_ptr<TJSONApi> FJdAziendeCoDatori;
    std::unique_ptr<TJSONApi> FJdCausali;
    std::unique_ptr<TJSONApi> FJdListaCausali;
    // Looks causali up on FJdCausali: destroyed before it.
    std::unique_ptr<TScritturaOre> FScrittura;
    std::unique_ptr<TErroriRichieste> FErrori;
    // The companies and units of the selector, and the table it shows.
    TElencoAziende* FElencoAziende = nullptr;
    TMemTable* FTBAziende = nullptr;
    std::unique_ptr<TListaCircolare> jListaUndo;
    TPuntiRipristino* FPunti = nullptr;
    TVerificaPresenze* FVerifica = nullptr;
    TPannelloVerifica* FPannelloVerifica = nullptr;
    QDockWidget* dkVerifica = nullptr;

    int tipoCausaleSel = 0;
    // A filter value reached by stepping that has no entry in the list (-1: none).
    int FTipoCausaleSenzaVoce = -1;
    bool FRicostruzione = false;
    bool FCoDatori = false;
    bool FIsPresenzeModificate = false;
    bool FModificaPossibile = false;
    bool FShown = false;
    TStatoForm FStato = sfIniziale;

    // Controls.
    QComboBox* cbMese = nullptr;
    QComboBox* cbAnno = nullptr;
    TCompanySelector* SelAziende = nullptr;
    QComboBox* TipoCausale = nullptr;
    QComboBox* lsOldJson = nullptr;
    QAction* btEsci = nullptr;
    QAction* btApri = nullptr;
    QAction* btAggiornaAziende = nullptr;
    QAction* btStampaPresenze = nullptr;
    QAction* btChiusuraLavori = nullptr;
    QAction* btCauPrior = nullptr;
    QAction* btCauNext = nullptr;
    QAction* btMostraTipoCausale = nullptr;
    QAction* btAnnullaModifiche = nullptr;
    QAction* btSalva = nullptr;
    QAction* btVerifica = nullptr;
    QAction* btSalvaStato = nullptr;
    QAction* btCopia = nullptr;
    QAction* btIncollaRiga = nullptr;
    QAction* btIncollaColonna = nullptr;
    QAction* btImportaFile = nullptr;
    QAction* btRipristino = nullptr;
    QAction* btCaricaRipristino = nullptr;
    QAction* acOldJson = nullptr;
    QToolButton* btInsCau = nullptr;
    QToolButton* btDelCau = nullptr;
    QAction* acUndo = nullptr;
    QAction* acRedo = nullptr;
    QToolButton* btUndo = nullptr;
    QToolButton* btRedo = nullptr;
    QSplitter* FSplitter = nullptr;
    TGrigliaPresenzeView* gr = nullptr;
    TGrigliaPresenzeModel* FGrModel = nullptr;
    TPannelloDipendente* FPanelDip = nullptr;
    // The panel's grid and model, for the per-employee write path and gestures.
    TGrigliaPresenzeView* grDip = nullptr;
    TGrigliaDipendenteModel* FGrDipModel = nullptr;
    TGestiGriglia* FGestiGr = nullptr;
    TGestiGriglia* FGestiDip = nullptr;
    QToolButton* BtnHLvMc = nullptr;
    TPannelloOre* FPannelloOre = nullptr;
    TStatusBar* FStatusBar = nullptr;
    TImportaFile* FImporta = nullptr;
};
