#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "core/platform/platform_services.h"

#include <QCoro/QCoroTask>

#include <functional>

class AppButton;
class QHBoxLayout;
class QLabel;
class QPdfDocument;
class QScrollArea;
class QStackedLayout;
class Spinner;

// Gives fresh PDF bytes each time it is called; it may fail with an AppException.
using PdfSource = std::function<QCoro::Task<QByteArray>()>;
// Gives, each time it is called, what paints the same document afresh on a printer; it may fail with
// an AppException.
using PrintSource = std::function<QCoro::Task<platform::PagePainter>()>;

// The pages of one PDF, one under the other on the page background, as wide as the view allows (up
// to a comfortable reading width). Pages are rendered when they first come into view at the current
// width and kept until the width or the document changes.
class PdfPagesView : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxPageWidth = 820;
    static constexpr int margin = 20;
    static constexpr int gap = 16;

    explicit PdfPagesView(QWidget *parent = nullptr);
    ~PdfPagesView() override;

    // False when the bytes are not a readable PDF (nothing is shown then).
    bool setPdf(const QByteArray &pdf);
    int pageCount() const;
    // The page drawn `width` pixels wide, as the view shows it.
    QImage renderPage(int page, int width) const;
    // Where each page sits for the current width.
    QList<QRect> pageRects() const;
    int heightFor(int width) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QByteArray _bytes;
    QBuffer _buffer;
    QPdfDocument *_document;
    mutable QList<QImage> _cache;
};

// What the print and share service shows of a document: its pages, with a bar of actions below
// (Print, Share and "Save as…", each only when this system can do it). The pages come from a
// `PdfSource`; a new source draws the document again, and every action asks the source anew, so
// what is printed or shared is generated at that moment. While the first drawing runs a spinner
// takes the place of the pages; a redraw keeps the old pages with a small spinner in the bar until
// the new ones are there. A failed drawing shows its message in place of the pages. Print paints the
// document on the printer from its `PrintSource` when there is one, and prints the PDF's pages as
// pictures only when there is not.
class DocumentPreview : public QWidget {
    Q_OBJECT
public:
    enum class Face { Waiting, Error, Pages };

    // The print job's name.
    static QString jobName() { return QStringLiteral("Document"); }

    // The name proposed for a shared or saved document ("INV-0042.pdf"); "document.pdf" until set.
    // The print and share service makes it safe for a file system.
    void setFileName(const QString &name) { _fileName = name; }
    QString fileName() const { return _fileName; }

    explicit DocumentPreview(QWidget *parent = nullptr);

    // Draws the document from `source` (on the next event-loop turn, so several changes at once
    // draw it once). The newest source wins: an older drawing that ends late is dropped. `print`, when
    // given, is what Print paints on the printer.
    void setSource(PdfSource source, PrintSource print = {});
    // No document can be drawn yet (its inputs are still on their way): the spinner, no actions.
    void showWaiting();
    // No document can be drawn at all: `message` in place of the pages, no actions.
    void showProblem(const QString &message);

    Face face() const { return _face; }
    bool isGenerating() const { return _running > 0 || _scheduled; }
    QString errorText() const;
    // How many times the document was drawn for showing (not counting print, share, save).
    int drawCount() const { return _draws; }
    // The bytes on show.
    QByteArray shownBytes() const { return _shown; }
    PdfPagesView *pages() const { return _pages; }

    // The buttons on the bar, or nullptr when the system cannot do that.
    AppButton *printButton() const { return _print; }
    AppButton *shareButton() const { return _share; }
    AppButton *saveButton() const { return _save; }

    QCoro::Task<> print();
    QCoro::Task<> share();
    QCoro::Task<> saveAs();

protected:
    void resizeEvent(QResizeEvent *event) override;

signals:
    // The pages of a new drawing are on show, or a drawing failed.
    void drawn();
    void failed(const QString &message);

private:
    static QCoro::Task<> _drawInto(QPointer<DocumentPreview> preview, quint64 ticket, PdfSource source);
    void _buildWaitingPage();
    void _buildErrorPage();
    void _buildPagesScroll();
    void _buildBar();
    void _addActions(QHBoxLayout *row);
    void _draw();
    void _showBytes(const QByteArray &bytes);
    void _showError(const QString &message);
    void _setFace(Face face);
    void _updateBar();

    PdfSource _source;
    PrintSource _printSource;
    QStackedLayout *_stack;
    QWidget *_waitingPage;
    QWidget *_errorPage;
    QLabel *_errorLabel;
    QWidget *_retry;
    QScrollArea *_scroll;
    PdfPagesView *_pages;
    QWidget *_bar;
    Spinner *_busy;
    AppButton *_print = nullptr;
    AppButton *_share = nullptr;
    AppButton *_save = nullptr;
    QByteArray _shown;
    QString _fileName = QStringLiteral("document.pdf");
    Face _face = Face::Waiting;
    quint64 _ticket = 0;
    int _running = 0;
    int _draws = 0;
    bool _scheduled = false;
};
