/*
 * Shows a generated PDF as stacked pages above a bar of Print, Share and Save actions, and runs
 * those actions against freshly generated output. DocumentPreview keeps a PdfSource and an
 * optional PrintSource. It turns each new source into one deferred drawing, whose bytes go to
 * PdfPagesView, or whose failure goes to an error face. A ticket counter lets only the newest
 * drawing change what is shown, while a running counter drives the small redraw spinner.
 * PdfPagesView holds its own copy of the bytes, reads them through a QBuffer, lays pages out by
 * their point-size aspect ratio and keeps one rendered image per page at the current pixel size.
 * Each bar action calls the source again through the platform print/share service instead of
 * reusing the shown bytes.
 */
#include "features/pdf/presentation/document_preview.h"

#include "core/widgets/app_keys.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/network/app_exception.h"
#include "core/platform/platform_services.h"
#include "core/utils/app_snack.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/spinner.h"
#include "core/widgets/user_action.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QPdfDocument>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Each action draws the document again so that it carries the latest record and settings. Print
// paints it on the printer when it can, so the text stays text; the PDF's bytes are the fallback.
QCoro::Task<bool> printFresh(PdfSource source, PrintSource pages, QPointer<QWidget> parent)
{
    // The bytes stay empty when a PrintSource exists, and the painter stays default-constructed
    // when it does not, so the service receives exactly one usable form of the document.
    QByteArray bytes;
    platform::PagePainter painter;
    if (pages) {
        auto preparing = pages();
        painter = co_await std::move(preparing);
    } else {
        auto drawing = source();
        bytes = co_await std::move(drawing);
    }
    // The service is checked only after the await, and so is `parent`, because the widget may have
    // been destroyed while the document was being generated; either case yields false.
    const auto &service = platform::printShare();
    if (!service.print || !parent)
        co_return false;
    auto printing = service.print(parent, bytes, DocumentPreview::jobName(), painter);
    co_return co_await std::move(printing);
}

QCoro::Task<bool> shareFresh(PdfSource source, QString fileName)
{
    // Unlike print and save, sharing needs no parent widget, so only the service's share function
    // is checked.
    auto drawing = source();
    const QByteArray bytes = co_await std::move(drawing);
    const auto &service = platform::printShare();
    if (!service.share)
        co_return false;
    auto sharing = service.share(bytes, fileName);
    co_return co_await std::move(sharing);
}

QCoro::Task<bool> saveFresh(PdfSource source, QPointer<QWidget> parent, QString fileName)
{
    auto drawing = source();
    const QByteArray bytes = co_await std::move(drawing);
    const auto &service = platform::printShare();
    if (!service.saveAs || !parent)
        co_return false;
    auto saving = service.saveAs(parent, bytes, fileName);
    co_return co_await std::move(saving);
}

// The object name is set from `name` so each action button can be found by name; `outlined` picks
// the secondary style.
AppButton *barButton(const char *name, const QString &label, const QString &icon, bool outlined)
{
    auto *b = new AppButton(label);
    b->setObjectName(QString::fromLatin1(name));
    b->setIconName(icon);
    b->setOutlined(outlined);
    return b;
}

} // namespace

// --- PdfPagesView ---

