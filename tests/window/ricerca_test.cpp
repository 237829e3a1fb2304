// The record search dialog: its list and order, the search by initials, every way to confirm or
// cancel, and the tables it refuses.

#include "dialogoricerca.h"
#include "presenze/ricerca/DBFindRecord.h"
#include "presenze/ricerca/FormDBFindRecord.h"
#include "JSON/memtable.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <gtest/gtest.h>

namespace {

// A contract's causali list as the server sends it, in the server's order (by code), with
// the cursor on Ferie.
class RicercaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The error messages quote this object name, as the last test checks.
        lista.setObjectName("jdListaCausali");
        lista.AddField("ID", TFieldType::Integer);
        lista.AddField("CODICE", TFieldType::Integer);
        lista.AddField("DESCRIZIONE", TFieldType::String);
        lista.Open();
        // Order by code and order by description differ: code 43, Donazione sangue, comes first by
        // description and code 1, Ore ordinarie, fourth. A list left unsorted would therefore
        // show.
        const struct {
            int id, codice;
            const char* descrizione;
        } righe[] = {{101001, 1, "Ore ordinarie"},    {101020, 20, "Ferie"},
                     {101021, 21, "Malattia"},        {101030, 30, "Straordinario 15%"},
                     {101040, 40, "Permesso ROL"},    {101042, 42, "Permesso studio"},
                     {101043, 43, "Donazione sangue"}};
        for (const auto& r : righe) {
            lista.Append();
            lista.FieldByName("ID").SetAsInteger(r.id);
            lista.FieldByName("CODICE").SetAsInteger(r.codice);
            lista.FieldByName("DESCRIZIONE").SetAsString(QString::fromUtf8(r.descrizione));
            lista.Post();
        }
        ASSERT_TRUE(lista.Locate("ID", 101020));
        finder.setDataSet(&lista);
        // Field names are found whatever their case: "Codice" here is the field added as "CODICE".
        finder.setFieldCode(lista.FindField("Codice"));
        finder.setFieldDescription(lista.FindField("Descrizione"));
    }
    // Reads the table's current record, so after a search it tells where the finder left the
    // cursor.
    int codice() const { return lista.FieldByName("CODICE").AsInteger(); }
    // FindRecord answered by `rispondi`; the dialog must have come.
    void cerca(int id, std::function<void(TFormDBFindRecord&)> rispondi) {
        // Must exist before FindRecord is called: the answer has to be ready when the dialog
        // comes, and by the next line after the call the search is already over.
        const TRispostaRicerca risposta(std::move(rispondi));
        finder.FindRecord(id);
        EXPECT_TRUE(risposta.visto());
    }

    TMemTable lista;
    TDBFindRecord finder;
};

// The cursor's record, Ferie, is second by description, so the dialog must open on row 1 and not
// on the first entry.
TEST_F(RicercaTest, TheDialogListsDescriptionsInOrderOnTheCurrentRecord) {
    cerca(101020, [](TFormDBFindRecord& f) {
        EXPECT_EQ(f.windowTitle(), "Ricerca");
        EXPECT_EQ(f.size(), QSize(335, 176));
        EXPECT_EQ(f.focusWidget(), &f.DBGrid());
        QAbstractItemModel& m = *f.DBGrid().model();
        ASSERT_EQ(m.rowCount(), 7);
        ASSERT_EQ(m.columnCount(), 2);
        EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "Descrizione");
        EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "Codice");
        QStringList descrizioni;
        for (int r = 0; r < m.rowCount(); ++r)
            descrizioni << m.index(r, 0).data().toString();
        EXPECT_EQ(descrizioni,
                  QStringList({"Donazione sangue", "Ferie", "Malattia", "Ore ordinarie",
                               "Permesso ROL", "Permesso studio", "Straordinario 15%"}));
        EXPECT_EQ(f.idCorrente(), 101020);
        EXPECT_EQ(f.DBGrid().currentIndex().row(), 1);
        EXPECT_EQ(f.findChild<QStatusBar*>("StatusBar1")->findChild<QLabel*>()->text(),
                  " Digitare le iniziali della parola da ricercare.");
        f.reject();
    });
}

