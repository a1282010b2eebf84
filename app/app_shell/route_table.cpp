/*
 * Declares the app's navigation: the sign-in redirect, the ordered route table and the shell that
 * frames the area routes. Each route pairs a pattern with a builder that the router calls with
 * itself and a RouteState; the builder reads the `:id` param or a widget payload from that state
 * and returns the screen. Routes flagged true are built inside the shell. In the shell, a bar tap
 * goes through openArea, which asks LeaveGuard before navigating. The shell's new-document keys
 * push a builder over the current area unless the tour is running.
 */
#include "app_shell/route_table.h"

#include "app_shell/app_shell.h"
#include "app_shell/placeholder_screen.h"
#include "app_shell/splash_screen.h"
#include "core/router/leave_guard.h"
#include "core/tour/app_showcase.h"
#include "core/widgets/app_keys.h"
#include "features/auth/presentation/forgot_password_screen.h"
#include "features/auth/presentation/login_screen.h"
#include "features/auth/presentation/onboarding_screen.h"
#include "features/auth/presentation/profile_setup_screen.h"
#include "features/clients/presentation/add_client_screen.h"
#include "features/clients/presentation/client_detail_screen.h"
#include "features/clients/presentation/clients_screen.h"
#include "features/documents/presentation/builder_screen.h"
#include "features/documents/presentation/document_edit_screens.h"
#include "features/documents/presentation/documents_screen.h"
#include "features/documents/presentation/invoice_detail_screen.h"
#include "features/documents/presentation/quotation_detail_screen.h"
#include "features/dashboard/presentation/dashboard_screen.h"
#include "features/pdf/presentation/pdf_preview_screen.h"
#include "features/pdf/presentation/rate_card_export_screen.h"
#include "features/services/presentation/services_screen.h"
#include "features/settings/presentation/manage_account_screen.h"
#include "features/settings/presentation/settings_screen.h"
#include "features/tax_rates/presentation/tax_rates_screen.h"

#include <QPointer>

namespace {

// A tapped area (or its shortcut) opens once the page being left lets go of unsaved work.
QCoro::Task<> openArea(QPointer<Router> router, QPointer<QWidget> frame, QString target)
{
    // Both pointers are checked before the wait and again after it, because the router or the
    // frame can be deleted while the leave question is open.
    if (!router || !frame)
        co_return;
    // Tapping the area already shown asks no question and goes straight to `router->go(target)`.
    if (router->location() != target) {
        auto asking = LeaveGuard::mayLeave(frame);
        const bool allowed = co_await std::move(asking);
        // A refusal, or either pointer going null during the wait, leaves the location unchanged.
        if (!allowed || !router || !frame)
            co_return;
    }
    router->go(target);
}

// The message is built from the title, so "Reports" reads "Reports is on its way.". `inShell` is
// passed both to the screen, which chooses the scaffold form, and to the Route, which places it
// inside the shell.
Route placeholder(const QString &pattern, const QString &title, bool inShell = false)
{
    return Route{pattern,
                 [title, inShell](Router &router, const RouteState &) -> QWidget * {
                     return new PlaceholderScreen(router, title, QStringLiteral("%1 is on its way.").arg(title), inShell);
                 },
                 inShell};
}

// A screen that needs the record's id: the title carries it so the page says what it stands for.
Route placeholderWithId(const QString &pattern, const QString &title)
{
    return Route{pattern, [title](Router &router, const RouteState &s) -> QWidget * {
                     // `title` holds a %1 that is filled with the id, so "Client %1" on
                     // "/clients/42" becomes "Client 42".
                     return new PlaceholderScreen(router, title.arg(s.param(QStringLiteral("id"))),
                                                  QStringLiteral("This screen is on its way."), false);
                 }};
}

} // namespace

bool isPublicLocation(const QString &path)
{
    static const QStringList exact = {QStringLiteral("/"), QStringLiteral("/login"), QStringLiteral("/onboarding"),
                                      QStringLiteral("/otp-verify"), QStringLiteral("/setup")};
    // Only these five paths are matched exactly. Any path that starts with "/forgot-password" also
    // counts as public, including deeper paths under that prefix.
    return exact.contains(path) || path.startsWith(QLatin1String("/forgot-password"));
}

