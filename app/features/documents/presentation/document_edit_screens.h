#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class AsyncView;
class BuilderScreen;
class Router;

// "/quotations/:id/edit": the stored quotation, loaded, in the builder. The builder is made once,
// from the first copy that arrives; a later reload of the quotation does not replace what is being
// typed. "Retry" on a failed load asks for the quotation again.
class QuotationEditScreen : public QWidget {
    Q_OBJECT
public:
    QuotationEditScreen(Router &router, QString id, QWidget *parent = nullptr);
    AsyncView *view() const { return _view; }
    BuilderScreen *builder() const { return _builder; }

private:
    AsyncView *_view;
    QPointer<BuilderScreen> _builder;
};

// "/invoices/:id/edit": the same for an invoice.
class InvoiceEditScreen : public QWidget {
    Q_OBJECT
public:
    InvoiceEditScreen(Router &router, QString id, QWidget *parent = nullptr);
    AsyncView *view() const { return _view; }
    BuilderScreen *builder() const { return _builder; }

private:
    AsyncView *_view;
    QPointer<BuilderScreen> _builder;
};
