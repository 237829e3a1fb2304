// A client's file of hours mapped, previewed and imported into a month.
#include "modelfixture.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/model/importazione/Timbrature.h"
#include "presenze/model/importazione/importazione.h"
#include "presenze/model/scritturaore.h"
#include "serverfinto.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using D = TMappaturaImport::TDisposizione;
// Also the month the fixture loads. riconosciMappatura takes it to turn dates in a header into
// days: with March 2024, a header cell 02/03/2024 becomes the column of day 2.
const QDate kMarzo(2024, 3, 1);

// Cells from texts; "" is an empty cell, "#7.5" a number, "@2024-03-07" a date.
TRigaFoglio riga(std::initializer_list<const char*> celle) {
    TRigaFoglio r;
    for (const char* c : celle) {
        TCellaFoglio x;
        const QString t = QString::fromUtf8(c);
        if (t.startsWith('#')) {
            x.tipo = TCellaFoglio::TTipo::Numero;
            x.numero = t.mid(1).toDouble();
        } else if (t.startsWith('@')) {
            x.tipo = TCellaFoglio::TTipo::Data;
            x.data = QDate::fromString(t.mid(1), Qt::ISODate);
        } else if (!t.isEmpty()) {
            x.tipo = TCellaFoglio::TTipo::Testo;
            x.testo = t;
        }
        // An empty text is pushed too, with the type a new cell has. Skipping it would shift the
        // cells after it to the left, and the column indexes in the mappings would no longer
        // match.
        r.push_back(x);
    }
    return r;
}

// A function with the same name as the namespace of the readers. Calls such as foglio::leggiCsv
// still compile, because the lookup of a name before :: ignores functions.
TFoglio foglio(std::initializer_list<TRigaFoglio> righe) {
    return {QStringLiteral("CSV"), righe};
}

// Each case compares the whole mapping, so a wrong column fails even when the layout is right. The
// values in braces are, in order: layout, header row, then the columns of employee, causale, date
// and hours, and last the map of day columns. Rows and columns count from 0 and -1 means no such
// column. In the second case the header is row 2, with the codice fiscale in column 2, the causale
// in 1, the day in 3 and the hours in 0.
TEST(ImportazioneMappatura, TheLayoutIsRecognisedFromTheHeaderRow) {
    struct Caso {
        const char* nome;
        TFoglio foglio;
        std::optional<TMappaturaImport> attesa;
    };
    // Column to day, not day to column. The employee and the causale take columns 0 and 1, so day
    // 1 is in column 2 and day 31 in column 32.
    std::map<int, int> giorni;
    for (int g = 1; g <= 31; ++g)
        giorni[g + 1] = g;
    // Ten dates in columns 2 to 11. The "Totale" in column 12 must stay out of the map, or its
    // sums would be read as hours of a day.
    std::map<int, int> date;
    for (int g = 1; g <= 10; ++g)
        date[g + 1] = g;
    // The refusals mark the limits: six day columns are not enough, while the seven of
    // DaysAcrossAreReadLikeTheGridsCopy are; "Nome" does not count as an employee column; a row of
    // plain numbers is not a header.
    const Caso casi[] = {
        {"one row a day", foglio({riga({"Dipendente", "Data", "Causale", "Ore"})}),
         TMappaturaImport{D::PerGiorno, 0, 0, 2, 1, 3, {}}},
        {"titles above, other names, other order",
         foglio({riga({"Presenze marzo"}), riga({}),
                 riga({"Ore", "Cod. causale", "Codice fiscale", "Giorno", "Note"})}),
         TMappaturaImport{D::PerGiorno, 2, 2, 1, 3, 0, {}}},
        {"days across as numbers and texts",
         foglio({riga({"Matricola", "Causale", "1",  "#2", "3",  "4",  "5",  "6",  "7",
                       "8",         "9",       "10", "11", "12", "13", "14", "15", "16",
                       "17",        "18",      "19", "20", "21", "22", "23", "24", "25",
                       "26",        "27",      "28", "29", "30", "31"})}),
         TMappaturaImport{D::GiorniInColonna, 0, 0, 1, -1, -1, giorni}},
        {"days across as dates of the month",
         foglio({riga({"Codice", "Voce", "@2024-03-01", "02/03/2024", "@2024-03-03", "@2024-03-04",
                       "@2024-03-05", "@2024-03-06", "@2024-03-07", "@2024-03-08", "@2024-03-09",
                       "2024-03-10", "Totale"})}),
         TMappaturaImport{D::GiorniInColonna, 0, 0, 1, -1, -1, date}},
        {"too few days across", foglio({riga({"Codice", "Causale", "1", "2", "3", "4", "5", "6"})}),
         std::nullopt},
        {"no employee column", foglio({riga({"Nome", "Data", "Causale", "Ore"})}), std::nullopt},
        {"no header at all", foglio({riga({"#101", "#7", "#1", "#8"})}), std::nullopt},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(riconosciMappatura(c.foglio, kMarzo), c.attesa);
    }
}

// A kept mapping must come back equal, and a damaged one must give no mapping at all rather than
// one with invented columns.
TEST(ImportazioneMappatura, KeptInTheOptionsAndReadBack) {
    const TMappaturaImport perGiorno{D::PerGiorno, 1, 0, 2, 1, 3, {}};
    // Only two days, fewer than recognition asks for: daJson does not apply that minimum to a
    // mapping already kept.
    const TMappaturaImport inColonna{D::GiorniInColonna, 0, 0, 1, -1, -1, {{2, 1}, {3, 2}}};
    // Going through dump and parse tests the text as it would be stored, not just the object in
    // memory.
    for (const TMappaturaImport& m : {perGiorno, inColonna})
        EXPECT_EQ(TMappaturaImport::daJson(TJson::parse(m.comeJson().dump())), m);
    // All of these are valid JSON, so parse accepts them and the refusal is left to daJson: the
    // wrong kind of value, missing keys, an unknown layout, one row a day without a date column,
    // and a day 40.
    for (
        const char* rotto :
        {"null", "[]", "{}", R"({"disposizione":"altro"})",
         R"({"disposizione":"per giorno","intestazione":0,"dipendente":0,"causale":1,"data":-1,"ore":2})",
         R"({"disposizione":"giorni in colonna","intestazione":0,"dipendente":0,"causale":1,"data":-1,"ore":-1,"giorni":[[2,40]]})"}) {
        SCOPED_TRACE(rotto);
        EXPECT_FALSE(TMappaturaImport::daJson(TJson::parse(rotto)).has_value());
    }
}