PdfPagesView::PdfPagesView(QWidget *parent) : QWidget(parent), _document(new QPdfDocument(this))
{
    setObjectName(QStringLiteral("pdfPages"));
    // paintEvent fills its whole event rectangle, so Qt can skip clearing the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

PdfPagesView::~PdfPagesView() { _document->close(); }

bool PdfPagesView::setPdf(const QByteArray &pdf)
{
    // The document is closed before the buffer because it reads from the buffer, and the buffer in
    // turn points at `_bytes`. Tearing them down in the other order would leave the document
    // reading a closed device.
    _document->close();
    _buffer.close();
    _cache.clear();
    // The bytes are kept in a member so the buffer the document reads from lives as long as this
    // view, not just as long as the caller's array.
    _bytes = pdf;
    _buffer.setBuffer(&_bytes);
    _buffer.open(QIODevice::ReadOnly);
    _document->load(&_buffer);
    // An empty or unreadable PDF counts as a failure, and so does one with zero pages; the
    // document and buffer are then closed, so nothing is drawn.
    const bool ok = _document->status() == QPdfDocument::Status::Ready && _document->pageCount() > 0;
    if (!ok) {
        _document->close();
        _buffer.close();
    }
    // The cache gets one empty image per page so paintEvent can index it by page number. After a
    // failure pageCount() is 0, so the cache is empty and the minimum height becomes margin plus
    // margin, 40.
    _cache = QList<QImage>(pageCount());
    setMinimumHeight(heightFor(width()));
    update();
    return ok;
}

int PdfPagesView::pageCount() const
{
    // Until the document is Ready it reports no pages, so every loop over pages in this class does
    // nothing.
    return _document->status() == QPdfDocument::Status::Ready ? _document->pageCount() : 0;
}

QImage PdfPagesView::renderPage(int page, int width) const
{
    if (page < 0 || page >= pageCount() || width <= 0)
        return {};
    const QSizeF points = _document->pagePointSize(page);
    // The height follows the page's aspect ratio. An A4 page of 595×842 points rendered 820 pixels
    // wide gives round(820·842/595) = 1160 pixels.
    const QSize size(width, qRound(width * points.height() / points.width()));
    return _document->render(page, size);
}

QList<QRect> PdfPagesView::pageRects() const
{
    QList<QRect> rects;
    // The page width leaves a margin on each side and is capped at maxPageWidth. At width 900 it
    // is clamp(860, 1, 820) = 820 and x = (900 − 820)/2 = 40. At width 300 it is 260 with x = 20.
    const int pageWidth = std::clamp(width() - 2 * margin, 1, maxPageWidth);
    const int x = (width() - pageWidth) / 2;
    int y = margin;
    for (int page = 0; page < pageCount(); ++page) {
        const QSizeF points = _document->pagePointSize(page);
        const int h = qRound(pageWidth * points.height() / points.width());
        rects.append(QRect(x, y, pageWidth, h));
        // Pages follow one another with `gap` between them, starting `margin` below the top.
        y += h + gap;
    }
    return rects;
}

int PdfPagesView::heightFor(int width) const
{
    // This uses the same width rule as pageRects, so the height asked for matches where pages are
    // painted. Two A4 pages at width 900 give 20 + (1160 + 16)·2 − 16 + 20 = 2376.
    const int pageWidth = std::clamp(width - 2 * margin, 1, maxPageWidth);
    int h = margin;
    for (int page = 0; page < pageCount(); ++page) {
        const QSizeF points = _document->pagePointSize(page);
        h += qRound(pageWidth * points.height() / points.width()) + gap;
    }
    // The trailing gap after the last page is taken back and a bottom margin added; with no pages
    // the result is 2·margin.
    return h - (pageCount() > 0 ? gap : 0) + margin;
}

void PdfPagesView::resizeEvent(QResizeEvent *)
{
    // The minimum height is what makes the resizable scroll area give this widget the whole
    // document's height, and so scroll; it changes with width because page heights scale with it.
    setMinimumHeight(heightFor(width()));
}

void PdfPagesView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.fillRect(event->rect(), AppColors::track);
    // Pages are rendered at device pixels and then tagged with the ratio. At a ratio of 2 an
    // 820×1160 rect gets a 1640×2320 image, which drawImage shows at 820×1160 logical size.
    const qreal dpr = devicePixelRatioF();
    const QList<QRect> rects = pageRects();
    for (int page = 0; page < rects.size(); ++page) {
        const QRect r = rects.at(page);
        // Only sheets crossing the repainted area are touched, so pages are rendered lazily as
        // they scroll into view.
        if (!r.intersects(event->rect()))
            continue;
        // A soft edge under each sheet so white pages stand apart from the background.
        p.fillRect(r.adjusted(-1, -1, 1, 2), AppColors::lineHover);
        const QSize pixels = (QSizeF(r.size()) * dpr).toSize();
        QImage &cached = _cache[page];
        // A cached image is reused while its pixel size still matches. A width or ratio change
        // alters the size and forces a re-render of that page, while setPdf clears all of them.
        if (cached.size() != pixels) {
            cached = renderPage(page, pixels.width());
            cached.setDevicePixelRatio(dpr);
        }
        p.fillRect(r, Qt::white);
        p.drawImage(r.topLeft(), cached);
    }
}

