// Qt's own dialogs and menus in Italian whatever the system's locale.

#include "app/TraduzioniQt.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The file dialogs, the standard buttons and the context menus of text fields are Qt's own:
// after the start-up they speak Italian, whatever the locale of the system.
TEST(TraduzioniQt, QtsOwnDialogsAndMenusSpeakItalianWhateverTheLocale) {
    // A default-constructed QLocale copies the current default, which is process-wide, so this
    // keeps what has to be put back after the load.
    const QLocale prima;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Owns the translator for the whole test: a QTranslator that is destroyed leaves the
    // application, and widgets built after that would show Qt's English texts.
    const std::unique_ptr<QTranslator> traduzione(
        caricaTraduzioniQt(*QCoreApplication::instance()));
    // Put back before any assertion or skip can leave the test, so later tests do not inherit the
    // American locale.
    QLocale::setDefault(prima);
    if (traduzione == nullptr) {
        const QDir cartella(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        // A null result is excused only when the file is absent; a file that is there and still
        // gave no translator is a failure, not a skip.
        ASSERT_FALSE(cartella.exists(QStringLiteral("qtbase_it.qm")))
            << "installed in " << cartella.path().toStdString() << " but not loaded";
        GTEST_SKIP() << "Qt's Italian translation (qtbase_it.qm, Debian package "
                        "qt6-translations-l10n) is not installed in "
                     << cartella.path().toStdString();
    }

    struct Pulsante {
        QDialogButtonBox::StandardButton pulsante;
        const char* testo;
    };
    const Pulsante pulsanti[] = {
        {QDialogButtonBox::Cancel, "Annulla"},
        {QDialogButtonBox::Open, "Apri"},
        {QDialogButtonBox::Save, "Salva"},
        {QDialogButtonBox::Close, "Chiudi"},
    };
    QDialogButtonBox box;
    for (const Pulsante& p : pulsanti) {
        SCOPED_TRACE(p.testo);
        const QPushButton* b = box.addButton(p.pulsante);
        ASSERT_NE(b, nullptr);
        // The ampersand marks the mnemonic, so "&Annulla" compares as "Annulla". text() returns a
        // copy: the button keeps its own.
        EXPECT_EQ(b->text().remove(QLatin1Char('&')), QString::fromUtf8(p.testo));
    }

    QFileDialog dialogo;
    // A native dialog has no Qt labels inside it for findChild to reach.
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    struct Etichetta {
        const char* nome;
        const char* testo;
    };
    for (const Etichetta& e :
         {Etichetta{"lookInLabel", "Cerca in:"}, Etichetta{"fileNameLabel", "Nome del file:"},
          Etichetta{"fileTypeLabel", "File di tipo:"}}) {
        SCOPED_TRACE(e.nome);
        const auto* etichetta = dialogo.findChild<QLabel*>(QString::fromLatin1(e.nome));
        ASSERT_NE(etichetta, nullptr);
        EXPECT_EQ(etichetta->text().remove(QLatin1Char('&')), QString::fromUtf8(e.testo));
    }

    QLineEdit campo(QStringLiteral("testo"));
    // The caller owns this menu; declared after the field, it is destroyed before it.
    const std::unique_ptr<QMenu> menu(campo.createStandardContextMenu());
    QStringList voci;
    // An action's text may carry its shortcut after a tab: "&Copia\tCtrl+C" becomes "Copia".
    for (const QAction* a : menu->actions())
        if (!a->isSeparator())
            voci << a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    EXPECT_TRUE(voci.contains(QStringLiteral("Copia"))) << voci.join('|').toStdString();
    EXPECT_TRUE(voci.contains(QStringLiteral("Incolla"))) << voci.join('|').toStdString();
}

} // namespace
