// The logo of the login dialog and of the main window is drawn whole inside its widget, and the
// widget inside its window, at the scale the test program runs with.

#include "app/FormLoginU.h"
#include "app/ImmagineScalata.h"
#include "app/MDIFormU.h"
#include "shellfixtures.h"
#include "testui.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// The scale the test program was started with: QT_SCALE_FACTOR times QT_FONT_DPI / 96, each 1
// when not set.
double scalaAttesa() {
    bool ok = false;
    double scala = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    if (!ok)
        scala = 1.0;
    const int dpi = qEnvironmentVariableIntValue("QT_FONT_DPI", &ok);
    return ok ? scala * dpi / 96.0 : scala;
}

// The picture is drawn whole in its widget and the widget lies whole in its window.
void intero(const TImmagineScalata* logo) {
    ASSERT_NE(logo, nullptr);
    ASSERT_FALSE(logo->pixmap().isNull()) << "the logo file beside the program is loaded";
    const QRect disegnato = logo->rettangoloDisegnato();
    EXPECT_FALSE(disegnato.isEmpty());
    EXPECT_TRUE(logo->rect().contains(disegnato))
        << disegnato.x() << "," << disegnato.y() << " " << disegnato.width() << "x"
        << disegnato.height() << " in " << logo->width() << "x" << logo->height();
    // In its proportions (the logo is square), within a pixel of rounding.
    EXPECT_LE(std::abs(disegnato.width() - disegnato.height()), 1);
    // Nothing above it cuts it: every ancestor holds it whole.
    for (const QWidget* w = logo->parentWidget(); w != nullptr; w = w->parentWidget()) {
        const QRect qui(logo->mapTo(w, disegnato.topLeft()), disegnato.size());
        EXPECT_TRUE(w->rect().contains(qui)) << "cut by " << w->objectName().toStdString();
    }
}

TEST(Logo, DrawnWholeInTheLoginDialog) {
    TTempLocalAppData appData;
    TMemorySecretStore secrets;
    TTestUserInterface ui;
    TFormLogin dialog(secrets);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_DOUBLE_EQ(dialog.devicePixelRatio(), scalaAttesa());
    const auto* logo = dialog.findChild<TImmagineScalata*>("picLogo");
    intero(logo);
    // It takes the room left below the buttons, not a sliver of it.
    EXPECT_GE(logo->rettangoloDisegnato().height(), 64);
}

TEST(Logo, DrawnWholeInTheMainWindow) {
    TTempLocalAppData appData;
    TMemorySecretStore secrets;
    TTestUserInterface ui;
    TShellServices services;
    services.secrets = &secrets;
    services.newChild = [](TJSONServerConnection&, std::function<void(const QString&)>) {
        return new QWidget;
    };
    services.newRegistro = [](TJSONServerConnection&, std::function<void(const QString&)>,
                              std::function<QWidget*()>) { return new QWidget; };
    TMDIForm form(std::move(services));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_DOUBLE_EQ(form.devicePixelRatio(), scalaAttesa());
    const auto* logo = form.findChild<TImmagineScalata*>("JvImage1");
    intero(logo);
    // The height of the information strip, at its bottom right.
    EXPECT_GE(logo->rettangoloDisegnato().height(), 150);
    EXPECT_EQ(logo->rettangoloDisegnato().bottom(), logo->rect().bottom());
    EXPECT_EQ(logo->rettangoloDisegnato().right(), logo->rect().right());
}

TEST(Logo, APictureLargerThanItsPlaceIsScaledDownAndASmallerOneKeptAsItIs) {
    TImmagineScalata logo;
    logo.resize(120, 80);
    EXPECT_TRUE(logo.rettangoloDisegnato().isEmpty()) << "no picture, nothing drawn";
    QPixmap grande(256, 256);
    grande.fill(Qt::red);
    logo.setPixmap(grande);
    EXPECT_EQ(logo.rettangoloDisegnato(), QRect(20, 0, 80, 80));
    QPixmap largo(400, 100);
    largo.fill(Qt::red);
    logo.setPixmap(largo);
    EXPECT_EQ(logo.rettangoloDisegnato(), QRect(0, 25, 120, 30));
    QPixmap piccolo(40, 20);
    piccolo.fill(Qt::red);
    logo.setPixmap(piccolo);
    EXPECT_EQ(logo.rettangoloDisegnato(), QRect(40, 30, 40, 20));
    logo.setAlignment(Qt::AlignRight | Qt::AlignBottom);
    EXPECT_EQ(logo.rettangoloDisegnato(), QRect(80, 60, 40, 20));
}

} // namespace