// March 2024, editable from the 3rd to the 30th, contract 7, 8 workable hours a day.
class Importazione : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so hours written by one test are not seen by
    // the next. The order in the list passed to carica gives the indexes used below: 0 for
    // employee 101, 1 for 102, 2 for A-7.
    Importazione() {
        using fixture::causale;
        // On the 7th the 6 ordinary hours of causale 1 and the 2 of causale 21 fill the 8 workable
        // ones. The tests build on this: raising 21 to 3 must bring the ordinary hours down to 5.
        TJson rossi = fixture::dipendente();
        rossi["codice"] = 101;
        rossi["codice_fiscale"] = "RSSNNA80A41F205X";
        rossi["cau"] = {causale(1, 1, false, {{4, {8}}, {7, {6}}}),
                        causale(21, 2, true, {{7, {2}}})};
        TJson bloccato = fixture::dipendente();
        bloccato["codice"] = 102;
        // The state that makes the import refuse every row of this employee as locked.
        bloccato["stato"] = 2;
        bloccato["cau"] = {causale(1, 1, false)};
        // His contract starts on the 16th, so the 10th is inside the editable period and still
        // refused. His code is a text where the others are numbers, so both kinds must match the
        // file.
        TJson assunto = fixture::dipendente(31, 16);
        assunto["codice"] = "A-7";
        assunto["cau"] = {causale(1, 1, false)};
        documento.carica(fixture::documento({rossi, bloccato, assunto}, "2024-03-03", "2024-03-30"),
                         {12, 3, kMarzo, QDate(2024, 3, 31)});
    }
    // Hours the document holds now for employee index d, read directly so that a test sees what
    // was really written and not what the preview says. The hours are indexed by the day of the
    // month itself: the 7th is element 7.
    double ore(int d, int cod, int giorno) const {
        const TDipendenteCompatto* c = documento.compatto(d);
        for (const auto& x : c->causali)
            if (x.cod == cod)
                return x.ore[std::size_t(giorno)];
        // Different from 0 on purpose: 0 is a causale with no hours on that day, -1 a causale the
        // employee does not have yet.
        return -1; // no such causale
    }

    // Members are built in the order they are declared, and the initialiser of scrittura uses
    // documento and server, so these two must stay above it. The constructor body fills documento
    // only after that; scrittura works on this same object, which is why ore() sees its writes.
    TDocumentoPresenze documento;
    TServerFinto server;
    TScritturaOre scrittura{documento, TCatalogoCausali(server.sorgente(), tipi),
                            [](int) { return std::nullopt; }};
    // Matches the header Dipendente, Data, Causale, Ore used by the tests below, so that they
    // exercise the preview without depending on recognition.
    const TMappaturaImport perGiorno{D::PerGiorno, 0, 0, 2, 1, 3, {}};
};

TEST_F(Importazione, ThePreviewListsEveryChangeAndEveryRefusal) {
    const TFoglio f = foglio({
        riga({"Dipendente", "Data", "Causale", "Ore"}),
        riga({"101", "07/03/2024", "21", "3"}),                  // 2: 2 → 3
        riga({"rssnna80a41f205x", "2024-03-08", "#21", "#4.5"}), // 3: by codice fiscale
        riga({"RSSNNA80A41F205X", "#8", "1", "4,5"}),            // 4: a day number
        riga({"101", "@2024-03-04", "1", "8"}),                  // 5: unchanged
        riga({"101", "09/03/2024", "20", "1.5"}), // 6: causale added for the contract
        riga({"101", "09/03/2024", "50", "1"}),   // 7: not of the contract
        riga({"999", "09/03/2024", "1", "1"}),    // 8: unknown
        riga({"102", "09/03/2024", "1", "1"}),    // 9: locked
        riga({"101", "02/03/2024", "1", "1"}),    // 10: before the period
        riga({"A-7", "10/03/2024", "1", "1"}),    // 11: no contract that day
        riga({"101", "01/04/2024", "1", "1"}),    // 12: another month
        riga({"101", "ieri", "1", "1"}),          // 13: not a date
        riga({"101", "11/03/2024", "1", "otto"}), // 14
        riga({"101", "11/03/2024", "21", "25"}),  // 15
        riga({"101", "12/03/2024", "1", "7"}),    // 16: twice
        riga({}),                                 // an empty row is skipped
        riga({"101", "12/03/2024", "1", "7,5"}),  // 18: twice
        riga({"101", "13/03/2024", "x", "1"}),    // 19
        riga({"", "13/03/2024", "1", "1"}),       // 20
    });
    const TAnteprimaImport a = anteprimaImport(f, perGiorno, documento, scrittura);

    // File line, employee index, day, causale, hours before, hours after, and whether the causale
    // has to be added to the employee.
    std::vector<std::tuple<int, int, int, int, double, double, bool>> modifiche;
    for (const TModificaImport& m : a.modifiche)
        modifiche.emplace_back(m.rigaFile, m.dipendente, m.giorno, m.causale, m.prima, m.dopo,
                               m.causaleAggiunta);
    // The employee is found by code or by codice fiscale in either case, and 4.5 is read from a
    // number as well as from "4,5". Causale 20 is not among the employee's but his contract allows
    // it, so it is offered with the flag set; 50 is not allowed and is refused.
    EXPECT_EQ(modifiche, (std::vector<std::tuple<int, int, int, int, double, double, bool>>{
                             {2, 0, 7, 21, 2, 3, false},
                             {3, 0, 8, 21, 0, 4.5, false},
                             {4, 0, 8, 1, 0, 4.5, false},
                             {6, 0, 9, 20, 0, 1.5, true}}));
    EXPECT_EQ(a.invariate, 1);
    QStringList rifiuti;
    // Text and reason go into one arg call, which fills both places in a single pass. With two
    // chained calls, a cell containing something like %4 would be taken for a marker and replaced
    // by the reason.
    for (const TRifiutoImport& r : a.rifiuti)
        rifiuti << QStringLiteral("%1:%2 %3 %4")
                       .arg(r.rigaFile)
                       .arg(r.colonnaFile)
                       .arg(r.testo, r.motivo);
    // Columns count from 1 here, unlike in the mapping. A cell that cannot be read is reported in
    // its own column; a row that reads well but may not be written is reported at the hours, as in
    // "9:4 1". Of two rows for the same cell neither wins: 16 and 18 are both refused and each
    // points to the other.
    EXPECT_EQ(rifiuti,
              QStringList({"7:4 1 Causale 50 non prevista dal contratto del dipendente.",
                           "8:1 999 Dipendente sconosciuto.",
                           "9:4 1 Dipendente bloccato: busta paga già emessa.",
                           "10:4 1 Giorno fuori dal periodo modificabile.",
                           "11:4 1 Giorno senza contratto.", "12:2 01/04/2024 Data fuori dal mese.",
                           "13:2 ieri Data non valida.", "14:4 otto Non è un numero.",
                           "15:4 25 Più di 24 ore.",
                           "16:4 7 La stessa cella è anche più avanti nel file.",
                           "18:4 7,5 La stessa cella è anche alla riga 16.",
                           "19:3 x Codice causale non valido.", "20:1  Dipendente mancante."}))
        << rifiuti.join('\n').toStdString();
    // One refusal a line with tabs between the fields, under a row of titles, in the same order as
    // the list.
    EXPECT_TRUE(a.rifiutiComeTesto().startsWith("Riga\tColonna\tContenuto\tMotivo\n7\t4\t1\t"));
    // Nothing changed yet.
    EXPECT_EQ(ore(0, 21, 7), 2);
    // Still -1: the preview announces causale 20 but must not add it to the document.
    EXPECT_EQ(ore(0, 20, 9), -1);
}

