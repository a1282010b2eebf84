/*
 * Puts the real router and route table over a scripted service that is already signed in. /auth/me
 * answers with a business record, and the default record's logo path serves a drawn PNG. A test
 * builds one SettingsFixture per case, calls open() to wait for the session and go to /settings,
 * then reads state through screen(), location(), snack() and session(). Preferences live in an
 * in-memory store unless one is passed in, so one store can be carried across two fixtures. The
 * destructor undoes the constructor in reverse: the router first, then the current container, then
 * platform state.
 */
#pragma once

// The settings area in the real navigation shell and route table, against a scripted server that
// knows a complete business profile and serves its logo; preferences in memory (or handed in, to
// carry them over a restart).

#include "app_shell/route_table.h"
#include "core/platform/platform_services.h"
#include "core/router/router.h"
#include "core/tour/tour_service.h"
#include "core/utils/app_snack.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/settings/presentation/settings_screen.h"
#include "support/service_harness.h"
#include "support/test_data.h"

#include <QBuffer>
#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QStackedWidget>
#include <QTest>

#include <memory>

namespace settingstest {

inline QJsonObject fullBusiness()
{
    return QJsonObject{{"id", "b1"},
                       {"name", "Rao Interiors"},
                       {"owner_name", "Anil Rao"},
                       {"email", "anil@rao.in"},
                       {"phone", "+91 98765 43210"},
                       {"address", "12 MG Road, Indiranagar"},
                       {"city", "Bengaluru"},
                       {"gstin", "29AAGCR4375J1ZU"},
                       {"pan", "AAGCR4375J"},
                       {"logo_url", "/media/logos/rao.png"},
                       {"currency", "INR"},
                       {"tax_label", "GST"},
                       {"invoice_prefix", "RI-INV-"},
                       {"quote_prefix", "RI-QT-"}};
}

// A small monogram to stand in for a business logo.
inline QImage monogram(const QColor &color = QColor(0xE1, 0x1D, 0x48), QSize size = QSize(160, 160))
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(color);
    QPainter p(&img);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(size.height() / 2);
    f.setBold(true);
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("R"));
    return img;
}

// Encodes into memory through a QBuffer. If the image cannot be saved in that format, the bytes
// stay empty.
inline QByteArray encoded(const QImage &image, const char *format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

struct SettingsFixture {
    testsupport::ServiceHarness h;
    QStackedWidget window;
    std::unique_ptr<Router> router;

    explicit SettingsFixture(const QJsonObject &business = fullBusiness(),
                             platform::PreferencesStore prefs = platform::inMemoryPreferences())
    {
        platform::resetForTests();
        platform::registerPreferencesStore(std::move(prefs));
        // Set before any route builds a screen, so the tour already reads as done.
        platform::preferencesStore().setValue(TourService::doneKey, true);
        // Set before signing in and before the router builds any screen, and cleared only in the
        // destructor.
        state::ProviderContainer::setCurrent(&h.container);
        h.signIn();
        h.server.on("GET", "/auth/me",
                    testsupport::Reply::json(200, QJsonObject{{"user", testsupport::record(QStringLiteral("user"))},
                                                              {"business", business}}));
        // Served at the same path as the logo_url in fullBusiness.
        h.server.on("GET", "/media/logos/rao.png", testsupport::Reply::raw(200, "image/png", encoded(monogram())));
        router = std::make_unique<Router>(appRoutes(), appShellRoute(), [this](const QString &path) {
            // Each navigation asks appRedirect, passing the auth status as it is at that moment.
            return appRedirect(h.container.read(authControllerProvider).status, path);
        });
        router->attach(&window);
        window.resize(480, 900);
        h.container.notifier(authControllerProvider);
    }
    ~SettingsFixture()
    {
        // The router goes first because its redirect captures this fixture and reads h.container.
        router.reset();
        state::ProviderContainer::setCurrent(nullptr);
        platform::resetForTests();
    }

    // Opens the settings area once the session is restored.
    SettingsScreen *open()
    {
        // QTRY_VERIFY returns from the enclosing function on failure, which only works in a void
        // function, so it runs inside a lambda here.
        [&] { QTRY_VERIFY(h.container.read(authControllerProvider).isAuthenticated()); }();
        router->go(QStringLiteral("/settings"));
        window.show();
        return screen();
    }
    SettingsScreen *screen() const { return window.findChild<SettingsScreen *>(); }
    QString location() const { return router->location(); }
    // The const_cast lets this const member pass the window to AppSnack.
    QString snack() const { return AppSnack::currentMessage(const_cast<QStackedWidget *>(&window)); }
    AuthState session() { return h.container.read(authControllerProvider); }
};

} // namespace settingstest
