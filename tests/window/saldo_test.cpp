// The day's ordinary hours after hours written into a causale, from both grids and every
// gesture, and a day split on cost centres written as a whole: company 12, March 2024.
#include "grigliadipendentetest.h"
#include "presenze/griglie/GestiGriglia.h"
#include "presenze/importazione/ImportaFile.h"
#include "presenze/model/dipendentecompatto.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

namespace {

int colGr(int giorno) {
    return M::colonnaGiorno(giorno);
}

// The default locale for as long as it lives.
class TLocaleFissato {
public:
    explicit TLocaleFissato(const QLocale& locale) { QLocale::setDefault(locale); }
    ~TLocaleFissato() { QLocale::setDefault(QLocale::c()); }
    TLocaleFissato(const TLocaleFissato&) = delete;
    TLocaleFissato& operator=(const TLocaleFissato&) = delete;
};

enum class Griglia { PerCausale, PerDipendente };
enum class Gesto { Digitato, Riempito, Incollato };

const char* nome(Griglia g) {
    return g == Griglia::PerCausale ? "per-causale grid" : "per-employee grid";
}
const char* nome(Gesto g) {
    switch (g) {
    case Gesto::Digitato:
        return "typed";
    case Gesto::Riempito:
        return "hour button";
    case Gesto::Incollato:
        return "pasted";
    }
    return "";
}

class SaldoTest : public GrigliaDipendenteTest {
protected:
    // The type filter of the per-causale grid.
    void mostraTipo(int tipo) {
        auto* filtro = window->findChild<QComboBox*>("TipoCausale");
        filtro->setCurrentIndex(filtro->findData(QString::number(tipo)));
        ASSERT_EQ(m().tipoCausale(), tipo);
        window->gestiGriglia().mouseMove(); // typing on, as the mouse over the grid does
    }
    // Rossi's row of causale `cod` in the per-employee grid; -1 when he lacks it.
    int rigaDip(int cod) const {
        for (int r = D::kPrimaRigaCausale; r < d().rowCount(); ++r)
            if (d().getOCau(r) != nullptr && d().getOCau(r)->getCodice() == cod)
                return r;
        return -1;
    }
    // `ore` hours into causale `cod` of Rossi on `giorno`, by `gesto` in `griglia`.
    void scrivi(Griglia griglia, Gesto gesto, int cod, int giorno, const QString& ore) {
        TGrigliaModel& modello = griglia == Griglia::PerCausale ? static_cast<TGrigliaModel&>(m())
                                                                : static_cast<TGrigliaModel&>(d());
        TGestiGriglia& gesti = griglia == Griglia::PerCausale ? window->gestiGriglia()
                                                              : window->gestiGrigliaDipendente();
        const int r = griglia == Griglia::PerCausale ? int(Rossi) : rigaDip(cod);
        const int c = griglia == Griglia::PerCausale ? colGr(giorno) : col(giorno);
        ASSERT_GE(r, 0) << cod;
        switch (gesto) {
        case Gesto::Digitato:
            ASSERT_TRUE(modello.flags(modello.index(r, c)) & Qt::ItemIsEditable);
            modello.setData(modello.index(r, c), ore);
            break;
        case Gesto::Riempito:
            premiOre(oreDaTesto(ore).value() == C_OreMax ? 99 : int(*oreDaTesto(ore) * 2));
            gesti.mouseDown(c, r);
            gesti.mouseUp(c, r);
            window->PannelloOre().SetUpBtCausali();
            break;
        case Gesto::Incollato: {
            QTableView& vista = griglia == Griglia::PerCausale
                                    ? static_cast<QTableView&>(window->griglia())
                                    : static_cast<QTableView&>(grDip());
            vista.setCurrentIndex(modello.index(r, c));
            gesti.incollaTesto(ore);
            break;
        }
        }
    }
    const TDipendenteCompatto& rossi() const { return *window->documento().compatto(0); }
};

// Hours of a causale of each kind, written into Rossi's clean Tuesday-to-Thursday days of
// both grids by each gesture: an absence leaves the day's ordinary hours to what it does not
// take, whatever the employee's causale said of it; ordinary hours are the clerk's; overtime
// leaves them alone. In the Italian locale and in the C one.
TEST_F(SaldoTest, TheDaysOrdinaryHoursAfterEachCausaleGridAndGesture) {
    struct Caso {
        const char* nome;
        int tipo;
        int cod;
        // What Rossi's causale `cod` carries as "decOrd" before: none leaves him without it
        // (the per-causale grid adds the contract's; the per-employee one shows it added
        // with false).
        std::optional<bool> decOrdPrima;
        double ordinarie; // the day's ordinary hours after 3 written (8 workable)
        bool sbilanciato;
        bool decOrdDopo;
    };
    const Caso casi[] = {
        {"Ferie, an absence that says so", 2, 20, true, 5, false, true},
        {"Ferie that does not say it is an absence", 2, 20, false, 5, false, true},
        {"Permesso ROL added by the write", 4, 40, std::nullopt, 5, false, true},
        {"ordinary hours themselves", 1, 1, false, 3, true, false},
        {"overtime", 3, 30, false, 8, false, false},
        {"overtime that says it is an absence", 3, 30, true, 8, false, false},
    };
    const Griglia griglie[] = {Griglia::PerCausale, Griglia::PerDipendente};
    const Gesto gesti[] = {Gesto::Digitato, Gesto::Riempito, Gesto::Incollato};
    for (const QLocale& locale : {QLocale(QLocale::Italian, QLocale::Italy), QLocale::c()}) {
        const TLocaleFissato fissato(locale);
        carica(12, "1");
        const TJson caricato = window->documento().documento();
        for (const Caso& c : casi) {
            SCOPED_TRACE(std::string(c.nome) + ", " + locale.name().toStdString());
            int giorno = 12;
            for (const Griglia griglia : griglie) {
                // Rossi as loaded, his causale carrying the flag of the case.
                TJson doc = caricato;
                if (TJson* cau = causaleByCodice(doc["dipendenti"][0], c.cod); cau != nullptr)
                    (*cau)["decOrd"] = c.decOrdPrima.value_or(false);
                window->documento().sostituisci(doc);
                ASSERT_NO_FATAL_FAILURE(mostraTipo(c.tipo));
                scegli(Rossi);
                if (griglia == Griglia::PerDipendente && rigaDip(c.cod) < 0) {
                    // As "Aggiungi causale" would have added it from another answer.
                    std::optional<TObjDipendente> o = window->documento().dipendente(0);
                    ASSERT_NE(o->aggiungiCausale(c.cod, c.tipo, false, false), nullptr);
                }
                for (const Gesto gesto : gesti) {
                    SCOPED_TRACE(std::string(nome(griglia)) + ", " + nome(gesto) + ", day " +
                                 std::to_string(giorno));
                    ASSERT_EQ(split(Rossi, 1, giorno), std::vector<double>{8});
                    scrivi(griglia, gesto, c.cod, giorno, QStringLiteral("3"));
                    EXPECT_EQ(split(Rossi, c.cod, giorno), std::vector<double>{3});
                    EXPECT_EQ(split(Rossi, 1, giorno), std::vector<double>{c.ordinarie});
                    EXPECT_EQ(rossi().oreOrdinarieRicalcolate(giorno) != 0, c.sbilanciato);
                    EXPECT_EQ(m().grGetCellColor(Rossi, colGr(giorno)).sfondo == QColor(Qt::red),
                              c.sbilanciato);
                    EXPECT_EQ((*causaleByCodice(dip(Rossi), c.cod))["decOrd"], c.decOrdDopo);
                    // The lower grid shows what the document holds.
                    ASSERT_GE(rigaDip(c.cod), 0);
                    EXPECT_EQ(d().testoCella(rigaDip(c.cod), col(giorno)), "3,00");
                    EXPECT_EQ(d().testoCella(rigaDip(1), col(giorno)), testoOre(c.ordinarie));
                    giorno += giorno == 14 ? 5 : 1; // the 12th to the 14th, the 19th to the 21st
                }
            }
            EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
        }
        window->setPresenzeModificate(false);
        ASSERT_TRUE(premi(*window, "btAnnullaModifiche"));
    }
}

// Emptying an absence gives the day's ordinary hours back, in both grids.
TEST_F(SaldoTest, AnAbsenceEmptiedGivesTheOrdinaryHoursBack) {
    carica(12, "2");
    scegli(Rossi);
    ASSERT_NO_FATAL_FAILURE(mostraTipo(2));
    int giorno = 12;
    for (const Griglia griglia : {Griglia::PerCausale, Griglia::PerDipendente}) {
        for (const Gesto gesto : {Gesto::Digitato, Gesto::Riempito, Gesto::Incollato}) {
            SCOPED_TRACE(std::string(nome(griglia)) + ", " + nome(gesto) + ", day " +
                         std::to_string(giorno));
            scrivi(griglia, Gesto::Digitato, 20, giorno, QStringLiteral("3"));
            ASSERT_EQ(split(Rossi, 1, giorno), std::vector<double>{5});
            scrivi(griglia, gesto, 20, giorno, gesto == Gesto::Digitato ? "" : "0");
            EXPECT_EQ(split(Rossi, 20, giorno), std::vector<double>{0});
            EXPECT_EQ(split(Rossi, 1, giorno), std::vector<double>{8});
            giorno += giorno == 14 ? 5 : 1; // the 12th to the 14th, the 19th to the 21st
        }
    }
}

// Rossi's ordinary hours of Wednesday the 6th are split 4 + 4 on cost centres 10 and 20. A
// value written there by any gesture is the day's: the first split takes what the other
// leaves, or the other gives up what the value does not hold; both keep their cost centres.
TEST_F(SaldoTest, AValueWrittenOnASplitDayIsTheDaysTotal) {
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    window->importaFile().setChiediMappatura(
        [](const TCartella&, const TMappaturaImport& proposta, const QString&) {
            return std::optional(proposta);
        });
    carica(12, "1");
    scegli(Rossi);
    ASSERT_NO_FATAL_FAILURE(mostraTipo(1));
    const TJson caricato = window->documento().documento();
    ASSERT_EQ(split(Rossi, 1, 6), (std::vector<double>{4, 4}));
    enum class Come { Gesto, Importato, MaxSulNome };
    struct Caso {
        const char* nome;
        Come come;
        Griglia griglia;
        Gesto gesto;
        const char* ore;
        std::vector<double> split;
    };
    const Caso casi[] = {
        {"typed", Come::Gesto, Griglia::PerCausale, Gesto::Digitato, "6", {2, 4}},
        {"typed, less than the second split",
         Come::Gesto,
         Griglia::PerCausale,
         Gesto::Digitato,
         "3",
         {0, 3}},
        {"typed, more than the day",
         Come::Gesto,
         Griglia::PerCausale,
         Gesto::Digitato,
         "10",
         {6, 4}},
        {"typed empty", Come::Gesto, Griglia::PerCausale, Gesto::Digitato, "", {0, 0}},
        {"hour button", Come::Gesto, Griglia::PerCausale, Gesto::Riempito, "6", {2, 4}},
        {"hour button Max", Come::Gesto, Griglia::PerCausale, Gesto::Riempito, "99", {4, 4}},
        {"pasted", Come::Gesto, Griglia::PerCausale, Gesto::Incollato, "6", {2, 4}},
        {"per-employee grid, typed",
         Come::Gesto,
         Griglia::PerDipendente,
         Gesto::Digitato,
         "6",
         {2, 4}},
        {"per-employee grid, hour button",
         Come::Gesto,
         Griglia::PerDipendente,
         Gesto::Riempito,
         "3",
         {0, 3}},
        {"per-employee grid, pasted",
         Come::Gesto,
         Griglia::PerDipendente,
         Gesto::Incollato,
         "6",
         {2, 4}},
        {"imported", Come::Importato, Griglia::PerCausale, Gesto::Digitato, "6", {2, 4}},
        {"Max with a double click on the name",
         Come::MaxSulNome,
         Griglia::PerCausale,
         Gesto::Riempito,
         "99",
         {4, 4}},
    };
    int file = 0;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        window->documento().sostituisci(caricato);
        scegli(Rossi);
        switch (c.come) {
        case Come::Gesto:
            scrivi(c.griglia, c.gesto, 1, 6, QString::fromLatin1(c.ore));
            break;
        case Come::Importato: {
            const QString percorso = cartella.filePath(QStringLiteral("ore%1.csv").arg(++file));
            QFile f(percorso);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("Dipendente;Data;Causale;Ore\r\n1001;06/03/2024;1;") + c.ore +
                    "\r\n");
            f.close();
            ui.queueNomeFile(percorso);
            ui.queueAnswer(TUserInterface::Yes); // the preview
            ASSERT_TRUE(premi(*window, "btImportaFile"));
            break;
        }
        case Come::MaxSulNome:
            premiOre(99);
            window->gestiGriglia().dblClickCell(Rossi, 2);
            window->PannelloOre().SetUpBtCausali();
            break;
        }
        EXPECT_EQ(split(Rossi, 1, 6), c.split);
        // Both splits keep their cost centres.
        std::vector<int> centri;
        for (const TJson& g : causaleByCodice(dip(Rossi), 1)->at("gg"))
            if (g["g"] == 6)
                for (const TJson& split : g["cdc"])
                    centri.push_back(split["cod"].get<int>());
        EXPECT_EQ(centri, (std::vector<int>{10, 20}));
        // The cell shows what was written.
        double totale = 0;
        for (double h : c.split)
            totale += h;
        EXPECT_EQ(m().testoCella(Rossi, colGr(6)), testoOre(totale));
        EXPECT_EQ(d().testoCella(rigaDip(1), col(6)), testoOre(totale));
        // Nothing told, but the preview of an import.
        EXPECT_EQ(ui.shown.size(), c.come == Come::Importato ? 1 : 0)
            << ui.texts().join("|").toStdString();
        ui.shown.clear();
    }
}

} // namespace
