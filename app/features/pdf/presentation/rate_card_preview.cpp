/*
 * Turns a fixed client and list of services into a rate card document, with the client's name in
 * the title bar. The constructor stacks the bar over the document preview and wires both the back
 * arrow and Escape to pop the router. When a provider container exists, it watches the template
 * and brand colour providers; each change stores the value and calls _redraw. _redraw gives the
 * preview two closures, one building the whole document and one its pages, each holding its own
 * copies of the current inputs. Resize events on the title label come back through eventFilter, so
 * the shortened title follows the bar's width.
 */
#include "features/pdf/presentation/rate_card_preview.h"

#include "core/constants/app_text_styles.h"
#include "core/router/router.h"
#include "core/state/providers.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/back_keys.h"
#include "features/pdf/data/pdf_preferences.h"
#include "features/pdf/domain/pdf_generator.h"
#include "features/pdf/presentation/document_preview.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

RateCardPreview::RateCardPreview(Router &router, Business business, Client client, QList<Service> services, QWidget *parent)
    : QWidget(parent), _router(&router), _business(std::move(business)), _client(std::move(client)), _services(std::move(services)),
      _bar(new AppBar(QString(),
                      [this] {
                          // _router is a QPointer, so once the router object is gone this check
                          // skips the pop instead of using a dangling pointer.
                          if (_router)
                              _router->pop();
                      })),
      _preview(new DocumentPreview), _layout(PdfTemplate::classic), _brandColor(pdf_brand::defaultColor)
{
    setObjectName(QStringLiteral("rateCardPreview"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(_bar);
    col->addWidget(_preview, 1);
    BackKeys::escapeGoesBack(this, [this] {
        if (_router)
            _router->pop();
    });
    if (auto *label = _bar->findChild<QLabel *>(QStringLiteral("appBarTitle"))) {
        // An Ignored horizontal policy lets the label shrink below its text width, so the bar's
        // width decides how much of the title shows, not the other way round.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // This widget filters the label's events, so every label resize re-runs _elideTitle.
        label->installEventFilter(this);
    }
    _elideTitle();
    auto *container = state::ProviderContainer::current();
    if (!container) {
        // Without a container nothing is watched, and the card is drawn once with the classic
        // layout and default brand colour set in the initializer list.
        _redraw();
        return;
    }
    state::watch(this, pdfTemplateProvider, [this](const state::AsyncValue<PdfTemplate> &v) {
        _layout = pdfTemplateOrDefault(v);
        _redraw();
    }, container);
    state::watch(this, pdfBrandColorProvider, [this](const state::AsyncValue<QRgb> &v) {
        _brandColor = pdfBrandColorOrDefault(v);
        _redraw();
    }, container);
}

QString RateCardPreview::title() const { return QStringLiteral("Rate Card — ") + _client.name; }

void RateCardPreview::_elideTitle()
{
    // A long client name is cut to the room the bar leaves beside the back arrow, instead of
    // making the page wider than the window.
    auto *label = _bar->findChild<QLabel *>(QStringLiteral("appBarTitle"));
    // Before the first layout the label width can still be 0; 200 pixels is used then. With a
    // 600-pixel label, a title wider than 600 is cut at the right with an ellipsis.
    const int room = label && label->width() > 0 ? label->width() : 200;
    _bar->setTitle(QFontMetrics(AppTextStyles::sectionTitle().font).elidedText(title(), Qt::ElideRight, room));
}

bool RateCardPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize)
        _elideTitle();
    // The base filter returns false, so the label still handles its own resize after the title is
    // re-elided.
    return QWidget::eventFilter(watched, event);
}

void RateCardPreview::_redraw()
{
    _preview->setFileName(QStringLiteral("Rate card - ") + _client.name + QStringLiteral(".pdf"));
    _preview->setSource(
        [brand = _brandColor, business = _business, client = _client, services = _services, layout = _layout] {
            return PdfGenerator::rateCard(brand, business, client, services, layout);
        },
        [brand = _brandColor, business = _business, client = _client, services = _services, layout = _layout] {
            return PdfGenerator::rateCardPages(brand, business, client, services, layout);
        });
}