// --- DocumentPreview ---

DocumentPreview::DocumentPreview(QWidget *parent)
    : QWidget(parent), _stack(new QStackedLayout), _waitingPage(new QWidget), _errorPage(new QWidget), _errorLabel(new QLabel),
      _scroll(new QScrollArea), _pages(new PdfPagesView), _bar(new QWidget), _busy(new Spinner(20))
{
    // The stack holds the waiting, error and pages faces in that order, and the bar sits below it
    // outside the stack, so it can stay visible across faces. The preview starts on the waiting
    // face.
    setObjectName(QStringLiteral("documentPreview"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _buildWaitingPage();
    _buildErrorPage();
    _buildPagesScroll();
    _stack->addWidget(_waitingPage);
    _stack->addWidget(_errorPage);
    _stack->addWidget(_scroll);
    col->addLayout(_stack, 1);
    _buildBar();
    col->addWidget(_bar);
    _setFace(Face::Waiting);
}

void DocumentPreview::_buildWaitingPage()
{
    auto *waitingCol = new QVBoxLayout(_waitingPage);
    auto *spinner = new Spinner(36);
    auto *waitingText = new QLabel(QStringLiteral("Preparing the PDF…"));
    waitingText->setObjectName(QStringLiteral("waitingText"));
    AppTextStyles::muted().applyTo(waitingText);
    waitingCol->addStretch(1);
    waitingCol->addWidget(spinner, 0, Qt::AlignHCenter);
    waitingCol->addSpacing(12);
    waitingCol->addWidget(waitingText, 0, Qt::AlignHCenter);
    waitingCol->addStretch(1);
}

void DocumentPreview::_buildErrorPage()
{
    auto *errorCol = new QVBoxLayout(_errorPage);
    errorCol->setContentsMargins(32, 24, 32, 24);
    errorCol->setSpacing(12);
    auto *errorIcon = new QLabel;
    errorIcon->setPixmap(AppIcon::pixmap(QStringLiteral("error-outline"), 40, AppColors::danger, devicePixelRatioF()));
    _errorLabel->setObjectName(QStringLiteral("errorText"));
    _errorLabel->setWordWrap(true);
    _errorLabel->setAlignment(Qt::AlignCenter);
    // Plain text keeps a message from a failed drawing from being read as markup.
    _errorLabel->setTextFormat(Qt::PlainText);
    AppTextStyles::body().applyTo(_errorLabel);
    auto *retry = new QPushButton(QStringLiteral("Try again"));
    retry->setObjectName(QStringLiteral("tryAgainButton"));
    retry->setCursor(Qt::PointingHandCursor);
    retry->setFont(AppFonts::font(AppFonts::inter, 15, 600));
    retry->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 8px 18px; "
                                        "border-radius: 10px; } QPushButton:hover, QPushButton:focus { background: %2; }")
                             .arg(AppColors::brand.name(), AppColors::rowHover.name()));
    // Try again redraws from the current source; showProblem hides this button because it clears
    // the source, and _draw would then do nothing.
    connect(retry, &QPushButton::clicked, this, [this] { _draw(); });
    _retry = retry;
    errorCol->addStretch(1);
    errorCol->addWidget(errorIcon, 0, Qt::AlignHCenter);
    errorCol->addWidget(_errorLabel);
    errorCol->addWidget(retry, 0, Qt::AlignHCenter);
    errorCol->addStretch(1);
}

