#pragma once

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QVariantAnimation;

// A filled white input with a floating label. It validates nothing: screens check values on save.
class AppTextField : public QWidget {
    Q_OBJECT
public:
    // Only a hint for the input method on desktop; without one, `maxLines` decides single or multi-line.
    enum class KeyboardType { Unspecified, Text, Number, Decimal, Email, Phone, Multiline };
    struct Options {
        QString hint;
        int maxLines = 1;
        KeyboardType keyboardType = KeyboardType::Unspecified;
    };

    explicit AppTextField(const QString &label, QWidget *parent = nullptr);
    AppTextField(const QString &label, const Options &options, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QString label() const { return _label; }
    bool isMultiline() const { return _multi != nullptr; }
    bool isLabelFloating() const;
    // The editor inside: a QLineEdit, or a QPlainTextEdit for multi-line text.
    QWidget *editor() const;
    QLineEdit *lineEdit() const { return _line; }
    // Marks the field as refused (a danger-coloured outline and label) until its text changes.
    void setError(bool error);
    bool hasError() const { return _error; }
    // Something listens to Enter here (a form that moves on or submits its own way), so a sheet
    // around the field leaves Enter to it.
    bool handlesEnter() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void textChanged(const QString &text);
    void submitted();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *) override;
    void changeEvent(QEvent *) override;

private:
    void _updateFloat();
    int _heightFor() const;

    QString _label;
    QString _hint;
    int _maxLines;
    QLineEdit *_line = nullptr;
    QPlainTextEdit *_multi = nullptr;
    QVariantAnimation *_float;
    bool _focused = false;
    bool _error = false;
    qreal _t = 0;       // 0 = label resting on the text line, 1 = floating
    qreal _target = 0;
};
