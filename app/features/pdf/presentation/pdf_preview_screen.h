#pragma once

#include "features/auth/domain/auth_state.h"
#include "features/documents/domain/document_status.h"
#include "features/documents/domain/invoice.h"
#include "features/documents/domain/quotation.h"
#include "features/pdf/domain/pdf_generator.h"
#include "features/pdf/domain/pdf_template.h"

#include <QPointer>
#include <QRgb>
#include <QWidget>

#include <optional>

class AppBar;
class AsyncView;
class QComboBox;
class DocumentPreview;
class Router;
namespace state {
class ProviderContainer;
}

// The layout and colour a document was drawn with.
struct PdfLook {
    PdfTemplate layout = PdfTemplate::classic;
    QRgb brandColor = 0;
    PdfCopy copy = PdfCopy::original; // of a tax invoice
    bool operator==(const PdfLook &) const = default;
};

// "/quotations/:id/pdf" and "/invoices/:id/pdf": the document as it prints, drawn afresh from the
// record, the business profile and the chosen layout and colour whenever any of them changes, with
// Print, Share and "Save as…". Nothing is stored: every action draws the document again. An invoice
// in GST form offers its copy above the pages: the original for the recipient, the duplicate for the
// supplier, or both copies in one file (and one print job).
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
    // The copy choice; shown only for an invoice in GST form.
    QComboBox *copyChoice() const { return _copy; }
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
    QWidget *_copyRow;
    QComboBox *_copy;
    AsyncView *_view;
    DocumentPreview *_preview;
    std::optional<Quotation> _quotation;
    std::optional<Invoice> _invoice;
    AuthState _auth;
    PdfLook _look{PdfTemplate::classic, pdf_brand::defaultColor};
    std::optional<PdfLook> _lastLook;
};
