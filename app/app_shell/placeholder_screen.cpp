#include "app_shell/placeholder_screen.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/router/router.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/app_logo.h"
#include "core/widgets/page_scaffold.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

PlaceholderScreen::PlaceholderScreen(Router &router, const QString &title, const QString &message, bool area, QWidget *parent)
    : QWidget(parent), _title(title)
{
    setObjectName(QStringLiteral("placeholderScreen"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *body = new QWidget;
    auto *bodyCol = new QVBoxLayout(body);
    bodyCol->setContentsMargins(8, 24, 8, 32);
    bodyCol->setSpacing(10);
    // The stretches weigh 1 above and 2 below, so a third of the spare height goes above the logo
    // and two thirds below it.
    bodyCol->addStretch(1);
    auto *mark = new AppLogo(56, true);
    bodyCol->addWidget(mark, 0, Qt::AlignHCenter);
    auto *text = new QLabel(message);
    text->setObjectName(QStringLiteral("placeholderText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    AppTextStyles::muted().withSize(14).applyTo(text);
    bodyCol->addWidget(text);
    bodyCol->addStretch(2);

    if (area) {
        auto *page = new PageScaffold(title);
        page->setBody(body);
        col->addWidget(page, 1);
        return;
    }
    // The back callback holds a QPointer, so a press after the router is gone does nothing.
    QPointer<Router> r = &router;
    col->addWidget(new AppBar(title, [r] {
        if (!r)
            return;
        if (r->canPop())
            r->pop();
        else
            r->go(QStringLiteral("/"));
    }));
    body->setContentsMargins(24, 0, 24, 0);
    col->addWidget(body, 1);
}

void PlaceholderScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::background);
}
