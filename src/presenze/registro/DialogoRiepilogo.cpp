// The summary per causale shown in a table, hours with a decimal comma, one company's hours
// per causale type in a chart (Qt Charts), and the rows written to the file the user names.

#include "presenze/registro/DialogoRiepilogo.h"

#include "JSON/formatoitaliano.h"
#include "JSON/userinterface.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>
#include <map>

// Turns a list of summary rows into a read-only table, a bar chart and two export files. The
// constructor puts the rows in the item model in the order given, so a table row number is also an
// index into FRighe, which the chart relies on. When the current row changes, mostraGrafico() adds
// up the hours per type for that row's company and unit, keeps them in FBarre and hands a new
// chart to the view. The exports work from FRighe, not from the table's texts.
TDialogoRiepilogo::TDialogoRiepilogo(std::vector<TRigaRiepilogo> righe, const QDate& mese,
                                     QWidget* parent)
    : QDialog(parent), FRighe(std::move(righe)), FMese(mese) {
    setObjectName(QStringLiteral("DialogoRiepilogo"));
    setWindowTitle(QStringLiteral("Riepilogo per causale"));
    setAccessibleName(windowTitle());
    const QStringList titoli = TRiepilogoCausali::intestazioni();
    // The headings decide the number of columns, and the cells below are filled by fixed position
    // from 0 to 6, so a change in the order of the headings needs the same change there.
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
        // A unit of 0 or less means that the row has none to show, and the cell stays blank.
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
    // Run after the cells are filled, since the widths are taken from their texts.
    FVista->resizeColumnsToContents();
    FVista->horizontalHeader()->setStretchLastSection(true);

    auto* bottoni = new QDialogButtonBox(this);
    // The reject role makes the box send rejected(), which closes the dialog. The two export
    // buttons have the action role, so the dialog stays open after an export.
    auto* btChiudi = bottoni->addButton(QStringLiteral("C&hiudi"), QDialogButtonBox::RejectRole);
    btChiudi->setObjectName(QStringLiteral("btChiudi"));
    btChiudi->setAccessibleName(QStringLiteral("Chiudi"));
    auto* btXlsx =
        bottoni->addButton(QStringLiteral("Esporta &XLSX"), QDialogButtonBox::ActionRole);
    btXlsx->setObjectName(QStringLiteral("btEsportaXlsx"));
    btXlsx->setAccessibleName(QStringLiteral("Esporta XLSX"));
    auto* btCsv = bottoni->addButton(QStringLiteral("Esporta &CSV"), QDialogButtonBox::ActionRole);
    btCsv->setObjectName(QStringLiteral("btEsportaCsv"));
    btCsv->setAccessibleName(QStringLiteral("Esporta CSV"));
    connect(btXlsx, &QPushButton::clicked, this, &TDialogoRiepilogo::esportaXlsx);
    connect(btCsv, &QPushButton::clicked, this, &TDialogoRiepilogo::esportaCsv);
    connect(bottoni, &QDialogButtonBox::rejected, this, &QDialog::reject);

    FGrafico = new QChartView(this);
    FGrafico->setObjectName(QStringLiteral("grafico"));
    FGrafico->setAccessibleName(QStringLiteral("Ore per tipo di causale"));
    FGrafico->setRenderHint(QPainter::Antialiasing);
    FGrafico->setMinimumHeight(220);
    // The selection model exists only once the view has its model, so this connection has to
    // follow setModel().
    connect(FVista->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& i) { mostraGrafico(i.row()); });

    auto* divisore = new QSplitter(Qt::Vertical, this);
    divisore->addWidget(FVista);
    divisore->addWidget(FGrafico);
    divisore->setStretchFactor(0, 3);
    divisore->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(divisore, 1);
    layout->addWidget(bottoni);
    resize(900, 640);
    // Done last: it moves the current row and so draws the first chart through the connection
    // above, which needs FGrafico in place. With no rows no chart is drawn.
    if (!FRighe.empty())
        FVista->setCurrentIndex(FModello->index(0, 0));
}

QString TDialogoRiepilogo::aziendaGrafico() const {
    return FAziendaGrafico;
}

std::vector<std::pair<QString, double>> TDialogoRiepilogo::barreGrafico() const {
    return FBarre;
}

