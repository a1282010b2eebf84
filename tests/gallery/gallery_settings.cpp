// The settings area at a small and a large window: top and scrolled, in view and edit mode, a
// refused save, the logo upload under way, each picker close up, the support sheet and the account
// screen.

#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/page_scaffold.h"
#include "features/settings/presentation/pdf_choice_cards.h"
#include "features/settings/presentation/settings_widgets.h"
#include "features/support/presentation/support_sheet.h"
#include "gallery/gallery.h"
#include "settings/settings_fixture.h"

#include <QDialog>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace settingstest;
using testsupport::Reply;

namespace {

void shoot(QWidget *w, const QString &name, int settleMs = 600)
{
    QTest::qWait(settleMs);
    QVERIFY(w->grab().save(gallery::outDir() + QStringLiteral("/settings_") + name + QStringLiteral(".png")));
}

// The question on screen (not answered through the test hook), then closed with "no".
void shootDialog(QWidget &window, const QString &name)
{
    QDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = window.findChild<QDialog *>("confirmDialog")) != nullptr);
    shoot(dialog, name, 300);
    dialog->reject();
    QTest::qWait(50);
}

void scrollToEnd(SettingsScreen *s)
{
    QScrollBar *bar = s->page()->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
}

} // namespace

void gallery::settingsScreens()
{
    for (const QSize size : {QSize(380, 600), QSize(1366, 850)}) {
        const QString tag = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
        {
            SettingsFixture f;
            f.window.resize(size);
            SettingsScreen *s = f.open();
            QTRY_VERIFY(!s->heroCard()->logoBox()->image().isNull());
            shoot(&f.window, QStringLiteral("view_top") + tag);
            scrollToEnd(s);
            shoot(&f.window, QStringLiteral("view_scrolled") + tag);

            s->startEditing();
            s->page()->scrollArea()->verticalScrollBar()->setValue(0);
            shoot(&f.window, QStringLiteral("edit_top") + tag);
            scrollToEnd(s);
            shoot(&f.window, QStringLiteral("edit_scrolled") + tag);

            f.h.server.on("PUT", "/business",
                          Reply::json(422, QJsonObject{{"error", QJsonObject{{"message", "PAN must be 10 characters like AAAAA0000A."},
                                                                               {"code", "VALIDATION_ERROR"},
                                                                               {"fields", QJsonObject{{"pan", "PAN must be 10 characters like AAAAA0000A."}}}}}}));
            s->save();
            QTRY_VERIFY(!f.snack().isEmpty());
            shoot(&f.window, QStringLiteral("edit_refused") + tag, 300);
            // Another area tapped with the form changed: the question, then "Keep editing".
            s->findChild<AppTextField *>("nameField")->setText(QStringLiteral("Rao Interiors & Co"));
            QTest::mouseClick(f.window.findChild<QWidget *>("navHome"), Qt::LeftButton);
            shootDialog(f.window, QStringLiteral("discard_dialog") + tag);
            QVERIFY(s->isEditing());
        }
        {
            SettingsFixture f(QJsonObject{{"id", "b1"}, {"name", "Sharma & Sons Interior Decorators and Turnkey Contractors"},
                                          {"owner_name", "Priya Sharma"}, {"email", "priya@sharma.example"}, {"currency", "XAF"}});
            f.window.resize(size);
            SettingsScreen *s = f.open();
            shoot(&f.window, QStringLiteral("view_no_logo_long_name") + tag);
            QTemporaryDir dir;
            const QString file = QDir(dir.path()).filePath(QStringLiteral("logo.png"));
            monogram(QColor(0x0D, 0x94, 0x88)).save(file);
            f.h.server.on("POST", "/business/logo", Reply::noAnswer());
            FileDialog::setNextFileName(file);
            s->pickLogo();
            shoot(&f.window, QStringLiteral("logo_uploading") + tag, 400);
            s->startEditing();
            shoot(&f.window, QStringLiteral("edit_unknown_currency") + tag);
        }
        {
            SettingsFixture f;
            f.window.resize(size);
            SettingsScreen *s = f.open();
            QTest::qWait(300);
            QTest::mouseClick(s->templateCard()->thumbnails().at(3), Qt::LeftButton);
            QTest::mouseClick(s->brandColorCard()->swatches().at(6), Qt::LeftButton);
            QTest::qWait(400);
            shoot(s->templateCard(), QStringLiteral("template_picker_bold") + tag);
            shoot(s->brandColorCard(), QStringLiteral("colour_picker_rose") + tag);
            showSupportSheet(s);
            shoot(&f.window, QStringLiteral("support_sheet") + tag);
        }
        {
            SettingsFixture f;
            f.window.resize(size);
            f.open();
            QTest::mouseClick(f.screen()->findChild<QWidget *>("logoutRow"), Qt::LeftButton);
            shootDialog(f.window, QStringLiteral("logout_dialog") + tag);
            f.router->push(QStringLiteral("/manage-account"));
            shoot(&f.window, QStringLiteral("manage_account") + tag);
            QTest::mouseClick(f.window.findChild<QWidget *>("deleteAccountRow"), Qt::LeftButton);
            shootDialog(f.window, QStringLiteral("delete_dialog") + tag);
        }
    }
}