// Two rules meet here. Writing an absence recalculates the ordinary hours of its day, but ordinary
// hours given by the file win over that recalculation whatever the order of the rows.
TEST_F(Importazione, TheChangesAreWrittenAsOneStepOrdinaryHoursAsGiven) {
    const TFoglio f = foglio({
        riga({"Dipendente", "Data", "Causale", "Ore"}),
        // The ordinary hours first in the file: still what the file says, not recalculated
        // by the absence below.
        riga({"101", "14/03/2024", "1", "5"}),
        riga({"101", "14/03/2024", "21", "2"}),
        // An absence alone: the ordinary hours follow it.
        riga({"101", "07/03/2024", "21", "3"}),
        riga({"101", "16/03/2024", "20", "8"}),
    });
    const TAnteprimaImport a = anteprimaImport(f, perGiorno, documento, scrittura);
    ASSERT_TRUE(a.rifiuti.empty());
    // Four rows, four changes. The ordinary hours of the 7th, which will follow the absence, are
    // not listed in the preview and are not counted by importa.
    ASSERT_EQ(a.modifiche.size(), 4u);
    // The spy must exist before importa is called, since it records only the signals emitted after
    // it is connected.
    QSignalSpy gesti(&scrittura, &TScritturaOre::gestoConcluso);
    EXPECT_EQ(importa(a, scrittura), 4);
    // One signal for four changes: the import ends as a single gesture. It is an ASSERT because
    // the next line reads the first element.
    ASSERT_EQ(gesti.size(), 1);
    EXPECT_TRUE(gesti[0][0].toBool());
    // 5 as in the file. The recalculation from the 2 hours of absence would have given 8 - 2 = 6.
    EXPECT_EQ(ore(0, 1, 14), 5);
    EXPECT_EQ(ore(0, 21, 14), 2);
    EXPECT_EQ(ore(0, 21, 7), 3);
    // Not in the file: 8 workable hours less the 3 of absence leave 5, where there were 6.
    EXPECT_EQ(ore(0, 1, 7), 5);
    // Causale 20 was not among the employee's, so this also shows that importa adds it before
    // writing.
    EXPECT_EQ(ore(0, 20, 16), 8);
    // The same file again changes nothing.
    const TAnteprimaImport ancora = anteprimaImport(f, perGiorno, documento, scrittura);
    EXPECT_TRUE(ancora.modifiche.empty());
    // Every row now finds its own value in the document, the ordinary 5 of the 14th included,
    // which would not be so had the recalculation changed it.
    EXPECT_EQ(ancora.invariate, 4);
}

TEST_F(Importazione, DaysAcrossAreReadLikeTheGridsCopy) {
    // The days across start at the 6th, so a header need not begin from day 1. Day 6 is in column
    // 2 and day 12 in column 8.
    const TFoglio f = foglio({
        riga({"Codice", "Causale", "6", "7", "8", "9", "10", "11", "12"}),
        riga({"101", "1", "8", "", "8", "#8", "8", "", "x"}),
        riga({"A-7", "1", "", "", "", "", "8", "", ""}),
    });
    const std::optional<TMappaturaImport> m = riconosciMappatura(f, kMarzo);
    ASSERT_TRUE(m.has_value());
    const TAnteprimaImport a = anteprimaImport(f, *m, documento, scrittura);
    std::vector<std::pair<int, double>> giorni;
    for (const TModificaImport& x : a.modifiche)
        giorni.emplace_back(x.giorno, x.dopo);
    // An empty cell means nothing to say, not zero: the 7th keeps its 6 hours and appears in no
    // list.
    EXPECT_EQ(giorni, (std::vector<std::pair<int, double>>{{6, 8}, {8, 8}, {9, 8}, {10, 8}}));
    ASSERT_EQ(a.rifiuti.size(), 2u);
    EXPECT_EQ(a.rifiuti[0].rigaFile, 2);
    // The "x" under the 12th: column index 8, which is 9 when counted from 1.
    EXPECT_EQ(a.rifiuti[0].colonnaFile, 9);
    EXPECT_EQ(a.rifiuti[0].motivo, "Non è un numero.");
    EXPECT_EQ(a.rifiuti[1].motivo, "Giorno senza contratto.");
}