std::optional<QString> appRedirect(AuthStatus status, const QString &path, const QVariant &payload)
{
    // While the stored session is checked every location shows as asked: "/" is the splash screen.
    if (status == AuthStatus::checking)
        return std::nullopt;
    // The code screen comes with the navigation, built by the sign-in screen for the code it asked
    // for; without one there is no code to enter, so the user asks for one.
    if (path == QLatin1String("/otp-verify") && !payload.value<QWidget *>())
        return QStringLiteral("/login");
    // Any status other than checking and authenticated counts as signed out here. For example,
    // "/clients/42" is not public and goes to "/onboarding", while "/forgot-password" stays where
    // it is.
    if (status != AuthStatus::authenticated) {
        // The profile setup needs the business of a signed-in user; without one its buttons would
        // do nothing and the page would have no way out.
        if (path == QLatin1String("/") || path == QLatin1String("/setup") || !isPublicLocation(path))
            return QStringLiteral("/onboarding");
        return std::nullopt;
    }
    // A signed-in user at an entry page lands on the dashboard. For example, "/login" becomes
    // "/dashboard", while "/setup" and every other path are left as asked.
    if (path == QLatin1String("/") || path == QLatin1String("/login") || path == QLatin1String("/onboarding"))
        return QStringLiteral("/dashboard");
    return std::nullopt;
}

std::vector<Route> appRoutes()
{
    // Patterns that share a prefix keep their literal form first: "/quotations/new" is added
    // before "/quotations/:id", and "/clients/new" and "/clients/:id/edit" before "/clients/:id".
    std::vector<Route> routes;
    routes.push_back({QStringLiteral("/"), [](Router &, const RouteState &) -> QWidget * { return new SplashScreen; }});
    routes.push_back({QStringLiteral("/login"), [](Router &r, const RouteState &) -> QWidget * { return new LoginScreen(r); }});
    routes.push_back({QStringLiteral("/onboarding"), [](Router &r, const RouteState &) -> QWidget * { return new OnboardingScreen(r); }});
    routes.push_back({QStringLiteral("/forgot-password"),
                      [](Router &r, const RouteState &) -> QWidget * { return new ForgotPasswordScreen(r); }});
    // The sign-in screen builds the code screen itself and hands it over as the payload.
    routes.push_back({QStringLiteral("/otp-verify"), [](Router &router, const RouteState &s) -> QWidget * {
                          // A payload that holds no widget yields null here and falls through to
                          // the placeholder. The redirect already sends such a navigation to
                          // "/login" once the session check is done.
                          if (auto *screen = s.payload.value<QWidget *>())
                              return screen;
                          return new PlaceholderScreen(router, QStringLiteral("Verify code"),
                                                       QStringLiteral("Ask for a new code from the sign-in screen."), false);
                      }});
    routes.push_back({QStringLiteral("/setup"), [](Router &r, const RouteState &) -> QWidget * { return new ProfileSetupScreen(r); }});
    // The third field is the same in-shell flag that `placeholder` passes. Only the five area
    // routes set it, and they match the targets of TourNavBar::targetOf.
    routes.push_back({QStringLiteral("/dashboard"), [](Router &r, const RouteState &) -> QWidget * { return new DashboardScreen(r); }, true});
    routes.push_back({QStringLiteral("/documents"), [](Router &r, const RouteState &) -> QWidget * { return new DocumentsScreen(r); }, true});
    routes.push_back({QStringLiteral("/clients"), [](Router &r, const RouteState &) -> QWidget * { return new ClientsScreen(r); }, true});
    routes.push_back({QStringLiteral("/services"), [](Router &, const RouteState &) -> QWidget * { return new ServicesScreen; }, true});
    routes.push_back({QStringLiteral("/settings"), [](Router &r, const RouteState &) -> QWidget * { return new SettingsScreen(r); }, true});
    routes.push_back({QStringLiteral("/quotations/new"),
                      [](Router &r, const RouteState &) -> QWidget * { return new BuilderScreen(r, DocumentType::quotation); }});
    routes.push_back({QStringLiteral("/quotations/:id"), [](Router &r, const RouteState &s) -> QWidget * {
                          return new QuotationDetailScreen(r, s.param(QStringLiteral("id")));
                      }});
    routes.push_back({QStringLiteral("/quotations/:id/pdf"), [](Router &r, const RouteState &s) -> QWidget * {
                          return new PdfPreviewScreen(r, DocumentType::quotation, s.param(QStringLiteral("id")));
                      }});
    routes.push_back({QStringLiteral("/quotations/:id/edit"), [](Router &r, const RouteState &s) -> QWidget * {
                          return new QuotationEditScreen(r, s.param(QStringLiteral("id")));
                      }});
    routes.push_back({QStringLiteral("/invoices/new"),
                      [](Router &r, const RouteState &) -> QWidget * { return new BuilderScreen(r, DocumentType::invoice); }});
    routes.push_back({QStringLiteral("/invoices/:id"), [](Router &r, const RouteState &s) -> QWidget * {
                          return new InvoiceDetailScreen(r, s.param(QStringLiteral("id")));
                      }});
    routes.push_back({QStringLiteral("/invoices/:id/pdf"), [](Router &r, const RouteState &s) -> QWidget * {
                          return new PdfPreviewScreen(r, DocumentType::invoice, s.param(QStringLiteral("id")));
                      }});
    routes.push_back({QStringLiteral("/invoices/:id/edit"), [](Router &r, const RouteState &s) -> QWidget * {
                          return new InvoiceEditScreen(r, s.param(QStringLiteral("id")));
                      }});
    routes.push_back({QStringLiteral("/rate-card"), [](Router &r, const RouteState &) -> QWidget * { return new RateCardExportScreen(r); }});
    // The rate card export builds its preview page (client, services, business) and hands it over.
    routes.push_back({QStringLiteral("/rate-card/preview"), [](Router &router, const RouteState &s) -> QWidget * {
                          // As with the code screen, the page comes ready-made in the payload.
                          // Without one, the user is told to start from the export.
                          if (auto *page = s.payload.value<QWidget *>())
                              return page;
                          return new PlaceholderScreen(router, QStringLiteral("Rate card"),
                                                       QStringLiteral("Choose a client and services on the rate card export first."), false);
                      }});
    routes.push_back({QStringLiteral("/tax-rates"), [](Router &r, const RouteState &) -> QWidget * { return new TaxRatesScreen(r); }});
    routes.push_back({QStringLiteral("/manage-account"),
                      [](Router &r, const RouteState &) -> QWidget * { return new ManageAccountScreen(r); }});
    routes.push_back({QStringLiteral("/clients/new"), [](Router &r, const RouteState &) -> QWidget * { return new AddClientScreen(r); }});
    routes.push_back({QStringLiteral("/clients/:id/edit"), [](Router &r, const RouteState &s) -> QWidget * {
                          return new AddClientScreen(r, s.param(QStringLiteral("id")));
                      }});
    routes.push_back({QStringLiteral("/clients/:id"),
                      [](Router &r, const RouteState &s) -> QWidget * { return new ClientDetailScreen(r, s.param(QStringLiteral("id"))); }});
    return routes;
}

