/*
 * Puts a stored quotation or invoice into the builder once its record has loaded. Each screen is
 * filled by an AsyncView that shows a waiting band with a way back until the record arrives. The
 * view's watch callback makes one BuilderScreen from the first loaded record and hands back that
 * same widget for every later value. The router is held through a QPointer, so a callback that
 * runs after the router is gone makes no builder.
 */
#include "features/documents/presentation/document_edit_screens.h"

#include "core/router/router.h"
#include "core/widgets/async_view.h"
#include "features/documents/data/documents_providers.h"
#include "features/documents/presentation/builder_screen.h"
#include "features/documents/presentation/document_widgets.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

// The screen's column: the view fills it; until the builder shows, a band with the way back.
AsyncView *fill(QWidget *screen, Router &router, const QString &title)
{
    docui::paintPageBackground(screen);
    auto *col = new QVBoxLayout(screen);
    col->setContentsMargins(0, 0, 0, 0);
    auto *view = new AsyncView(screen);
    view->setWaitingHeader(docui::waitingHeader(title, &router));
    col->addWidget(view);
    return view;
}

} // namespace

QuotationEditScreen::QuotationEditScreen(Router &router, QString id, QWidget *parent)
    : QWidget(parent), _view(fill(this, router, QStringLiteral("Edit Quotation")))
{
    setObjectName(QStringLiteral("quotationEditScreen"));
    QPointer<Router> r = &router;
    _view->watch(quotationDetailProvider(id), [this, r](const Quotation &q) -> QWidget * {
        // The builder is made only while `_builder` is null, so a reload keeps the builder and
        // what was typed into it. `_builder` is a QPointer, so if the builder is deleted it reads
        // null and the next value builds a new one.
        if (!_builder && r)
            _builder = new BuilderScreen(*r, DocumentType::quotation, q);
        return _builder;
    });
}

InvoiceEditScreen::InvoiceEditScreen(Router &router, QString id, QWidget *parent)
    : QWidget(parent), _view(fill(this, router, QStringLiteral("Edit Invoice")))
{
    setObjectName(QStringLiteral("invoiceEditScreen"));
    QPointer<Router> r = &router;
    _view->watch(invoiceDetailProvider(id), [this, r](const Invoice &i) -> QWidget * {
        if (!_builder && r)
            _builder = new BuilderScreen(*r, DocumentType::invoice, std::nullopt, i);
        return _builder;
    });
}
