#pragma once

#include "features/clients/domain/client.h"

#include <QColor>
#include <QWidget>

// One client in the clients list: a tinted tile with the initials, the name, the contact person and
// a line of small chips (city, then phone or else e-mail), and a chevron. The whole card is one
// painted widget with no children, so a list of a hundred builds and lays out in a few milliseconds.
class ClientCard : public QWidget {
    Q_OBJECT
public:
    explicit ClientCard(Client client, QWidget *parent = nullptr);

    const Client &client() const { return _client; }

    // Two letters for the tile: the first letters of the first two words, or the first two letters
    // of a one-word name; in upper case.
    static QString initials(const QString &name);
    // The card's accent, picked by the first UTF-16 code unit of the name.
    static QColor accentColor(const QString &name);

    // One small chip of the card's last line: an icon and one line of text.
    struct InfoChip {
        QString icon;
        QString text;
    };
    // What the chips line shows for `client`, left to right.
    static QList<InfoChip> chipsOf(const Client &client);

    QSize sizeHint() const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    Client _client;
    QString _initials;
    QColor _accent;
    QList<InfoChip> _chips;
    bool _hasContact;
    bool _hovered = false;
    bool _pressed = false;
};
