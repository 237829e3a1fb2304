// The summary per causale shown in a table, hours with a decimal comma, and written to the
// file the user names.

#include "presenze/registro/DialogoRiepilogo.h"

#include "JSON/formatoitaliano.h"
#include "JSON/userinterface.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

TDialogoRiepilogo::TDialogoRiepilogo(std::vector<TRigaRiepilogo> righe, const QDate& mese,
                                     QWidget* parent)
    : QDialog(parent), FRighe(std::move(righe)), FMese(mese) {
    setObjectName(QStringLiteral("DialogoRiepilogo"));
    setWindowTitle(QStringLiteral("Riepilogo per causale"));
    setAccessibleName(windowTitle());
    const QStringList titoli = TRiepilogoCausali::intestazioni();
    FModello = new QStandardItemModel(int(FRighe.size()), int(titoli.size()), this);
    FModello->setHorizontalHeaderLabels(titoli);
    const auto cella = [&](int r, int c, const QString& testo, bool numero = false) {
        auto* i = new QStandardItem(testo);
        i->setEditable(false);
        if (numero)
            i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        FModello->setItem(r, c, i);
    };
    for (int r = 0; r < int(FRighe.size()); ++r) {
        const TRigaRiepilogo& x = FRighe[size_t(r)];
        cella(r, 0, QString::number(x.azienda), true);
        cella(r, 1, x.unita > 0 ? QString::number(x.unita) : QString(), true);
        cella(r, 2, x.descrizioneAzienda);
        cella(r, 3, QString::number(x.causale), true);
        cella(r, 4, x.descrizioneCausale);
        cella(r, 5, x.descrizioneTipo);
        cella(r, 6, testoDecimale(x.ore, 2), true);
    }
    FVista = new QTableView(this);
    FVista->setObjectName(QStringLiteral("grRiepilogo"));
    FVista->setAccessibleName(QStringLiteral("Ore per causale"));
    FVista->setModel(FModello);
    FVista->verticalHeader()->hide();
    FVista->resizeColumnsToContents();
    FVista->horizontalHeader()->setStretchLastSection(true);

    auto* bottoni = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* btXlsx =
        bottoni->addButton(QStringLiteral("Esporta &XLSX"), QDialogButtonBox::ActionRole);
    btXlsx->setObjectName(QStringLiteral("btEsportaXlsx"));
    btXlsx->setAccessibleName(QStringLiteral("Esporta XLSX"));
    auto* btCsv = bottoni->addButton(QStringLiteral("Esporta &CSV"), QDialogButtonBox::ActionRole);
    btCsv->setObjectName(QStringLiteral("btEsportaCsv"));
    btCsv->setAccessibleName(QStringLiteral("Esporta CSV"));
    bottoni->button(QDialogButtonBox::Close)->setAccessibleName(QStringLiteral("Chiudi"));
    connect(btXlsx, &QPushButton::clicked, this, &TDialogoRiepilogo::esportaXlsx);
    connect(btCsv, &QPushButton::clicked, this, &TDialogoRiepilogo::esportaCsv);
    connect(bottoni, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FVista, 1);
    layout->addWidget(bottoni);
    resize(900, 500);
}

QString TDialogoRiepilogo::nomeProposto(const QString& estensione) const {
    return QStringLiteral("riepilogo-causali-%1.%2")
        .arg(FMese.toString(QStringLiteral("yyyy-MM")), estensione);
}

void TDialogoRiepilogo::esportaXlsx() {
    const QString nome = TUserInterface::current().nomeFileDaSalvare(
        QStringLiteral("Esporta XLSX"), nomeProposto(QStringLiteral("xlsx")),
        QStringLiteral("Cartella di lavoro Excel (*.xlsx)"));
    if (nome.isEmpty())
        return;
    QString errore;
    if (!TRiepilogoCausali::scriviXlsx(FRighe, nome, errore))
        TUserInterface::current().messageBox(TUserInterface::Kind::Error, errore,
                                             TUserInterface::Ok);
}

void TDialogoRiepilogo::esportaCsv() {
    const QString nome = TUserInterface::current().nomeFileDaSalvare(
        QStringLiteral("Esporta CSV"), nomeProposto(QStringLiteral("csv")),
        QStringLiteral("File CSV (*.csv)"));
    if (nome.isEmpty())
        return;
    QSaveFile file(nome);
    // A byte-order mark: spreadsheets then read the accents right.
    const QByteArray testo = "\xEF\xBB\xBF" + TRiepilogoCausali::comeCsv(FRighe).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(testo) != testo.size() || !file.commit())
        TUserInterface::current().messageBox(
            TUserInterface::Kind::Error,
            QStringLiteral("Impossibile scrivere %1: %2").arg(nome, file.errorString()),
            TUserInterface::Ok);
}
