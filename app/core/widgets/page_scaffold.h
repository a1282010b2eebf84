#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

class QHBoxLayout;
class QLabel;

// Holds one widget in a centred column of a readable width: the full width less the side padding on
// a narrow window, never wider than `maxWidth` on a wide one, so cards and forms neither stretch
// across a 1920 px screen nor sit in a phone-width strip.
class ContentColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxWidth = 960;
    static constexpr int sidePadding = 24;

    explicit ContentColumn(QWidget *content, QWidget *parent = nullptr);
    // A page body that scrolls: `content` in a column inside a plain scroll area named `objectName`.
    static QScrollArea *scrolled(QWidget *content, const QString &objectName);
    QWidget *content() const { return _content; }
    // The space left and right of the column in a `width` wide page.
    static int sideMarginFor(int width, int columnWidth = ContentColumn::maxWidth);
    // A page that needs the width (a table) widens its column; its header and bars widen theirs
    // alike, so that they stay lined up.
    void setMaximumColumnWidth(int width);
    // Lines this column up with the one inside `scroll` (a header band over a scrolling body): the
    // body's vertical scroll bar, while shown, takes its width from that column only, so this one
    // leaves the same room at its right.
    void alignWith(QScrollArea *scroll);
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _placeContent();

    QWidget *_content;
    int _maxWidth = maxWidth;
    QPointer<QScrollArea> _scroll;
    int _reserve = 0; // at the right, for the scroll bar of the column this one lines up with
};

// A frameless vertical scroll area that lets the page's own background show through.
QScrollArea *plainScrollArea(const QString &objectName);

// The frame every area page shares: the page's title (with room for actions at its right) over a
// scrolling body, both in a `ContentColumn`, so the heading lines up with the cards under it.
class PageScaffold : public QWidget {
    Q_OBJECT
public:
    explicit PageScaffold(const QString &title, QWidget *parent = nullptr);
    // The page's content; it scrolls when taller than the window. Replaces any earlier body.
    void setBody(QWidget *body);
    QWidget *body() const { return _body; }
    // Adds a control at the right end of the title row (e.g. a "New" button).
    void addHeaderAction(QWidget *action);
    QLabel *titleLabel() const { return _title; }
    QScrollArea *scrollArea() const { return _scroll; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QLabel *_title;
    QHBoxLayout *_headerRow;
    QScrollArea *_scroll;
    QWidget *_body = nullptr;
};
