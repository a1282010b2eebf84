/*
 * Switches a stacked layout between three pages, a spinner, an error text with Retry, and a data
 * page holding one content widget, and records the current one in _face. Every change of page goes
 * through _setFace, which also shows the optional waiting header on the loading and error faces
 * only. New content fades in through a temporary opacity effect that the animation removes once it
 * finishes.
 */
#include "core/widgets/async_view.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/network/app_exception.h"
#include "core/widgets/spinner.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

AsyncView::AsyncView(QWidget *parent)
    : QWidget(parent), _stack(new QStackedLayout), _loadingPage(new QWidget), _errorPage(new QWidget),
      _errorLabel(new QLabel), _dataPage(new QWidget), _fade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("asyncView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(_stack, 1);

    auto *spinner = new Spinner(36);
    auto *loadingCol = new QVBoxLayout(_loadingPage);
    loadingCol->addWidget(spinner, 0, Qt::AlignCenter);

    _errorLabel->setObjectName(QStringLiteral("errorText"));
    _errorLabel->setWordWrap(true);
    _errorLabel->setAlignment(Qt::AlignCenter);
    // Plain text, so an error message is never read as markup.
    _errorLabel->setTextFormat(Qt::PlainText);
    AppTextStyles::body().applyTo(_errorLabel);
    auto *retry = new QPushButton(QStringLiteral("Retry"));
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setCursor(Qt::PointingHandCursor);
    retry->setFont(AppFonts::font(AppFonts::inter, 15, 600));
    retry->setStyleSheet(QStringLiteral(
        "QPushButton { color: %1; background: transparent; border: none; padding: 8px 18px; border-radius: 10px; }"
        "QPushButton:hover { background: rgba(%2, %3, %4, 0.08); }"
        "QPushButton:pressed { background: rgba(%2, %3, %4, 0.16); }")
                             .arg(AppColors::brand.name())
                             .arg(AppColors::brand.red())
                             .arg(AppColors::brand.green())
                             .arg(AppColors::brand.blue()));
    // Retry does nothing until a callback is set, through setOnRetry or watch.
    connect(retry, &QPushButton::clicked, this, [this] {
        if (_onRetry)
            _onRetry();
    });
    auto *errorCol = new QVBoxLayout(_errorPage);
    errorCol->setContentsMargins(32, 24, 32, 24);
    errorCol->setSpacing(12);
    errorCol->addStretch(1);
    errorCol->addWidget(_errorLabel);
    errorCol->addWidget(retry, 0, Qt::AlignHCenter);
    errorCol->addStretch(1);

    auto *dataCol = new QVBoxLayout(_dataPage);
    dataCol->setContentsMargins(0, 0, 0, 0);

    _stack->addWidget(_loadingPage);
    _stack->addWidget(_errorPage);
    _stack->addWidget(_dataPage);

    _fade->setDuration(220);
    _fade->setEasingCurve(QEasingCurve::OutCubic);
    _fade->setStartValue(0.0);
    _fade->setEndValue(1.0);
    connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(_dataPage->graphicsEffect()))
            effect->setOpacity(v.toReal());
    });
    // The effect renders off-screen; once opaque it only costs time, so it goes.
    connect(_fade, &QVariantAnimation::finished, this, [this] { _dataPage->setGraphicsEffect(nullptr); });
}

void AsyncView::setWaitingHeader(QWidget *header)
{
    // Replaces any earlier header; the new one goes at the top of the outer layout, above the
    // stack.
    delete _waitingHeader;
    _waitingHeader = header;
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, header);
    header->setVisible(_face != Face::Data);
}

void AsyncView::_setFace(Face face)
{
    _face = face;
    if (_waitingHeader)
        _waitingHeader->setVisible(face != Face::Data);
    _stack->setCurrentWidget(face == Face::Loading ? _loadingPage : face == Face::Error ? _errorPage : _dataPage);
}

void AsyncView::showLoading() { _setFace(Face::Loading); }

void AsyncView::showError(std::exception_ptr error)
{
    // Only an AppException's own message reaches the screen; anything else is a generic text.
    _errorLabel->setText(errorMessage(error));
    _setFace(Face::Error);
}

void AsyncView::showData(QWidget *content)
{
    // The fade runs for a new widget or when coming back to the data face from loading or error;
    // the same widget already shown is updated without one.
    const bool fresh = content != _content || _face != Face::Data;
    if (content != _content) {
        // The old widget is deleted later, not at once; _content is a QPointer, so it reads null
        // if that widget was destroyed elsewhere.
        if (_content)
            _content->deleteLater();
        _content = content;
        // A null content leaves the data page empty.
        if (content)
            _dataPage->layout()->addWidget(content);
    }
    _setFace(Face::Data);
    // A hidden view gets no effect, so its content is simply opaque when it appears.
    if (fresh && isVisible()) {
        auto *effect = new QGraphicsOpacityEffect(_dataPage);
        effect->setOpacity(0);
        _dataPage->setGraphicsEffect(effect);
        // Restarting covers a fade still running from an earlier call; setting the new effect
        // replaced the old one.
        _fade->stop();
        _fade->start();
    }
}

// Empty unless the error face is showing, even if an older message remains in the label.
QString AsyncView::errorText() const { return _face == Face::Error ? _errorLabel->text() : QString(); }