void DocumentPreview::_buildPagesScroll()
{
    _scroll->setObjectName(QStringLiteral("pagesScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keyboard users scroll the pages with the arrow and page keys once Tab has reached them.
    _scroll->setFocusPolicy(Qt::StrongFocus);
    _scroll->setWidget(_pages);
}

void DocumentPreview::_buildBar()
{
    _bar->setObjectName(QStringLiteral("previewBar"));
    _bar->setAutoFillBackground(true);
    QPalette pal = _bar->palette();
    pal.setColor(QPalette::Window, AppColors::surface);
    _bar->setPalette(pal);
    // The actions line up with the pages: a centred column, not the full width of a wide window.
    auto *barCol = new QVBoxLayout(_bar);
    barCol->setContentsMargins(0, 0, 0, 0);
    barCol->setSpacing(0);
    auto *divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, AppColors::line);
    divider->setPalette(line);
    barCol->addWidget(divider);
    auto *actions = new QWidget;
    barCol->addWidget(new ContentColumn(actions));
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 12, 0, 12);
    row->setSpacing(10);
    _busy->setObjectName(QStringLiteral("redrawSpinner"));
    _busy->setVisible(false);
    row->addWidget(_busy);
    // The spinner comes first in the row, so a redraw in progress shows at the start of the
    // actions.
    _addActions(row);
}

void DocumentPreview::_addActions(QHBoxLayout *row)
{
    const auto &service = platform::printShare();
    // A button exists only when the platform service offers that function, so each of `_print`,
    // `_share` and `_save` may stay null for the whole life of the widget.
    if (service.print) {
        _print = barButton("printButton", QStringLiteral("Print"), QStringLiteral("doc-pdf"), false);
        _print->setOnPressed([this] { print(); });
        _print->setToolTip(AppKeys::withKey(QStringLiteral("Print"), AppKeys::print()));
        AppKeys::attach(this, AppKeys::print(), [this] {
            // The shortcut goes through acceptsPresses so it does nothing while the button itself
            // would ignore a press.
            if (_print->acceptsPresses())
                print();
        });
        row->addWidget(_print, 1);
    }
    if (service.share) {
        _share = barButton("shareButton", QStringLiteral("Share"), QStringLiteral("doc-share"), !_print);
        // Share ends filled only when there is no Print button, and outlined beside it, so the
        // first of Print and Share carries the filled style. Save is always outlined.
        _share->setOutlined(_print != nullptr);
        _share->setOnPressed([this] { share(); });
        row->addWidget(_share, 1);
    }
    if (service.saveAs) {
        _save = barButton("saveButton", QStringLiteral("Save as…"), QStringLiteral("doc-check"), true);
        _save->setOnPressed([this] { saveAs(); });
        row->addWidget(_save, 1);
    }
}

void DocumentPreview::resizeEvent(QResizeEvent *)
{
    // Three labelled buttons share a narrow window only without their icons.
    const bool roomy = width() >= 520;
    const std::pair<AppButton *, const char *> icons[] = {
        {_print, "doc-pdf"}, {_share, "doc-share"}, {_save, "doc-check"}};
    for (const auto &[button, icon] : icons)
        if (button)
            button->setIconName(roomy ? QString::fromLatin1(icon) : QString());
}

QString DocumentPreview::errorText() const { return _face == Face::Error ? _errorLabel->text() : QString(); }

void DocumentPreview::setSource(PdfSource source, PrintSource print)
{
    _source = std::move(source);
    _printSource = std::move(print);
    // Later calls before the timer fires only replace the stored sources. Three setSource calls in
    // one turn give one drawing, made from the last pair.
    if (_scheduled)
        return;
    _scheduled = true;
    // The bar is updated at once so the actions appear with the new source, and isGenerating is
    // already true through `_scheduled`.
    _updateBar();
    QTimer::singleShot(0, this, [this] {
        _scheduled = false;
        _draw();
    });
}

void DocumentPreview::showWaiting()
{
    _source = {};
    _printSource = {};
    // The counter is bumped so a drawing still in flight, when it ends, finds a different ticket
    // and leaves this face alone.
    ++_ticket; // a drawing still running belongs to inputs that are gone
    _shown.clear();
    _setFace(Face::Waiting);
}

void DocumentPreview::showProblem(const QString &message)
{
    _source = {};
    _printSource = {};
    ++_ticket;
    _shown.clear();
    _errorLabel->setText(message);
    // The retry is hidden because the source has been cleared, so a retry would draw nothing.
    _retry->setVisible(false);
    _setFace(Face::Error);
}

