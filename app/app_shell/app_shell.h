#pragma once

#include <QAbstractButton>
#include <QWidget>

class QVariantAnimation;

// One item of the navigation bar: filled icon on a pill when selected, outlined icon otherwise.
class NavItem : public QAbstractButton {
    Q_OBJECT
public:
    NavItem(int index, const QString &iconName, const QString &label, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    int index() const { return _index; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int _index;
    QString _icon;
    bool _selected = false;
    QVariantAnimation *_highlight;
};

// The bottom navigation bar: five equal items, 64 high.
class TourNavBar : public QWidget {
    Q_OBJECT
public:
    explicit TourNavBar(int selectedIndex, QWidget *parent = nullptr);
    void setSelectedIndex(int index);
    int selectedIndex() const { return _selected; }
    NavItem *item(int index) const { return _items.value(index); }
    // Where item `index` leads.
    static QString targetOf(int index);

signals:
    void itemTapped(int index);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    NavItem *_navItem(int index, const QString &icon, const QString &label);

    QList<NavItem *> _items;
    int _selected;
};

// The area page with the navigation bar under it.
class AppShellInner : public QWidget {
    Q_OBJECT
public:
    AppShellInner(const QString &location, QWidget *child, QWidget *parent = nullptr);
    void setLocation(const QString &location);
    QString location() const { return _location; }
    TourNavBar *navBar() const { return _bar; }
    // The area that `location` belongs to: 0 home, 1 documents, 2 clients, 3 services, 4 settings.
    static int selectedIndexFor(const QString &location);

private:
    QString _location;
    TourNavBar *_bar;
};

// The frame of the five areas. The guided tour will draw over it from here.
class AppShell : public QWidget {
    Q_OBJECT
public:
    AppShell(const QString &location, QWidget *child, QWidget *parent = nullptr);
    void setLocation(const QString &location);
    AppShellInner *inner() const { return _inner; }

private:
    AppShellInner *_inner;
};
