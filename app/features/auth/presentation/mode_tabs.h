#pragma once

#include <QWidget>

class QAbstractButton;
class QVariantAnimation;

// The "Log in" | "Sign up" switch of the sign-in screen: two equal tabs on a light track, with a
// white pill that slides under the active one.
class ModeTabs : public QWidget {
    Q_OBJECT
public:
    explicit ModeTabs(QWidget *parent = nullptr);
    // Moves the pill (animated unless `animate` is false).
    void setSignup(bool signup, bool animate = true);
    bool isSignup() const { return _signup; }
    QAbstractButton *loginTab() const { return _loginButton; }
    QAbstractButton *signupTab() const { return _signupButton; }

    QSize sizeHint() const override { return {320, 48}; }

signals:
    // A tab was pressed: false for "Log in", true for "Sign up".
    void tabTapped(bool signup);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QAbstractButton *_tab(const QString &label, bool signup);

    bool _signup = false;
    QAbstractButton *_loginButton;
    QAbstractButton *_signupButton;
    QVariantAnimation *_slide; // 0 = under "Log in", 1 = under "Sign up"
};