void DocumentPreview::_draw()
{
    if (!_source)
        return;
    ++_draws;
    ++_running;
    // The pages face stays up during a redraw, so old pages remain visible with the bar spinner;
    // any other face falls back to the big spinner.
    if (_face != Face::Pages)
        _setFace(Face::Waiting);
    _updateBar();
    // The ticket is incremented before it is passed, so this drawing owns the newest value. The
    // source is passed by value, so replacing `_source` later cannot change a drawing in flight.
    _drawInto(QPointer<DocumentPreview>(this), ++_ticket, _source);
}

QCoro::Task<> DocumentPreview::_drawInto(QPointer<DocumentPreview> preview, quint64 ticket, PdfSource source)
{
    QByteArray bytes;
    std::exception_ptr error;
    // The error is caught here and only acted on after the widget checks, so a failure that ends
    // after the preview is gone is silently dropped.
    try {
        auto drawing = source();
        bytes = co_await std::move(drawing);
    } catch (...) {
        error = std::current_exception();
    }
    if (!preview)
        co_return;
    // The running count drops for every finished drawing, stale or not, so the spinner turns off
    // only when nothing is left in flight. With draws holding tickets 1 and 2, the first to finish
    // still lowers the count, but only ticket 2 may change the face.
    --preview->_running;
    preview->_updateBar();
    if (ticket != preview->_ticket)
        co_return; // a newer drawing has been asked for
    if (error)
        preview->_showError(errorMessage(error));
    else
        preview->_showBytes(bytes);
}

void DocumentPreview::_showBytes(const QByteArray &bytes)
{
    // Bytes that load as no readable pages become the error face, with the retry button and a
    // `failed` signal, the same as a thrown failure.
    if (!_pages->setPdf(bytes)) {
        _showError(QStringLiteral("The PDF could not be shown."));
        return;
    }
    _shown = bytes;
    _setFace(Face::Pages);
    emit drawn();
}

void DocumentPreview::_showError(const QString &message)
{
    _shown.clear();
    _errorLabel->setText(message);
    _retry->setVisible(true);
    _setFace(Face::Error);
    emit failed(message);
}

void DocumentPreview::_setFace(Face face)
{
    _face = face;
    // Faces map one-to-one onto the stack's pages; anything that is neither Waiting nor Error
    // shows the scroll area.
    _stack->setCurrentWidget(face == Face::Waiting ? _waitingPage : face == Face::Error ? _errorPage : _scroll);
    _updateBar();
}

void DocumentPreview::_updateBar()
{
    // The actions draw the document themselves, so they work from the error face too (they report
    // the same failure); without a source there is nothing they could print.
    const bool hasSource = static_cast<bool>(_source);
    // The buttons need only a source, not shown pages, since each action generates its own copy.
    for (AppButton *b : {_print, _share, _save})
        if (b)
            b->setVisible(hasSource);
    const bool redrawing = _face == Face::Pages && isGenerating();
    _busy->setVisible(redrawing);
    // The bar hides when there is no source, or when there is neither a button nor a redraw
    // spinner to show in it.
    _bar->setVisible(hasSource && (_print || _share || _save || redrawing));
}

QCoro::Task<> DocumentPreview::print()
{
    // Without a source or a Print button the call finishes immediately without doing anything.
    if (!_source || !_print)
        return finishedUserAction();
    return runUserAction(this, _print,
                         [source = _source, pages = _printSource, self = QPointer<QWidget>(this)] {
                             return printFresh(source, pages, self);
                         },
                         [](bool) {});
}

QCoro::Task<> DocumentPreview::share()
{
    if (!_source || !_share)
        return finishedUserAction();
    // Sharing captures the proposed file name at press time, so a later setFileName does not
    // rename a share already under way.
    return runUserAction(this, _share, [source = _source, name = _fileName] { return shareFresh(source, name); },
                         [](bool) {});
}

QCoro::Task<> DocumentPreview::saveAs()
{
    if (!_source || !_save)
        return finishedUserAction();
    return runUserAction(this, _save,
                         [source = _source, self = QPointer<QWidget>(this), name = _fileName] {
                             return saveFresh(source, self, name);
                         },
                         [this](bool saved) {
                             // A snack confirms only a true result, so a declined or failed save
                             // shows nothing here.
                             if (saved)
                                 AppSnack::success(this, QStringLiteral("PDF saved"));
                         });
}
