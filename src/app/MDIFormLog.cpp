// The main window's background panel and log.
#include "app/MDIFormU.h"

#include "app/CostantiPresenze.h"
#include "app/ImmagineScalata.h"
#include "JSON/formatoitaliano.h"

#include <QAction>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// A white panel of the background; it groups controls, so it has no name of its own.
QWidget* whitePanel(QWidget* parent, const char* name) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    return panel;
}

} // namespace

void TMDIForm::buildBackground() {
    Panel1 = whitePanel(FMdiArea->viewport(), "Panel1");
    Panel3 = whitePanel(Panel1, "Panel3");
    Panel2 = whitePanel(Panel1, "Panel2");
    Panel2->setFixedHeight(180);

    pnlog = new QPlainTextEdit(Panel3);
    pnlog->setObjectName(QStringLiteral("pnlog"));
    pnlog->setAccessibleName(QStringLiteral("Finestra di Log"));
    pnlog->setReadOnly(true);
    pnlog->setFrameShape(QFrame::NoFrame);
    pnlog->setLineWrapMode(QPlainTextEdit::NoWrap);
    pnlog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pnlog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pnlog->setFixedWidth(552);
    auto* logLayout = new QHBoxLayout(Panel3);
    logLayout->setContentsMargins(0, 0, 0, 0);
    logLayout->addStretch();
    logLayout->addWidget(pnlog);

    pnInfo = new QTextEdit(Panel2);
    pnInfo->setObjectName(QStringLiteral("pnInfo"));
    pnInfo->setAccessibleName(QStringLiteral("Informazioni"));
    pnInfo->setReadOnly(true);
    pnInfo->setFrameShape(QFrame::NoFrame);
    pnInfo->setFixedSize(369, 164);
    // The twelve lines of the product information fit without scrolling.
    QFont piccolo = pnInfo->font();
    piccolo.setPointSize(8);
    pnInfo->setFont(piccolo);
    pnInfo->document()->setDocumentMargin(2);
    // The logo in the strip's height, scaled down whole, at the bottom right.
    JvImage1 = new TImmagineScalata(Panel2);
    JvImage1->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    JvImage1->setObjectName(QStringLiteral("JvImage1"));
    JvImage1->setAccessibleName(QStringLiteral("Logo"));
    auto* infoLayout = new QHBoxLayout(Panel2);
    infoLayout->setContentsMargins(8, 8, 8, 8);
    infoLayout->addWidget(pnInfo, 0, Qt::AlignLeft | Qt::AlignBottom);
    infoLayout->addStretch();
    infoLayout->addWidget(JvImage1, 0, Qt::AlignRight | Qt::AlignBottom);

    auto* layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel3, 1);
    layout->addWidget(Panel2);

    Panel1->move(0, 0);
    Panel1->lower();
    Panel1->installEventFilter(this);
    Panel1->show();
}

bool TMDIForm::eventFilter(QObject* watched, QEvent* event) {
    // The background stays behind every child window, pinned to the top left.
    if (watched == Panel1 && !FLoweringPanel &&
        (event->type() == QEvent::ZOrderChange || event->type() == QEvent::Move)) {
        FLoweringPanel = true;
        Panel1->lower();
        if (Panel1->pos() != QPoint(0, 0))
            Panel1->move(0, 0);
        FLoweringPanel = false;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMDIForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMDIForm::FormResize() {
    const QSize outer = frameGeometry().size();
    Panel1->resize(outer.width() - 15, outer.height() - 90);
}

void TMDIForm::swLogClick() {
    setLog();
}

void TMDIForm::setLog() {
    pnlog->setVisible(swLog->isChecked());
}

void TMDIForm::log(const QString& s) {
    if (!swLog->isChecked())
        return;
    // Date and time in Italian, as every text of the program, whatever the system's locale.
    pnlog->appendPlainText(testoDataOraSecondi(QDateTime::currentDateTime()) +
                           QStringLiteral(" - ") + s);
}
