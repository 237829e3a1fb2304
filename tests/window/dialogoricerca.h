// Scripted answers to the record search dialog, for the window tests that add a causale.

#pragma once

#include "presenze/ricerca/FormDBFindRecord.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>

// Answers the record search dialogs shown while it lives: `rispondi` runs in the dialog's
// own event loop, once the dialog is shown, and should close it (type, Enter, Esc, a
// button). A dialog it leaves open is cancelled, so a test never hangs.
class TRispostaRicerca : public QObject {
public:
    explicit TRispostaRicerca(std::function<void(TFormDBFindRecord&)> rispondi)
        : FRispondi(std::move(rispondi)) {
        qApp->installEventFilter(this);
    }
    ~TRispostaRicerca() override { qApp->removeEventFilter(this); }
    // A dialog was shown.
    bool visto() const { return FVisto; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* form = qobject_cast<TFormDBFindRecord*>(watched);
        if (form == nullptr || event->type() != QEvent::Show)
            return false;
        FVisto = true;
        QTimer::singleShot(0, this, [this, form = QPointer<TFormDBFindRecord>(form)] {
            if (form == nullptr)
                return;
            FRispondi(*form);
            if (form != nullptr && form->isVisible())
                form->reject();
        });
        return false;
    }

private:
    std::function<void(TFormDBFindRecord&)> FRispondi;
    bool FVisto = false;
};

// Types `iniziali` into the dialog's list, then Enter.
inline void scegliCon(TFormDBFindRecord& form, const QString& iniziali) {
    QTest::keyClicks(&form.DBGrid(), iniziali);
    QTest::keyClick(&form.DBGrid(), Qt::Key_Return);
}
