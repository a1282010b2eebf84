/*
 * Shows an 80-pixel logo centred on the header gradient, which is recomputed from the widget's
 * rect on each paint so it follows resizes.
 */
#include "app_shell/splash_screen.h"

#include "core/constants/app_theme.h"
#include "core/widgets/app_logo.h"

#include <QPainter>
#include <QVBoxLayout>

SplashScreen::SplashScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("splashScreen"));
    auto *col = new QVBoxLayout(this);
    col->addWidget(new AppLogo(80), 0, Qt::AlignCenter);
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppTheme::headerGradient(QRectF(rect())));
}