// Hours and dates written as text, as time clocks export them: each read or refused.
TEST_F(Importazione, HoursAndDatesAsTextAreReadOrRefused) {
    // The readable dates fall on days where causale 21 has no hours, so a value that is read must
    // appear as a change and cannot be hidden among the unchanged ones.
    const struct {
        const char* data;
        const char* ore;
        // Minutes and seconds become fractions of an hour: 07:45:36 is 7 + 45/60 + 36/3600 = 7.76.
        // Minutes need two digits, so "7:3" is not taken for 7:03 or 7:30. "25:00" is well formed
        // and is refused for its size, with another reason.
        std::optional<double> letto; // none: refused with `motivo`
        const char* motivo;
    } casi[] = {
        {"11/03/2024", "7:30", 7.5, ""},
        {"12/03/2024", "07:45:36", 7.76, ""},
        {"13/03/2024", " 8 ", 8, ""},
        {"14/03/2024", "+5.", 5, ""},
        {"15/03/2024", ",5", 0.5, ""},
        {"18/03/2024", "7:3", {}, "Non è un numero."},
        {"19/03/2024", "7:60", {}, "Non è un numero."},
        {"20/03/2024", "1e5", {}, "Non è un numero."},
        {"21/03/2024", "7,5,0", {}, "Non è un numero."},
        {"22/03/2024", "25:00", {}, "Più di 24 ore."},
        {"2024-3-25", "1", 1, ""},
        {"26.3.2024", "1", 1, ""},
        {"27-03-2024", "1", 1, ""},
        {"2024/03/28", "1", {}, "Data non valida."},
        {"29/03/24", "1", {}, "Data non valida."},
        {"31/02/2024", "1", {}, "Data non valida."},
        {"003/03/2024", "1", {}, "Data non valida."},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.data) + " " + c.ore);
        // The header row is needed even for a single line of data, because perGiorno says that the
        // titles are in row 0.
        const TFoglio f = foglio(
            {riga({"Dipendente", "Data", "Causale", "Ore"}), riga({"101", c.data, "21", c.ore})});
        const TAnteprimaImport a = anteprimaImport(f, perGiorno, documento, scrittura);
        if (c.letto) {
            ASSERT_EQ(a.modifiche.size(), 1u);
            // Hours built from sixtieths have no exact binary form in general, so they are
            // compared within a tolerance.
            EXPECT_NEAR(a.modifiche[0].dopo, *c.letto, 1e-9);
            EXPECT_TRUE(a.rifiuti.empty());
        } else {
            ASSERT_EQ(a.rifiuti.size(), 1u);
            // The reasons contain accented letters, which the char literal holds as UTF-8.
            EXPECT_EQ(a.rifiuti[0].motivo, QString::fromUtf8(c.motivo));
            EXPECT_TRUE(a.modifiche.empty());
        }
    }
}

// Workbooks written by LibreOffice Calc (tests/data/fogli/rifai-con-libreoffice): the sheet
// proposed past the cover and the hidden copy, and the same preview from ODS and XLSX, in
// either date system.
TEST_F(Importazione, WorkbooksWrittenByCalcPreviewAsTheyShow) {
    using TModifiche = std::vector<std::tuple<int, int, int, double, double>>;
    // Every file of a case must give the same sheet, changes and refusals, whatever its format or
    // date system.
    struct TCaso {
        std::vector<const char*> file;
        std::string foglio;
        TModifiche modifiche;
        QStringList rifiuti;
    };
    const TCaso casi[] = {
        {{"calc-colonne.ods", "calc-colonne.xlsx"},
         "Ore",
         {{3, 4, 1, 8, 6.5},
          {3, 5, 1, 0, 8},
          {3, 6, 1, 0, 7.25},
          {3, 7, 1, 6, 7.5},
          {3, 8, 1, 0, 7.5},
          {3, 11, 1, 0, 7.5},
          {4, 10, 21, 0, 2.5}},
         {"3:9 30:00 Più di 24 ore.", "4:3 4 Celle unite: lo stesso valore copre più celle.",
          "4:4 4 Celle unite: lo stesso valore copre più celle.",
          "4:5 50% La cella ha il formato percentuale, non ore.",
          "4:6 8,00 La cella ha il formato valuta, non ore.", "4:7 7h30 Non è un numero.",
          "4:8 7.30 ore Non è un numero.", "5:0 101 Riga nascosta nel file.",
          "6:9 8:00 Giorno senza contratto."}},
        {{"calc-giorni.ods", "calc-giorni.xlsx", "calc-giorni-1904.ods", "calc-giorni-1904.xlsx"},
         "Ore",
         {{2, 4, 1, 8, 6.5},
          {3, 6, 1, 0, 7.5},
          {4, 7, 1, 6, 7.5},
          {5, 8, 1, 0, 7.5},
          {6, 9, 1, 0, 7.5},
          {7, 12, 1, 0, 8},
          {8, 13, 1, 0, 7}},
         {"9:4 7h30 Non è un numero.", "10:4 30:00 Più di 24 ore.", "11:2 6/3/24 Data non valida.",
          "12:2 marzo 16 Data non valida."}},
    };
    for (const TCaso& caso : casi) {
        for (const char* file : caso.file) {
            SCOPED_TRACE(file);
            QString errore;
            // The directory macro must expand to a string literal, since it is joined to "/" by
            // the preprocessor's literal concatenation.
            const std::optional<TCartella> cartella = foglio::leggiCartella(
                QStringLiteral(PRESENZE_FOGLI_DIR "/") + QString::fromUtf8(file), 1 << 20, errore);
            ASSERT_TRUE(cartella) << errore.toStdString();
            const int i = foglioDaProporre(*cartella, kMarzo);
            // Checked before the cast below: a negative index would become a huge unsigned one.
            // Like the other ASSERTs here it leaves the whole test, so the files after a failing
            // one are not tried.
            ASSERT_GE(i, 0);
            const TFoglio& f = cartella->fogli[std::size_t(i)];
            EXPECT_EQ(f.nome.toStdString(), caso.foglio);
            const std::optional<TMappaturaImport> m = riconosciMappatura(f, kMarzo);
            ASSERT_TRUE(m.has_value());
            // The preview does not write, so all the files are compared with the same starting
            // month and the hours before are the same for each.
            const TAnteprimaImport a = anteprimaImport(f, *m, documento, scrittura);
            TModifiche modifiche;
            for (const TModificaImport& x : a.modifiche) {
                // The employee is left out of the tuples, so it is checked here: every change
                // belongs to 101.
                EXPECT_EQ(x.dipendente, 0);
                modifiche.emplace_back(x.rigaFile, x.giorno, x.causale, x.prima, x.dopo);
            }
            EXPECT_EQ(modifiche, caso.modifiche);
            QStringList rifiuti;
            for (const TRifiutoImport& r : a.rifiuti)
                rifiuti << QStringLiteral("%1:%2 %3 %4")
                               .arg(r.rigaFile)
                               .arg(r.colonnaFile)
                               .arg(r.testo, r.motivo);
            EXPECT_EQ(rifiuti, caso.rifiuti) << rifiuti.join('\n').toStdString();
        }
    }
}

} // namespace