TEST_F(RicercaTest, TypedInitialsMoveToTheFirstMatchAndEnterConfirms) {
    struct Caso {
        const char* iniziali;
        int codice;
    };
    // Case is ignored; letters that match nothing more are dropped.
    const Caso casi[] = {{"perm", 40}, {"Permesso s", 42}, {"do", 43}, {"Fx", 20}, {"m", 21}};
    // One finder and one table serve all the cases, and ID 0 belongs to no record, so a case does
    // not start from the previous choice. "perm" fits both Permesso ROL and Permesso studio and
    // stops at the first, code 40; "Permesso s" goes on to 42. In "Fx" the F reaches Ferie and the
    // x, fitting nothing, leaves it there, code 20.
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.iniziali);
        cerca(0, [&](TFormDBFindRecord& f) { scegliCon(f, c.iniziali); });
        EXPECT_TRUE(finder.Selezionato());
        EXPECT_EQ(codice(), c.codice);
    }
}

TEST_F(RicercaTest, BackspaceAndAPauseStartOver) {
    cerca(0, [](TFormDBFindRecord& f) {
        QTest::keyClicks(&f.DBGrid(), "Permesso s");
        EXPECT_EQ(f.idCorrente(), 101042);
        // Two steps back take away the "s" and the space. What is left fits Permesso ROL again, so
        // the selection goes back up from 101042 to 101040.
        QTest::keyClick(&f.DBGrid(), Qt::Key_Backspace);
        QTest::keyClick(&f.DBGrid(), Qt::Key_Backspace);
        EXPECT_EQ(f.iniziali(), "Permesso");
        EXPECT_EQ(f.idCorrente(), 101040);
        // Moving with the arrows starts a new search.
        QTest::keyClick(&f.DBGrid(), Qt::Key_Down);
        EXPECT_EQ(f.iniziali(), "");
        // Ore ordinarie lies above the current row, so the search is not limited to the rows
        // below. Had "Permesso" been kept, the "o" would have matched nothing and been dropped.
        QTest::keyClicks(&f.DBGrid(), "o");
        EXPECT_EQ(f.idCorrente(), 101001);
        f.reject();
    });
}

TEST_F(RicercaTest, SortingByCodeSearchesTheCodes) {
    cerca(0, [](TFormDBFindRecord& f) {
        // The search follows the sorted column. With the codes in order 1, 20, 21, 30, 40, 42, 43,
        // typing "4" stops at the first code that begins with it, 40; no description begins with a
        // 4.
        f.DBGrid().horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
        EXPECT_EQ(f.DBGrid().model()->index(0, 1).data().toInt(), 1);
        EXPECT_EQ(f.DBGrid().model()->index(6, 1).data().toInt(), 43);
        scegliCon(f, "4");
    });
    EXPECT_EQ(codice(), 40);
}

TEST_F(RicercaTest, ConfirmAndCancelByEveryWay) {
    struct Caso {
        const char* come;
        std::function<void(TFormDBFindRecord&)> fai;
        bool scelto;
    };
    // Row in the dialog's order, not the table's: row 2 is Malattia, code 21.
    auto vaiA = [](TFormDBFindRecord& f, int riga) {
        f.DBGrid().setCurrentIndex(f.DBGrid().model()->index(riga, 0));
    };
    const Caso casi[] = {
        {"Conferma",
         [&](TFormDBFindRecord& f) {
             vaiA(f, 2);
             f.findChild<QPushButton*>("BtnConferma")->click();
         },
         true},
        {"double click",
         [&](TFormDBFindRecord& f) {
             vaiA(f, 2);
             // Taken after the move, and in the viewport's coordinates, which is why the clicks go
             // to the viewport and not to the grid.
             const QRect r = f.DBGrid().visualRect(f.DBGrid().currentIndex());
             QTest::mouseClick(f.DBGrid().viewport(), Qt::LeftButton, {}, r.center());
             QTest::mouseDClick(f.DBGrid().viewport(), Qt::LeftButton, {}, r.center());
         },
         true},
        {"Annulla",
         [&](TFormDBFindRecord& f) {
             vaiA(f, 2);
             f.findChild<QPushButton*>("BtnAnnulla")->click();
         },
         false},
        {"Esc",
         [&](TFormDBFindRecord& f) {
             vaiA(f, 2);
             QTest::keyClick(&f.DBGrid(), Qt::Key_Escape);
         },
         false},
        {"closed",
         [&](TFormDBFindRecord& f) {
             vaiA(f, 2);
             // Closing a QDialog by its window counts as rejecting it.
             f.close();
         },
         false},
        // The release of an Enter pressed before the dialog opened is no choice.
        {"Enter released only",
         [&](TFormDBFindRecord& f) {
             vaiA(f, 2);
             QTest::keyRelease(&f.DBGrid(), Qt::Key_Return);
             // Still open after the release, so the case has to end the dialog itself.
             EXPECT_TRUE(f.isVisible());
             f.reject();
         },
         false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.come);
        // A confirmed case leaves the table on Malattia. Starting each one from Straordinario 15%,
        // code 30, keeps a cancel distinguishable from a choice.
        ASSERT_TRUE(lista.Locate("ID", 101030));
        cerca(101030, c.fai);
        // The finder is shared, so a cancel that follows a confirmed case also proves that the
        // earlier choice is forgotten.
        EXPECT_EQ(finder.Selezionato(), c.scelto);
        // Confirmed: on Malattia (third in the list); cancelled: where it was.
        EXPECT_EQ(codice(), c.scelto ? 21 : 30);
    }
}

