/*
 * Shows one quotation or invoice as its PDF, redrawn whenever the record, the signed-in business,
 * or the chosen layout, colour or copy changes. The constructor watches auth and PDF preference
 * providers, then the record's detail provider through an AsyncView, whose loading and error faces
 * show until the record arrives. Each change ends in _redraw, which builds generator closures over
 * copies of the current record, business and look, and hands them to a DocumentPreview. The copy
 * chooser row appears only for an invoice with GST and feeds the copy field of the look.
 */
#include "features/pdf/presentation/pdf_preview_screen.h"

#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"

#include "core/network/app_exception.h"
#include "core/router/router.h"
#include "core/state/providers.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/back_keys.h"
#include "core/widgets/async_view.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/documents/data/documents_providers.h"
#include "features/documents/presentation/document_widgets.h"
#include "features/pdf/data/pdf_preferences.h"
#include "features/pdf/domain/pdf_generator.h"
#include "features/pdf/presentation/document_preview.h"

#include "core/widgets/labeled_combo.h"

#include <QComboBox>
#include <QVBoxLayout>

PdfPreviewScreen::PdfPreviewScreen(Router &router, DocumentType type, QString id, QWidget *parent)
    : QWidget(parent), _router(&router), _container(state::ProviderContainer::current()), _type(type), _id(std::move(id)),
      _bar(new AppBar(titleFor(type),
                      [this] {
                          // The router is held weakly, so back does nothing if the router has
                          // gone.
                          if (_router)
                              _router->pop();
                      })),
      _copyRow(new QWidget), _copy(new QComboBox), _view(new AsyncView), _preview(new DocumentPreview)
{
    setObjectName(QStringLiteral("pdfPreviewScreen"));
    docui::paintPageBackground(this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(_bar);
    col->addWidget(_copyRow);
    col->addWidget(_view, 1);

    // Each entry stores the PdfCopy value as an int, read back and converted when the selection
    // changes.
    _copy->addItem(QStringLiteral("Original for recipient"), QVariant::fromValue(int(PdfCopy::original)));
    _copy->addItem(QStringLiteral("Duplicate for supplier"), QVariant::fromValue(int(PdfCopy::duplicate)));
    _copy->addItem(QStringLiteral("Print both copies"), QVariant::fromValue(int(PdfCopy::both)));
    auto *copyLayout = new QVBoxLayout(_copyRow);
    copyLayout->setContentsMargins(16, 8, 16, 0);
    copyLayout->addWidget(labeledCombo(QStringLiteral("Copy"), _copy, QStringLiteral("copyChoice")));
    _copyRow->setVisible(false);
    connect(_copy, &QComboBox::currentIndexChanged, this, [this] {
        _look.copy = PdfCopy(_copy->currentData().toInt());
        _redraw();
    });
    BackKeys::escapeGoesBack(this, [this] {
        if (_router)
            _router->pop();
    });
    // Without a provider container nothing is watched, so only the title bar and empty view
    // appear.
    if (!_container)
        return;

    // The session, layout and colour are followed before the record, so the first drawing already
    // has them; each change draws the document again.
    state::watch(this, authControllerProvider, [this](const AuthState &auth) {
        _auth = auth;
        _redraw();
    }, _container);
    // Fallback helpers turn a loading or failed preference into a usable layout or colour, so the
    // first drawing never waits on them.
    state::watch(this, pdfTemplateProvider, [this](const state::AsyncValue<PdfTemplate> &v) {
        _look.layout = pdfTemplateOrDefault(v);
        _redraw();
    }, _container);
    state::watch(this, pdfBrandColorProvider, [this](const state::AsyncValue<QRgb> &v) {
        _look.brandColor = pdfBrandColorOrDefault(v);
        _redraw();
    }, _container);

    if (_type == DocumentType::quotation) {
        _view->watch(quotationDetailProvider(_id), [this](const Quotation &q) {
            _quotation = q;
            // Handing the preview back makes the view show it as the record's content; the same
            // widget is returned on every update.
            return _showRecord();
        }, _container);
        _view->setOnRetry([c = _container, id = _id] {
            if (c)
                retryQuotation(*c, id);
        });
    } else {
        _view->watch(invoiceDetailProvider(_id), [this](const Invoice &i) {
            _invoice = i;
            return _showRecord();
        }, _container);
        _view->setOnRetry([c = _container, id = _id] {
            if (c)
                retryInvoice(*c, id);
        });
    }
}

PdfPreviewScreen::~PdfPreviewScreen()
{
    // The preview joins the view only once the record is there; before that it is ours to free.
    if (!_preview->parent())
        delete _preview;
}

QString PdfPreviewScreen::titleFor(DocumentType type)
{
    return type == DocumentType::quotation ? QStringLiteral("Quotation PDF") : QStringLiteral("Invoice PDF");
}

QString PdfPreviewScreen::title() const { return _bar->title(); }

QWidget *PdfPreviewScreen::_showRecord()
{
    // The copy row shows only for an invoice that has GST set; quotations and non-GST invoices
    // never show it.
    _copyRow->setVisible(_invoice && _invoice->gst);
    _redraw();
    return _preview;
}

void PdfPreviewScreen::_redraw()
{
    if (!_quotation && !_invoice)
        return; // the record's own loading and error faces show until it is there
    // The document carries the business's name, address and tax numbers: without the profile there
    // is nothing right to draw, so the preview waits for it or says it is missing.
    if (_auth.status == AuthStatus::checking) {
        _preview->showWaiting();
        return;
    }
    // Once checking is over, a missing business is final for this drawing, so a message replaces
    // the pages instead of a spinner.
    if (!_auth.business) {
        _preview->showProblem(QStringLiteral("Your business profile could not be loaded, so the PDF cannot be drawn."));
        return;
    }
    // The base address comes from the container's API options when there is one, otherwise from
    // the default endpoint.
    const QString serviceBaseUrl = _container ? _container->read(apiClientOptionsProvider).baseUrl : ApiEndpoints::baseUrl();
    const Business business = PdfGenerator::withLogoAddress(*_auth.business, serviceBaseUrl);
    // The look is copied so each closure keeps the values of this call even if `_look` changes
    // before it runs.
    const PdfLook look = _look;
    _lastLook = look;
    // The proposed name is the record's number plus ".pdf", e.g. "INV-0042" gives "INV-0042.pdf".
    _preview->setFileName((_quotation ? _quotation->number : _invoice->number) + QStringLiteral(".pdf"));
    if (_quotation) {
        // The record is copied into both closures, so the shown PDF and the printed pages come
        // from the same data.
        const Quotation q = *_quotation;
        _preview->setSource([q, business, look] { return PdfGenerator::quotation(q, business, look.brandColor, look.layout); },
                            [q, business, look] {
                                return PdfGenerator::quotationPages(q, business, look.brandColor, look.layout);
                            });
    } else {
        const Invoice i = *_invoice;
        _preview->setSource(
            [i, business, look] { return PdfGenerator::invoice(i, business, look.brandColor, look.layout, look.copy); },
            [i, business, look] { return PdfGenerator::invoicePages(i, business, look.brandColor, look.layout, look.copy); });
    }
}