TEST(ImportazioneMappatura, PunchesAreRecognisedFromTheHeadersOrAsTheClocksLog) {
    // The cases use semicolons, commas and tabs, so the reader must also find out the separator.
    const auto csv = [](const char* testo) { return foglio::leggiCsv(QByteArray(testo)); };
    // Sets only the columns of punches and leaves the rest at its defaults, as recognition must.
    // An ora of -1 means that the date column holds the time too; an intestazione of -1 means that
    // the data start without titles.
    const auto timbrature = [](int intestazione, int dipendente, int data, int ora, int verso) {
        TMappaturaImport m;
        m.disposizione = D::Timbrature;
        m.rigaIntestazione = intestazione;
        m.colonnaDipendente = dipendente;
        m.colonnaData = data;
        m.colonnaOra = ora;
        m.colonnaVerso = verso;
        return m;
    };
    // An hours column decides between the layouts: with "Ore" present the table is one row a day
    // and its "Ora" column is ignored. Without titles, a log is recognised from the date and time
    // in its lines, and its columns of 0 and 1 are not taken as the direction.
    const struct {
        const char* nome;
        TFoglio foglio;
        std::optional<TMappaturaImport> attesa;
    } casi[] = {
        {"one date-and-time column", csv("Matricola;Data e ora;Verso\n101;04/03/2024 08:00;E\n"),
         timbrature(0, 0, 1, -1, 2)},
        {"a date and a time column", csv("Nome;Codice;Data;Ora\nRossi;101;04/03/2024;08:00\n"),
         timbrature(0, 1, 2, 3, -1)},
        {"the clock's words", csv("Badge,Giorno,Orario,E/U\n101,04/03/2024,08:00,IN\n"),
         timbrature(0, 0, 1, 2, 3)},
        {"a timestamp and IN/OUT", csv("Dipendente;Timbratura;IN/OUT\n"),
         timbrature(0, 0, 1, -1, 2)},
        {"the clock's log, no header",
         csv("\n     101\t2024-03-04 08:00:00\t1\t0\t1\t0\n101\t2024-03-04 12:00:00\t1\t1\t1\t0\n"),
         timbrature(-1, 0, 1, -1, -1)},
        {"an hours column makes it one row a day", csv("Codice;Data;Ora;Causale;Ore\n"),
         TMappaturaImport{D::PerGiorno, 0, 0, 3, 1, 4, {}}},
        {"a time without a date", csv("Codice;Ora;Verso\n"), std::nullopt},
        {"a log line without a time", csv("101\t2024-03-04\t1\n"), std::nullopt},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(riconosciMappatura(c.foglio, kMarzo), c.attesa);
    }
}

TEST(ImportazioneMappatura, TheRulesOfPunchesAreKeptWithTheColumns) {
    TMappaturaImport m;
    m.disposizione = D::Timbrature;
    m.rigaIntestazione = 0;
    m.colonnaDipendente = 0;
    m.colonnaData = 1;
    m.colonnaOra = 2;
    m.colonnaVerso = 3;
    // A rule forgotten by comeJson or daJson would come back at its default, and the comparison
    // below fails as long as the value set here is a different one.
    m.regole.minutiDoppia = 5;
    m.regole.arrotondamento = TRegoleTimbrature::TArrotondamento::AlPiuVicino;
    m.regole.intervallo = 10;
    m.regole.causaleEccedenza = 30;
    // Codes a clock uses for entry and exit, as texts, besides the words the import knows by
    // itself.
    m.regole.codiciVerso = {{"4", TVerso::Entrata}, {"5", TVerso::Uscita}};
    EXPECT_EQ(TMappaturaImport::daJson(TJson::parse(m.comeJson().dump())), m);
    // Kept before punches were read: the rules' defaults.
    const std::optional<TMappaturaImport> vecchia = TMappaturaImport::daJson(TJson::parse(
        R"({"disposizione":"per giorno","intestazione":0,"dipendente":0,"causale":2,"data":1,"ore":3})"));
    ASSERT_TRUE(vecchia);
    EXPECT_EQ(vecchia->regole, TRegoleTimbrature());
    // A missing key must read as no column. A default of 0 would point to the employee's column.
    EXPECT_EQ(vecchia->colonnaOra, -1);
    // Punches without a date column, a column given as a text, and a negative number of minutes.
    // One bad value refuses the whole mapping instead of falling back to a default.
    for (
        const char* rotto :
        {R"({"disposizione":"timbrature","intestazione":0,"dipendente":0,"causale":-1,"data":-1,"ore":-1})",
         R"({"disposizione":"timbrature","intestazione":0,"dipendente":0,"causale":-1,"data":1,"ore":-1,"ora":"B"})",
         R"({"disposizione":"timbrature","intestazione":0,"dipendente":0,"causale":-1,"data":1,"ore":-1,"regole":{"doppia":-3}})"}) {
        SCOPED_TRACE(rotto);
        EXPECT_FALSE(TMappaturaImport::daJson(TJson::parse(rotto)).has_value());
    }
}

