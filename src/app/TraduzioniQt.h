// Qt's own texts in Italian, as every other text of the program is.

#pragma once

class QCoreApplication;
class QTranslator;

// Qt's own texts (the buttons and labels of the file dialogs, standard buttons, the context
// menus of text fields) in Italian whatever the system's locale, as every text of the program
// is. Installs Qt's Italian translation from Qt's translations folder into `app` and returns
// it, owned by `app`; nullptr when the translation is not installed (Qt then speaks English).
QTranslator* caricaTraduzioniQt(QCoreApplication& app);
