#pragma once

#include "features/auth/domain/business.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include <optional>

class AppLogo;
class QLabel;
class Spinner;

// The pieces of the settings and account screens: the business card with its logo, label/value rows
// and tappable rows with a chevron.

namespace settingsui {
// The white rounded card every block of these screens sits on.
void paintCard(QPainter &p, const QRectF &r, const QColor &border);
// Enter and Return press a focused row or button, as Space does.
bool clickOnEnter(QAbstractButton *button, QKeyEvent *event);
// A ring around a control that has the keyboard focus.
void paintFocusRing(QPainter &p, const QRectF &r, qreal radius, const QColor &color);
} // namespace settingsui

// Fields or rows in two columns when the card is wide enough, one below the other otherwise.
class FieldGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int twoColumnWidth = 620;
    explicit FieldGrid(QList<QWidget *> items, QWidget *parent = nullptr);
    int columns() const { return _columns; }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void _arrange(int columns);

    QList<QWidget *> _items;
    int _columns = 0;
};

// An icon on a pale square, a small grey label above its value.
class InfoRow : public QWidget {
    Q_OBJECT
public:
    InfoRow(const QString &icon, const QString &label, const QString &value, QWidget *parent = nullptr);
    QString label() const { return _label; }
    QString value() const;

private:
    QString _label;
    QLabel *_value;
};

// A tappable row: icon tile, title (and subtitle), chevron. `danger` paints it red.
class SettingsRow : public QAbstractButton {
    Q_OBJECT
public:
    SettingsRow(const QString &icon, const QString &title, const QString &subtitle = {}, bool danger = false,
                QWidget *parent = nullptr);
    QString subtitle() const { return _subtitle; }
    // On a card of its own (the "MORE SETTINGS" rows) or flat inside another card.
    void setCarded(bool carded);
    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    QRectF _textBox(qreal width) const;

    QString _icon;
    QString _subtitle;
    QColor _accent;
    bool _danger;
    bool _carded = true;
    bool _hovered = false;
};

// The 72 × 72 logo box with its camera badge: the business's image covering the box, or the app's
// mark without one; a dark veil and a spinner while an upload runs.
class LogoBox : public QAbstractButton {
    Q_OBJECT
public:
    explicit LogoBox(QWidget *parent = nullptr);
    void setImage(const QImage &image);
    QImage image() const { return _image; }
    void setUploading(bool uploading);
    bool isUploading() const { return _uploading; }

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QImage _image;
    AppLogo *_mark;
    Spinner *_spinner;
    bool _uploading = false;
};

// The gradient card at the top of the settings: logo box, business name, owner and the logo pill.
class HeroCard : public QWidget {
    Q_OBJECT
public:
    explicit HeroCard(QWidget *parent = nullptr);
    void setBusiness(const std::optional<Business> &business);
    void setUploading(bool uploading);
    LogoBox *logoBox() const { return _logo; }
    QAbstractButton *logoPill() const { return _pill; }
    QString nameText() const { return _fullName; }

signals:
    // The box or the pill was pressed while no upload runs.
    void logoRequested();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void _elideName();

    LogoBox *_logo;
    QLabel *_name;
    QLabel *_owner;
    QAbstractButton *_pill;
    QString _fullName;
};
