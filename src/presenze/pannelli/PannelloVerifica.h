// The review panel docked beside the grids: what changed and what looks wrong in the month
// before it is sent.

#pragma once

#include "presenze/model/verifica/testoverifica.h"

#include <QWidget>
#include <map>
#include <vector>

class QCheckBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class TDocumentoPresenze;
class TVerificaPresenze;

// The review of the loaded month: the changes since it was loaded, by employee, with a
// summary per causale type, and the anomalies of the whole month. Each employee is one
// entry whose lines are filled when it is opened; the entries of the employees the review
// recomputes are replaced, the others stay. A line activated (double click, Enter) names its
// employee, day and causale.
class TPannelloVerifica : public QWidget {
    Q_OBJECT
public:
    TPannelloVerifica(TVerificaPresenze& verifica, const TDocumentoPresenze& documento,
                      TNomiVerifica nomi, QWidget* parent = nullptr);
    ~TPannelloVerifica() override;

    // Every line of the review now.
    std::vector<TRigaVerifica> righe() const;
    // The review to the clipboard: plain text, or CSV (also as text, for a text editor).
    void copiaTesto();
    void copiaCsv();

    // Takes the keyboard: the changes, or the anomalies when nothing changed, on their
    // current entry (the first when none).
    void entra();

    QTreeWidget& listaModifiche() const { return *FModifiche; }
    QTreeWidget& listaAnomalie() const { return *FAnomalie; }
    // "Rivedi prima di salvare".
    QCheckBox& opzioneRivedi() const { return *FRivedi; }
    // With "Rivedi prima di salvare" on and a month loaded, shows the review and asks;
    // true: go on with the save.
    bool confermaSalvataggio();
    // The names of causali and causale types the review uses.
    const TNomiVerifica& nomi() const { return FNomi; }

Q_SIGNALS:
    // A line was activated: its employee (position), day (0: none) and causale (0: none).
    void rigaScelta(int dipendente, int giorno, int causale);

private:
    enum Lista { Modifiche, Anomalie };
    void rifai();
    void aggiorna(const std::vector<int>& dipendenti);
    void aggiornaDipendente(Lista lista, int dipendente);
    void riempi(QTreeWidgetItem* voce);
    void aggiornaRiepilogo();
    std::vector<TRigaVerifica> righeDi(Lista lista, int dipendente) const;
    void attivata(QTreeWidgetItem* voce);

    TVerificaPresenze& FVerifica;
    const TDocumentoPresenze& FDocumento;
    TNomiVerifica FNomi;
    QTreeWidget* FModifiche;
    QTreeWidget* FAnomalie;
    QLabel* FTitoloModifiche;
    QLabel* FTitoloAnomalie;
    QCheckBox* FRivedi;
    QTreeWidgetItem* FRiepilogo = nullptr;
    // Employee entries by position, per list.
    std::map<int, QTreeWidgetItem*> FVoci[2];
};
