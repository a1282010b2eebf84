// Every signed-out screen in the smallest window the program allows and in a low, wide one:
// nothing is squeezed below its height, nothing needs sideways scrolling, and every control can
// be scrolled fully into the window.

#include "core/widgets/app_button.h"
#include "core/widgets/app_text_field.h"
#include "features/auth/presentation/digit_box.h"
#include "signed_out_screens.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using authtest::AuthFixture;

namespace {

// What the user works with: fields, the six boxes and every button-like control.
QList<QWidget *> controls(QWidget *screen)
{
    QList<QWidget *> found;
    for (QWidget *w : screen->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(screen))
            continue;
        if (qobject_cast<AppTextField *>(w) || qobject_cast<DigitBox *>(w) || qobject_cast<QAbstractButton *>(w))
            found << w;
    }
    return found;
}

QString nameOf(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

} // namespace

class TestSignedOutSmallWindows : public QObject {
    Q_OBJECT

private slots:
    void everyControlFits_data();
    void everyControlFits();
};

void TestSignedOutSmallWindows::everyControlFits_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QSize>("size");
    for (const QString &screen : authtest::signedOutScreens)
        for (const QSize size : {QSize(380, 600), QSize(800, 600)})
            QTest::addRow("%s %dx%d", qPrintable(screen), size.width(), size.height()) << screen << size;
}

void TestSignedOutSmallWindows::everyControlFits()
{
    QFETCH(QString, screen);
    QFETCH(QSize, size);
    AuthFixture f;
    f.window.resize(size);
    QWidget *s = authtest::openSignedOut(f, screen);
    QCOMPARE(f.window.size(), size);

    const QList<QWidget *> all = controls(s);
    QVERIFY(!all.isEmpty());
    for (QWidget *w : all) {
        if (auto *field = qobject_cast<AppTextField *>(w))
            QVERIFY2(field->height() >= field->sizeHint().height(),
                     qPrintable(QStringLiteral("%1 is %2 high").arg(nameOf(field)).arg(field->height())));
        if (auto *button = qobject_cast<AppButton *>(w))
            QVERIFY2(button->height() >= button->minimumSizeHint().height(), qPrintable(nameOf(button)));
    }

    for (QScrollArea *scroll : s->findChildren<QScrollArea *>())
        QVERIFY2(scroll->horizontalScrollBar()->maximum() == 0, "the screen scrolls sideways");

    // Scrolled to it where the screen scrolls, every control lies wholly inside the window.
    for (QWidget *w : all) {
        for (QWidget *p = w->parentWidget(); p && p != s; p = p->parentWidget())
            if (auto *scroll = qobject_cast<QScrollArea *>(p)) {
                scroll->ensureWidgetVisible(w, 0, 0);
                break;
            }
        const QRect inWindow(w->mapTo(&f.window, QPoint(0, 0)), w->size());
        QVERIFY2(QRect(QPoint(0, 0), size).contains(inWindow),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5").arg(nameOf(w)).arg(inWindow.x()).arg(inWindow.y())
                                .arg(inWindow.width()).arg(inWindow.height())));
    }
}

QTEST_MAIN(TestSignedOutSmallWindows)
#include "tst_signed_out_small_windows.moc"
