// Grabs the splash screen, the shell with each area, every shared control in each state and every
// screen to PNG files (see gallery.h) for a look by eye. It checks only that each picture was drawn.

#include "app_shell/app_shell.h"
#include "app_shell/route_table.h"
#include "app_shell/splash_screen.h"
#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/constants/app_theme.h"
#include "core/network/app_exception.h"
#include "core/router/router.h"
#include "core/utils/app_snack.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_logo.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/async_view.h"
#include "core/widgets/list_tile_card.h"
#include "core/widgets/search_picker.h"
#include "core/widgets/status_chip.h"
#include "gallery/gallery.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

QString gallery::outDir()
{
    // Uses the environment variable when it is set and not empty, and otherwise the directory
    // fixed at build time.
    const QString chosen = qEnvironmentVariable("DORVELTA_GALLERY_OUT");
    return chosen.isEmpty() ? QStringLiteral(DORVELTA_GALLERY_DIR) : chosen;
}

void gallery::saveShot(QWidget &window, const QString &name, int waitMs)
{
    QTest::qWait(waitMs);
    // Builds the path with QDir::filePath, so the name needs no leading slash.
    window.grab().save(QDir(outDir()).filePath(name + QStringLiteral(".png")));
}

namespace {

using gallery::outDir;

// A page-coloured panel with a column of the widgets to show.
QWidget *panel(int width)
{
    // Callers reach the panel's column by static_cast of layout(), which holds because this
    // QVBoxLayout is the only layout set on the panel. The width is fixed and the height is left
    // to adjustSize in save().
    auto *w = new QWidget;
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, AppColors::background);
    w->setPalette(p);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(16);
    w->setFixedWidth(width);
    return w;
}

QLabel *caption(const QString &text)
{
    // The small muted label placed above each sample: size 11, weight 600.
    auto *l = new QLabel(text);
    AppTextStyles::muted().withSize(11).withWeight(600).applyTo(l);
    return l;
}

} // namespace

