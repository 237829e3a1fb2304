#pragma once

// The dialog in which the clerk confirms or corrects how a client's file of hours is read
// before it is imported.

#include "presenze/model/importazione/importazione.h"

#include <QDate>
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStandardItemModel;
class QTableView;

// The mapping step of an import: the sheet of a workbook, its first rows as read, the layout
// and which column says what, as proposed; the user changes what is wrong and goes on
// ("Continua") or stops ("Annulla").
class TDialogoMappatura : public QDialog {
    Q_OBJECT
public:
    // `cartella` must outlive the dialog; `proposta.foglio` names the sheet shown first (the
    // first when none of that name).
    TDialogoMappatura(const TCartella& cartella, const TMappaturaImport& proposta,
                      const QDate& mese, const QString& nomeFile, QWidget* parent = nullptr);

    // The mapping as the controls show it now.
    TMappaturaImport mappatura() const;
    void setMappatura(const TMappaturaImport& m);

    // Shows the dialog; the mapping when the user went on with a complete one.
    static std::optional<TMappaturaImport> chiedi(const TCartella& cartella,
                                                  const TMappaturaImport& proposta,
                                                  const QDate& mese, const QString& nomeFile,
                                                  QWidget* parent);

private:
    void aggiorna();
    // Shows the sheet `indice`: its rows, its columns in the lists.
    void mostraFoglio(int indice);

    const TCartella& FCartella;
    // The sheet shown; FNessuno when the file has none.
    const TFoglio* FFoglio = nullptr;
    const TFoglio FNessuno;
    QDate FMese;
    QComboBox* cbFoglio = nullptr;
    QLabel* lbFile = nullptr;
    QString FNomeFile;
    QRadioButton* rbPerGiorno = nullptr;
    QRadioButton* rbInColonna = nullptr;
    QSpinBox* sbIntestazione = nullptr;
    QComboBox* cbDipendente = nullptr;
    QComboBox* cbData = nullptr;
    QComboBox* cbCausale = nullptr;
    QComboBox* cbOre = nullptr;
    QLabel* lbGiorni = nullptr;
    QTableView* FVista = nullptr;
    QStandardItemModel* FRighe = nullptr;
    QPushButton* btContinua = nullptr;
};