// Adds up the hours of the chosen row's company per type and replaces the chart with one that
// shows them.
void TDialogoRiepilogo::mostraGrafico(int riga) {
    // The row is -1 when the view has no current row; the chart shown then stays.
    if (riga < 0 || riga >= int(FRighe.size()))
        return;
    const TRigaRiepilogo& scelta = FRighe[size_t(riga)];
    // Moving between rows of the company already shown keeps its chart instead of building the
    // same one again.
    if (FAziendaGrafico == scelta.descrizioneAzienda && !FBarre.empty())
        return;
    // The types in their codes' order, each with its hours over the company's causali.
    std::map<int, std::pair<QString, double>> perTipo;
    for (const TRigaRiepilogo& r : FRighe) {
        if (r.azienda != scelta.azienda || r.unita != scelta.unita)
            continue;
        // The first row of a type creates its entry with an empty name and 0 hours. Rows of type 1
        // with 8 hours, type 2 with 4 and type 1 with 16 end as two bars, 24 and 4.
        auto& [nome, ore] = perTipo[r.tipo];
        // A type without a description still gets a readable label made from its code.
        nome =
            r.descrizioneTipo.isEmpty() ? QStringLiteral("Tipo %1").arg(r.tipo) : r.descrizioneTipo;
        ore += r.ore;
    }
    FAziendaGrafico = scelta.descrizioneAzienda;
    // FBarre is refilled along with the bars below, so barreGrafico() returns what the chart
    // shows.
    FBarre.clear();
    auto* serie = new QBarSeries;
    auto* insieme = new QBarSet(QStringLiteral("Ore"));
    QStringList categorie;
    double massimo = 0;
    for (const auto& [tipo, voce] : perTipo) {
        FBarre.push_back(voce);
        categorie << voce.first;
        *insieme << voce.second;
        massimo = qMax(massimo, voce.second);
    }
    // From here ownership goes up step by step: the series takes the bar set, and the chart takes
    // the series and the axes.
    serie->append(insieme);
    // No labels on the bars: Qt Charts writes them with a decimal point; the table has them.
    auto* grafico = new QChart;
    grafico->setTitle(FAziendaGrafico);
    grafico->addSeries(serie);
    grafico->legend()->hide();
    auto* asseX = new QBarCategoryAxis;
    // The labels are matched to the bars by position; both were filled in the same loop.
    asseX->append(categorie);
    grafico->addAxis(asseX, Qt::AlignBottom);
    // An axis can be attached to a series only after both are in the same chart.
    serie->attachAxis(asseX);
    auto* asseY = new QValueAxis;
    // Leaves 15% free above the tallest bar: 40 hours give a top of 46 before rounding. With no
    // hours at all the range is 0 to 1, so that the axis does not collapse.
    asseY->setRange(0, massimo > 0 ? massimo * 1.15 : 1);
    // Rounds the range set just above, so it has to follow setRange().
    asseY->applyNiceNumbers();
    asseY->setLabelFormat(QStringLiteral("%.0f"));
    asseY->setTitleText(QStringLiteral("Ore"));
    grafico->addAxis(asseY, Qt::AlignLeft);
    serie->attachAxis(asseY);
    // The view owns its chart and deletes the one it showed.
    FGrafico->setChart(grafico);
}

// Year before month, so that the exports of several months sort by name in time order.
QString TDialogoRiepilogo::nomeProposto(const QString& estensione) const {
    return QStringLiteral("riepilogo-causali-%1.%2")
        .arg(FMese.toString(QStringLiteral("yyyy-MM")), estensione);
}

void TDialogoRiepilogo::esportaXlsx() {
    const QString nome = TUserInterface::current().nomeFileDaSalvare(
        QStringLiteral("Esporta XLSX"), nomeProposto(QStringLiteral("xlsx")),
        QStringLiteral("Cartella di lavoro Excel (*.xlsx)"));
    // An empty name means that the user gave up, so nothing is written or reported.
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
    // Writes to a temporary file that takes the place of the named one at commit(); until then an
    // existing file of that name is left as it was.
    QSaveFile file(nome);
    // A byte-order mark: spreadsheets then read the accents right.
    const QByteArray testo = "\xEF\xBB\xBF" + TRiepilogoCausali::comeCsv(FRighe).toUtf8();
    // The checks run in order and stop at the first failure: opening, writing every byte, then
    // commit(). Without a commit the temporary file is discarded.
    if (!file.open(QIODevice::WriteOnly) || file.write(testo) != testo.size() || !file.commit())
        TUserInterface::current().messageBox(
            TUserInterface::Kind::Error,
            QStringLiteral("Impossibile scrivere %1: %2").arg(nome, file.errorString()),
            TUserInterface::Ok);
}
