#pragma once

#include <QAbstractButton>

#include <functional>

class QVariantAnimation;
class QGraphicsDropShadowEffect;

// The primary action of a screen: full width, 52 high. Without an action, or while busy, it ignores
// presses; busy replaces the label with a spinner (cross-faded), so a double press cannot send twice.
class AppButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { Filled, Inverted, Outlined };

    explicit AppButton(const QString &label, QWidget *parent = nullptr);
    AppButton(const QString &label, std::function<void()> onPressed, QWidget *parent = nullptr);

    void setOnPressed(std::function<void()> action);
    bool hasAction() const { return static_cast<bool>(_onPressed); }
    void setLoading(bool loading);
    bool isLoading() const { return _loading; }
    void setOutlined(bool on);
    void setInverted(bool on);
    void setDanger(bool on);
    // An icon of assets/icons, shown before the label.
    void setIconName(const QString &name);

    // Outlined wins over inverted; the accent depends on `danger` alone.
    Look look() const;
    QColor accent() const;
    // Label, icon and spinner colour.
    QColor foreground() const;
    bool acceptsPresses() const { return hasAction() && !_loading; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void _restyle();
    void _paintBackground(QPainter &p, const QRectF &r);
    void _paintContent(QPainter &p, const QRectF &r);

    std::function<void()> _onPressed;
    bool _loading = false;
    bool _outlined = false;
    bool _inverted = false;
    bool _danger = false;
    bool _hovered = false;
    bool _keyboardFocus = false;
    QString _iconName;
    QVariantAnimation *_fade;   // 0 = content, 1 = spinner
    QVariantAnimation *_turn;   // spinner phase
    QGraphicsDropShadowEffect *_shadow;
};
