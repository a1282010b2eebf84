#pragma once

#include <QCoro/QCoroTask>

#include <functional>

class QWidget;

// How a page with unsaved work gets a say before the navigation takes it away: the navigation bar
// and its shortcuts ask every guarded page on screen under the shell first, and go only when all
// of them let go. A page asks its own question (the builder's and Settings' "Discard changes?").
namespace LeaveGuard {

// `mayLeave` completes with true when `page` may go now; it asks the user first when it must.
void install(QWidget *page, std::function<QCoro::Task<bool>()> mayLeave);

// Asks the guarded pages shown under `root`, one after the other; true when none holds on.
QCoro::Task<bool> mayLeave(QWidget *root);

} // namespace LeaveGuard
