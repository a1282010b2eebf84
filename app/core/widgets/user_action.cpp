/*
 * Holds the part of runUserAction that does not depend on its types. Run turns a button busy for
 * one action, clears that state at most once, and turns a caught failure into a notice on the
 * screen.
 */
#include "core/widgets/user_action.h"

#include "core/utils/app_snack.h"
#include "core/widgets/app_button.h"

// Returns a task that is already complete.
QCoro::Task<> finishedUserAction() { co_return; }

namespace useraction {

Run::Run(QWidget *screen, AppButton *button, UserActionOptions options)
    : _screen(screen), _button(button), _options(std::move(options))
{
}

Run::~Run() { finish(); }

bool isBusy(const AppButton *button) { return button && button->isLoading(); }

bool Run::start()
{
    if (isBusy(_button))
        return false;
    _started = true;
    _setBusy(true);
    return true;
}

void Run::finish()
{
    // exchange makes finish act once. A Run whose start was refused never clears the busy state of
    // the run that set it.
    if (!std::exchange(_started, false))
        return;
    _setBusy(false);
}

void Run::fail(std::exception_ptr error)
{
    finish();
    if (!_screen)
        return;
    try {
        // Rethrown so the catch clauses can sort the failure by its type.
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        // A handler returning true replaces the notice.
        if (_options.onAppException && _options.onAppException(e))
            return;
        AppSnack::error(_screen, e.message);
    } catch (...) {
        AppSnack::error(_screen, errorMessage(error));
    }
}

void Run::_setBusy(bool busy)
{
    // The screen owns the button and whatever showBusy touches: both are gone with it.
    if (!_screen)
        return;
    if (_button)
        _button->setLoading(busy);
    if (_options.showBusy)
        _options.showBusy(busy);
}

} // namespace useraction
