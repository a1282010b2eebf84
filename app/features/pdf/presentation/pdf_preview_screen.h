#pragma once

#include "features/auth/domain/auth_state.h"
#include "features/documents/domain/document_status.h"
#include "features/documents/domain/invoice.h"
#include "features/documents/domain/quotation.h"
#include "features/pdf/domain/pdf_template.h"

#include <QPointer>
#include <QRgb>
#include <QWidget>

#include <optional>

class AppBar;
class AsyncView;
class DocumentPreview;
class Router;
namespace state {
class ProviderContainer;
}

// The layout and colour a document was drawn with.
struct PdfLook {
    PdfTemplate layout = PdfTemplate::classic;
    QRgb brandColor = 0;
    bool operator==(const PdfLook &) const = default;
};

// "/quotations/:id/pdf" and "/invoices/:id/pdf": the document as it prints, drawn afresh from the
// record, the business profile and the chosen layout and colour whenever any of them changes, with
// Print, Share and "Save as…". Nothing is stored: every action draws the document again.
class PdfPreviewScreen : public QWidget {
    Q_OBJECT
public:
    PdfPreviewScreen(Router &router, DocumentType type, QString id, QWidget *parent = nullptr);
    ~PdfPreviewScreen() override;

    static QString titleFor(DocumentType type);

    DocumentType type() const { return _type; }
    QString id() const { return _id; }
    QString title() const;
    AsyncView *view() const { return _view; }
    DocumentPreview *preview() const { return _preview; }
    // What the newest drawing was asked to use (nothing before the first).
    std::optional<PdfLook> lastLook() const { return _lastLook; }

private:
    QWidget *_showRecord();
    void _redraw();

    QPointer<Router> _router;
    QPointer<state::ProviderContainer> _container;
    DocumentType _type;
    QString _id;
    AppBar *_bar;
    AsyncView *_view;
    DocumentPreview *_preview;
    std::optional<Quotation> _quotation;
    std::optional<Invoice> _invoice;
    AuthState _auth;
    PdfLook _look{PdfTemplate::classic, pdf_brand::defaultColor};
    std::optional<PdfLook> _lastLook;
};
