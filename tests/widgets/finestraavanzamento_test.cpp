// The program's transfers with a progress window: none for a quick one, the window with its
// figures and "Annulla" on a slow one, and its text in Italian figures.

#include "app/FinestraAvanzamento.h"
#include "app/WidgetsUserInterface.h"
#include "testhttpserver.h"
#include "JSON/Avanzamento.h"
#include "JSON/jsonhttp.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Records the progress windows shown and, when asked, presses their "Annulla" as the user
// would once they show some progress.
class TOsservaFinestre : public QObject {
public:
    // The filter is set on the application, so it sees the windows' events without knowing the
    // windows beforehand. The timer needs a running event loop, so the window is read and its
    // button pressed only while the transfer lets events through.
    explicit TOsservaFinestre(bool annulla) : FAnnulla(annulla) {
        qApp->installEventFilter(this);
        // Shorter than the 50 ms between two pieces of /lento, so that the changing figures can be
        // read while the transfer runs.
        FControllo.setInterval(20);
        QObject::connect(&FControllo, &QTimer::timeout, [this] { controlla(); });
        FControllo.start();
    }
    ~TOsservaFinestre() override { qApp->removeEventFilter(this); }

    int mostrate = 0;
    QStringList testi;

    // Returning false lets the event go on to its window. Show events are counted, not windows:
    // one window hidden and shown again would count twice.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && qobject_cast<TFinestraAvanzamento*>(o))
            ++mostrate;
        return false;
    }

private:
    void controlla() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* f = qobject_cast<TFinestraAvanzamento*>(w);
            if (!f || !f->isVisible())
                continue;
            const QString t = f->findChild<QLabel*>()->text();
            // Only the last text is compared, so repeated readings are dropped while the order of
            // the changes is kept.
            if (testi.isEmpty() || testi.last() != t)
                testi.append(t);
            // " di " appears in the text once a total is known, and the transfer's title does not
            // contain it; waiting for it means the cancel comes in mid-transfer. A disabled button
            // is not pressed.
            if (FAnnulla && t.contains(QStringLiteral(" di ")) && f->pulsanteAnnulla()->isEnabled())
                f->pulsanteAnnulla()->click();
        }
    }
    bool FAnnulla;
    QTimer FControllo;
};

class FinestraAvanzamento : public ::testing::Test {
protected:
    void SetUp() override {
        // /lento: 2 MB in 64 KB pieces, 50 ms apart (about 1.6 s); /svelto: a few bytes.
        srv.server().Get("/lento", [](const httplib::Request&, httplib::Response& res) {
            // The provider is called again until the whole length is sent: 2097152 / 65536 = 32
            // calls.
            res.set_content_provider(kLento, "application/octet-stream",
                                     [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                         std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                         // `length` is what is still to be sent, so the smaller of
                                         // the two keeps the last piece from going past the end.
                                         const std::string pezzo(
                                             std::min<std::size_t>(length, 64 * 1024), 'x');
                                         // A failed write is passed back as false, which ends the
                                         // response when the client has gone instead of sleeping
                                         // through the remaining pieces.
                                         return sink.write(pezzo.data(), pezzo.size());
                                     });
        });
        srv.server().Get("/svelto", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("[]", "application/json");
        });
        srv.start();
    }
    // A GET of `path` as the program's transfers run it; true when it was read whole.
    bool scarica(const char* path, bool& annullato) {
        auto http = HttpCreate(QString(), QString(), false);
        bool ok = false;
        ui.trasferimento(QStringLiteral("Caricamento delle presenze"), [&](TAvanzamento& a) {
            // The progress object is lent for this call only, while `http` lives on after the
            // lambda; it is detached before the lambda returns so that no pointer to it stays
            // behind.
            http->setAvanzamento(&a);
            ok = http->HTTPMethod("GET", (srv.base() + QLatin1String(path)).toUtf8());
            http->setAvanzamento(nullptr);
        });
        annullato = http->Annullato;
        return ok;
    }

    static constexpr std::size_t kLento = 2u * 1024u * 1024u;
    TTestHttpServer srv;
    TWidgetsUserInterface ui;
};

TEST_F(FinestraAvanzamento, AQuickTransferEndsWithoutAWindow) {
    TOsservaFinestre osserva(false);
    // Starts as true, so the check below also proves that scarica wrote the outcome.
    bool annullato = true;
    EXPECT_TRUE(scarica("/svelto", annullato));
    EXPECT_FALSE(annullato);
    EXPECT_EQ(osserva.mostrate, 0);
}

TEST_F(FinestraAvanzamento, ASlowTransferShowsItsProgressAndAnnullaStopsIt) {
    const struct {
        const char* name;
        bool annulla;
    } cases[] = {{"left to end", false}, {"Annulla pressed", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TOsservaFinestre osserva(c.annulla);
        bool annullato = false;
        const bool ok = scarica("/lento", annullato);
        // The two outcomes are opposites: left alone, the transfer is read whole and not marked as
        // cancelled; with the button pressed, it is cut short and marked.
        EXPECT_EQ(ok, !c.annulla);
        EXPECT_EQ(annullato, c.annulla);
        EXPECT_EQ(osserva.mostrate, 1);
        ASSERT_FALSE(osserva.testi.isEmpty());
        // "Caricamento delle presenze: 0,4 di 2,0 MB", figures with a decimal comma.
        bool conTotale = false;
        // Every text must carry the title, but one with the total is enough, as a reading may come
        // before the size is known.
        for (const QString& t : std::as_const(osserva.testi)) {
            EXPECT_TRUE(t.startsWith(QStringLiteral("Caricamento delle presenze: ")))
                << t.toStdString();
            conTotale =
                conTotale ||
                QRegularExpression(QStringLiteral(": \\d+,\\d di 2,0 MB")).match(t).hasMatch();
        }
        EXPECT_TRUE(conTotale) << osserva.testi.join('|').toStdString();
        // Nothing of the window is left.
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<TFinestraAvanzamento*>(w) && w->isVisible());
    }
}

// A MB is 1048576 bytes: 3355443 gives 3,2 and 14680064 gives 14,0. A total of 0 means unknown, so
// 1572864 received is told as "1,5 MB ricevuti" with no "di".
TEST(TestoAvanzamento, TellsBytesOrStepsInItalianFigures) {
    const struct {
        qint64 ricevuti, daRicevere, inviati, daInviare;
        int passi, passiTotali;
        const char* atteso;
    } cases[] = {
        {3355443, 14680064, 0, 0, 0, 0, "Caricamento: 3,2 di 14,0 MB"},
        {1572864, 0, 0, 0, 0, 0, "Caricamento: 1,5 MB ricevuti"},
        {0, 0, 524288, 2097152, 0, 0, "Caricamento: inviati 0,5 di 2,0 MB"},
        {0, 0, 0, 0, 12, 300, "Caricamento: 12 di 300"},
    };
    for (const auto& c : cases) {
        // A fresh object for each case, with all three kinds set: the zeros must leave the text to
        // the one kind that has figures.
        TAvanzamento a;
        a.ricevuti(c.ricevuti, c.daRicevere);
        a.inviati(c.inviati, c.daInviare);
        a.passi(c.passi, c.passiTotali);
        EXPECT_EQ(TFinestraAvanzamento::testo(QStringLiteral("Caricamento"), a),
                  QString::fromLatin1(c.atteso));
    }
}

} // namespace