// Employee 101 (8 hours on the 4th already), 102 locked, A-7 hired on the 16th.
const char* const kTimbrature = "Matricola;Data;Ora;Verso\n"
                                "101;05/03/2024;08:00;E\n" // 2
                                "101;05/03/2024;08:01;E\n" // 3: a double
                                "101;05/03/2024;12:00;U\n" // 4
                                "101;05/03/2024;13:00;E\n" // 5
                                "101;05/03/2024;17:30;U\n" // 6: 8,50
                                "101;06/03/2024;22:00;E\n" // 7: a night shift
                                "101;07/03/2024;06:00;U\n" // 8
                                "101;08/03/2024;08:00;E\n" // 9: the exit forgotten
                                "101;04/03/2024;09:00;E\n" // 10: as the month has it
                                "101;04/03/2024;17:00;U\n" // 11
                                "999;05/03/2024;08:00;E\n" // 12: unknown
                                "999;05/03/2024;12:00;U\n" // 13
                                "102;05/03/2024;08:00;E\n" // 14: locked
                                "102;05/03/2024;12:00;U\n" // 15
                                "101;02/03/2024;08:00;E\n" // 16: before the period
                                "101;02/03/2024;12:00;U\n" // 17
                                "A-7;10/03/2024;08:00;E\n" // 18: before his contract
                                "A-7;10/03/2024;12:00;U\n" // 19
                                "101;01/04/2024;08:00;E\n" // 20: another month
                                "101;01/04/2024;12:00;U\n" // 21
                                "101;ieri;08:00;E\n"       // 22
                                "101;11/03/2024;25:00;E\n" // 23
                                "101;11/03/2024;08:00;X\n" // 24
                                ";11/03/2024;08:00;E\n";   // 25

// A clock's log of more than kMaxCelle cells: read and previewed, its punches as any others.
TEST_F(Importazione, AClocksLogOverTheCellBoundIsPreviewed) {
    // Six cells a line, separated by tabs. These two lines are the only ones of a known employee
    // and give 8 hours on the 6th.
    QByteArray log = "101\t2024-03-06 08:00:00\t1\t0\t1\t0\n"
                     "101\t2024-03-06 16:00:00\t1\t0\t1\t0\n";
    // The division rounds down and the 1 added takes the total past the bound: with a bound of 100
    // it would be 17 lines, that is 102 cells.
    const qint64 righe = foglio::kMaxCelle / 6 + 1;
    for (qint64 i = 2; i < righe; ++i)
        log += "X" + QByteArray::number(i / 2) + "\t2024-03-05 0" + QByteArray::number(8 + i % 2) +
               ":00:00\t1\t0\t1\t0\n";
    QString errore;
    const std::optional<TFoglio> f = foglio::leggiDati(log, QStringLiteral("att.dat"), errore);
    ASSERT_TRUE(f) << errore.toStdString();
    const std::optional<TMappaturaImport> m = riconosciMappatura(*f, kMarzo);
    ASSERT_TRUE(m && m->disposizione == D::Timbrature);
    const TAnteprimaImport a = anteprimaImport(*f, *m, documento, scrittura);
    ASSERT_TRUE(a.timbrature);
    // Two lines make one day. The count holds for an even number of lines; an odd one would leave
    // a last employee with a single punch and one day more.
    EXPECT_EQ(a.timbrature->giorni().size(), std::size_t(righe / 2));
    // The X employees are unknown, but with punches that is an anomaly of the day and not a
    // refusal of the line.
    EXPECT_TRUE(a.rifiuti.empty());
    ASSERT_EQ(a.modifiche.size(), 1u);
    EXPECT_EQ(a.modifiche[0].giorno, 6);
    EXPECT_EQ(a.modifiche[0].dopo, 8);
}