// QtTest runs initTestCase first and then each private slot in the order it is declared. A slot
// with a matching _data slot runs once for each row.
class TestGallery : public QObject {
    Q_OBJECT

private:
    // Shows the widget and sizes it to its contents before the grab. Both the grabbed image and
    // the written file are checked.
    void save(QWidget *w, const QString &name)
    {
        w->show();
        w->adjustSize();
        QTest::qWait(400); // let fades and slides settle
        const QImage img = w->grab().toImage();
        QVERIFY(!img.isNull());
        QVERIFY(img.save(outDir() + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        // The theme, output directory and fonts are set before any widget exists, so every shot
        // after this uses the light theme and the loaded fonts.
        AppTheme::applyLight(qApp);
        QVERIFY(QDir().mkpath(outDir()));
        QVERIFY(AppFonts::ensureLoaded());
    }

    void splash()
    {
        SplashScreen s;
        s.resize(420, 760);
        s.show();
        QTest::qWait(100);
        QVERIFY(s.grab().save(outDir() + QStringLiteral("/splash.png")));
    }

    void shellAreas_data()
    {
        QTest::addColumn<QString>("location");
        // One row for each shell area, using the path itself as the row tag.
        for (const char *l : {"/dashboard", "/documents", "/clients", "/services", "/settings"})
            QTest::newRow(l) << QString::fromLatin1(l);
    }
    void shellAreas()
    {
        QFETCH(QString, location);
        QStackedWidget host;
        host.resize(420, 760);
        // The redirect passes authenticated status for every path, so the router handles each
        // location as for a signed-in user.
        Router router(appRoutes(), appShellRoute(), [](const QString &path) { return appRedirect(AuthStatus::authenticated, path); });
        router.attach(&host);
        router.go(location);
        host.show();
        QTest::qWait(300);
        // The slashes in the location become underscores, so "/dashboard" is saved as
        // "shell_dashboard.png".
        QVERIFY(host.grab().save(outDir() + QStringLiteral("/shell") + QString(location).replace('/', '_') + QStringLiteral(".png")));
    }

    // The shell at common window sizes: the rail on desktop widths, the bottom bar on a narrow one.
    void shellWindowSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("location");
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QStringLiteral("/dashboard");
        QTest::newRow("1366x768") << QSize(1366, 768) << QStringLiteral("/clients");
        QTest::newRow("430x800") << QSize(430, 800) << QStringLiteral("/settings");
    }
    void shellWindowSizes()
    {
        QFETCH(QSize, size);
        QFETCH(QString, location);
        QStackedWidget host;
        host.resize(size);
        Router router(appRoutes(), appShellRoute(), [](const QString &path) { return appRedirect(AuthStatus::authenticated, path); });
        router.attach(&host);
        router.go(location);
        host.show();
        QTest::qWait(300);
        // The row tag names the file, so the "1366x768" row is saved as "shell_1366x768.png".
        QVERIFY(host.grab().save(outDir() + QStringLiteral("/shell_") + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png")));
    }

    void fullWindowAndUnknownPages()
    {
        QStackedWidget host;
        host.resize(420, 760);
        Router router(appRoutes(), appShellRoute(), [](const QString &path) { return appRedirect(AuthStatus::authenticated, path); });
        router.attach(&host);
        router.go(QStringLiteral("/clients"));
        // Pushes /clients/new on top of the clients area before the page_full_window shot. Then
        // go("/reports") gives the page_not_found shot.
        router.push(QStringLiteral("/clients/new"));
        host.show();
        QTest::qWait(100);
        QVERIFY(host.grab().save(outDir() + QStringLiteral("/page_full_window.png")));
        router.go(QStringLiteral("/reports"));
        QTest::qWait(100);
        QVERIFY(host.grab().save(outDir() + QStringLiteral("/page_not_found.png")));
    }

    void buttons()
    {
        QWidget *w = panel(420);
        // The cast is valid because panel() installed a QVBoxLayout.
        auto *col = static_cast<QVBoxLayout *>(w->layout());
        auto add = [&](const QString &title, AppButton *b) {
            col->addWidget(caption(title));
            col->addWidget(b);
        };
        // Every button here gets a no-op action, except the "NO ACTION" one, which is built
        // without one.
        auto noop = [] {};
        add(QStringLiteral("FILLED"), new AppButton(QStringLiteral("Create quotation"), noop));
        auto *icon = new AppButton(QStringLiteral("Send to client"), noop);
        icon->setIconName(QStringLiteral("arrow-back"));
        add(QStringLiteral("FILLED WITH ICON"), icon);
        auto *busy = new AppButton(QStringLiteral("Create quotation"), noop);
        busy->setLoading(true);
        add(QStringLiteral("FILLED, BUSY"), busy);
        add(QStringLiteral("NO ACTION"), new AppButton(QStringLiteral("Save changes")));
        auto *danger = new AppButton(QStringLiteral("Delete account"), noop);
        danger->setDanger(true);
        add(QStringLiteral("DANGER"), danger);
        auto *outlined = new AppButton(QStringLiteral("Preview PDF"), noop);
        outlined->setOutlined(true);
        add(QStringLiteral("OUTLINED"), outlined);
        auto *outlinedBusy = new AppButton(QStringLiteral("Preview PDF"), noop);
        outlinedBusy->setOutlined(true);
        outlinedBusy->setLoading(true);
        add(QStringLiteral("OUTLINED, BUSY"), outlinedBusy);
        auto *outlinedDanger = new AppButton(QStringLiteral("Sign out"), noop);
        outlinedDanger->setOutlined(true);
        outlinedDanger->setDanger(true);
        add(QStringLiteral("OUTLINED DANGER"), outlinedDanger);

        // Inverted buttons sit on the brand gradient.
        auto *band = new QWidget;
        // The gradient rectangle below is 372 by 160: the band height, and the 420 panel width
        // less its two 24 px margins.
        band->setFixedHeight(160);
        auto *bandCol = new QVBoxLayout(band);
        bandCol->setContentsMargins(20, 20, 20, 20);
        bandCol->setSpacing(14);
        auto *inv = new AppButton(QStringLiteral("Get started"), noop);
        inv->setInverted(true);
        auto *invBusy = new AppButton(QStringLiteral("Get started"), noop);
        invBusy->setInverted(true);
        invBusy->setLoading(true);
        bandCol->addWidget(inv);
        bandCol->addWidget(invBusy);
        band->setAutoFillBackground(true);
        QPalette bp = band->palette();
        bp.setBrush(QPalette::Window, AppTheme::headerGradient(QRectF(0, 0, 372, 160)));
        band->setPalette(bp);
        col->addWidget(caption(QStringLiteral("INVERTED, IDLE AND BUSY")));
        col->addWidget(band);
        save(w, QStringLiteral("controls_buttons"));
        // Deleting the panel also frees every widget the layouts put under it.
        delete w;
    }

    void textFields()
    {
        QWidget *w = panel(420);
        auto *col = static_cast<QVBoxLayout *>(w->layout());
        col->addWidget(caption(QStringLiteral("EMPTY")));
        col->addWidget(new AppTextField(QStringLiteral("Business name")));
        col->addWidget(caption(QStringLiteral("FILLED")));
        // Options are passed as designated initialisers, so each field sets only the option it
        // names.
        auto *filled = new AppTextField(QStringLiteral("Email address"), {.keyboardType = AppTextField::KeyboardType::Email});
        filled->setText(QStringLiteral("anil@raointeriors.in"));
        col->addWidget(filled);
        col->addWidget(caption(QStringLiteral("FOCUSED WITH HINT")));
        auto *focused = new AppTextField(QStringLiteral("GSTIN"), {.hint = QStringLiteral("22AAAAA0000A1ZC")});
        col->addWidget(focused);
        col->addWidget(caption(QStringLiteral("MULTI-LINE")));
        auto *multi = new AppTextField(QStringLiteral("Address"), {.maxLines = 3});
        multi->setText(QStringLiteral("14, 2nd Cross, Indiranagar\nBengaluru 560038"));
        col->addWidget(multi);
        col->addWidget(caption(QStringLiteral("DISABLED")));
        auto *disabled = new AppTextField(QStringLiteral("Currency"));
        disabled->setText(QStringLiteral("INR"));
        disabled->setEnabled(false);
        col->addWidget(disabled);
        // The panel is shown before focus is set because a hidden widget can't take focus. The
        // show() inside save() then does nothing new.
        w->show();
        focused->editor()->setFocus();
        save(w, QStringLiteral("controls_text_fields"));
        delete w;
    }

    void cardsChipsLogos()
    {
        QWidget *w = panel(460);
        auto *col = static_cast<QVBoxLayout *>(w->layout());
        col->setSpacing(6);
        col->addWidget(caption(QStringLiteral("LIST TILE CARDS")));
        col->addWidget(new ListTileCard(QStringLiteral("QT-2024-0012 · Acme Interiors"), QStringLiteral("₹1,23,456.50 · 12 Mar 2024"),
                                        new StatusChip(QStringLiteral("accepted"))));
        col->addWidget(new ListTileCard(QStringLiteral("INV-2024-0031 · Peacock Decor and Furnishings Private Limited"),
                                        QStringLiteral("₹48,000.00 · due 30 Apr 2024 · partially paid by bank transfer"),
                                        new StatusChip(QStringLiteral("partial"))));
        col->addWidget(new ListTileCard(QStringLiteral("Zen Studio"), QStringLiteral("hello@zenstudio.in")));
        col->addSpacing(10);
        col->addWidget(caption(QStringLiteral("STATUS CHIPS")));
        auto *chips = new QGridLayout;
        chips->setHorizontalSpacing(8);
        chips->setVerticalSpacing(8);
        const QStringList keys = {"draft", "sent", "accepted", "rejected", "expired", "converted", "unpaid", "partial", "paid", "cancelled"};
        for (int i = 0; i < keys.size(); ++i)
            chips->addWidget(new StatusChip(keys.at(i)), i / 5, i % 5, Qt::AlignLeft);
        col->addLayout(chips);
        col->addSpacing(10);
        col->addWidget(caption(QStringLiteral("LOGO 80 / 48 / MARK ONLY 44")));
        auto *logos = new QHBoxLayout;
        logos->setSpacing(16);
        // Sizes 80 and 48 with the full logo, then 44 with the second argument set, which the
        // caption calls mark only.
        logos->addWidget(new AppLogo(80));
        logos->addWidget(new AppLogo(48));
        logos->addWidget(new AppLogo(44, true));
        logos->addStretch(1);
        col->addLayout(logos);
        col->addSpacing(10);
        col->addWidget(caption(QStringLiteral("PICKER FIELDS")));
        auto *empty = new PickerField(QStringLiteral("Select a client"), QStringLiteral("people-outlined"));
        auto *chosen = new PickerField(QStringLiteral("Select a client"), QStringLiteral("people-outlined"));
        chosen->setValue(QStringLiteral("Acme Interiors"));
        col->addWidget(empty);
        col->addWidget(chosen);
        save(w, QStringLiteral("controls_cards_chips_logos"));
        delete w;
    }

    void asyncFaces()
    {
        QWidget *w = panel(420);
        auto *col = static_cast<QVBoxLayout *>(w->layout());
        // The loading view gets no data or error call.
        auto *loading = new AsyncView;
        loading->setFixedHeight(140);
        auto *failed = new AsyncView;
        failed->setFixedHeight(160);
        // An AppException and a plain runtime_error give the two error faces, service and other.
        failed->showError(std::make_exception_ptr(AppException(QStringLiteral("Could not reach the server. Check your connection."))));
        auto *generic = new AsyncView;
        generic->setFixedHeight(160);
        generic->showError(std::make_exception_ptr(std::runtime_error("internal")));
        auto *data = new AsyncView;
        data->showData(new ListTileCard(QStringLiteral("Acme Interiors"), QStringLiteral("hello@acme.in")));
        col->addWidget(caption(QStringLiteral("LOADING")));
        col->addWidget(loading);
        col->addWidget(caption(QStringLiteral("SERVICE ERROR")));
        col->addWidget(failed);
        col->addWidget(caption(QStringLiteral("OTHER ERROR")));
        col->addWidget(generic);
        col->addWidget(caption(QStringLiteral("DATA")));
        col->addWidget(data);
        save(w, QStringLiteral("controls_async_view"));
        delete w;
    }

    void notices()
    {
        auto *w = new QWidget;
        w->resize(420, 300);
        w->setAutoFillBackground(true);
        // The bar is placed over the top 60 px, so the snacks are shot with an app bar in place.
        auto *bar = new AppBar(QStringLiteral("Clients"), [] {}, w);
        bar->setGeometry(0, 0, 420, 60);
        w->show();
        AppSnack::success(w, QStringLiteral("Client saved"));
        QTest::qWait(300);
        QVERIFY(w->grab().save(outDir() + QStringLiteral("/notice_success.png")));
        // The error snack comes after the success snack on the same window.
        AppSnack::error(w, QStringLiteral("The GSTIN must be 15 characters: two digits, ten PAN characters, then three more."));
        QTest::qWait(300);
        QVERIFY(w->grab().save(outDir() + QStringLiteral("/notice_error.png")));
        delete w;
    }

    void picker_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("all") << QString();
        QTest::newRow("filtered") << QStringLiteral("acme");
        QTest::newRow("no results") << QStringLiteral("xyz");
    }
    void picker()
    {
        QFETCH(QString, query);
        auto *w = new QWidget;
        w->resize(420, 760);
        w->show();
        // A local item type for the picker. Zen Studio's empty email shows a row without a
        // subtitle text.
        struct C {
            QString name, email;
        };
        QList<C> items = {{"Acme Interiors", "hello@acme.in"}, {"Peacock Decor", "orders@peacock.in"},
                          {"Acme Constructions", "site@acmebuild.in"}, {"Zen Studio", ""}, {"Bharat Textiles", "accounts@bharat.in"}};
        // Opens the picker over w. The returned task is kept in a local variable for the rest of
        // the test.
        auto task = showSearchPicker<C>(w, {.title = QStringLiteral("Select client"), .items = items,
                                            .labelOf = [](const C &c) { return c.name; },
                                            .subtitleOf = [](const C &c) { return c.email; },
                                            .searchHint = QStringLiteral("Search clients"),
                                            .addLabel = QStringLiteral("Add new client")});
        auto *sheet = w->findChild<SearchPickerSheet *>();
        // Types the row's query into the sheet's search field. It is empty for the "all" row.
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("searchField")), query);
        QTest::qWait(350);
        // Spaces in the row tag become underscores, so the "no results" row is saved as
        // picker_no_results.png.
        QVERIFY(w->grab().save(outDir() + QStringLiteral("/picker_") + QString(QTest::currentDataTag()).replace(' ', '_') + QStringLiteral(".png")));
        delete w;
    }

    // Each screen group runs as its own test function that calls a gallery free function defined
    // in another file.
    void authScreens() { gallery::authScreens(); }
    void catalogueScreens() { gallery::catalogueScreens(); }
    void clientScreens() { gallery::clientScreens(); }
    void documentScreens() { gallery::documentScreens(); }
    void dashboardScreens() { gallery::dashboardScreens(); }
    void builderScreens() { gallery::builderScreens(); }
    void builderGridScreens() { gallery::builderGridScreens(); }
    void shortcutsList() { gallery::shortcutsList(); }
    void pdfScreens() { gallery::pdfScreens(); }
    void settingsScreens() { gallery::settingsScreens(); }
};

QTEST_MAIN(TestGallery)
#include "tst_gallery.moc"