ShellRoute appShellRoute()
{
    ShellRoute shell;
    // Called with the area page as `child`. The frame wraps it and wires the bar and the keys.
    // Both the router and the frame are guarded by QPointer in the callbacks, which can fire after
    // either is gone.
    shell.build = [](Router &router, const QString &location, QWidget *child) -> QWidget * {
        auto *frame = new AppShell(location, child);
        QPointer<Router> r = &router;
        QPointer<QWidget> f = frame;
        // The frame is the connection's context, so the connection ends when the frame is
        // destroyed.
        QObject::connect(frame->inner()->navBar(), &TourNavBar::itemTapped, frame,
                         [r, f](int index) { openArea(r, f, TourNavBar::targetOf(index)); });
        // A new document from any area; it opens over the area, which keeps whatever was typed there.
        const auto newDocument = [r, frame](const QString &location) {
            return [r, frame, location] {
                // While the tour runs, the keys do nothing, matching the bar's Ctrl+number
                // shortcuts.
                if (TourScope *tour = frame->tourScope(); tour && tour->isRunning())
                    return;
                if (r)
                    r->push(location);
            };
        };
        AppKeys::attach(frame, AppKeys::newInvoice(), newDocument(QStringLiteral("/invoices/new")));
        AppKeys::attach(frame, AppKeys::newQuotation(), newDocument(QStringLiteral("/quotations/new")));
        return frame;
    };
    // qobject_cast yields null for any widget that is not an AppShell, and then the call does
    // nothing.
    shell.setLocation = [](QWidget *frame, const QString &location) {
        if (auto *s = qobject_cast<AppShell *>(frame))
            s->setLocation(location);
    };
    return shell;
}