// Punches are reported at two levels: a line that cannot be read is a refusal, while readable
// punches are grouped into days that carry their anomalies. Only days without a blocking anomaly
// become changes.
TEST_F(Importazione, PunchesPreviewEveryDayAndAnomalyAndWriteTheRestOnce) {
    const TFoglio f = foglio::leggiCsv(QByteArray(kTimbrature));
    const std::optional<TMappaturaImport> m = riconosciMappatura(f, kMarzo);
    ASSERT_TRUE(m && m->disposizione == D::Timbrature);
    const TAnteprimaImport a = anteprimaImport(f, *m, documento, scrittura);

    ASSERT_TRUE(a.timbrature);
    QStringList giorni;
    for (const TGiornoTimbrature& g : a.timbrature->giorni()) {
        QStringList anomalie;
        for (const TAnomaliaTimbrature& x : g.anomalie)
            anomalie << QStringLiteral("%1 %2").arg(x.rigaFile).arg(x.motivo);
        giorni << QStringLiteral("%1 %2 %3 %4 [%5]")
                      .arg(g.dipendente, g.data.toString(Qt::ISODate))
                      .arg(g.timbrature.size())
                      .arg(oreTimbrature(g.minuti), anomalie.join(QStringLiteral("; ")));
    }
    // Every day of the file, each anomaly with its reason.
    ASSERT_EQ(giorni.size(), 9) << giorni.join('\n').toStdString();
    const QString tutte = giorni.join('\n');
    // The 5th counts five punches, the double included, but the double adds no hours: 08:00-12:00
    // and 13:00-17:30 are 4 + 4.5 = 8.5. The night shift belongs wholly to the 6th, the day of its
    // entry, so the 7th is not in the list.
    for (const char* atteso :
         {"101 2024-03-05 5 8,50", "101 2024-03-06 2 8,00 []", "101 2024-03-04 2 8,00 []",
          "999 2024-03-05", "102 2024-03-05", "101 2024-03-02", "A-7 2024-03-10", "101 2024-04-01",
          "101 2024-03-08 1"})
        EXPECT_TRUE(tutte.contains(QLatin1String(atteso))) << atteso << "\n" << tutte.toStdString();
    // The inner loop creates the keys, so a day without anomalies has no entry, and the comparison
    // also proves that the 4th and the 6th have none.
    std::map<QString, std::vector<TTipoAnomalia>> tipi;
    for (const TGiornoTimbrature& g : a.timbrature->giorni())
        for (const TAnomaliaTimbrature& x : g.anomalie)
            tipi[g.dipendente + ' ' + g.data.toString(Qt::ISODate)].push_back(x.tipo);
    using A = TTipoAnomalia;
    EXPECT_EQ(tipi, (std::map<QString, std::vector<TTipoAnomalia>>{
                        {"101 2024-03-05", {A::Doppia}},
                        {"101 2024-03-08", {A::SenzaUscita}},
                        {"999 2024-03-05", {A::DipendenteSconosciuto}},
                        {"102 2024-03-05", {A::DipendenteBloccato}},
                        {"101 2024-03-02", {A::FuoriPeriodo}},
                        {"A-7 2024-03-10", {A::FuoriContratto}},
                        {"101 2024-04-01", {A::FuoriMese}}}))
        << tutte.toStdString();
    QStringList rifiuti;
    for (const TRifiutoImport& r : a.rifiuti)
        rifiuti << QStringLiteral("%1:%2 %3 %4")
                       .arg(r.rigaFile)
                       .arg(r.colonnaFile)
                       .arg(r.testo, r.motivo);
    EXPECT_EQ(rifiuti, QStringList({"22:2 ieri Data non valida.", "23:3 25:00 Orario non valido.",
                                    "24:4 X Verso non riconosciuto: non è E/U, I/U, IN/OUT, "
                                    "Entrata/Uscita, 0/1 né un codice delle regole.",
                                    "25:1  Dipendente mancante."}))
        << rifiuti.join('\n').toStdString();

    // The days without a blocking anomaly, into the first causale of ordinary hours.
    std::vector<std::tuple<int, int, int, double, double>> modifiche;
    for (const TModificaImport& x : a.modifiche)
        modifiche.emplace_back(x.rigaFile, x.giorno, x.causale, x.prima, x.dopo);
    // The line is that of the first punch of the day. The 5th is written in spite of its double,
    // which does not block; the 8th, without an exit, is not.
    EXPECT_EQ(modifiche, (std::vector<std::tuple<int, int, int, double, double>>{{2, 5, 1, 0, 8.5},
                                                                                 {7, 6, 1, 0, 8}}));
    // The 4th: 09:00-17:00 is 8 hours, as the month already has.
    EXPECT_EQ(a.invariate, 1);

    QSignalSpy gesti(&scrittura, &TScritturaOre::gestoConcluso);
    EXPECT_EQ(importa(a, scrittura), 2);
    EXPECT_EQ(gesti.size(), 1);
    EXPECT_EQ(ore(0, 1, 5), 8.5);
    EXPECT_EQ(ore(0, 1, 6), 8);
    // The forgotten exit leaves the day as it was, with no guess at the hours.
    EXPECT_EQ(ore(0, 1, 8), 0);
    // The same file imported twice: nothing more to write.
    const TAnteprimaImport ancora = anteprimaImport(f, *m, documento, scrittura);
    EXPECT_TRUE(ancora.modifiche.empty());
    // The 4th as before, plus the 5th and the 6th just written.
    EXPECT_EQ(ancora.invariate, 3);
}

TEST_F(Importazione, PunchesAboveTheWorkableHoursGoToTheOverflowCausale) {
    const TFoglio f = foglio::leggiCsv(QByteArray(kTimbrature));
    TMappaturaImport m = *riconosciMappatura(f, kMarzo);
    // With an overflow causale the hours of a day are split at the workable ones; in the test
    // above, without it, the same 8.5 went whole to causale 1.
    m.regole.causaleEccedenza = 30;
    m.regole.causale = 1;
    const TAnteprimaImport a = anteprimaImport(f, m, documento, scrittura);
    std::vector<std::tuple<int, int, double, bool>> modifiche;
    for (const TModificaImport& x : a.modifiche)
        modifiche.emplace_back(x.giorno, x.causale, x.dopo, x.causaleAggiunta);
    // 8 workable hours a day: the half hour of the 5th above them.
    EXPECT_EQ(modifiche, (std::vector<std::tuple<int, int, double, bool>>{
                             {5, 1, 8, false}, {5, 30, 0.5, true}, {6, 1, 8, false}}));
    // Three cells for two days: the 6th has exactly 8 hours, so nothing is left for causale 30.
    EXPECT_EQ(importa(a, scrittura), 3);
    EXPECT_EQ(ore(0, 1, 5), 8);
    EXPECT_EQ(ore(0, 30, 5), 0.5);
    const TAnteprimaImport ancora = anteprimaImport(f, m, documento, scrittura);
    // The split is repeated before comparing. Were the 8.5 hours compared unsplit with the 8 now
    // written, the 5th would show up as a change again.
    EXPECT_TRUE(ancora.modifiche.empty());
}