TEST_F(RicercaTest, OnlyTheVisibleRowsAreOffered) {
    lista.SetRecordFilter([](const TMemTable& t, int row) {
        // Reads the row being tested, not the cursor's. Codes 40, 42 and 43 pass.
        return t.ValueAt(row, t.FieldByName("CODICE").Index()).toInt() >= 40;
    });
    // An ID that is not offered: the first entry.
    cerca(101020, [](TFormDBFindRecord& f) {
        EXPECT_EQ(f.DBGrid().model()->rowCount(), 3);
        EXPECT_EQ(f.idCorrente(), 101043);
        // Ore ordinarie is filtered out, so none of the three letters matches; the selection stays
        // on the first entry, Donazione sangue, and Enter confirms code 43.
        scegliCon(f, "Ore");
    });
    EXPECT_TRUE(finder.Selezionato());
    EXPECT_EQ(codice(), 43);
}

TEST_F(RicercaTest, AnEmptyListConfirmsNothing) {
    lista.SetRecordFilter([](const TMemTable&, int) { return false; });
    cerca(0, [](TFormDBFindRecord& f) {
        // With no rows there is no current ID, and Enter has nothing to choose.
        EXPECT_EQ(f.idCorrente(), std::nullopt);
        QTest::keyClick(&f.DBGrid(), Qt::Key_Return);
    });
    EXPECT_FALSE(finder.Selezionato());
}

TEST_F(RicercaTest, ATableOrFieldsItCannotUseRaiseAndShowNothing) {
    TMemTable altra;
    altra.setObjectName("altra");
    // Never opened, this table serves the first case. Its field serves the second: it has the
    // right name but belongs to another table, so the check cannot go by name alone.
    TField& campoAltro = altra.AddField("Codice", TFieldType::Integer);
    TMemTable senzaId;
    senzaId.setObjectName("senzaId");
    TField& codiceSenzaId = senzaId.AddField("Codice", TFieldType::Integer);
    TField& descrizioneSenzaId = senzaId.AddField("Descrizione", TFieldType::String);
    senzaId.Open();
    struct Caso {
        TMemTable* tabella;
        TField* codice;
        TField* descrizione;
        const char* messaggio;
    };
    // Each case breaks one condition: table open, code field its own, description field its own,
    // ID present. A null field is reported with an empty name.
    const Caso casi[] = {
        {&altra, &campoAltro, &campoAltro, "Il dataSet \"altra\" non è attivo."},
        {&lista, &campoAltro, lista.FindField("DESCRIZIONE"),
         "Il campo \"Codice\" non è associato a \"jdListaCausali\""},
        {&lista, lista.FindField("CODICE"), nullptr,
         "Il campo \"\" non è associato a \"jdListaCausali\""},
        {&senzaId, &codiceSenzaId, &descrizioneSenzaId,
         "Nel dataSet \"senzaId\" non è presente il campo \"ID\"."},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.messaggio);
        finder.setDataSet(c.tabella);
        finder.setFieldCode(c.codice);
        finder.setFieldDescription(c.descrizione);
        // Should a dialog come after all, this closes it, so the test fails on visto() and does
        // not wait for an answer.
        const TRispostaRicerca risposta([](TFormDBFindRecord& f) { f.reject(); });
        try {
            finder.FindRecord(0);
            ADD_FAILURE() << "no error";
        } catch (const EDBFindRecord& e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.messaggio));
        }
        // Lets pending events run first, so that a dialog shown late would be noticed too.
        QCoreApplication::processEvents();
        EXPECT_FALSE(risposta.visto());
        EXPECT_FALSE(finder.Selezionato());
    }
    // The refused searches left the list on Ferie, where SetUp put it.
    EXPECT_EQ(lista.FieldByName("ID").AsInteger(), 101020);
}

} // namespace
