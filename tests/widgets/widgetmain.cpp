// The main of the widget test programs: a QApplication on the offscreen platform, with the C
// locale as the default one.

#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program sets no locale of its own and writes its texts in Italian all the same:
    // the windows are tested as on a system whose locale is not Italian.
    QLocale::setDefault(QLocale::c());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