// Punches with the date and time in one cell, as LibreOffice Calc writes them in ODS and
// XLSX (tests/data/fogli/rifai-con-libreoffice): the same punches and hours as the CSV.
TEST_F(Importazione, DateAndTimeCellsOfCalcPreviewAsTheCsv) {
    // Turns a sheet into lines of text, days first and then changes, so that different formats can
    // be compared with one EXPECT. The refusals go to a separate list because the workbooks have
    // one line more than the CSV.
    const auto riassunto = [this](const TFoglio& f, QStringList& rifiuti) {
        const std::optional<TMappaturaImport> m = riconosciMappatura(f, kMarzo);
        // EXPECT and not ASSERT, which returns void and does not compile in a lambda that returns
        // a list. The check on m below therefore stops the work by hand.
        EXPECT_TRUE(m && m->disposizione == D::Timbrature && m->colonnaData == 1 &&
                    m->colonnaOra < 0);
        QStringList out;
        if (!m)
            return out;
        const TAnteprimaImport a = anteprimaImport(f, *m, documento, scrittura);
        for (const TGiornoTimbrature& g : a.timbrature->giorni()) {
            QStringList t;
            // The date of the punch itself, which can differ from that of its day: the exit at
            // 06:00 on the 7th is listed under the 6th.
            for (const TTimbratura& x : g.timbrature)
                t << QStringLiteral("%1:%2 %3 %4")
                         .arg(x.rigaFile)
                         .arg(int(x.verso))
                         .arg(x.data.toString(Qt::ISODate), orarioTimbratura(x.minuto));
            out << QStringLiteral("%1 %2 %3 [%4]")
                       .arg(g.dipendente, g.data.toString(Qt::ISODate), oreTimbrature(g.minuti),
                            t.join(QStringLiteral(", ")));
        }
        for (const TModificaImport& x : a.modifiche)
            out << QStringLiteral("cella %1 %2 %3").arg(x.giorno).arg(x.causale).arg(x.dopo);
        for (const TRifiutoImport& r : a.rifiuti)
            rifiuti << QStringLiteral("%1:%2 %3 %4")
                           .arg(r.rigaFile)
                           .arg(r.colonnaFile)
                           .arg(r.testo, r.motivo);
        return out;
    };
    QStringList rifiutiCsv;
    const QStringList atteso = riassunto(foglio::leggiCsv("Matricola;Data e ora;Verso\n"
                                                          "101;05/03/2024 08:00;E\n"
                                                          "101;05/03/2024 12:00:45;U\n"
                                                          "101;05/03/2024 13:00;E\n"
                                                          "101;05/03/2024 17:30;U\n"
                                                          "101;06/03/2024 22:00;E\n"
                                                          "101;07/03/2024 06:00;U\n"),
                                         rifiutiCsv);
    // Two days and two changes, for the 5th and the 6th.
    ASSERT_EQ(atteso.size(), 4) << atteso.join('\n').toStdString();
    // Also shows that the 45 seconds of the exit at 12:00:45 are dropped: 4 + 4.5 hours, not a
    // little more.
    EXPECT_TRUE(atteso.contains(QStringLiteral("cella 5 1 8.5")))
        << atteso.join('\n').toStdString();
    EXPECT_TRUE(rifiutiCsv.isEmpty());
    for (const char* file : {"calc-timbrature.ods", "calc-timbrature.xlsx"}) {
        SCOPED_TRACE(file);
        QString errore;
        const std::optional<TFoglio> f = foglio::leggi(
            QStringLiteral(PRESENZE_FOGLI_DIR "/") + QString::fromUtf8(file), 1 << 20, errore);
        ASSERT_TRUE(f) << errore.toStdString();
        QStringList rifiuti;
        // The further line of the workbooks, a date without time, is refused and must not add a
        // day to the summary.
        EXPECT_EQ(riassunto(*f, rifiuti), atteso);
        // A date without its time, one cell still: refused, the way out told.
        EXPECT_EQ(rifiuti, QStringList({"8:2 08/03/2024 La cella ha la data senza l'orario: "
                                        "formattare la colonna come data e ora (gg/mm/aaaa hh:mm) "
                                        "o usare una colonna per la data e una per l'ora."}))
            << rifiuti.join('\n').toStdString();
    }
}

// The date and time of a punch in one column or two, as text or as the sheet's cells.
TEST_F(Importazione, PunchTimesAreReadOrRefused) {
    // A time cell holds hours, not a fraction of a day: 8.5 is 08:30, and 59/3600 adds the 59
    // seconds that must be dropped in reading.
    TCellaFoglio ora;
    ora.tipo = TCellaFoglio::TTipo::Ora;
    ora.numero = 8.5 + 59 / 3600.0; // 08:30:59
    const struct {
        const char* nome;
        TRigaFoglio riga;
        bool dueColonne;
        // One field for both outcomes, which cannot be confused: a refusal gives a sentence, a
        // punch gives its time.
        const char* attesa; // "hh:mm" read, or the reason of the refusal
    } casi[] = {
        {"ISO with T", riga({"101", "2024-03-11T08:00"}), false, "08:00"},
        {"seconds dropped", riga({"101", "11/03/2024 8:07:59"}), false, "08:07"},
        {"dots and spaces", riga({"101", " 11.03.2024   08:00 "}), false, "08:00"},
        {"a date alone", riga({"101", "11/03/2024"}), false, "Data e ora non valide."},
        {"hour 24", riga({"101", "11/03/2024 24:00"}), false, "Data e ora non valide."},
        {"a sheet's date in one column", riga({"101", "@2024-03-11"}), false,
         "La cella ha la data senza l'orario: formattare la colonna come data e ora "
         "(gg/mm/aaaa hh:mm) o usare una colonna per la data e una per l'ora."},
        {"a sheet's date and time in one column",
         [] {
             // riga can make a date cell but not one with a time, so the time is set afterwards,
             // in a lambda called on the spot.
             TRigaFoglio r = riga({"101", "@2024-03-11"});
             r[1].ora = QTime(8, 7, 59);
             return r;
         }(),
         false, "08:07"},
        {"a sheet's date and a time text", riga({"101", "@2024-03-11", "8:05"}), true, "08:05"},
        {"a sheet's date and time cell",
         [&] {
             TRigaFoglio r = riga({"101", "11/03/2024"});
             // Becomes the third cell, column 2, where the mapping with two columns looks for the
             // time.
             r.push_back(ora);
             return r;
         }(),
         true, "08:30"},
        {"a time as a number", riga({"101", "11/03/2024", "#8"}), true, "Orario non valido."},
        {"minutes past 59", riga({"101", "11/03/2024", "8:60"}), true, "Orario non valido."},
        {"no date", riga({"101", "", "08:00"}), true, "Data non valida."},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        TMappaturaImport m;
        m.disposizione = D::Timbrature;
        // The only row is data. With 0 it would be taken for the titles and nothing would be read.
        m.rigaIntestazione = -1;
        m.colonnaDipendente = 0;
        m.colonnaData = 1;
        // Without a second column the time has to be in the date cell, which is why a date alone
        // is refused in those cases.
        m.colonnaOra = c.dueColonne ? 2 : -1;
        const TAnteprimaImport a =
            anteprimaImport(TFoglio{"CSV", {c.riga}}, m, documento, scrittura);
        ASSERT_TRUE(a.timbrature);
        QString letto;
        // A refusal comes first; failing that, the time of the only punch. If there is neither,
        // the text stays empty and the comparison fails, as no case expects an empty one.
        if (!a.rifiuti.empty())
            letto = a.rifiuti[0].motivo;
        else if (!a.timbrature->giorni().empty())
            letto = orarioTimbratura(a.timbrature->giorni()[0].timbrature[0].minuto);
        EXPECT_EQ(letto, QString::fromUtf8(c.attesa));
    }
}
