/*
 * Shows the rate card page: a header tag, a count line and the list of services, with a floating
 * button that opens the add sheet. The constructor watches the services list twice: through
 * AsyncView to rebuild the cards, and directly to refresh the count line. showServices does both
 * at once from a list in memory. Each card opens the same sheet in edit mode for its own service.
 */
#include "features/services/presentation/services_screen.h"

#include "core/state/provider_container.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/widgets/async_view.h"
#include "core/widgets/floating_action_button.h"
#include "core/widgets/page_scaffold.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/services/data/services_repository.h"
#include "features/services/presentation/add_service_sheet.h"
#include "features/services/presentation/catalogue_widgets.h"
#include "features/services/presentation/service_card.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
// Bottom margin of the list, so the last card can scroll clear of the floating add button.
constexpr int kRoomForAddButton = 96;

// The small tag beside the title.
QLabel *pageTag(const QString &text)
{
    auto *tag = new QLabel(text);
    tag->setObjectName(QStringLiteral("pageTag"));
    tag->setFont(AppFonts::font(AppFonts::inter, 12, 600));
    // The tint is written with HexArgb so its opacity reaches the style sheet.
    tag->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 10px; padding: 4px 10px; }")
                           .arg(AppColors::brand.name(), AppColors::withOpacity(AppColors::brand, 0.1).name(QColor::HexArgb)));
    return tag;
}
} // namespace

QString serviceCountLine(qsizetype count)
{
    // 0 gives "No services yet", 1 gives "1 service", 3 gives "3 services".
    if (count == 0)
        return QStringLiteral("No services yet");
    return QString::number(count) + QStringLiteral(" service") + (count == 1 ? QString() : QStringLiteral("s"));
}

ServicesScreen::ServicesScreen(QWidget *parent)
    : QWidget(parent), _page(new PageScaffold(QStringLiteral("Rate Card"))), _count(new QLabel), _view(new AsyncView)
{
    setObjectName(QStringLiteral("servicesScreen"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_page);
    _page->addHeaderAction(pageTag(QStringLiteral("Services & pricing")));
    _page->setBody(_buildBody());

    // Parented straight to the screen rather than placed in a layout.
    auto *add = new FloatingActionButton(QStringLiteral("add"), QStringLiteral("Add service"), this);
    add->setObjectName(QStringLiteral("addButton"));
    // The task returned by showAddServiceSheet is not awaited here.
    connect(add, &QAbstractButton::clicked, this, [this] { showAddServiceSheet(this); });

    // Without a container (a shell preview) the page stays in its loading face.
    if (!state::ProviderContainer::current())
        return;
    _view->watch(servicesListProvider, [this](const QList<Service> &services) { return _list(services); });
    // The count changes only when a list is present, so loading or error states keep the last
    // count.
    state::watch(this, servicesListProvider, [this](const state::AsyncValue<QList<Service>> &v) {
        if (const auto *services = v.valueOrNull())
            _count->setText(serviceCountLine(services->size()));
    });
}

QWidget *ServicesScreen::_buildBody()
{
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    _count->setObjectName(QStringLiteral("countLine"));
    AppTextStyles::muted().withSize(14).applyTo(_count);
    col->addWidget(_count);
    col->addWidget(_view, 1);
    return body;
}

void ServicesScreen::showServices(const QList<Service> &services)
{
    _count->setText(serviceCountLine(services.size()));
    _view->showData(_list(services));
}

QWidget *ServicesScreen::_list(const QList<Service> &services)
{
    if (services.isEmpty())
        return new EmptyState(QStringLiteral("sell"), QStringLiteral("No services yet"),
                              QStringLiteral("Add your rate card items to quickly\nbuild quotations and invoices."));
    // Read each time the list is built. Currency falls back to "INR" and the label to "GST" when
    // there is no business or the value is empty.
    const AuthState auth = state::ProviderContainer::current()->read(authControllerProvider);
    const QString currency = auth.business && !auth.business->currency.isEmpty() ? auth.business->currency
                                                                                 : QStringLiteral("INR");
    const QString taxLabel = auth.business && !auth.business->taxLabel.isEmpty() ? auth.business->taxLabel
                                                                                 : QStringLiteral("GST");
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("serviceList"));
    auto *col = new QVBoxLayout(list);
    col->setContentsMargins(0, 4, 0, kRoomForAddButton);
    col->setSpacing(10);
    for (const Service &service : services)
        col->addWidget(new ServiceCard(service, currency, taxLabel, [this, service] { showAddServiceSheet(this, service); }));
    // The stretch keeps cards at the top when they fill less than the view.
    col->addStretch(1);
    return list;
}
