#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

// A tinted rounded square holding an icon in its accent colour: the badge of a card's title row.
class IconTile : public QWidget {
    Q_OBJECT
public:
    IconTile(const QString &icon, const QColor &color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString _icon;
    QColor _color;
};

// A white card of a form or a settings page: an icon tile and a bold title over its fields.
class SectionCard : public QWidget {
    Q_OBJECT
public:
    SectionCard(const QString &title, const QString &icon, const QColor &color, QList<QWidget *> fields,
                QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};
